#pragma once

// A battle on an ASCII floor with a range table set up in memory, for the
// area, perception, placement and stepping tests: rows are put straight
// into the battle's kept range table, units are made on cells through the
// kit's floor battle. Units without a basic-attack skill record attack with
// range id 0x220000F1, so `attack_row` gives them their basic attack.
//
//   area_board::board_t board(rows);
//   board.attack_row(0, {{0, -1}}, {{1, -1}});
//   auto enemy = board.enemy(3, 2);

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/rules/range/range_row.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"

namespace area_board {

namespace logic = tavrin::battle::logic;

// Record ids the board's unit table holds: the player, a plain enemy, a
// flagged one (byte 70 bit 1), one that may pass flagged units (byte 73
// bit 7), a 2 x 2 one.
inline constexpr std::int32_t player_id = 10;
inline constexpr std::int32_t plain_id = 500;
inline constexpr std::int32_t flagged_id = 501;
inline constexpr std::int32_t passer_id = 502;
inline constexpr std::int32_t large_id = 503;
// The range id of a basic attack without a skill record.
inline constexpr std::int32_t bare_attack_range = static_cast<std::int32_t>(0x220000F1u);

class board_t {
public:
    explicit board_t(const std::vector<std::string>& rows,
                     std::vector<battle_kit::unit_row_t> extra_units = {})
        : battle(rows) {
        std::vector<battle_kit::unit_row_t> units{{.id = player_id},
                                                  {.id = plain_id},
                                                  {.id = flagged_id, .flags_70 = 0x02},
                                                  {.id = passer_id, .flags_73 = 0x80},
                                                  {.id = large_id, .size = 2}};
        units.insert(units.end(), extra_units.begin(), extra_units.end());
        battle.units(units);
        table()->rows.clear();
    }

    tavrin::battle::system_t& system() { return battle.system(); }
    tavrin::battle::battle_globals_t& globals() { return *battle.system().globals; }

    std::shared_ptr<logic::range_table_t>& table() {
        auto& slot = globals().kept.range_table;
        if (slot == nullptr) {
            slot = std::make_shared<logic::range_table_t>();
        }
        return slot;
    }

    // A plain row: the same shape for every facing.
    logic::rangeinf_t& plain_row(std::int32_t id, std::int32_t size, std::uint32_t option,
                                 logic::offset_list_t shape) {
        logic::rangeinf_t& row = table()->rows[logic::range_key(id, size)];
        row.id = id;
        row.size = size;
        row.option = option;
        row.offsets = logic::make_offsets(false);
        row.offsets->lists[1] = shape;
        row.offsets->lists[0] = std::move(shape);
        return row;
    }

    // A row per direction from its north and north-east shapes.
    logic::rangeinf_t& directional_row(std::int32_t id, std::int32_t size, std::uint32_t option,
                                       logic::offset_list_t north,
                                       logic::offset_list_t north_east) {
        logic::rangeinf_t& row = table()->rows[logic::range_key(id, size)];
        row.id = id;
        row.size = size;
        row.option = option;
        row.offsets = logic::make_offsets(true);
        (*row.offsets->directional)[0] = std::move(north);
        (*row.offsets->directional)[1] = std::move(north_east);
        return row;
    }

    // The basic attack of units without a skill record, for size 1.
    logic::rangeinf_t& attack_row(std::uint32_t option, logic::offset_list_t shape) {
        return plain_row(bare_attack_range, 1, option, std::move(shape));
    }

    std::shared_ptr<tavrin::battle::unit::player_unit_t> player(std::int32_t x, std::int32_t y) {
        return battle.player(x, y, player_id);
    }
    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> enemy(std::int32_t x, std::int32_t y,
                                                              std::int32_t id = plain_id,
                                                              std::uint8_t foe = 1) {
        return battle.enemy(x, y, id, foe);
    }
    // A computer-controlled unit on the player's side with ally byte `ally`
    // (bit 1: a companion).
    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> ally(std::int32_t x, std::int32_t y,
                                                             std::uint8_t ally_bits = 0x02,
                                                             std::int32_t id = plain_id) {
        auto made = battle.enemy(x, y, id, 1);
        made->side.foe = 0;
        made->side.ally = ally_bits;
        return made;
    }

    battle_kit::floor_battle_t battle;
};

}  // namespace area_board
