#pragma once

// A battle for the enemy decision's tests: one room of 10 x 6 cells at
// (2, 2) (room 0, rectangle {2, 2, 12, 8}) with one doorway at (12, 5)
// (index 92) and a corridor from it; the player stand-in in the party
// chain, enemies of several records, passive rows, and a recording skill
// use handed to decide_enemy in place of the AI skill use.
//
//   enemy_board::board_t board;
//   auto player = board.player(4, 4);
//   auto enemy = board.enemy(6, 4);
//   board.decide(*enemy, player.get(), 2);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/ai/enemy/enemy_decision.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/globals.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/npc_test_units.h"
#include "tools/battle_kit/passive_rows.h"

namespace enemy_board {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace act = tavrin::battle::act;

// Records: the player, a plain enemy, one of one-quarter circuits (byte 72
// bit 0), one that checks threats (byte 70 bit 0x10), one whose skill mode
// is 3 in the moving phase (byte 74 bit 0x20).
inline constexpr std::int32_t player_id = 10;
inline constexpr std::int32_t plain_id = 500;
inline constexpr std::int32_t quarter_id = 504;
inline constexpr std::int32_t threat_id = 505;
inline constexpr std::int32_t mode_id = 506;

// clang-format off
inline const std::vector<std::string> room_floor = {
    "################",
    "################",
    "##1111111111####",
    "##1111111111####",
    "##1111111111####",
    "##1111111111....",
    "##1111111111###.",
    "##1111111111###.",
    "###############.",
    "################",
};
// clang-format on
inline constexpr std::int32_t floor_width = 16;
inline constexpr std::int32_t doorway_cell = 5 * floor_width + 12;

// One call of the skill use.
struct score_call_t {
    std::uint32_t mode = 0;
    logic::score_options_t shot;
    bool unlimited = false;
    // The treatment in force during the call.
    std::int32_t treatment = 0;
    std::int32_t situation = 0;
};

class board_t {
public:
    board_t() : battle(room_floor) {
        battle.units({{.id = player_id, .bases = {50, 5, 5, 5}},
                      {.id = plain_id, .bases = {20, 1, 1, 1}},
                      {.id = quarter_id, .bases = {20, 1, 1, 1}, .flags_72 = 0x01},
                      {.id = threat_id, .bases = {20, 1, 1, 1}, .flags_70 = 0x10},
                      {.id = mode_id, .bases = {20, 1, 1, 1}, .flags_74 = 0x20}});
        system().state().turn_pc = 10;
    }

    tavrin::battle::system_t& system() { return battle.system(); }

    std::shared_ptr<unit::player_unit_t> player(std::int32_t x, std::int32_t y) {
        auto made = battle.player(x, y, player_id);
        system().register_in_party_chain(made);
        return made;
    }
    // A settable enemy (its sight, HP and own passive table are the test's).
    std::shared_ptr<battle_kit::test_enemy_t> enemy(std::int32_t x, std::int32_t y,
                                                    std::int32_t id = plain_id,
                                                    std::uint8_t foe = 1) {
        return battle_kit::enter(
            system(), std::make_shared<battle_kit::test_enemy_t>(battle_kit::counted_record(
                          system(), id, x, y, battle_kit::side_of(0, foe))));
    }
    // A settable companion-side unit.
    std::shared_ptr<battle_kit::test_enemy_t> companion(std::int32_t x, std::int32_t y) {
        auto made = enemy(x, y, plain_id, 0);
        made->side.ally = unit::side_t::ally_valet;
        return made;
    }
    logic::ai_t& ai(unit::unit_t& u) { return *logic::ai_of(u); }

    // A kind-52 row of value 0: no chase.
    void keep_away(unit::unit_t& u) { rows.give(u, {{.kind = 52, .value = 0}}); }
    // Unlimited sight.
    void unlimited(battle_kit::test_enemy_t& u) { u.sight_value = {0, true}; }

    // decide_enemy with the recording skill use, which answers `answer`.
    std::int32_t decide(unit::enemy_unit_t& u, unit::unit_t* other, std::int32_t phase,
                        std::int32_t situation = 0, bool may_act = true,
                        bool first_decision = true) {
        logic::enemy_scorer_t scorer = [this](act::order_list_t&, std::shared_ptr<act::action_t>&,
                                              unit::unit_t&, unit::unit_t*, std::int32_t s,
                                              logic::warpable_t&, bool unlimited_sight,
                                              std::unique_ptr<logic::parked_unit_t>*,
                                              std::uint32_t mode,
                                              const logic::score_options_t& shot) {
            calls.push_back(
                {mode, shot, unlimited_sight,
                 static_cast<std::int32_t>(logic::current_treatment(*system().globals).treatment),
                 s});
            return answer;
        };
        return logic::decide_enemy(orders, action_out, u, situation, other, phase, may_act,
                                   first_decision, scorer);
    }

    battle_kit::floor_battle_t battle;
    battle_kit::passive_rows_t rows;
    act::order_list_t orders;
    std::shared_ptr<act::action_t> action_out;
    std::vector<score_call_t> calls;
    std::int32_t answer = 0;
};

}  // namespace enemy_board
