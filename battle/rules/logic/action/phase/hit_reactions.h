#pragma once

// What an act's hit leaves behind on a target besides its effects: splits
// into one or several new units, summoned units, and the defeat sweep that
// clears the floor of enemies once the last counting boss has fallen.
//
// The three reactions take the act's presentation action, the index of the
// target's subject in it and the target unit. Each new unit is made with the
// battle system's spawn, takes the target's level, side bits and passive
// groups, becomes a subject of the act (grade copied from the target's
// subject) and joins the battle's list of units spawned during the act; the
// target's subject is then marked and the presentation recorded. A record
// with no free cell next to the search origin is skipped; when no unit was
// made the act is left untouched. Subjects are held by index: appending a
// subject moves the act's subject vector.
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
class unit_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

// The marker value of a subject or unit entry the act presents itself.
inline constexpr std::int32_t act_marker = static_cast<std::int32_t>(0x80000000u);

// A summon the act asks of a target: the records to make, in order; the HP
// ratio the new units start at (1.0 or more: their own HP); the sound
// number (0: none).
struct summon_request_t {
    std::vector<const info::unitinf_t*> records;
    double ratio = 1.0;
    std::int32_t sound = 0;
};

// The shake strength of a reaction by footprint size:
// 0.5 + 0.5 x clamp(size - 2, 0, 1).
double reaction_shake_strength(std::int32_t size);
// The summon sound's volume: 0.75 + 0.25 x clamp((size - 1) x 0.5, 0, 1).
float summon_sound_volume(std::int32_t size);
// The sound name of number n: "sc%03d".
std::u16string summon_sound_name(std::int32_t sound);

// One new unit of `record` next to the target (search from the target's
// origin), at the target's HP (at least 1), capped when its maximum is not
// above that HP. Answers whether a unit was made.
bool split_unit(act::action_t& act, std::size_t subject, unit::unit_t& target,
                const info::unitinf_t& record);
// One new unit per record (null records are skipped), each at
// max(1, floor((max(1, HP) + 1) x 0.5)). Answers how many were made.
std::size_t split_into_units(act::action_t& act, std::size_t subject, unit::unit_t& target,
                             std::span<const info::unitinf_t* const> records);
// One new unit per record around the anchor (the target's footprint
// position nearest the target and the user). Answers how many were made.
std::size_t summon_units(act::action_t& act, std::size_t subject, unit::unit_t& target,
                         const summon_request_t& request);

// True while the battle holds a unit with foe bit 1 whose origin record
// lacks bit 2 of byte 75 and whose raw HP is at least 1.0.
bool has_live_boss(const state_t& system);

// The per-unit handler of the suborder sweep: the enemy's entry in the act's
// unit map (already marked) and the enemy.
using sweep_handler_t = std::function<void(act::unit_t& entry, unit::unit_t& enemy)>;

// The defeat sweep as suborders of `act`. `act_units` are the serials of the
// act's units (the reservations keyed to them are processed while a boss
// lives). The handler removes each enemy from the battle.
void sweep_enemies_in_act(state_t& system, act::action_t& act,
                          const std::vector<std::uint32_t>& act_units,
                          const sweep_handler_t& per_unit);

// The defeat sweep as top-level orders for an event of `unit` (may be
// null), hiding each enemy `time` seconds after the units it waits for. The
// enemies leave the battle's unit map here.
void sweep_enemies_orders(state_t& system, act::order_list_t& orders, unit::unit_t* unit,
                          double time);

}  // namespace tavrin::battle::logic
