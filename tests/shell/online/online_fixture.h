#pragma once

// The update check and the screenshot upload over the shell's dialog
// fixture: a loopback server stands in for the information and update
// servers, message boxes are scripted and recorded, the installer's start
// is recorded, and the download's clock is the test's.

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "app/net/http_testing.h"
#include "app/net/loopback_server.h"
#include "app/net/online_config.h"
#include "app/settings.h"
#include "base/files/file_kinds.h"
#include "base/text/localized_text.h"
#include "shell/dialog_shell_fixture.h"
#include "shell/dialog_utilities.h"
#include "shell/online_dialogs.h"

namespace online_testing {

namespace dlg = platform::dialog;

struct ShownBox {
    std::u16string text;
    std::u16string caption;
    std::uint32_t flags = 0;
};

class OnlineDialogTest : public shell_dialog_testing::ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
        saved_online_ = Online();
        saved_connect_ = Settings.ConnectNetwork;
        Online().info_server = server_.Base();
        Online().update_server = server_.Base() + "update.php";
        Online().edition = "test";
        Settings.ConnectNetwork = 1;
        config_.message_box = [this](void*, const std::u16string& text,
                                     const std::u16string& caption, std::uint32_t flags) {
            boxes_.push_back({text, caption, flags});
            if (!answers_.empty()) {
                const int answer = answers_.front();
                answers_.pop_front();
                return answer;
            }
            if ((flags & 0xF) == MB_YESNO)
                return flags & MB_DEFBUTTON2 ? IDNO : IDYES;
            return IDOK;
        };
        config_.launch = [this](const std::u16string& file, const std::u16string& folder) {
            launched_.push_back(file);
            launch_folder_ = folder;
            return launch_result_;
        };
        config_.timing.now_ms = [this] { return now_.fetch_add(30) + 30; };
        config_.timing.pause = [this](std::uint32_t ms) { now_ += ms; };
    }
    void TearDown() override {
        Online() = saved_online_;
        Settings.ConnectNetwork = saved_connect_;
        http_testing::set_refuse_attempts(false);
        ShellDialogTest::TearDown();
    }

    // A driver that only keeps the dialog loops turning (giving up after
    // 20 s); the dialogs end themselves.
    void Turning() { Drive(idle_); }

    static std::u16string Text(std::uint32_t id) { return shell::ApplicationText(id); }

    net_testing::LoopbackServer server_;
    shell::OnlineDialogsConfig config_;
    std::vector<ShownBox> boxes_;
    std::deque<int> answers_;
    std::vector<std::u16string> launched_;
    std::u16string launch_folder_;
    bool launch_result_ = true;
    std::atomic<std::uint64_t> now_{5000};
    dialog_testing::Script idle_;

private:
    OnlineConfig saved_online_;
    std::int32_t saved_connect_ = 1;
};

}  // namespace online_testing
