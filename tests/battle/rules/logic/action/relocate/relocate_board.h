#pragma once

// A made battle on a small open kit floor for the relocation and companion
// routines: a 7 x 7 room (cells 1..7 on both axes) inside a wall, enemies
// of one unit record, and the orders dumped by the kit.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/act_action.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/test_unit.h"

namespace relocate_board {

namespace unit = tavrin::battle::unit;

inline constexpr std::int32_t player_id = 10;
inline constexpr std::int32_t valet_id = 300;
inline constexpr std::int32_t second_valet_id = 301;
// A companion record with the summoned flag (byte 73 bit 2).
inline constexpr std::int32_t summoned_valet_id = 302;
inline constexpr std::int32_t enemy_id = 500;
inline constexpr std::int32_t object_id = 0x01000000;
inline constexpr std::int32_t other_object_id = 0x01000001;

// clang-format off
inline const std::vector<std::string> open_room = {
    "#########",
    "#1111111#",
    "#1111111#",
    "#1111111#",
    "#1111111#",
    "#1111111#",
    "#1111111#",
    "#1111111#",
    "#########",
};
// One open cell (2, 1) walled in: no spiral cell around it is open.
inline const std::vector<std::string> closet = {
    "#####",
    "##1##",
    "#####",
};
// clang-format on

class Board : public ::testing::Test {
protected:
    explicit Board(const std::vector<std::string>& rows = open_room) : battle_(rows) {
        battle_.units({{.id = player_id, .bases = {50, 5, 5, 5}},
                       {.id = valet_id, .bases = {30, 1, 1, 1}},
                       {.id = second_valet_id, .bases = {30, 1, 1, 1}},
                       {.id = summoned_valet_id, .bases = {30, 1, 1, 1}, .flags_73 = 0x04},
                       {.id = enemy_id, .bases = {20, 1, 1, 1}},
                       {.id = object_id},
                       {.id = other_object_id}});
    }

    tavrin::battle::system_t& system() { return battle_.system(); }
    std::shared_ptr<unit::enemy_unit_t> enemy(std::int32_t x, std::int32_t y,
                                              std::int32_t dir = 4) {
        auto made = battle_.enemy(x, y, enemy_id);
        made->dir = dir;
        return made;
    }
    std::shared_ptr<unit::player_unit_t> player(std::int32_t x, std::int32_t y,
                                                std::int32_t dir = 4) {
        auto made = battle_.player(x, y, player_id);
        made->dir = dir;
        return made;
    }
    // A kit companion of record valet_id (member id `member`) at a cell.
    std::shared_ptr<battle_kit::test_valet_t> valet(std::int32_t x, std::int32_t y,
                                                    std::int32_t dir = 4,
                                                    std::int32_t member = valet_id,
                                                    std::int32_t record = valet_id) {
        auto made = std::make_shared<battle_kit::test_valet_t>(battle_kit::counted_record(
            system(), record, x, y, battle_kit::side_of(unit::side_t::ally_valet, 0), dir));
        made->member_id = member;
        system().register_in_party_chain(made);
        system().add_unit(made);
        return made;
    }
    // An act record of `user` with a plain skill row.
    std::unique_ptr<tavrin::battle::act::action_t> act_of(const unit::unit_t& user) {
        tavrin::info::skillinf_t skill{};
        return std::make_unique<tavrin::battle::act::action_t>(
            user, skill, tavrin::battle::act::action_t::creation_t{});
    }
    static void park(unit::unit_t& u) { u.footprint = {-100, -100, u.size - 100, u.size - 100}; }
    std::vector<std::string> dump(const tavrin::battle::act::order_list_t& orders) {
        const battle_kit::order_dump_t d = battle_kit::dump_orders(orders);
        EXPECT_TRUE(d.missing.empty());
        return d.lines;
    }

    battle_kit::floor_battle_t battle_;
};

}  // namespace relocate_board
