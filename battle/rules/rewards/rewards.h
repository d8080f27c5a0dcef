#pragma once

// Rewards and the floor's scattered objects: the reward distributer over
// the drop tables, the initial traps and items of a floor, the reward drop
// after a won fight and the luck testers of the bonus items. The state's
// own operations are declared in battle/state/data/state.h; what they
// share is here.
//
// Generators, in the order they are drawn: the trap generator ("rtrap")
// for trap counts, trap picks and the item balancing; the item generator
// ("ritem") for item counts, picks, bonus ids and the distributer's draws;
// the acquisition generators ("racqs") for identification and appends; the
// placement generator through placement_candidates; the relocation
// generator never (the room chance is 0). A reward drop saves and restores
// the item and acquisition generators, so it never changes their later
// values.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/shared/random_recipes.h"
#include "gamedata/state/item_entry.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::data {
struct drop_random_record_t;
}

namespace tavrin::battle {

class state_t;
struct battle_hooks_t;

// One of the eight slots of a reward drop: the candidates gathered for it
// (in the data items' order), whether it still takes candidates, and how
// many it wants. A new slot is empty, open, with limit 0.
struct reward_slot_t {
    std::set<data::item_t, data::item_t::less_t> items;
    bool open = true;
    std::int32_t limit = 0;
};

inline constexpr std::size_t reward_slot_count = 8;
using reward_slots_t = std::array<reward_slot_t, reward_slot_count>;

// What one distribution pass is handed: the no-unique flag, the share
// count L, the L party records (entries may be null) and the slots.
struct reward_distribution_t {
    bool no_unique = false;
    std::uint32_t share_count = 0;
    std::span<const info::unitinf_t* const> party;
    reward_slots_t* slots = nullptr;
};

// What one trap placement shares among its traps: the candidate cells, the
// weighted trap candidates, whether one unique trap may still come, the
// hold token handed to every trap, and how many were placed.
struct trap_placement_t {
    std::vector<std::int32_t> cells;
    logic::weighted_list_t<const info::unitinf_t*> candidates;
    bool unique_allowed = true;
    std::shared_ptr<void> hold;
    std::int32_t placed = 0;
};

// The floor's initial items on the item floor record; true when one was
// placed. With `use_maximum` every category takes its larger bound and the
// floor's total is not consulted.
bool add_initial_item(state_t& system, bool use_maximum);

// The reward drop around `cell` (unset coordinates: the first room's
// centre); `bonus_switch` of at least the float epsilon allows the bonus
// items; `defeated_id` (0 none) asks for the kotodama, else the youkon
// roll. The kotodama level, minus the youkon amount, or 0.
std::int32_t add_reward_item(state_t& system, horizontal_t<std::int32_t> cell,
                             std::int32_t direction, float bonus_switch, std::int32_t defeated_id,
                             bool no_unique);

// The luck test of a shared tester: a chance test with `p` on the record's
// generator, forced by its streak {flag, count} the way identification's
// draws are (gamedata/items/item_generation.cpp); the streak follows the result.
bool luck_test(data::drop_random_record_t& tester, double p);

// The reward hooks of the defeats (reward id, roll and count) and the turn
// end's trap placement. Filled only where empty.
void install_reward_hooks(battle_hooks_t& hooks);

// The item ids of the bonus items: A (and the reward bonus) and B.
inline constexpr std::int32_t bonus_a_first = 0x06300001;
inline constexpr std::int32_t bonus_a_count = 8;
inline constexpr std::int32_t bonus_b_first = 0x0620000A;
inline constexpr std::int32_t bonus_b_count = 2;

}  // namespace tavrin::battle
