#pragma once

// The closing work of an act that happened: the companion's fullness cost,
// the use marks of the second dungeon record, the player character's MP,
// DP and fullness costs with their voices and passive reactions, and the
// consumption suborders on the act order.
//
// A cost code c resolves against the current value v: c when c >= 0, else
// max(v, -c) (a negative code takes all of the value, but at least -c). A
// cost that resolves to 0 or below is not paid.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/unit/object.h"
#include "gamedata/common/game_ids.h"
#include "gamedata/state/item_entry.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct use_context_t;

// c when c >= 0, else max(v, -c).
std::int32_t resolve_cost(std::int32_t code, std::int32_t current);

// The fullness warning voice of a change from `before` to `after`: 34 when
// it reaches 0, 33 when it falls to 10 or below or to 20 or below; 0 for
// none.
std::int32_t fullness_voice(std::int32_t before, std::int32_t after);

// A voice the costs made a unit speak: its unit, the event and the entries
// collected (flag 1).
struct cost_voice_t {
    gameid::UNIT_ID unit = 0;
    std::int32_t event = 0;
    unit::voice_list_t voices;
};

// The inventory search of an item use: the entries from `start` to the end,
// then from the first to the end; the position of the first entry `holds`
// accepts. An entry whose flags have bits 0 and 5 and whose count word is
// not 0 is passed over. A start at or past the end (or negative) starts at
// 0. Nothing for an empty list.
std::optional<std::size_t> find_inventory_entry(
    const std::vector<data::item_t>& entries, std::int32_t start,
    const std::function<bool(const data::item_t&)>& holds);

// Act flags: bits 0 and 2 together defer the costs of a first act.
inline constexpr std::uint32_t deferred_cost_flags = 0x05;

// Settles the costs of an act of `user` for `use` on `order`: the gate
// (byte 86 bit 6 of the alternate row, or the first, without several
// targets; or both deferral bits of `act_flags`), the companion's fullness,
// the use marks (made even when the gate holds), and the player
// character's MP, DP and fullness, then the player's item consumption (one
// piece of the bag entry holding the used item, or of the floor item, into
// the act's consumed-item list). The voices are returned in order.
std::vector<cost_voice_t> settle_act_costs(state_t& system, act::action_t& order,
                                           unit::unit_t& user, const use_context_t& use,
                                           std::uint32_t act_flags);

// ---- The thrown object of a base-row skill.

// Where a thrown object comes down when aimed at `aim`: the aim point itself
// (no flight is simulated).
horizontal_t<float> follow_throw(const unit::unit_t& user, horizontal_t<float> aim);
// The breakable item's chance: configuration cell 228 (0 by default) on the
// dungeon's count-roll stream.
bool break_chance(state_t& system);
// The spread ratio from cell `p`: with the base row's float at 52 above
// 0.01 and its int at 32 above 0, min(1, Chebyshev distance from the aim
// point / that int); else 1.
double throw_ratio(const info::skillinf_t& base_row, horizontal_t<float> aim,
                   horizontal_t<std::int32_t> p);
// The fate of the object the use threw (the use's floor item, alive, with a
// base first row): spent on a target (kind 1: `targets` and a hit mode
// other than 1), landed on its own or the aim cell (kind 0, moved there),
// broken (kind 3: a breakable item and break_chance), or no room (kind 2).
// Kinds 1 to 3 take the object off the floor. The record goes to
// `order.throw_record`.
void settle_thrown_object(state_t& system, act::action_t& order, unit::unit_t& user,
                          const use_context_t& use, bool targets, std::int32_t hit_mode);

}  // namespace tavrin::battle::logic
