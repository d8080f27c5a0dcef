#pragma once

// The presentation of traps placed by an act: a token (a shared int) that
// the placed objects keep until they have been presented, released by the
// act at its follow, and an optional log line naming the unit.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/math/horizontal.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// What the two trap emitters work on. present_trap_scatter reads the action
// and the unit; present_floor_objects also the battle system, the record
// of the object placed on each cell, the cells and the footprint.
struct trap_presentation_t {
    act::action_t* action = nullptr;
    state_t* system = nullptr;
    const info::unitinf_t* record = nullptr;
    std::vector<horizontal_t<std::int32_t>> cells;
    // Exclusive ends; a cell inside it is placed with the presentation flag.
    h_rect_t<std::int32_t> footprint{};
    // Whose name fills "<unit>" of the line; null leaves the tag.
    const unit::unit_t* unit = nullptr;
};

// The caller's step that places the traps; it keeps copies of the token
// where the placed objects need them.
using scatter_step_t = std::function<void(const std::shared_ptr<void>& token)>;

// Makes a token, runs `scatter` with it, appends a discard of the token at
// the follow and, with a text key, the group-2 plain text of the key with
// the unit's name as a line at the result.
void present_trap_scatter(const trap_presentation_t& context, const scatter_step_t& scatter,
                          std::optional<std::int32_t> text_key);
// Places one floor object of the context's record on each cell, in order,
// holding the token and flagged when the cell lies inside the footprint;
// then the discard and the line as present_trap_scatter.
void present_floor_objects(const trap_presentation_t& context,
                           std::optional<std::int32_t> text_key);

}  // namespace tavrin::battle::logic
