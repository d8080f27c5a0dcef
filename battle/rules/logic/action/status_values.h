#pragma once

// Reading and writing the status values of the units of an act by value
// kind, the endure rules that keep a unit at 1 HP, and recording vital
// changes on the act's subjects.
//
// Value kinds (asked of a first and a second party): 1 to 4 the stats plus
// the extra stats (1 the HP stat), 5 the unit's HP capacity, 6 the record's
// max_hp, 7 the player's maximum MP, 8 the maximum fullness, 9 the player's
// maximum DP, 10 hp(), 11 the player's MP, 12 the fullness, 13 the player's
// DP (9 and 13 are 0 without a player unit); 14 to 26 are kinds 1 to 13 of
// the second party (23 HP, 24 MP, 25 fullness, 26 DP); 27 a gauge's
// maximum (only through action_t::value_or_max); 28 the first party's
// level. The MP, fullness and DP gauges are the player's, whoever the
// party is.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::battle::act {
class subject_t;
}

namespace tavrin::battle::logic {

class target_t;

namespace value_kind {
inline constexpr std::int32_t hp = 23;
inline constexpr std::int32_t mp = 24;
inline constexpr std::int32_t fullness = 25;
inline constexpr std::int32_t dp = 26;
inline constexpr std::int32_t gauge_maximum = 27;
inline constexpr std::int32_t level = 28;
}  // namespace value_kind

// The passive kinds of the endure rules: 155 always endures, 150 endures
// when the passive-skill trial grants it.
inline constexpr std::int32_t endure_always_kind = 155;
inline constexpr std::int32_t endure_trial_kind = 150;

// The value of `kind` for the parties; 0 for a kind outside 1 to 26 and 28
// (27 included) or a party without a unit.
double status_value(const target_t& first, const target_t& second, std::int32_t kind);

// Writes `value` as kind `kind` of `target`: 23 sets the raw HP (after the
// endure rule), refreshing max_hp when the unit answers that it went over
// its maximum, and answers true; 24, 25, 26 store the player's MP (as an
// integer), fullness (as an integer) and DP for a player unit, 25 the
// fullness for a companion; those and any other kind answer false.
bool set_status_value(target_t& target, std::int32_t kind, double value);

// The endure rules for an HP change from `old_hp` to `new_hp`, only when
// old_hp >= 1.0 and new_hp < 1.0: passive kind 155 sets new_hp = 1.0 and
// `endured` and answers false; otherwise the act's decision (the kind-150
// trial, made once per target record) sets new_hp = 1.0 and `endured` and
// answers true when it granted.
bool endure(target_t& target, double& new_hp, double old_hp, bool& endured);
// endure, then on true with a number as the target's endure value: the
// subject's endured value becomes the larger of the two (NaN as 0).
bool endure_and_note(act::subject_t& subject, target_t& target, double& new_hp, double old_hp,
                     bool& endured);

// Records a change of kind `kind` on the subject: 23 runs endure_and_note
// first (which may raise `new_value` to 1.0 and set `flag`), adds the
// change to the subject's HP record and sets the died byte below 1.0 and
// the record's flag when `flag` is set; 24, 25, 26 update the gauge's
// group of the vital record (the subject is always an act unit snapshot);
// other kinds record nothing.
void record_value_change(act::subject_t& subject, target_t& target, std::int32_t kind,
                         double& new_value, double change, bool& flag, double old_value);
// The kind-23 form.
void record_hp_change(act::subject_t& subject, target_t& target, double& new_value, double change,
                      bool& flag, double old_value);

}  // namespace tavrin::battle::logic
