#pragma once

// What the demo-play tests wait for: states of the game rather than counts
// of frames alone. The game's clock advances 1/60 s a frame whatever the
// machine's speed, but the archives open on a thread of their own: on a busy
// machine the title comes some frames later.

#include "app/process.h"
#include "menu/title/title_records.h"
#include "menu/title/title_screen.h"

namespace demo_testing {

// Frames the title's fade-in takes at least; the waits run this many, then
// on until the title has settled, at most kTitleFrameLimit more.
inline constexpr int kTitleFrames = 120;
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

}  // namespace demo_testing
