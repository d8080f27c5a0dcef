#pragma once

// What the demo-play tests wait for on the title and the windows, beside
// the story's waits (script/api/scenario_waits.h): states of the game
// rather than counts of frames. The game's clock advances 1/60 s a frame whatever the machine's
// speed, but the archives open on a thread of their own: on a busy machine
// the title comes some frames later. Each wait runs frames until its state
// holds, with a limit of frames as the guard; the test then checks the
// state as before.

#include "app/cursor.h"
#include "app/process.h"
#include "menu/title/title_records.h"
#include "menu/title/title_screen.h"
#include "script/api/scenario_waits.h"
#include "script/menus/frame_menu.h"

namespace demo_testing {

// The most frames a wait for the title runs: far more than its fade-in
// takes (some 2 s) on a loaded machine.
inline constexpr int kTitleFrameLimit = 600;

// The title is the top process and its items have finished fading in (its
// buttons take the pointer as drawn).
inline bool TitleSettled(TitleScreen& title) {
    if (!CProcess::IsTop("Title"))
        return false;
    const TitleState* state = title.State();
    if (!state || state->items.empty())
        return false;
    for (const auto& item : state->items) {
        for (const TitleAnimRecord& anim : item->anims) {
            if (anim.duration != 0.0f)
                return false;
        }
    }
    return true;
}

// The story's choice is open and has the keys.
inline bool ChoiceOpen() {
    return FrameMenuGlobals().focused != nullptr;
}

// No glide of the pointer to a window's cursor is under way.
inline bool PointerRests() {
    return Cursor().glide.target_x < 0;
}

}  // namespace demo_testing
