#pragma once

// The warp record of one act: which unit's actor the facade's warp hold
// acts on, the creator's warp information and the serial the act performer
// gives it. Shared between the act, the stage and the facade's nodes.

#include <cstdint>
#include <memory>

#include "gamedata/common/game_ids.h"

namespace tavrin::Interface {

struct warp_t {
    // Taken from the battle system when the record is made.
    std::int32_t value = 0;
    // The acting unit; the hold acts only on this unit's actor.
    gameid::UNIT_ID unit = 0;
    // The creator's warp information (a copy of its handle).
    std::shared_ptr<void> info;
    // Set by the act performer; 0 until then.
    std::int32_t serial = 0;
    // Whoever carries the warp out; not owned, null until set.
    void* executor = nullptr;
    // The unit returns from the warp.
    bool returns = true;
    // Cleared when a hug opens during the act: the hold then stays off.
    bool enabled = true;
};

}  // namespace tavrin::Interface
