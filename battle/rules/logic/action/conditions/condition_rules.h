#pragma once

// The acceptance steps every condition-giving action shares: whether a
// condition can apply to a target at all, the target's resistance and
// immunity, the refusal of a second copy on player units, the user's
// strengthening passives (kind 100), the chance draws on the dungeon
// record's two condition streams, and the log line of a reflected
// condition.
//
// Draws: a chance p >= 1 is certain and p <= 0 impossible, both without a
// draw; anything else (NaN too) draws once from condition_0_stream (a
// target whose hostile byte is zero) or condition_1_stream and succeeds
// when the draw is below p.
//
// User-interface thread only.

#include <cstdint>
#include <functional>

namespace tavrin::info {
struct conditioninf_t;
}

namespace tavrin::battle::act {
class unit_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class action_t;
class base_add_condition_t;
class target_t;

// The condition that lowers the player's worn equipment instead of being
// held, and the hug.
inline constexpr std::int32_t condition_item_levels = 0x24000014;
inline constexpr std::int32_t condition_hug = 0x24000007;
// The unset value of the turn words and of the kind-100 and resistance
// rows' value word (every condition).
inline constexpr std::int32_t every_condition = static_cast<std::int32_t>(0x80000000u);

// False for a null record, a target below 1 HP, an untouchable unit record
// (byte 70 bit 1), a record of byte 50 bit 2 on a companion, a record of
// byte 52 bit 1 on a unit with passive kind 38, the hug when the target or
// the action's user is already in one. Condition 0x24000014 applies only to
// the player's character while the bag holds one of its worn kind-7 items
// above the level floor (-configuration cell 10, default 99).
bool condition_applies(const action_t& action, const target_t& target,
                       const info::conditioninf_t* record);

// The chance draw on the target's condition stream (see above).
bool condition_chance(const action_t& action, const target_t& target, double p);

// The sum of the target's resistance against `record` for its class: the
// kind-3 rows whose value names the record (or is every_condition for a
// record of byte 50 bit 7), each counted as often as it is held. `immune`
// is set at the first row whose real is at least 1.0 (the walk stops).
double condition_resistance(const unit::unit_t& unit, std::int32_t hostile_class,
                            const info::conditioninf_t& record, bool& immune);

// The user's kind-100 rows for `record` (value every_condition or the
// record's id, real0 w not 0), each as often as it is held: a chance c
// becomes c + (w - 1) x c0 per row, a resistance p becomes
// p - (w - 1) x p0 / w per row (c0, p0 the values handed in). Unchanged
// without such rows.
double raise_chance(const action_t& action, const info::conditioninf_t& record, double c);
double lower_resistance(const action_t& action, const info::conditioninf_t& record, double p);

// Whether the condition is accepted by the target:
// chance_only: add_condition(target, record) >= 0. Otherwise an immune
// target is refused without a draw; a player's character already holding
// a renewable group may be refused with configuration cell 40 (double,
// default 0.0); add_condition decides when it answers certain or failed;
// else the resistance, lowered by the user's kind-100 rows, is drawn.
bool resolve_condition(base_add_condition_t& action, target_t& target,
                       const info::conditioninf_t& record, bool chance_only);

// Sets the reflector's reflected-back flag (a subject's). The first time the act logs
// `target`'s unit: text 198 (with "<skill>" the skill's group-1 name) or
// 199 (the skill has no name) with "<unit>" the target; appended as a
// show_log_t<4> and the hook called when there is one, else as a
// show_log_t<3>. Later times only call the hook.
void log_reflection(action_t& action, act::unit_t& reflector, target_t& target,
                    const std::function<void()>* hook);

}  // namespace tavrin::battle::logic
