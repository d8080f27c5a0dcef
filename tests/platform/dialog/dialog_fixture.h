#pragma once

// A dialog system on the headless back end whose input window is a hidden
// window of the window system: tests push pointer and key events for that
// window (through the window system's queue, as a user's would come) and
// read the controls back by id.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_system.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "support/dialog_script.h"

namespace dialog_fixture {

namespace dlg = platform::dialog;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::window::start(&error)) << error;
        platform::window::create_params params;
        params.visible = false;
        params.drawable = false;
        input_ = platform::window::create_window(
            params, [](void*, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }, &error);
        ASSERT_NE(input_, nullptr) << error;
        backend_.set_input_window(input_);
        dlg::dialog_options options;
        options.clock = [this] { return clock_; };
        system_ = std::make_unique<dlg::dialog_system>(backend_, std::move(options));
        system_->set_trace([this](const dlg::trace_entry& e) { trace_.push_back(e); });
    }
    void TearDown() override {
        system_.reset();
        platform::window::destroy_window(input_);
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
        }
        platform::input::testing::reset();
        platform::window::stop();
    }

    // The centre of a window in the input window's client area (the
    // headless screen maps one to one).
    dlg::point Centre(dlg::handle h) const {
        const dlg::rect r = system_->screen_rect(h);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void MoveTo(dlg::point p) {
        platform::input::testing::push_mouse_motion(input_, p.x, p.y, 0, 0);
    }
    void ClickAt(dlg::point p) {
        MoveTo(p);
        platform::input::testing::push_mouse_button(input_, 1, true, p.x, p.y);
        platform::input::testing::push_mouse_button(input_, 1, false, p.x, p.y);
    }
    void Click(dlg::handle h) { ClickAt(Centre(h)); }
    void Key(const char* name) {
        platform::input::testing::push_key(name, true, false, false, input_);
        platform::input::testing::push_key(name, false, false, false, input_);
    }
    void Type(const std::string& utf8) { platform::input::testing::push_text(input_, utf8); }

    // Ends every modal dialog (a script that gave up).
    void EndAll() {
        for (dlg::handle h : system_->modal_stack())
            system_->end_dialog(h, -2);
    }

    // A driver running `script` that gives up by ending the dialogs.
    void Drive(dialog_testing::Script& script) {
        system_->set_driver(script.Driver([this] { EndAll(); }));
    }

    // The trace's messages of one kind.
    std::vector<dlg::trace_entry> Traced(std::uint32_t message) const {
        std::vector<dlg::trace_entry> out;
        for (const dlg::trace_entry& e : trace_) {
            if (e.message == message)
                out.push_back(e);
        }
        return out;
    }

    void* input_ = nullptr;
    dlg::headless_backend backend_;
    double clock_ = 0.0;
    std::unique_ptr<dlg::dialog_system> system_;
    std::vector<dlg::trace_entry> trace_;
};

}  // namespace dialog_fixture
