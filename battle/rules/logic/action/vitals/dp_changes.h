#pragma once

// The party's DP (deviltry points): a float in the saved status record that
// grows when enemies fall and shrinks every turn while a DP-bound companion
// is in the battle. Deviltry skills (rows of "btDeviltry" whose skill's DP
// cost is the signed word at byte 6 of the skill record) become available
// once the DP reaches their cost. Here: a gain, the per-turn decay, the
// newly available skills, and their presentation as top-level orders or as
// suborders of an act.
//
// The DP cap and the gain rates come from the deviltry index of level 99
// (info::deviltry_index_t), built on first use.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/common/game_ids.h"

namespace tavrin::info {
class deviltry_index_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class player_unit_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// What a gain answers: whether the DP changed, the new DP shown (within 0
// and the cap) and the skill ids that became available, in pending order.
struct dp_gain_t {
    bool changed = false;
    std::int32_t dp = 0;
    std::vector<std::int32_t> skills;
};

// What the decay answers: the companions that leave (the DP fell below
// 1.0), the DP after the decay and whether the decay ran.
struct dp_decay_t {
    std::vector<std::shared_ptr<unit::unit_t>> leaving;
    std::int32_t dp = 0;
    bool changed = false;
};

// The deviltry index of level 99, kept in the battle's kept values (for
// the program's life) and rebuilt after a reset of all game data; built
// anew on each call without kept values.
std::shared_ptr<const info::deviltry_index_t> deviltry_index_99(state_t& system);

// The gain of `amount` DP for the player:
// 1. cap = the index's maximum; current = the status record's DP (a NaN
//    from a bad save counts as 0).
// 2. rate = the gain rate of the first threshold above int(current) in the
//    index's cost map, the last entry's when none is above; an empty map
//    has no rate: 0, logged once.
// 3. new = min(amount x rate + max(current, 0), cap).
// 4. new == current: unchanged, nothing stored.
// 5. The player's first change builds its pending list: every deviltry
//    row, in table order, whose skill exists and whose cost is 0 or above
//    min(current, the party deviltry record's maximum).
// 6. The DP is stored and the status record marked changed.
// 7.-8. Every pending row whose cost is 0 or at most the new DP leaves the
//    list; its skill id is answered.
dp_gain_t apply_dp_gain(state_t& system, unit::player_unit_t& player, std::int32_t amount);

// The per-turn decay: only while a live DP-bound companion is in the
// battle (any_dp_bound_valet). decay = btConfig cell 70 (default 1.0); the
// DP becomes min(max(DP - decay, 0), cap), stored when it differs; below
// 1.0 the live DP-bound companions are answered as leaving.
dp_decay_t decay_dp(state_t& system, unit::player_unit_t& player);

// Appends a change_dp_t with max(dp, 0): without source keys keyed to the
// player (chain in stage, not waiting in the main container); with them,
// key 0 and the source's keys, neither flag.
void emit_change_dp(act::order_list_t& orders, const unit::player_unit_t& player, std::int32_t dp,
                    const std::vector<gameid::UNIT_ID>* source_keys);

// The gain as top-level orders: the DP order, one log order per skill that
// became available (battle text group 2 key 145, "<skill>" the skill's
// name in "[ff80ff]") and the companions' flash when any did. Nothing when
// the DP did not change.
void emit_dp_orders(act::order_list_t& orders, unit::player_unit_t& player, std::int32_t amount,
                    const std::vector<gameid::UNIT_ID>* source_keys);

// The gain as suborders of an act (when the battle has a player): a
// show_dp_t when the DP changed, one moment-8 line per new skill and the
// companions' flash suborders when any became available.
void emit_dp_suborders(state_t& system, act::action_t& act, std::int32_t amount);

// The DP gain the player's turn end presents when no decay changed the DP:
// one unit scaled by the stage rank and the difficulty (the scaling every
// DP gain of the battle takes), never below 0.
std::int32_t turn_dp_amount(state_t& system);

// ---- The battle's DP-bound companions: a companion whose record copied
// the DP flag (bit 2 of byte 73) or that has passive kind 134; live when
// its raw HP is at least 1.0. The companions are the units with `friendly`
// bit 0x02, in serial order.

bool is_dp_bound_valet(const unit::unit_t& unit);
// True at the first live DP-bound companion.
bool any_dp_bound_valet(state_t& system);
// Appends every live DP-bound companion.
void collect_dp_bound_valets(state_t& system, std::vector<std::shared_ptr<unit::unit_t>>& out);
// A flash (single effect 25) on every companion, dead ones too: as
// top-level flash_unit_t orders (key 0, no keys, neither chaining flag) or
// as flash_unit_so suborders of an act.
void flash_valets(state_t& system, act::order_list_t& orders);
void flash_valets_so(state_t& system, act::action_t& act);

}  // namespace tavrin::battle::logic
