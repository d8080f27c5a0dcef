#pragma once

// Two steps of an enemy's turn end that change the enemy itself:
// - the disguise: an enemy with passive kind 84 may take on condition group
//   0x24000019 (shown in another unit's shape) while unseen, in a room, away
//   from its doorways and floor objects; it stays disguised, and skips the
//   rest of its turn end, until a unit stands next to it;
// - the growth: an enemy whose `hostile` byte has bit 0x02 and that holds
//   group 0x2400002d gains one level; 0x2400002d and 0x24000037 then go.
// Both record their presentation as top-level orders keyed with the
// caller's viewer (may be null).
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::battle::act {
class order_list_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

inline constexpr std::int32_t disguised_group = 0x24000019;
inline constexpr std::int32_t growing_group = 0x2400002d;
inline constexpr std::int32_t grown_group = 0x24000037;
inline constexpr std::int32_t growth_blocked_group = 0x24000038;
// The passive kind whose rows carry the per-turn disguise chance (the
// float at byte 36).
inline constexpr std::int32_t disguise_kind = 84;

// True when the enemy is (still, or newly) disguised and its turn end stops
// here. A disguised enemy is revealed (false) when the player, or else the
// first registered unit (live, `friendly` bit 0x02), touches its footprint.
// Otherwise it disguises only: in a room (not a corridor); unseen by the
// player and every registered unit (the view test with the enemy's
// sight); holding no condition whose record has bit 0x04 of byte 51; on no
// floor object; farther than one cell from every doorway of its room; and
// when the draw from its disguise generator succeeds against the largest
// kind-84 chance.
bool try_disguise(unit::unit_t& enemy, act::order_list_t& orders, unit::unit_t* viewer);

// Removes group 0x24000019 from the enemy's granted table and reports the
// change; true when something was removed.
bool reveal_disguise(unit::unit_t& enemy, act::order_list_t& orders, unit::unit_t* viewer);

// The growth step (see above): the level step of the level action (+1),
// its change_lv_t with the key-22 line and a fast-forward blocker token,
// then the removal of the growing group (or of 0x24000037 alone) and its
// report with the condition icons.
void enemy_growth(unit::unit_t& enemy, act::order_list_t& orders, unit::unit_t* viewer);

}  // namespace tavrin::battle::logic
