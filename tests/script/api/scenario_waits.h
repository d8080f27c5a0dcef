#pragma once

// What the demo-play tests wait for in the story: states of the scenario
// rather than counts of frames. Each wait runs frames until its state holds,
// with a limit of frames as the guard; the test then checks the state as
// before.

#include <utility>

#include "app/process.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "script/api/demo_shell_fixture.h"
#include "script/message/window_bar.h"
#include "script/state/scenario_state.h"

namespace demo_testing {

// The most frames a wait for a state of the story runs: far more than the
// slowest one takes (a fade or a page's text, some 2 s).
inline constexpr int kStateFrameLimit = 600;

// The story waits for the reader on a finished page: the scenario is the
// top process, every glyph of the page is out, and the click-wait mark is
// up (the window shown, no menu, window or history over it).
inline bool PageWaits() {
    ScenarioState& s = Scenario();
    return CProcess::IsTop("Script") && s.page.events.AllMessageEventsDone() &&
           (s.click_flags & 2u) != 0 && s.Modes().page_wait;
}

// The message window's bar has faded in all the way.
inline bool BarShown() {
    return Scenario().Modes().opacity >= 1.0;
}

// Whether the picture has stopped changing: fewer than 1 in 500 pixels of
// the back buffer differ from `last`, the frame the previous call saw, which
// this one replaces. A fade changes nearly every pixel it covers each
// frame; the click-wait mark's animation and the text cursor's blink stay
// below the share. `scratch` holds the older picture's memory for the next
// read, so that the frames of a wait read into the same two pictures.
inline bool ScreenStill(gfx::Image& last, gfx::Image& scratch) {
    if (FAILED(g_D3DApplication->device->ReadBackBuffer(&scratch)))
        return false;
    const bool still = DifferingShare(scratch, last, 0) < 0.002;
    std::swap(last, scratch);
    return still;
}

// Frames, each run by `frame`, until the picture stops changing (a fade has
// finished), at most `limit` of them; whether it did.
template <typename Frame>
bool UntilTheScreenIsStill(Frame&& frame, int limit = kStateFrameLimit) {
    gfx::Image last;
    gfx::Image scratch;
    ScreenStill(last, scratch);
    for (int i = 0; i < limit; ++i) {
        frame();
        if (ScreenStill(last, scratch))
            return true;
    }
    return false;
}

}  // namespace demo_testing
