#pragma once

// Scenario tests: the scenario state reset around every test, the frame's
// input given by the test, and neighbours that record what the scenario
// asks of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/process.h"
#include "app/settings.h"
#include "platform/win32_input.h"
#include "script/port_fakes.h"
#include "script/scenario_process.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"

namespace scenario_testing {

inline ScenarioInput& TestInput() {
    static ScenarioInput input;
    return input;
}

inline void ReadTestInput(ScenarioInput& input) {
    input = TestInput();
}

class ScenarioTest : public ::testing::Test {
protected:
    ScenarioTest() {
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        ResetScenarioForTesting();
        TestInput() = ScenarioInput{};
        TestInput().cursor_inside = true;
        TestInput().wheel_half_notch = 60;
        TestInput().wheel_rest = 59;
        SetScenarioInputSource(ReadTestInput);
        services_.Install();
    }
    ~ScenarioTest() override {
        while (!CProcess::GetStack().empty())
            delete CProcess::GetStack().back();
        ResetPortsForTesting();
        SetScenarioInputSource(nullptr);
        ResetScenarioForTesting();
        Settings = saved_settings_;
    }

    // A page on the current slot that waits for the reader, its text shown.
    static void WaitingPage() {
        ScenarioState& s = Scenario();
        s.Current().page_counter = 2;
        s.display.state[s.display.current] = kDisplayShownCurrent;
        s.Modes().page_wait = true;
    }

    // Presses `vk` for one frame.
    static void Press(int vk) {
        TestInput().keys[vk] = 0x80;
        TestInput().previous_keys[vk] = 0;
    }
    static void ReleaseAll() {
        ScenarioInput& in = TestInput();
        std::fill(std::begin(in.keys), std::end(in.keys), 0);
        std::fill(std::begin(in.previous_keys), std::end(in.previous_keys), 0);
        in.left_triggered = in.right_triggered = false;
        for (bool& b : in.pad_triggered)
            b = false;
        in.wheel = 0;
    }

    FakeNeighbours services_;
    ShellSettings saved_settings_;
};

}  // namespace scenario_testing
