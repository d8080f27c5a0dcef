#pragma once

// The orders that take a defeated enemy's actor off the screen when the
// defeat sweep clears the floor: a suborder of an act, and a top-level order
// for an event outside an act. Both only carry what the presentation needs
// (the unit's serial and the id of the record it showed); the unit itself
// has already left the battle when they run.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/presentation/act/suborder.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// Ends the presence of `unit` (kind id `record_id`) at the end of the act:
// with `flag` (with the death motion) the death pose unless `dead_flag`,
// the wait for the pose when the kind's row asks for it (0.5 s past its
// length), then `dead` and the release of the pose's token; without it
// `dead` alone.
class dead_to_hide_like_so : public suborder_t {
public:
    dead_to_hide_like_so(gameid::UNIT_ID unit, std::int32_t record_id, std::uint8_t flag)
        : unit(unit), record_id(record_id), flag(flag) {}
    ~dead_to_hide_like_so() override;

    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    std::int32_t record_id = 0;
    std::uint8_t flag = 1;
    bool dead_flag = false;
};

// The order form: keyed on one unit (kind 1) or on a key list (kind 2),
// ending `unit`'s presence `time` seconds after the units it waits for:
// the tail of the defeat chain with the death flags of kind `record_id`
// (`flag`, with the motion, is not read).
class dead_to_hide_like_t : public toppable_t {
public:
    dead_to_hide_like_t(gameid::UNIT_ID key, std::vector<gameid::UNIT_ID> key_list,
                        std::int32_t kind, gameid::UNIT_ID unit, std::int32_t record_id,
                        std::uint8_t flag, double time);
    ~dead_to_hide_like_t() override;

    void body(push_ptr& out, tavrin::Interface::interface_t& facade,
              const push_ptr& after) override;

    std::int32_t kind = 1;
    gameid::UNIT_ID unit = 0;
    std::int32_t record_id = 0;
    std::uint8_t flag = 1;
    double time = 0.0;
    bool dead_flag = false;
};

}  // namespace tavrin::battle::act
