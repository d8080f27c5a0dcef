#pragma once

// A battle's surroundings on the kit, as the script's battle functions see
// them: the kit's floor data in a file tree, an empty field, the system
// harness, the holder process "Battle" and the environment that makes each
// new battle system from the harness's set-up. Test fixtures derive from it
// and use its members directly.

#include <cstdint>
#include <memory>

#include "battle/kit/empty_field.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/mode/life/battle_body.h"
#include "battle/mode/life/life_cycle.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "core/process_body.h"
#include "support/file_tree.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

struct battle_env_rig_t {
    // The battle system the holder runs now; null without one.
    tavrin::battle::system_t* current() { return tavrin::battle::system_of(holder_); }

    // Places a one-cell player (unit record 10) at (x, y) on the current
    // battle system.
    void add_player(std::int32_t x, std::int32_t y) {
        tavrin::battle::unit::init_record_t init;
        init.system = current();
        init.serial = current()->take_serial();
        init.record = &player_row_;
        init.x = x;
        init.y = y;
        init.side.ally = tavrin::battle::unit::side_t::ally_player;
        current()->add_unit(std::make_shared<tavrin::battle::unit::player_unit_t>(init));
    }

    tavrin::info::unitinf_t player_row_ = unit_row({.id = 10, .size = 1});
    file_testing::FileTree tree_;
    floor_data_t data_{tree_};
    empty_field_t field_;
    system_harness_t rig_;
    tavrin::process::stepping::process_t holder_{"Battle"};
    tavrin::battle::battle_env_t env_{
        holder_, rig_.game, rig_.root, [this](bool init_flag, bool mp_raised) {
            return tavrin::battle::make_system(rig_.setup(), init_flag, mp_raised);
        }};
};

}  // namespace battle_kit
