/*
 * Drives the modal start-up dialog from inside its own message loop. Run turns a list of steps
 * into a script, hands it to Drive and then blocks in RunModal until the dialog ends. Config ties
 * the dialog's callbacks to members of the fixture, so a test sets those members before or during
 * Run and reads what was recorded afterwards. The members outlive a single Run, so a second one in
 * the same test starts from what the first left behind.
 */
#pragma once

// The start-up dialog (template 144) run modally over stand-ins: a web-view
// environment provider of the test's choosing, a browser control, made-up
// displays, archive events the test sets, a launcher that records what it
// starts and an opener that records what it opens.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "dialog_shell_fixture.h"
#include "platform/event.h"
#include "platform/window.h"
#include "shell/info_page.h"
#include "shell/startup_dialog.h"
#include "support/fake_displays.h"
#include "support/temp_dir.h"
#include "web_fakes.h"

namespace startup_dialog_testing {

using namespace shell_dialog_testing;

class FakeLauncher final : public shell::KeyToolLauncher {
public:
    bool Start(const std::u16string& program, const std::u16string& command_line,
               std::int64_t* process) override {
        programs.push_back(program);
        command_lines.push_back(command_line);
        // The attempt is recorded before this check, so a refused start still shows in programs
        // and command_lines, while *process and next stay untouched.
        if (!start_ok)
            return false;
        *process = ++next;
        return true;
    }
    bool Exited(std::int64_t) override { return exited; }
    void Close(std::int64_t process) override { closed.push_back(process); }

    bool start_ok = true;
    // One answer for whichever process is asked about.
    bool exited = false;
    // Incremented before use: the first successful start gets 101, the second 102.
    std::int64_t next = 100;
    std::vector<std::u16string> programs;
    std::vector<std::u16string> command_lines;
    // Kept in call order with duplicates, so a process closed twice would show here.
    std::vector<std::int64_t> closed;
};

class StartupDialogTest : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
        switches_ = DefaultShellSettings();
        displays_ = display_testing::FakeDisplays::With(
            {display_testing::Mode(1920, 1080)},
            {{display_testing::Mode(800, 600), display_testing::Mode(1280, 720)}});
        // Just a path: nothing below the temporary folder is created here, so a test sees whether
        // the dialog makes the folders itself.
        base_ = data_.path() / "Local" / "VelmarchWorks" / "Common";
    }
    void TearDown() override {
        // The answers are set through a free function rather than a member, so unused ones could
        // otherwise reach the next test.
        platform::window::script_message_box_answers({});
        ShellDialogTest::TearDown();
    }

    // Built afresh for each Run. The callbacks that capture this read the members when called, so
    // a step may still change them while the dialog is open.
    shell::StartupDialogConfig Config() {
        shell::StartupDialogConfig c;
        c.info.settings = &switches_;
        c.info.url = [this](bool webview) {
            return std::u16string(webview ? u"https://info.test/page?flag=1"
                                          : u"https://info.test/page?flag=0");
        };
        c.info.design_size = [this] { return design_; };
        c.info.dpi_of = [this](dlg::handle) { return dpi_; };
        c.info.open = [this](const std::u16string& target) {
            opened_.push_back(target);
            return open_answer_;
        };
        c.info.browser_for = [this](dlg::dialog_system&, dlg::handle host) {
            browser_hosts_.push_back(host);
            return browser_;
        };
        c.settings.settings = &switches_;
        c.settings.display = &display_;
        c.settings.device = &displays_;
        c.settings.standard_size = [] { return ScreenSize{1280, 720}; };
        c.settings.language_count = [] { return std::size_t{1}; };
        c.settings.pads.xinput_state = [](std::uint32_t) { return ERROR_DEVICE_NOT_CONNECTED; };
        c.settings.pads.xinput_name = [](std::uint32_t) { return std::string(); };
        c.settings.pads.joysticks = [] { return std::vector<platform::input::joystick_info>{}; };
        c.load_display_settings = [this] { ++display_loads_; };
        c.windowed_modes_empty = [this] { return modes_empty_; };
        // Hands out raw pointers, so archives_ must keep its events until Run returns. Each event
        // sits behind a unique_ptr and keeps its address even if the vector grows.
        c.archive_events = [this] {
            std::vector<platform::event*> events;
            for (auto& e : archives_)
                events.push_back(e.get());
            return events;
        };
        c.provider = &provider_;
        c.data_folder_base = [this] { return base_; };
        c.product_name = u"Orbelle Trial";
        // Copies the opener set above, so it must come after that assignment. Targets from the
        // page and from the dialog land in the same opened_ list.
        c.open = c.info.open;
        c.manual_path = [] { return std::u16string(u"/games/orbelle/doc/manual.pdf"); };
        c.key_tool_path = [] { return std::u16string(u"/games/orbelle/padconfig"); };
        c.launcher = &launcher_;
        return c;
    }

    struct Step {
        std::function<bool()> ready;  // empty: at once
        std::function<void()> act;
    };
    static Step Act(std::function<void()> act) { return {{}, std::move(act)}; }
    static Step When(std::function<bool()> ready, std::function<void()> act) {
        return {std::move(ready), std::move(act)};
    }

    // Runs the dialog; each step acts once its state holds and the one
    // before has acted, the first once the dialog exists. Returns the
    // dialog's end code; the dialog is ended with 0 after the last step
    // when it still runs.
    std::intptr_t Run(std::vector<Step> steps) {
        dialog_testing::Script script;
        // The steps look up controls of the dialog, so this entry holds them back until it exists.
        script.When(
            "the dialog", [this] { return Dialog() != nullptr; }, [] {});
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::function<bool()> ready = steps[i].ready;
            // Calling an empty std::function throws, so a step made by Act gets a condition that
            // holds at once.
            if (!ready)
                ready = [] { return true; };
            script.When("step " + std::to_string(i + 1), ready, steps[i].act);
        }
        script.Then("the end", [this] {
            // A step may already have ended the dialog, so it is looked up again here; in that
            // case the dialog's own end code stays the result.
            if (dlg::handle h = Dialog())
                System().end_dialog(h, 0);
        });
        // Must come before RunModal, which does not return until the dialog has ended.
        Drive(script);
        const std::intptr_t result = shell_->RunModal(
            shell::kStartupDialog, nullptr, shell::MakeStartupDialog(*shell_, Config(), state_), 0);
        EXPECT_TRUE(script.failure.empty()) << script.failure;
        return result;
    }
    // A condition that holds once `ms` milliseconds passed since it was
    // first asked.
    static std::function<bool()> After(int ms) {
        // Copying a std::function copies its lambda, and Run copies the condition. The shared
        // pointer makes all copies measure from the same first question.
        auto since = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
        return [since, ms] {
            const auto now = std::chrono::steady_clock::now();
            // The clock starts here and not when After is called, so the time spent opening the
            // dialog or on earlier steps does not count.
            if (!*since)
                *since = now;
            return now - **since >= std::chrono::milliseconds(ms);
        };
    }

    dlg::handle Dialog() {
        return shell_->system() ? System().find_dialog(shell::kStartupDialog) : nullptr;
    }
    dlg::handle Item(std::int32_t id) { return System().item(Dialog(), id); }
    dlg::handle Tabs() { return Item(shell::kStartupTabs); }
    // The page shown in the tab control, or null.
    dlg::handle Page() {
        // The search covers everything below the tab control's parent and takes the first dialog
        // that is not that parent itself.
        const dlg::handle tabs = Tabs();
        const dlg::handle sheet = System().parent(tabs);
        for (const dlg::handle child : System().descendants(sheet)) {
            const dlg::window_state* s = System().state(child);
            if (s && s->dialog && child != sheet)
                return child;
        }
        return nullptr;
    }
    // Gives 0 when no page is shown.
    std::int32_t PageNumber() {
        const dlg::window_state* s = System().state(Page());
        return s && s->dialog ? s->dialog->number : 0;
    }

    // Compares whole lines; a line that merely contains the text does not count.
    bool LogHas(std::u16string_view line) const {
        for (const std::u16string& l : LogLines()) {
            if (l == line)
                return true;
        }
        return false;
    }

    testing_support::temp_dir data_;
    std::filesystem::path base_;
    ShellSettings switches_;
    DisplaySettingsState display_;
    display_testing::FakeDisplays displays_;
    web_fakes::FakeProvider provider_;
    // Shared, so the fixture still holds the browser after the dialog has let go of it.
    std::shared_ptr<web_fakes::FakeBrowser> browser_ = std::make_shared<web_fakes::FakeBrowser>();
    std::vector<dlg::handle> browser_hosts_;
    FakeLauncher launcher_;
    std::vector<std::unique_ptr<platform::event>> archives_;
    std::optional<shell::PageSize> design_;
    shell::DpiPair dpi_;
    std::vector<std::u16string> opened_;
    int open_answer_ = 42;
    bool modes_empty_ = false;
    int display_loads_ = 0;
    // Lives here and not in Config, so an environment that arrives after one dialog has closed is
    // there for the next Run.
    shell::StartupDialogState state_;
};

}  // namespace startup_dialog_testing
