#pragma once

// The HP changes of a unit's turn end: passive regeneration and loss while
// a condition is held or on the favoured terrain, drain by a hugging
// partner, damage from a hazardous floor object, and the party's slow HP
// accumulator. collect_turn_hp_changes adds the changes up in an
// hp_change_t and writes one battle-log line per change; it does not
// change the unit's HP (apply_hp_change does).
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/act/order.h"
#include "battle/rules/logic/action/defeat/hp_change.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// Flags of collect_turn_hp_changes.
inline constexpr std::uint32_t turn_hp_passives = 0x01;
inline constexpr std::uint32_t turn_hp_hazards = 0x02;
inline constexpr std::uint32_t turn_hp_all = turn_hp_passives | turn_hp_hazards;

// The special keys of the gain and loss maps.
inline constexpr std::int32_t turn_hp_reflected_key = -2;
inline constexpr std::int32_t turn_hp_terrain_key = -3;
inline constexpr std::int32_t turn_hp_hazard_1015_key = -4;
inline constexpr std::int32_t turn_hp_hazard_1016_key = -5;
inline constexpr std::int32_t turn_hp_drain_group = 0x24000007;
inline constexpr std::int32_t turn_hp_poison_group = 0x24000001;
inline constexpr std::int32_t turn_hp_quick_group = 0x24000004;

// What the log steps write into.
struct hp_log_context_t {
    hp_change_t& record;
    unit::unit_t& unit;
    act::order_list_t& orders;
    unit::unit_t* const& viewer;
};

// The unit's passive changes (flags bit 0) and floor hazards (bit 1) into
// `record`, one log line per change; nothing with `skip`.
void collect_turn_hp_changes(unit::unit_t& unit, act::order_list_t& orders,
                             unit::unit_t* const& viewer, hp_change_t& record, std::uint32_t flags,
                             bool skip);

// A gain (nothing unless amount > 0): n = amount rounded half to even, at
// least 1, counted; with key 0 no line, else one line per string of the
// group-2 entry `key`.
void log_hp_gain(const hp_log_context_t& context, double amount, std::int32_t key);
// A loss (nothing unless amount < 0): the key's presentation (165 mirror,
// 15 delay, 156 sound "sc016", 166 and 287 sound "sb024" when on screen),
// the first cause kept, n = amount rounded half to even (at most -1)
// counted, and one line.
void log_hp_loss(const hp_log_context_t& context, double amount, std::int32_t key,
                 std::int32_t cause, const killer_record_t& cause_data);

// The accumulator steps: regeneration and starvation in 1/10000 HP (btConfig
// cell 115 gives the unit). An addition of the other sign than the
// accumulator first sets it to 0; sums saturate.
void accumulate_regeneration(unit::unit_t& unit, double max_hp);
void accumulate_starvation(unit::unit_t& unit, double max_hp, double factor);
void add_to_hp_accumulator(unit::unit_t& unit, std::int32_t amount);

}  // namespace tavrin::battle::logic
