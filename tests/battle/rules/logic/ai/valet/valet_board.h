#pragma once

// A battle on an ASCII floor with the player character and companions in
// the party chain, for the companion and bogey decisions. Companions answer
// prev and next through the battle's party chain, as the program's do.
//
//   valet_board::board_t board(valet_board::hall_floor);
//   auto player = board.player(2, 2);
//   auto a = board.companion(0x30000001, 1, 4, 2);

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "field/floor/implement.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/dungeon_record.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/passive_rows.h"
#include "tools/battle_kit/scenarios/score_scenarios.h"
#include "tools/battle_kit/state/game_seeder.h"
#include "tools/battle_kit/state/test_unit.h"

namespace valet_board {

namespace unit = tavrin::battle::unit;
namespace logic = tavrin::battle::logic;

// clang-format off
// Room 0 (x 1-7, y 1-4) and, east of its doorway (8, 2), a corridor of
// cells (8, 2) to (12, 2), turning down at (12, 3).
const std::vector<std::string> hall_floor = {
    "##############",
    "#1111111######",
    "#1111111.....#",
    "#1111111####.#",
    "#1111111####.#",
    "##############",
};
// clang-format on

// A companion whose party links come from the battle's chain.
class companion_t : public battle_kit::test_valet_t {
public:
    using test_valet_t::test_valet_t;

    std::shared_ptr<unit::unit_t> prev(bool player_alive, bool alive_only,
                                       bool prefer_designated) override {
        return system->previous_chain_unit(*this, player_alive, alive_only, prefer_designated);
    }
    std::shared_ptr<unit::unit_t> next(bool alive_only) override {
        return system->next_chain_unit(*this, alive_only);
    }
};

class board_t : public area_board::board_t {
public:
    explicit board_t(const std::vector<std::string>& rows = hall_floor)
        : area_board::board_t(rows) {}

    std::shared_ptr<unit::player_unit_t> party_player(std::int32_t x, std::int32_t y) {
        auto made = player(x, y);
        logic::pc_of(*made);
        return made;
    }

    // A companion (record 500) of party order `order` at (x, y), in the
    // serial map and the party chain.
    std::shared_ptr<companion_t> companion(std::uint32_t serial, std::uint32_t order,
                                           std::int32_t x, std::int32_t y) {
        auto made = std::make_shared<companion_t>(
            battle_kit::fixed_record(system(), serial, area_board::plain_id, x, y,
                                     battle_kit::side_of(unit::side_t::ally_valet, 0)));
        made->chain_key = {order, false};
        made->member_id = static_cast<std::int32_t>(700 + order);
        system().add_unit(made);
        system().register_in_party_chain(made);
        logic::ai_of(*made);
        return made;
    }

    tavrin::data::dungeon2_state_t& dungeon2() { return battle.rig.game.dungeon2_for_change(); }

    std::int32_t index(std::int32_t x, std::int32_t y) {
        return y * logic::floor_grid(system())->width() + x;
    }

    // The unit's trail: moved set and its recent cells (newest first).
    void trail(unit::unit_t& u, std::vector<std::pair<std::int32_t, std::int32_t>> cells) {
        logic::log_t* log = u.pc != nullptr ? static_cast<logic::log_t*>(u.pc.get())
                                            : static_cast<logic::log_t*>(logic::ai_of(u));
        log->moved = true;
        log->recent_cells.clear();
        for (const auto& [x, y] : cells) {
            log->recent_cells.push_back(index(x, y));
        }
    }

    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> action_out;
    battle_kit::passive_rows_t rows;
};

inline std::string at(const unit::unit_t& u) {
    return std::to_string(u.footprint.x0) + "," + std::to_string(u.footprint.y0);
}

}  // namespace valet_board

namespace valet_board {

// Gives `acting` the usable-skill table {skill, rate 100} over the kit's
// score-scenario skills (written into the game data), with the per-direction
// range 0x22000100 (the cell in front) in the battle's range table.
class skilled_t {
public:
    explicit skilled_t(board_t& board) {
        gamedata_test::write_table(board.battle.tree, "btSkill",
                                   battle_kit::score_scenario_skills());
        tavrin::info::invalidate_tables();
        board.directional_row(0x22000100, 1, 0, {{0, -1}}, {{1, -1}});
    }
    ~skilled_t() { tavrin::info::invalidate_tables(); }

    void give(unit::unit_t& acting, std::int32_t skill) {
        auto table = std::make_unique<unit::skill_table_t>();
        entries_.emplace_back(skill, 1, 32767, 100.0f);
        table->candidates.push_back({entries_.back().ref(), 0, 1});
        table->reach = 3;
        acting.usable_skills();
        acting.skill_cache.table = std::move(table);
    }

private:
    std::deque<unit::learn_entry_t> entries_;
};

}  // namespace valet_board
