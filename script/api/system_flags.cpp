/*
 * Lets scripts read and write system flags, reset variables, end the program and steer the
 * scenario. Quitting, restarting and the curtain are not carried out on the spot: the first posts
 * a window message, and the other two leave values in the shared ScenarioState to be acted on
 * later. Playing a movie goes to the installed scenario sound.
 */
#include "script/api/system_flags.h"

#include <cmath>
#include <string>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "gamedata/common/script_variables.h"
#include "platform/window.h"
#include "script/api/binding_frame.h"
#include "script/host/scenario_link.h"
#include "script/scenario_reset.h"
#include "script/stage/scenario_music.h"
#include "script/state/click_wait_icon.h"
#include "script/state/scenario_state.h"

namespace tavrin::api {

// NaN needs its own test because the comparison NaN < 0.0 is false. So -1 and NaN give 0.5, while
// 0 stays 0.
double curtain_seconds(double seconds) {
    // A NaN countdown would never end and stop the scenario's steps.
    return std::isnan(seconds) || seconds < 0.0 ? 0.5 : seconds;
}

void resetsystemflag_body(binding_call_t& call) {
    ResetSystemFlag(call.int32(1));
}

void setsystemflag_body(binding_call_t& call) {
    call.return_boolean(SetSystemFlag(call.int32(1), call.flag(2)));
}

void getsystemflag_body(binding_call_t& call) {
    call.return_boolean(GetSystemFlag(call.int32(1)));
}

void initvar_body(binding_call_t& call) {
    InitScriptVariables(call.flag(1), false);
}

void quitgame_body(binding_call_t& call) {
    // Posting returns before the window handles the message, so the script call still finishes. A
    // failed post is only logged; the script gets no answer.
    const std::uint32_t message = call.flag(1) ? kMsgCloseNow : WM_CLOSE;
    if (!platform::window::post_message(Shell.MainWindow, message, 0, 0))
        LogPrintfW(u"%s: %s", u"_QuitGame", u"the close message could not be posted");
}

void fromstartscript_body(binding_call_t& call) {
    static_cast<void>(call);
    // The scenario's update runs the restart once the current step is over.
    Scenario().restart_request = true;
}

void curtain_body(binding_call_t& call) {
    ScenarioState& s = Scenario();
    // Only a picture with margins (letterbox or pillarbox) has a curtain.
    if (Shell.ContentRect.left > 0 || Shell.ContentRect.top > 0) {
        // With left and top both 0 these two fields keep their earlier values, but the steps below
        // still run.
        s.curtain_closing = call.flag(1);
        s.curtain = curtain_seconds(call.number(2));
    }
    SetClickWaitReady(false);
    // Both fields are cleared together, so message skipping ends here unless the setting is on.
    if (!Settings.MsgSkipLowCancel) {
        WindowBarState& modes = s.Modes();
        modes.skip_latch = false;
        modes.skip_now = false;
    }
}

void playmovie_body(binding_call_t& call) {
    ScenarioMusic* music = InstalledScenarioMusic();
    if (music == nullptr) {
        LogPrintfW(u"%s: %s", u"_playmovie", u"no scenario sound installed");
        call.return_boolean(false);
        return;
    }
    call.return_boolean(music->PlayMovie(call.wide(1)));
}

// Reads no argument and answers false at once, so it never blocks the script.
void waitmovie_body(binding_call_t& call) {
    call.return_boolean(false);
}

void stopmovie_body(binding_call_t& call) {
    static_cast<void>(call);
}

}  // namespace tavrin::api
