/*
 * Connects the system flows to the running program: it plays voices through the script's
 * "system_voice" table, wraps the global Shell state and the main window, and carries out the
 * answers to the return-to-title and quit questions. The answer functions see only the
 * SystemAnswerShell interface, which ProgramShell implements for the real program.
 */
#include "menu/system/system_voice.h"

#include <cmath>

#include "app/main_window.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "menu/system/system_window.h"
#include "platform/window.h"
#include "script/host/lua_call.h"
#include "script/host/script_engine.h"
#include "script/host/script_run.h"
#include "script/stage/scenario_voices.h"

namespace menu2 {
namespace {

class ProgramShell final : public SystemAnswerShell {
public:
    bool Voice(const char* key, const char16_t* fallback) override {
        return PlaySystemVoice(key, fallback);
    }
    // The stored flag has the opposite sense: enabling the item clears its greyed state.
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
    // Stays false without a script engine, with a null key or when the call reports failure; each
    // of these falls through to the fallback sound, if there is one.
    bool played = false;
    if (!state)
        LogPrintf("system_voice:PlaySystemVoice: no script engine for \"%s\"", key ? key : "");
    else if (key)
        played = tavrin::lua::call_table_function(state, handler, "system_voice", key);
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
    // The windows are marked as leaving before the restart, so the mark is in place when the
    // script starts over.
    MarkSystemWindowsLeaving();
    shell.RestartScenario();
    shell.Voice("post_restart", u"se001");
}

void OnQuitAnswer(SystemAnswerShell& shell, int answer) {
    shell.SetCloseEnabled(true);
    if (answer != 6)
        return;
    if (shell.Voice("post_quit", u"se001")) {
        const double seconds = shell.LongestVoiceRemaining();
        // Only a windowed game is hidden while the farewell voice finishes.
        if (shell.WindowMode() && !shell.HideMainWindow())
            LogPrintf("system_voice:OnQuitAnswer: the window could not be hidden");
        // Whole milliseconds, rounded down: 1.2345 seconds gives 1234. Negative, infinite or NaN
        // times become 0, since converting them to an unsigned integer would be undefined.
        const double ms =
            seconds > 0.0 && std::isfinite(seconds) ? std::trunc(seconds * 1000.0) : 0.0;
        shell.PostMain(kMainMsgWaitVoice, static_cast<std::uintptr_t>(ms), 1);
    }
    MarkSystemWindowsLeaving();
    // Posted after the wait message, so the main window receives the wait first. Without a voice,
    // quitting is the only message.
    shell.PostMain(kMainMsgQuit, 0, 0);
}

}  // namespace menu2
