#pragma once

// What the player character and the bogey unit (a double made from the
// player's record) answer alike: both are views of the player's records in
// the game data (battle/state/data/game_link.h), reached through the unit's battle.

#include <cstdint>
#include <memory>

#include "battle/rules/unit/unit.h"

namespace tavrin::battle {
class game_link_t;
}

namespace tavrin::battle::unit {

// The game data's side of the unit's battle; throws std::logic_error for a
// unit without one (a player view needs the player's records).
game_link_t& records_of(const unit_t& unit);

// The cached equipment bonus: valid while the game data's equipment
// revision is `revision` and the base stats equal `input` exactly.
struct equipment_cache_t {
    std::int32_t revision = 0;
    stat_block_t input{};
    stat_block_t result{};
};

// The bonus of the equipment the unit's current record wears for `base`,
// from `cache` or computed again (and cached) over the bag.
stat_block_t cached_equipment_bonus(const unit_t& unit, std::unique_ptr<equipment_cache_t>& cache,
                                    const stat_block_t& base);

// The passive kind that gives a unit (player, bogey, enemy or companion)
// unlimited sight.
inline constexpr std::int32_t unlimited_sight_passive = 29;

// The sight radius the player's rules give: the floor's sight setting when
// it is at least 3, else 2; raised to the largest value of a kind-65 row.
std::int32_t player_sight_radius(const unit_t& unit);

// The second word of the info record of the kind-7 item the unit's record
// wears; record_code without one.
std::int32_t player_shown_code(const unit_t& unit);

// One entry {current record id, 0, event} when can_voice(event) holds, the
// record allows voices and can_voice holds again; else none.
voice_list_t player_collect_voices(const unit_t& unit, std::int32_t event);

// unit_t's kind-1 sum, then the dungeon record's HP bonus on the HP.
void player_passive_stat_bonus(const unit_t& unit, stat_block_t& out, const stat_block_t& base);

// The level cap of the player: btConfig cell 6, default 100.
std::int32_t player_max_level();

}  // namespace tavrin::battle::unit
