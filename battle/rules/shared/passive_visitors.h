#pragma once

// The function objects the battle rules pass to the walks over a unit's
// passive rows, one named factory per rule. Every question the rules ask of
// a passive row's columns is asked here.
//
// A row of "btPassive" (info::passiveinf_t, 48 bytes) is read through its
// accessors: word_2() the link (the chance reference of
// passives_shuffled), kind(), parameter(0) the value, parameter(1) to
// parameter(3) the integer parameters p1 to p3 (0x80000000 unset),
// value_1() to value_3() the float parameters r1 to r3, and flags() (bit 2:
// no chance reference).
//
// Three function-object types:
//   passive_visitor_t   bool(row): a predicate (true stops the walk and the
//                       query answers true) or a visitor that gathers and
//                       always answers false, so every row is seen;
//   rate_extractor_t    float(row): a row's chance for passives_shuffled;
//   skill_visitor_t     bool(race, row, granted skill, hit support): called
//                       with the skill a row grants; true stops.
//
// Every factory takes the state it captures as arguments, by reference or
// pointer: the objects live for one query and must not outlive what they
// capture. Visitors whose work belongs to another rule (the condition
// application, the act of a granted skill, the triggered use, the chance
// roll) take that work as an argument.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/math/random.h"
#include "gamedata/common/game_ids.h"
#include "gamedata/items/passives.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"

namespace tavrin::data {
struct dungeon2_state_t;
}

namespace tavrin::battle::unit {
class unit_t;
class enemy_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

class ai_t;

namespace SUPPORT {
// The hit-support data try_passive_skills hands with a granted skill.
struct hit_support_passive_t;
}  // namespace SUPPORT

using passive_visitor_t = data::passive_test_t;
using rate_extractor_t = std::function<float(const info::passiveinf_t&)>;
using skill_visitor_t =
    std::function<bool(gameid::RACE_ID, const info::passiveinf_t&, const info::skillinf_t&,
                       const SUPPORT::hit_support_passive_t&)>;

// The unset value of an integer column.
inline constexpr std::int32_t unset_parameter = static_cast<std::int32_t>(0x80000000u);

// The columns by their names in the rules.
inline std::int32_t row_value(const info::passiveinf_t& row) {
    return row.parameter(0);
}
// p1 to p3 (n 1 to 3).
inline std::int32_t row_p(const info::passiveinf_t& row, std::size_t n) {
    return row.parameter(n);
}
// r1 to r3 by index 0 to 2; NaN for any other index (no rate).
float row_rate(const info::passiveinf_t& row, std::int32_t index);

// ---- The target-class test (the kind-45 and kind-160 visitors)

// (skill or item record, id) -> whether the record accepts the class the id
// names.
using target_class_test_t = std::function<bool(const info::skillinf_t&, std::int32_t)>;
// The least form: the id's unit record (through `find_unit`) tested with
// info::target_mask_matches against the description a bare record carries
// ({0, 0}: a record holds no side flags, a unit does); an id without a
// record never matches.
target_class_test_t least_target_class_test(
    std::function<const info::unitinf_t*(std::int32_t)> find_unit);

// ---- Rule gates and accumulators of the turn driver and the act (those
// over the act's record: battle/rules/logic/action/act_passive_visitors.h)

// 139: value equals `id`.
passive_visitor_t make_value_test(std::int32_t id);
// 140: collects the row when its rate of column `column` (0 r1, 1 r2, 2 r3)
// is at least 1.0, or positive and above one draw from `generator` (drawn
// only then); returns false.
passive_visitor_t make_column_chance_collector(std::vector<const info::passiveinf_t*>& collected,
                                               std::int32_t column,
                                               Xorshift::xorshift_t<64>& generator);

// The two-level map of kind 126: the upper 16-bit half of value, then the
// skill record; the number kept is a signed 16-bit one.
using skill_range_map_t = std::map<std::uint16_t, std::map<const info::skillinf_t*, std::int16_t>>;
// 126: p1, p2, p3 in turn up to the first unset one; each that names a
// skill record (through `find_skill`) keeps, under {upper half of value,
// record}, the larger of the stored number and the lower half of value;
// returns false.
passive_visitor_t make_skill_range_collector(
    skill_range_map_t& ranges, std::function<const info::skillinf_t*(std::int32_t)> find_skill);
// 106: value equals `id`: `out` = p1, `flag` = (p2 != 0); true.
passive_visitor_t make_outcome_override(std::int32_t id, std::int32_t& out, bool& flag);
// 104: value equals `id`: `out` = p1, `flag` = (p2 == 0); true.
passive_visitor_t make_outcome_override_cleared(std::int32_t id, std::int32_t& out, bool& flag);
// 59 (and 123, 125, 146): the row goes to `inner`, whose answer is given.
passive_visitor_t make_forwarder(passive_visitor_t inner);
// 163, 164: the row goes to `routine`; false.
passive_visitor_t make_row_handler(std::function<void(const info::passiveinf_t&)> routine);
// 160: runs `test` for the act's skill record against value; p1 goes into
// `excluded` when the test fails, or when it passes with bit 4 of value and
// bit 4 of the record's byte 81 set; false.
passive_visitor_t make_class_exclusions(const info::skillinf_t& record,
                                        const target_class_test_t& test,
                                        std::set<std::int32_t>& excluded);
// The caller's kind: p1 equals `id`: value is appended to `values`; false.
passive_visitor_t make_values_for(std::int32_t id, std::vector<std::int32_t>& values);

// ---- Kind 25: value is a bit mask of seals

// The permission masks the two skill checks start from: {first byte bits
// 3, 4, 5; second byte bits 0 to 3}, the twin's with bit 1 of the first.
inline constexpr std::array<std::uint8_t, 2> skill_permissions = {0x38, 0x0F};
inline constexpr std::array<std::uint8_t, 2> skill_permissions_with_move = {0x3A, 0x0F};

// cannot_move: value bit 1.
passive_visitor_t make_movement_seal_test();
// can_use_items' predicate: value bit 8.
passive_visitor_t make_item_seal_test();
// is_skill_allowed: ORs every value into `mask`; false.
passive_visitor_t make_seal_mask_collector(std::uint32_t& mask);
// can_use_skills: value bits 3, 4, 5 clear the same bits of the first
// byte, bits 8 to 11 bits 0 to 3 of the second; false.
passive_visitor_t make_skill_permission_clear(std::array<std::uint8_t, 2>& mask);
// Its twin (the reason-code form): the same, and value bit 1 clears bit 1
// of the first byte.
passive_visitor_t make_skill_permission_clear_with_move(std::array<std::uint8_t, 2>& mask);

// ---- passives_shuffled

// The chance roll: (reference or none, chance) -> whether it succeeds.
using chance_roll_t = std::function<bool(std::optional<std::int32_t>, float)>;
// The chance collector: each row's chance through `rate`, rolled with its
// reference (the link, none with flags bit 2); a row that succeeds is
// appended to `passed`; false.
passive_visitor_t make_chance_collector(std::vector<const info::passiveinf_t*>& passed,
                                        rate_extractor_t rate, chance_roll_t roll);
// r1.
rate_extractor_t first_rate();
// 154: the largest of 0, r1 (mode bit 0) and r2 (mode bit 1); NaN counts
// for nothing.
rate_extractor_t make_mode_rate(std::uint8_t mode_flags);

// ---- Presence, drop and level rules

// 105: adds make_mode_rate's rate to `sum`; false.
passive_visitor_t make_mode_rate_sum(std::uint8_t mode_flags, double& sum);
// 7: r2 below 0 lowers `most_negative` to it, above 0 raises
// `largest_positive` to it; false.
passive_visitor_t make_signed_rate_split(float& most_negative, float& largest_positive);
// 6: the same for rows whose p1 is unset or `id`, and whose value is 1
// with bit 0 of `mask`, or 3 with bit 1.
passive_visitor_t make_signed_rate_split_for(std::int32_t id, std::uint32_t mask,
                                             float& most_negative, float& largest_positive);
// 19: with `any_value` or value 0: the rate of `column`, times p2 / 100
// with `scale_by_p2`; at least 1.0, or positive and above one draw from
// `generator`: `sum` grows by p1 x `factor` / 100; false.
passive_visitor_t make_scaled_chance_sum(bool any_value, std::int32_t column, bool scale_by_p2,
                                         double factor, Xorshift::xorshift_t<64>& generator,
                                         double& sum);
// 3: value unset with `record_flagged` (bit 7 of the record's byte 50), or
// value equal to `record_id`: the rate of `column` is added to `sum`; true
// when it is at least 1.0.
passive_visitor_t make_record_rate_sum(std::int32_t record_id, bool record_flagged,
                                       std::int32_t column, double& sum);
// 111: value equals `record_id` (the captured unit's record): p1 is added
// to `sum` (64 bits); false.
passive_visitor_t make_record_amount_sum(std::int32_t record_id, std::int64_t& sum);

// The condition application: applies a condition record to the captured
// unit and answers whether it took hold.
using condition_apply_t = std::function<bool(const info::conditioninf_t&)>;
using condition_finder_t = std::function<const info::conditioninf_t*(std::int32_t)>;
// 120: the condition named by value (when `find` has it) through `apply`;
// when it took hold `act_mode` 0 becomes 2 and `took_hold` is set; false.
passive_visitor_t make_hug_condition(condition_finder_t find, condition_apply_t apply,
                                     std::int32_t& act_mode, bool& took_hold);
// 114: the same application; when it took hold `took_hold` is set and
// `handle` released; false.
passive_visitor_t make_condition_release(condition_finder_t find, condition_apply_t apply,
                                         bool& took_hold, std::shared_ptr<std::int32_t>& handle);
// 136: value is not 0.
passive_visitor_t make_nonzero_value_test();
// 45: the target-class test against p1 (`against_value` clear) or value
// (set); a row that fails sets `failed` and answers true.
passive_visitor_t make_class_failure(const info::skillinf_t& record,
                                     const target_class_test_t& test, bool against_value,
                                     bool& failed);
// 134: group 0x2400002B goes into `groups` (once); false.
passive_visitor_t make_event_group_mark(std::set<std::int32_t>& groups);
inline constexpr std::int32_t event_group = 0x2400002B;
// 145: value equals `id`: the answer of a kind-146 walk over `unit`'s
// tables with `inner`.
passive_visitor_t make_party_bonus_walk(std::int32_t id, const unit::unit_t& unit,
                                        passive_visitor_t inner);
// passive_value's visitor: adds r1 to `sum` unless p1 is not 0 and names a
// group `unit` holds, or value is not 0 and names a group it lacks; false.
passive_visitor_t make_group_gated_sum(const unit::unit_t& unit, double& sum);
// 135: the condition record of the group named by value (through `find`)
// goes into `grants` unless `unit` holds the group or it is listed; false.
// The rows are walked from the unit's group table, so the grants are made
// after the walk (grant_collected_groups), never while it runs.
passive_visitor_t make_group_grant_collector(const unit::unit_t& unit, condition_finder_t find,
                                             std::vector<const info::conditioninf_t*>& grants);
// Grants each collected group to `unit` with strength 1.0 (its rows into
// the granted table); returns how many took.
std::size_t grant_collected_groups(unit::unit_t& unit,
                                   const std::vector<const info::conditioninf_t*>& grants);
// 14: amount = min(p1, p2 - running); when positive, `running` and `total`
// grow by it; `minimum` = min(minimum, value); false. Made in 64 bits,
// brought back saturated.
passive_visitor_t make_capped_amount(std::int32_t& running, std::int32_t& total,
                                     std::int32_t& minimum);
// 91: the largest r1 in `best`; false.
passive_visitor_t make_largest_rate(float& best);
// The controllers' form: the largest r1 in `best`; false.
passive_visitor_t make_largest_rate_double(double& best);
// Every non-zero value appended to `values`; false.
passive_visitor_t make_nonzero_values(std::vector<std::int32_t>& values);
// 52: value 0; otherwise an enemy without bit 1 of its foe byte that
// carries an item, or whose money is present and positive.
passive_visitor_t make_enemy_carry_test(const unit::enemy_unit_t& enemy);
// The AI group test: p1 equals `id`; p2 0: value names a group `unit`
// lacks; p2 not 0: one it holds.
passive_visitor_t make_group_presence_test(std::int32_t id, const unit::unit_t& unit);
// 121: value equals `id` and one of p1 to p3 (unset as 0) or the integer
// parts of r1 to r3 (NaN as 0) equals `record_id`: `matched` set, true.
passive_visitor_t make_record_id_match(std::int32_t id, std::int32_t record_id, bool& matched);
// 116, 130: p1 equals `id`.
passive_visitor_t make_first_parameter_test(std::int32_t id);
// 141: value into `values`; false.
passive_visitor_t make_value_set_collector(std::set<std::int32_t>& values);

// ---- Skill bars (battle/rules/shared/skill_bars.h builds the sets)

// 122: a row counts when the AI state's roll flag for the unit's side
// (step_word byte 0 for side byte 0, byte 1 for a player-side unit) is 0;
// otherwise only when r1 > 0 and the roll succeeds: id_map caches each
// value's roll (1 success, 0 failure); an uncached roll succeeds for r1 of
// at least 1.0, else when one uniform draw of stream[2] is below r1. A
// counted row's value goes into `first` when p1 is not 0, else `second`.
passive_visitor_t make_chance_bar(const unit::unit_t& unit, ai_t& ai, std::set<std::int32_t>& first,
                                  std::set<std::int32_t>& second);
// 165: value into `barred` when p1 names a group `unit` holds (p2 0) or
// lacks (p2 not 0).
passive_visitor_t make_group_bar(const unit::unit_t& unit, std::set<std::int32_t>& barred);
// 162: value into `barred` when the dungeon's passive set holds a row of
// kind p1 (p2 0) or none (p2 not 0).
passive_visitor_t make_dungeon_bar(const data::dungeon2_state_t& dungeon2,
                                   std::set<std::int32_t>& barred);
// 117: value into `barred` unless r1 < ratio <= r2.
passive_visitor_t make_hp_window_bar(double ratio, std::set<std::int32_t>& barred);
// 87: when value names a group `unit` lacks (p2 0) or holds (p2 not 0): p1
// into `first` when p3 is not 0, else `second`.
passive_visitor_t make_group_skill_bar(const unit::unit_t& unit, std::set<std::int32_t>& first,
                                       std::set<std::int32_t>& second);

// The skill id a granted row names: p1 for the kinds 87, 116 and 130,
// value for 140 and 141, 0 for any other kind and for no row.
std::int32_t granted_skill_id(const info::passiveinf_t* row);

// ---- Skill visitors

// 152, 153: the unit uses the granted skill at once through `act`; true.
using skill_act_t =
    std::function<void(gameid::RACE_ID, const info::passiveinf_t&, const info::skillinf_t&,
                       const SUPPORT::hit_support_passive_t&)>;
skill_visitor_t make_skill_act_visitor(skill_act_t act);
// 148, 149, 151 and the caller's other kinds: the triggered use of the
// granted skill by the captured unit and context; true.
using triggered_use_t = std::function<void(gameid::RACE_ID, const info::skillinf_t&)>;
skill_visitor_t make_triggered_use_visitor(triggered_use_t use);
// 150: the granted skill, the race and r2 stored; true.
struct granted_skill_t {
    const info::skillinf_t* skill = nullptr;
    gameid::RACE_ID race = 0;
    float rate = 0.0f;
};
skill_visitor_t make_granted_skill_store(granted_skill_t& granted);

}  // namespace tavrin::battle::logic
