/*
 * Gives tests the two ports that the save flow and the system flows call, with no game behind
 * them. The scenario side answers its queries with false, zero or an empty list. The shell keeps
 * what it is told in public members, which a test presets before a step and reads or clears after
 * it.
 */
#pragma once

// The system flows' stand-ins: a scenario side that does nothing and an
// answer shell that records voices, posts and the Close item.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "menu/save/save_flow.h"
#include "menu/system/system_voice.h"
#include "menu/system/system_window.h"

namespace system_window_testing {

class QuietScenario : public SaveScenarioPort {
public:
    void ShutdownScenario() override {}
    bool ResumeAtPosition() override { return false; }
    bool Flag11() override { return false; }
    std::uint32_t StepCount() override { return 0; }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ReplayEntries() override { return {}; }
    bool Replaying() override { return false; }
    void SaveThumbnail(std::int32_t) override {}
    void QueueThumbnail(std::int32_t) override {}
    void SetMusicRestart() override {}
    void ResetWheelAccumulator() override {}
    void ReplayTo(const SaveResume&) override {}
};

// Records voices (none plays unless listed), posts and the Close item.
class RecordingShell final : public menu2::SystemAnswerShell {
public:
    bool Voice(const char* key, const char16_t* fallback) override {
        voices.emplace_back(key);
        // A key counts as played only when it equals playing. Naming one key there silences that
        // key's fallback and leaves the fallbacks of other keys audible.
        const bool played = playing == key;
        if (!played && fallback)
            menu2::PlaySystemSound(fallback);
        return played;
    }
    void SetCloseEnabled(bool enabled) override { close_enabled = enabled; }
    bool WindowMode() override { return window_mode; }
    bool HideMainWindow() override { return true; }
    // The third argument is dropped, so posts can be compared by message and wparam but not by
    // lparam.
    void PostMain(std::uint32_t message, std::uintptr_t wparam, std::intptr_t) override {
        posts.push_back({message, wparam});
    }
    void RestartScenario() override { ++restarts; }
    double LongestVoiceRemaining() override { return 0.0; }

    std::vector<std::string> voices;
    std::string playing;
    bool close_enabled = true;
    bool window_mode = true;
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> posts;
    int restarts = 0;
};

}  // namespace system_window_testing
