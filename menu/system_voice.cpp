/*
 * Plays the system voices through functions in the Lua table "system_voice", and acts on the
 * answers to the quit and return-to-title questions. A voice request takes the state and error
 * handler from the script engine, runs the function named by the key, and falls back to a plain
 * sound if that did not play. The answer handlers reach the program only through
 * SystemAnswerShell, which ProgramShell implements with the main window, the script and the
 * voices.
 */
#include "menu/system_voice.h"

#include <cmath>
#include <lua.hpp>

#include "app/main_window.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "menu/system_window.h"
#include "platform/window.h"
#include "script/scenario_voices.h"
#include "script/script_engine.h"
#include "script/script_run.h"

namespace menu2 {
namespace {

// Sets the stack back to the height it had when made.
class StackGuard {
public:
    explicit StackGuard(lua_State* state) : state_(state), top_(lua_gettop(state)) {}
    ~StackGuard() { lua_settop(state_, top_); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    int top() const { return top_; }

private:
    lua_State* state_;
    int top_;
};

bool CallVoice(lua_State* state, lua_CFunction handler, const char* key) {
    StackGuard guard(state);
    // The table, the function and the handler are pushed before the call, and Lua does not grow
    // its stack for C code by itself.
    if (!lua_checkstack(state, 4))
        return false;
    lua_getglobal(state, "system_voice");
    if (!lua_istable(state, -1))
        return false;
    lua_getfield(state, -1, key);
    if (!lua_isfunction(state, -1))
        return false;
    // With a height of 2 on entry the table is at 3 and the function at 4. The handler is pushed
    // at 5 and moved down to 4, so the function is on top again, where lua_pcall expects it.
    const int table = guard.top() + 1;
    int handler_index = 0;
    if (handler) {
        lua_pushcclosure(state, handler, 0);
        lua_insert(state, table + 1);
        handler_index = table + 1;
    }
    if (lua_pcall(state, 0, LUA_MULTRET, handler_index) != 0)
        return false;
    // The handler stays under the results after the call. Left there, it would be the top value
    // when the function returns nothing, and a function counts as true in Lua.
    if (handler_index != 0)
        lua_remove(state, handler_index);
    // The results lie above the table; only the function's own last value
    // counts, so a function that returns nothing played no voice.
    return lua_gettop(state) > table && lua_toboolean(state, -1) != 0;
}

class ProgramShell final : public SystemAnswerShell {
public:
    bool Voice(const char* key, const char16_t* fallback) override {
        return PlaySystemVoice(key, fallback);
    }
    void SetCloseEnabled(bool enabled) override { Shell.CloseItemGreyed = !enabled; }
    bool WindowMode() override { return Shell.WindowedFlag != 0; }
    bool HideMainWindow() override {
        if (!Shell.MainWindow)
            return false;
        platform::window::show_window(Shell.MainWindow, SW_HIDE);
        return true;
    }
    void PostMain(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override {
        if (!Shell.MainWindow ||
            !platform::window::post_message(Shell.MainWindow, message, wparam, lparam))
            LogPrintf("system_voice:PostMain: message 0x%X could not be posted", message);
    }
    void RestartScenario() override { RestartScript(); }
    double LongestVoiceRemaining() override {
        ScenarioVoices* voices = InstalledScenarioVoices();
        return voices ? voices->GetLongestVoiceRemaining(nullptr) : 0.0;
    }
};

}  // namespace

bool PlaySystemVoice(lua_State* state, lua_CFunction handler, const char* key,
                     const char16_t* fallback) {
    // Stays false when only the fallback sound plays, so callers can tell a script voice from the
    // plain sound.
    bool played = false;
    if (!state)
        LogPrintf("system_voice:PlaySystemVoice: no script engine for \"%s\"", key ? key : "");
    else if (key)
        played = CallVoice(state, handler, key);
    if (!played && fallback)
        PlaySystemSound(fallback);
    return played;
}

bool PlaySystemVoice(const char* key, const char16_t* fallback) {
    ScriptEngine* engine = GetScriptEngine();
    return PlaySystemVoice(engine ? engine->state : nullptr,
                           engine ? engine->error_handler : nullptr, key, fallback);
}

SystemAnswerShell& ProgramAnswerShell() {
    static ProgramShell shell;
    return shell;
}

void OnReturnToTitleAnswer(SystemAnswerShell& shell, int answer) {
    if (answer != 6)
        return;
    MarkSystemWindowsLeaving();
    shell.RestartScenario();
    // The engine is looked up anew for this voice, so it is the one in place after the restart
    // that gets the call.
    shell.Voice("post_restart", u"se001");
}

void OnQuitAnswer(SystemAnswerShell& shell, int answer) {
    // Done for every answer, so that refusing to quit leaves the close item usable again.
    shell.SetCloseEnabled(true);
    if (answer != 6)
        return;
    if (shell.Voice("post_quit", u"se001")) {
        const double seconds = shell.LongestVoiceRemaining();
        if (shell.WindowMode() && !shell.HideMainWindow())
            LogPrintf("system_voice:OnQuitAnswer: the window could not be hidden");
        // Negative, infinite and NaN lengths become 0, because converting them to an unsigned
        // integer is undefined. 1.2345 seconds gives 1234 ms.
        const double ms =
            seconds > 0.0 && std::isfinite(seconds) ? std::trunc(seconds * 1000.0) : 0.0;
        // Posted ahead of the quit message, so the main window's queue delivers the wait first.
        shell.PostMain(kMainMsgWaitVoice, static_cast<std::uintptr_t>(ms), 1);
    }
    MarkSystemWindowsLeaving();
    shell.PostMain(kMainMsgQuit, 0, 0);
}

}  // namespace menu2
