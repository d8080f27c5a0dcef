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
#include "script/scenario_process.h"
#include "script/scenario_state.h"

namespace scenario_testing {

inline ScenarioInput& TestInput() {
    static ScenarioInput input;
    return input;
}

inline void ReadTestInput(ScenarioInput& input) {
    input = TestInput();
}

// Neighbours that count and record the calls the scenario makes.
class RecordingServices : public ScenarioServices {
public:
    bool voices_playing = false;
    bool backlog_shown = false;
    int touch_runs = 0;
    int snapshot_updates = 0;
    int back_voice_updates = 0;
    int voice_stops = 0;
    std::vector<std::u16string> lines;
    std::vector<std::u16string> speakers;
    int dumps = 0;
    int variable_dialogs = 0;

    bool VoicesPlaying() override { return voices_playing; }
    bool FirstVoicePlays() override { return voices_playing; }
    void StopAllVoices() override { ++voice_stops; }
    bool BacklogShown() override { return backlog_shown; }
    void RunTouchAreas(double) override { ++touch_runs; }
    void UpdateSnapshotState() override { ++snapshot_updates; }
    void UpdateBackVoices(double) override { ++back_voice_updates; }
    void BacklogSetSpeaker(std::u16string_view name) override { speakers.emplace_back(name); }
    void BacklogAppendLine(std::u16string_view line) override { lines.emplace_back(line); }
    void DumpBacklog() override { ++dumps; }
    void OpenVariableDialog() override { ++variable_dialogs; }
    bool SystemWindowOpen() override { return false; }
};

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
        SetScenarioServices(&services_);
    }
    ~ScenarioTest() override {
        while (!CProcess::GetStack().empty())
            delete CProcess::GetStack().back();
        SetScenarioServices(nullptr);
        SetScenarioInputSource(nullptr);
        ResetScenarioForTesting();
        Settings = saved_settings_;
    }

    // A page on the current slot that waits for the reader, its text shown.
    static void WaitingPage() {
        ScenarioState& s = Scenario();
        s.Current().page_counter = 2;
        s.display.state[s.display.current] = 2;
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

    RecordingServices services_;
    ShellSettings saved_settings_;
};

}  // namespace scenario_testing
