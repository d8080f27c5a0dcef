#pragma once

// A made battle on the kit's two-room floor for the turn driver: a player,
// companions (the kit's settable companions) and enemies on cells, every
// hook filled with the kit's recorders and the decision hook replaced by a
// script: each decision is recorded as "think NAME OPERATION" and answered
// by `decide` (0 by default). Orders are dumped, never performed.
//
//   turn_board::Board fixture: auto a = valet("A", 2, 2);
//   decide = [](unit_t& u, int op, order_list_t& orders) { return 0; };

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/board_units.h"
#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/test_unit.h"

namespace turn_board {

namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

inline constexpr std::int32_t player_id = 10;
inline constexpr std::int32_t valet_id = 300;
inline constexpr std::int32_t enemy_id = 500;

class Board : public ::testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = player_id, .bases = {50, 5, 5, 5}},
                       {.id = valet_id, .bases = {30, 1, 1, 1}},
                       {.id = enemy_id, .bases = {20, 1, 1, 1}}});
        battle_.rig.root.hooks.think.Clear();
        battle_.rig.root.hooks.think.Set(
            [this](act::order_list_t& orders, std::shared_ptr<act::action_t>&, unit::unit_t& u,
                   std::int32_t, unit::unit_t*, std::int32_t operation, bool, bool, bool) {
                calls.push_back("think " + name_of(u) + " " + std::to_string(operation));
                return decide ? decide(u, operation, orders) : 0;
            });
    }

    tavrin::battle::system_t& battle() { return battle_.system(); }

    std::shared_ptr<unit::player_unit_t> player(std::int32_t x, std::int32_t y) {
        auto made = battle_.player(x, y, player_id);
        names_[made->serial] = "P";
        return made;
    }
    std::shared_ptr<battle_kit::test_valet_t> valet(const std::string& name, std::int32_t x,
                                                    std::int32_t y) {
        auto made = battle_kit::enter(
            battle(),
            std::make_shared<battle_kit::test_valet_t>(battle_kit::counted_record(
                battle(), valet_id, x, y, battle_kit::side_of(unit::side_t::ally_valet, 0))));
        names_[made->serial] = name;
        return made;
    }
    std::shared_ptr<unit::enemy_unit_t> enemy(const std::string& name, std::int32_t x,
                                              std::int32_t y, std::uint8_t foe = 1) {
        auto made = battle_.enemy(x, y, enemy_id, foe);
        names_[made->serial] = name;
        return made;
    }
    std::string name_of(const unit::unit_t& u) const {
        const auto found = names_.find(u.serial);
        return found != names_.end() ? found->second : std::to_string(u.serial);
    }
    // The recorded decisions and kit hook lines with `prefix`.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : calls) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        for (const std::string& line : battle_.rig.hook_calls) {
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    battle_kit::floor_battle_t battle_;
    std::function<std::int32_t(unit::unit_t&, std::int32_t, act::order_list_t&)> decide;
    std::vector<std::string> calls;

private:
    std::map<std::uint32_t, std::string> names_;
};

}  // namespace turn_board
