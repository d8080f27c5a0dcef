#pragma once

// The step tests' board: the kit's two-room floor (room 0 at x 1..4, room
// 1 at x 9..12, y 1..3; the corridor (5..8, 1) with the doorways (5, 1)
// and (8, 1); width 14) with a real player unit, enemies and the order
// dump's text of what the step routines record.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/floor_battle.h"
#include "battle/presentation/act/act_action.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "tlib/skill_record.h"
#include "tools/battle_kit/state/order_dump.h"

namespace step_board {

inline constexpr std::int32_t width = 14;

inline std::int32_t cell(std::int32_t x, std::int32_t y) {
    return y * width + x;
}

// The order dump's lines of `orders` without the act lines' long tails.
inline std::vector<std::string> lines_of(const tavrin::battle::act::order_list_t& orders) {
    return battle_kit::dump_orders(orders).lines;
}

// The suborder lines of an act (its own line dropped).
inline std::vector<std::string> sublines_of(const tavrin::battle::act::action_t& act) {
    std::vector<std::string> lines = battle_kit::dump_act(act).lines;
    if (!lines.empty()) {
        lines.erase(lines.begin());
    }
    return lines;
}

// The class names of the dump's lines, in order.
inline std::vector<std::string> classes_of(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        const std::size_t start = line.find_first_not_of(' ');
        names.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return names;
}

inline tavrin::info::skillinf_t step_skill() {
    tavrin::info::skillinf_t s{};
    const std::int32_t id = 0x22000100;
    std::memcpy(s.bytes, &id, sizeof id);
    return s;
}

class board_t {
public:
    board_t() {
        battle.units(
            {{.id = 10, .bases = {50, 5, 5, 5}}, {.id = 500, .kind = 1, .bases = {20, 1, 1, 1}}});
    }

    tavrin::battle::system_t& system() { return battle.system(); }

    std::shared_ptr<tavrin::battle::unit::player_unit_t> player(std::int32_t x, std::int32_t y) {
        return battle.player(x, y);
    }
    std::shared_ptr<tavrin::battle::unit::enemy_unit_t> enemy(std::int32_t x, std::int32_t y) {
        return battle.enemy(x, y, 500);
    }

    battle_kit::floor_battle_t battle;
};

}  // namespace step_board
