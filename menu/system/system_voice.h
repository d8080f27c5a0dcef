#pragma once

// The scripts' voices for the system events and the answers of the
// return-to-title and quit questions. The scripts may define a global table
// "system_voice" whose fields, named after the events ("pre_save",
// "pre_save_no_ask", "post_save", "pre_load", "pre_load_no_ask",
// "post_load", "pre_restart", "post_restart", "pre_quit", "post_quit"), are
// functions that play a voice and return true when they did. When no
// function plays one, an interface sound plays instead (or nothing).
// User-interface thread only.

#include <cstdint>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

namespace menu2 {

// Calls system_voice[key]() in `state` in protected mode with `handler` as
// the message handler (null: none). True only when the call succeeded and
// returned at least one value whose last one is true; otherwise `fallback`
// (when not null) plays through PlaySystemSound and the result is false.
// The stack is set back to its height at the call on every path. A null
// state logs a line and counts as "no voice".
bool PlaySystemVoice(lua_State* state, lua_CFunction handler, const char* key,
                     const char16_t* fallback);
// The same with the script engine's state and error handler.
bool PlaySystemVoice(const char* key, const char16_t* fallback);

// What the answers need of the main window and the scenario.
class SystemAnswerShell {
public:
    virtual ~SystemAnswerShell() = default;
    // The system voice of `key` (PlaySystemVoice).
    virtual bool Voice(const char* key, const char16_t* fallback) = 0;
    // The main window's Close item is enabled (true) or greyed.
    virtual void SetCloseEnabled(bool enabled) = 0;
    virtual bool WindowMode() = 0;
    // Shrinks the main window to nothing while a farewell voice plays;
    // false when that failed (the window stays as it was).
    virtual bool HideMainWindow() = 0;
    virtual void PostMain(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
    // Shuts the scenario down and runs the label "restart".
    virtual void RestartScenario() = 0;
    // The longest remaining play time of the playing voices, in seconds.
    virtual double LongestVoiceRemaining() = 0;
};

// The program's: the script engine, the main window (Shell.MainWindow) and
// the scenario's voices.
SystemAnswerShell& ProgramAnswerShell();

// The answer callbacks of the return-to-title and quit questions (6 = Yes).
void OnReturnToTitleAnswer(SystemAnswerShell& shell, int answer);
void OnQuitAnswer(SystemAnswerShell& shell, int answer);

// Messages of the main window that the quit answer posts.
inline constexpr std::uint32_t kMainMsgQuit = 0x40A;       // 0, 0: closes the game
inline constexpr std::uint32_t kMainMsgWaitVoice = 0x40C;  // milliseconds, 1: sliced wait

}  // namespace menu2
