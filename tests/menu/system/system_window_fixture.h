#pragma once

// System windows over the menu test fixture: a window of the test's own
// that records the messages reaching it, and a drained message queue.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/process.h"
#include "menu/menu_fixture.h"
#include "menu/system/system_window.h"
#include "platform/window.h"

namespace system_window_testing {

// A window that writes "<name> <message>" into the journal and answers
// with `result` (or with `onMessage` when set). Its kind and save mode
// stand in for the windows of later modules.
class RecordingWindow : public menu2::toplevel_menu_ex {
public:
    RecordingWindow(bool modal, std::string name, std::vector<std::string>* journal,
                    menu2::SystemWindowKind kind = menu2::SystemWindowKind::kOther,
                    std::int32_t mode = -1)
        : toplevel_menu_ex(modal),
          name(std::move(name)),
          journal_(journal),
          kind_(kind),
          mode_(mode) {}

    bool handle_message(void* window, std::uint32_t message, std::uintptr_t wparam,
                        std::intptr_t lparam) override {
        journal_->push_back(name + " " + std::to_string(message));
        if (onMessage)
            return onMessage(window, message, wparam, lparam);
        return result;
    }
    void on_decide(menu2::CMenu2&, bool decided, const menu2::Cell*, bool) override {
        journal_->push_back(name + (decided ? " decide" : " cancel"));
    }
    menu2::SystemWindowKind kind() const override { return kind_; }
    std::int32_t save_load_mode() const override { return mode_; }

    std::string name;
    bool result = true;
    std::function<bool(void*, std::uint32_t, std::uintptr_t, std::intptr_t)> onMessage;

private:
    std::vector<std::string>* journal_;
    menu2::SystemWindowKind kind_;
    std::int32_t mode_;
};

class SystemWindowTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        menu2::ResetSystemWindowsForTesting();
        Drain();
        menu2::SetSystemSoundPlayer([this](const char16_t* name) { sounds.emplace_back(name); });
    }
    void TearDown() override {
        menu2::ResetSystemWindowsForTesting();
        Drain();
        MenuTest::TearDown();
    }

    static void Drain() {
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
    }

    std::shared_ptr<RecordingWindow> Open(
        const std::string& name, bool modal = false,
        menu2::SystemWindowKind kind = menu2::SystemWindowKind::kOther, std::int32_t mode = -1) {
        auto w = std::make_shared<RecordingWindow>(modal, name, &journal_, kind, mode);
        menu2::PushSystemWindow(w);
        return w;
    }

    static std::shared_ptr<menu2::toplevel_t> Process() {
        return menu2::system_window_stack().empty()
                   ? nullptr
                   : menu2::system_window_stack().front()->process();
    }

    std::vector<std::u16string> sounds;
};

}  // namespace system_window_testing
