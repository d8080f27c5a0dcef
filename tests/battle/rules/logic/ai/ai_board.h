#pragma once

// A made battle on the kit's two-room floor with settable units of every
// class the decisions dispatch on: the player character's stand-in (the
// viewer of the perception passes), enemies, companions, the bogey unit
// and a plain unit, each at a cell, in the battle's serial map.
//
//   ai_board::board_t board;
//   auto enemy = board.make<ai_board::test_enemy_t>(0x20000002, ai_board::enemy_side, 10, 1);

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/side.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/npc_test_units.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace ai_board {

namespace unit = tavrin::battle::unit;

using test_enemy_t = battle_kit::test_enemy_t;
using test_bogey_t = battle_kit::test_bogey_t;

using battle_kit::side_of;

inline const unit::side_t player_side = side_of(unit::side_t::ally_player, 0);
inline const unit::side_t valet_side = side_of(unit::side_t::ally_valet, 0);
inline const unit::side_t enemy_side = side_of(0, 1);

// Unit records: 10 (kind 0), 500 (kind 1, an ordinary enemy record), 501
// (kind 2).
class board_t {
public:
    explicit board_t(const std::vector<std::string>& rows = battle_kit::two_room_floor)
        : battle(rows) {
        battle.units({{.id = 10, .bases = {50, 5, 5, 5}},
                      {.id = 500, .kind = 1, .bases = {20, 1, 1, 1}},
                      {.id = 501, .kind = 2, .bases = {20, 1, 1, 1}}});
    }

    tavrin::battle::system_t& system() { return battle.system(); }

    // A unit of class T with record `id` at (x, y), in the serial map.
    template <class T>
    std::shared_ptr<T> make(std::uint32_t serial, unit::side_t side, std::int32_t x, std::int32_t y,
                            std::int32_t id = 500) {
        return battle_kit::enter(system(), std::make_shared<T>(battle_kit::fixed_record(
                                               system(), serial, id, x, y, side)));
    }

    battle_kit::floor_battle_t battle;
};

}  // namespace ai_board
