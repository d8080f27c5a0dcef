#pragma once

// The one collection of view changes: what a perception pass or a scoped
// step of the player's view found, handed by move to whoever turns it into
// presentation orders (the scoped-result recorders and the order
// builders). Made empty for every pass or step; whatever its consumer
// leaves in it goes with it.
//
// The perception passes (battle/rules/shared/perception_passes.h) call it their
// report (perception_report_t) and name its members after what they put
// there:
//   revealed         the discard list: hide markers taken back from objects
//                    that came into sight, and exclamation nodes
//   visible_serials  the marked set: serials perceived as visible
//   used             the marker-dirty flag; every record sets it
//   hidden           the hide list: {weak marker, level, serial} of objects
//                    that went out of sight
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "gamedata/common/game_ids.h"

namespace tavrin::battle::logic {

class pc_t;

// {presence token, target level, unit}: the entry the hide orders take.
using scoped_hide_entry_t = std::tuple<std::weak_ptr<std::int32_t>, double, gameid::UNIT_ID>;

struct scoped_t {
    // Presentation objects let go of when the collection is recorded.
    std::vector<std::shared_ptr<void>> revealed;
    std::set<std::int32_t> visible_serials;
    bool used = false;
    // The scope state kept across steps in the player's controller (its
    // sight mode and the marks last shown); null when the collection
    // belongs to no scope.
    pc_t* scope_state = nullptr;
    // Copied into the marker order.
    bool marker_flag = false;
    std::vector<scoped_hide_entry_t> hidden;
};

}  // namespace tavrin::battle::logic
