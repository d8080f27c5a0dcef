#pragma once

// The player characters of the party: which players entered ("exist"), the
// active one (integer variable 0) and the player record ("pc", a level and
// experience record). The id 0 means no player: it never enters the set.

#include <cstddef>
#include <cstdint>

#include "gamedata/sections/lazy_ids.h"
#include "gamedata/sections/level_exp.h"

namespace tavrin::data {

class battle_port_t;

// The get-for-change forms of the sections, marking their blobs stale (the
// getters are in gamedata/state/saved_state.h).
level_exp_t& player_record_for_change();
id_set_t& entered_players_for_change();

// Enters or leaves a player; false (and nothing changes) for the id 0.
// Leaving reports true also for a player not entered, and leaves the active
// player as it is.
bool enter_player(std::int32_t id);
bool leave_player(std::int32_t id);
bool is_player_entered(std::int32_t id);
std::size_t entered_player_count();

// Integer variable 0.
std::int32_t active_player();

// The player a forward or backward switch selects, 0 when none entered:
// with the active player entered, the next larger (smaller) entered id,
// wrapping around; otherwise the smallest (largest) entered id.
std::int32_t next_entered_player();
std::int32_t prev_entered_player();

// The switches: the selection above, and when it differs from the active
// player, the battle's player switch. Return the new active id, or 0 when
// nothing was selected, the selection is the active player or the battle
// refused.
std::int32_t switch_to_next_player(battle_port_t& battle);
std::int32_t switch_to_prev_player(battle_port_t& battle);

// The player record's fields.
std::int32_t player_level();
std::int32_t player_best_level();
std::int32_t player_exp();
// set_level (level, player cap, false) / set_exp (exp, player cap) on the
// player record; the result's kind. The player cap is max_level_of_kind(0).
std::int32_t set_player_level(std::int32_t level);
std::int32_t set_player_exp(std::int32_t exp);

// True when the status record exists and its HP, taken as 0 when negative,
// is at least 1.
bool player_alive();

// With a stored battle result, its boss flag; otherwise the running
// battle's answer (false without a battle).
bool boss_alive(battle_port_t& battle);

// The script's MP change: for a delta of at least 1 and an existing status
// record (none is made), the MP is clamped into [0, max(integer variable 14,
// 0)] and the delta added (the sum may pass the maximum; it saturates at the
// 32-bit range). A running battle is told in any case.
void change_mp_by_script(battle_port_t& battle, std::int32_t delta);

}  // namespace tavrin::data
