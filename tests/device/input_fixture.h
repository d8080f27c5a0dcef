#pragma once

// The input object's tests: a fresh input layer, the log and the settings
// store in temporary folders, and helpers that pump the window system's
// events through the input object's message handler and poll at a given
// input-clock time.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "device/input/input_devices.h"
#include "platform/input_events.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace input_testing {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_config_ = old;
        setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
        LogEnabled = 1;
        log_path_ = dir_.path() / "game.log";
        SetLogFilePath(log_path_.u16string());
        platform::input::testing::reset();
    }
    void TearDown() override {
        DIApplication::Shutdown();
        platform::input::testing::reset();
        SetLogFilePath(u"");
        if (old_config_)
            setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // The start-up of the input object for `window`, with the mouse and the
    // keyboard registered; the events the layers sent meanwhile are handled.
    void Start(void* window = nullptr) {
        ASSERT_EQ(DIApplication::Initialize(window), S_OK);
        ASSERT_EQ(DIApplication::SetMouseDevice(), S_OK);
        ASSERT_EQ(DIApplication::SetKeyboardDevice(), S_OK);
        Pump();
    }

    // Hands every waiting event to the input object as window messages;
    // returns how many raw-input messages it consumed.
    int Pump() {
        int consumed = 0;
        platform::input::pump_messages([&](const platform::input::message& m) {
            consumed += DIApplication::HandleMessage(m.window, m.id, m.wparam, m.lparam);
        });
        return consumed;
    }

    void PollAt(double seconds) {
        g_DIApplication->input_clock = seconds;
        DIApplication::Poll(7);
    }

    void Key(const char* name, bool down, bool num_lock = false) {
        ASSERT_TRUE(platform::input::testing::push_key(name, down, num_lock));
        Pump();
    }

    DIApplication& App() { return *g_DIApplication; }

    std::vector<std::u16string> LogLines() const {
        const auto log = testing_support::read_utf16_log(log_path_);
        if (!log.exists)
            return {};
        EXPECT_TRUE(log.valid) << log.problem;
        return testing_support::split_crlf_lines(log.text);
    }
    void ClearLog() const { std::filesystem::remove(log_path_); }

    testing_support::temp_dir dir_;
    std::filesystem::path log_path_;
    std::optional<std::string> old_config_;
};

}  // namespace input_testing
