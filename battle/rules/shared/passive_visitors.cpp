/*
 * Builds small closures that a walk over a unit's passive rows calls once per row. A test answers
 * true to end the walk, while a gathering visitor writes into the caller's variables through
 * captured references and answers false so that the next row is seen. The caller therefore sets
 * the starting values first, runs the walk, and reads the results afterwards. Injected functions
 * for lookups, rolls and condition effects are checked for emptiness before they are called. Group
 * grants take two steps: rows are collected during the walk and granted once it has ended.
 */
#include "battle/rules/shared/passive_visitors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/common/saturate.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/skill_records.h"

namespace tavrin::battle::logic {

namespace {

// The row kind of the nested walk that make_party_bonus_walk starts.
constexpr std::int32_t kind_146 = 146;

// The value is shifted as unsigned, so a negative one brings in no sign bits; `n` must stay below
// 32. Value 0x12 with n 4 gives 0x12 >> 4 = 1, so the bit is set; with n 3 it gives 2, whose
// lowest bit is clear.
bool value_bit(const info::passiveinf_t& row, unsigned n) {
    return (static_cast<std::uint32_t>(row_value(row)) >> n & 1u) != 0;
}

// The integer part of a float column: NaN counts as 0; a value whose
// integer part lies outside the 32-bit range has none (it matches no id)
// instead of converting to an unspecified number.
std::optional<std::int32_t> integer_part(float rate) {
    // NaN has to be caught first: both range comparisons below are false for it, so it would reach
    // the integer conversion, which is undefined for NaN.
    if (std::isnan(rate)) {
        return 0;
    }
    // Truncation goes towards zero, so 12.9 gives 12 and -0.5 gives 0. The work is done in double
    // because a float cannot hold 2147483647 exactly and would round the upper bound up to
    // 2147483648.
    const double whole = std::trunc(static_cast<double>(rate));
    if (whole < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        whole > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(whole);
}

// At least 1.0, or positive and above one draw (only then drawn).
bool rate_passes(float rate, Xorshift::xorshift_t<64>& generator) {
    return tavrin::chance(generator, static_cast<double>(rate));
}

// Starting from 0 means the result is never negative, whatever the columns hold. With r1 0.2 and
// r2 0.5, flags 0x01 give 0.2, flags 0x03 give 0.5 and flags 0 give 0.
float mode_rate(const info::passiveinf_t& row, std::uint8_t mode_flags) {
    float rate = 0.0f;
    // A NaN column loses every comparison and so adds nothing.
    if ((mode_flags & 0x01u) != 0 && row.value_1() > rate) {
        rate = row.value_1();
    }
    if ((mode_flags & 0x02u) != 0 && row.value_2() > rate) {
        rate = row.value_2();
    }
    return rate;
}

// Zero and NaN fail both comparisons and change nothing. The accumulators take part in the min and
// max, so their starting values count: from 0 and 0, the rates -0.2, 0.5 and -0.3 leave -0.3 and
// 0.5.
void split_signed_rate(float rate, float& most_negative, float& largest_positive) {
    if (rate < 0.0f) {
        most_negative = std::min(most_negative, rate);
    } else if (rate > 0.0f) {
        largest_positive = std::max(largest_positive, rate);
    }
}

// Bits are only ever cleared, so the order of the rows does not matter and the caller must fill
// the mask before the walk. Value 0x0128 has bits 3, 5 and 8 set: a mask of {0x38, 0x0F} becomes
// {0x10, 0x0E}.
void clear_permissions(const info::passiveinf_t& row, std::array<std::uint8_t, 2>& mask,
                       bool with_move) {
    const auto value = static_cast<std::uint32_t>(row_value(row));
    std::uint8_t first = static_cast<std::uint8_t>(value & 0x38u);
    if (with_move) {
        first |= static_cast<std::uint8_t>(value & 0x02u);
    }
    mask[0] &= static_cast<std::uint8_t>(~first);
    // Bits 8 to 11 move down to bits 0 to 3; the 0x0F keeps higher bits of the value from touching
    // the mask.
    mask[1] &= static_cast<std::uint8_t>(~((value >> 8) & 0x0Fu));
}

}  // namespace

// The index counts from 0 while row_p counts its parameters from 1, so index 0 here is r1, but
// row_p with 0 would be the value column.
float row_rate(const info::passiveinf_t& row, std::int32_t index) {
    switch (index) {
        case 0:
            return row.value_1();
        case 1:
            return row.value_2();
        case 2:
            return row.value_3();
        default:
            // No such column: NaN passes no test, instead of a read past r3.
            return std::numeric_limits<float>::quiet_NaN();
    }
}

// The id matters only through whether it has a unit record: the mask test itself reads the skill
// record and two zeros, so it gives the same answer for each id that is found.
target_class_test_t least_target_class_test(
    std::function<const info::unitinf_t*(std::int32_t)> find_unit) {
    return [find = std::move(find_unit)](const info::skillinf_t& record, std::int32_t id) {
        const info::unitinf_t* unit_record = find ? find(id) : nullptr;
        // An empty finder ends here too, as if no id had a record.
        if (unit_record == nullptr) {
            return false;
        }
        return info::target_mask_matches(record.target_mask(), 0, 0);
    };
}

// ---- Rule gates and accumulators of the turn driver and the act

passive_visitor_t make_value_test(std::int32_t id) {
    return [id](const info::passiveinf_t& row) { return row_value(row) == id; };
}

// Addresses of rows are collected, not copies, so the rows must outlive the list. Draws are taken
// in walk order, so a change in that order changes which rows pass for the same generator state.
passive_visitor_t make_column_chance_collector(std::vector<const info::passiveinf_t*>& collected,
                                               std::int32_t column,
                                               Xorshift::xorshift_t<64>& generator) {
    return [&collected, column, &generator](const info::passiveinf_t& row) {
        if (rate_passes(row_rate(row, column), generator)) {
            collected.push_back(&row);
        }
        return false;
    };
}

passive_visitor_t make_skill_range_collector(
    skill_range_map_t& ranges, std::function<const info::skillinf_t*(std::int32_t)> find_skill) {
    return [&ranges, find = std::move(find_skill)](const info::passiveinf_t& row) {
        const auto value = static_cast<std::uint32_t>(row_value(row));
        // The value packs two numbers: 0x00030005 gives key 3 and number 5, and 0x0003FFFE gives
        // key 3 and number -2, since the lower half is read as signed.
        const auto key = static_cast<std::uint16_t>(value >> 16);
        const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
        for (std::size_t n = 1; n <= 3; ++n) {
            const std::int32_t skill_id = row_p(row, n);
            // An unset parameter ends the list, so an unset p1 hides p2 and p3, whereas an id
            // without a skill record is merely skipped below.
            if (skill_id == unset_parameter) {
                break;
            }
            const info::skillinf_t* skill = find ? find(skill_id) : nullptr;
            if (skill == nullptr) {
                continue;
            }
            // The outer entry is made only once a skill has been found, so no key is left with an
            // empty inner map.
            auto& by_skill = ranges[key];
            // The first number is stored whatever its sign, and later ones replace it only when
            // larger: 5, then 3, then 8 leaves 8. Starting from a default 0 instead would lose
            // negative numbers.
            const auto [at, made] = by_skill.try_emplace(skill, number);
            if (!made && number > at->second) {
                at->second = number;
            }
        }
        return false;
    };
}

// Answering true on the first match keeps later rows from overwriting the result. Without a match
// both outputs keep what the caller put there, so they need a default before the walk.
passive_visitor_t make_outcome_override(std::int32_t id, std::int32_t& out, bool& flag) {
    return [id, &out, &flag](const info::passiveinf_t& row) {
        if (row_value(row) != id) {
            return false;
        }
        out = row_p(row, 1);
        // An unset p2 is 0x80000000, not 0, and so sets the flag here; in
        // make_outcome_override_cleared the same p2 clears it.
        flag = row_p(row, 2) != 0;
        return true;
    };
}

passive_visitor_t make_outcome_override_cleared(std::int32_t id, std::int32_t& out, bool& flag) {
    return [id, &out, &flag](const info::passiveinf_t& row) {
        if (row_value(row) != id) {
            return false;
        }
        out = row_p(row, 1);
        flag = row_p(row, 2) == 0;
        return true;
    };
}

// The emptiness check matters because calling an empty std::function throws; an empty inner
// visitor just lets the walk go on.
passive_visitor_t make_forwarder(passive_visitor_t inner) {
    return [forward = std::move(inner)](const info::passiveinf_t& row) {
        return forward ? forward(row) : false;
    };
}

passive_visitor_t make_row_handler(std::function<void(const info::passiveinf_t&)> routine) {
    return [handle = std::move(routine)](const info::passiveinf_t& row) {
        if (handle) {
            handle(row);
        }
        return false;
    };
}

// The record, the test and the set are all held by reference, so the test function object itself
// must live as long as the visitor does.
passive_visitor_t make_class_exclusions(const info::skillinf_t& record,
                                        const target_class_test_t& test,
                                        std::set<std::int32_t>& excluded) {
    return [&record, &test, &excluded](const info::passiveinf_t& row) {
        const bool passes = test ? test(record, row_value(row)) : false;
        // An empty test counts as a failed one, so each row's p1 is then excluded. The value
        // serves twice: whole as the id handed to the test, and through its bit 4 as a switch that
        // excludes even a row that passes.
        if (!passes || (value_bit(row, 4) && (record.flags_c() & 0x10u) != 0)) {
            excluded.insert(row_p(row, 1));
        }
        return false;
    };
}

// The match is on p1 while the value is what gets collected. Duplicates stay, in walk order.
passive_visitor_t make_values_for(std::int32_t id, std::vector<std::int32_t>& values) {
    return [id, &values](const info::passiveinf_t& row) {
        if (row_p(row, 1) == id) {
            values.push_back(row_value(row));
        }
        return false;
    };
}

// ---- Kind 25

passive_visitor_t make_movement_seal_test() {
    return [](const info::passiveinf_t& row) { return value_bit(row, 1); };
}

passive_visitor_t make_item_seal_test() {
    return [](const info::passiveinf_t& row) { return value_bit(row, 8); };
}

passive_visitor_t make_seal_mask_collector(std::uint32_t& mask) {
    return [&mask](const info::passiveinf_t& row) {
        mask |= static_cast<std::uint32_t>(row_value(row));
        return false;
    };
}

passive_visitor_t make_skill_permission_clear(std::array<std::uint8_t, 2>& mask) {
    return [&mask](const info::passiveinf_t& row) {
        clear_permissions(row, mask, false);
        return false;
    };
}

passive_visitor_t make_skill_permission_clear_with_move(std::array<std::uint8_t, 2>& mask) {
    return [&mask](const info::passiveinf_t& row) {
        clear_permissions(row, mask, true);
        return false;
    };
}

// ---- passives_shuffled

passive_visitor_t make_chance_collector(std::vector<const info::passiveinf_t*>& passed,
                                        rate_extractor_t rate, chance_roll_t roll) {
    return
        [&passed, read = std::move(rate), chance = std::move(roll)](const info::passiveinf_t& row) {
            // Without a rate reader or a roll nothing can succeed, so the row is passed over
            // rather than an empty function called.
            if (!read || !chance) {
                return false;
            }
            std::optional<std::int32_t> reference;
            // No reference is a different thing from a reference of 0: with flag bit 2 clear, the
            // link is handed on whatever it holds, 0 included.
            if ((row.flags() & 0x04u) == 0) {
                reference = row.word_2();
            }
            // The rate is not judged here; zero, negative and NaN rates reach the roll as they
            // are, and it decides what they mean.
            if (chance(reference, read(row))) {
                passed.push_back(&row);
            }
            return false;
        };
}

rate_extractor_t first_rate() {
    return [](const info::passiveinf_t& row) { return row.value_1(); };
}

rate_extractor_t make_mode_rate(std::uint8_t mode_flags) {
    return [mode_flags](const info::passiveinf_t& row) { return mode_rate(row, mode_flags); };
}

// ---- Presence, drop and level rules

passive_visitor_t make_mode_rate_sum(std::uint8_t mode_flags, double& sum) {
    // As mode_rate is never below 0, a row can raise the sum or leave it, but not lower it.
    return [mode_flags, &sum](const info::passiveinf_t& row) {
        sum += static_cast<double>(mode_rate(row, mode_flags));
        return false;
    };
}

passive_visitor_t make_signed_rate_split(float& most_negative, float& largest_positive) {
    return [&most_negative, &largest_positive](const info::passiveinf_t& row) {
        split_signed_rate(row.value_2(), most_negative, largest_positive);
        return false;
    };
}

passive_visitor_t make_signed_rate_split_for(std::int32_t id, std::uint32_t mask,
                                             float& most_negative, float& largest_positive) {
    return [id, mask, &most_negative, &largest_positive](const info::passiveinf_t& row) {
        const std::int32_t p1 = row_p(row, 1);
        // An unset p1 makes the row apply to any id; a set one must match exactly.
        if (p1 != unset_parameter && p1 != id) {
            return false;
        }
        const std::int32_t value = row_value(row);
        // Each value is paired with its own mask bit: with mask 0x02 a row of value 3 counts and a
        // row of value 1 does not. Other values never count.
        if ((value == 1 && (mask & 0x01u) != 0) || (value == 3 && (mask & 0x02u) != 0)) {
            split_signed_rate(row.value_2(), most_negative, largest_positive);
        }
        return false;
    };
}

// Worked through: r1 0.5 with p2 50 and scaling gives a chance of 0.25; if it succeeds, p1 30 with
// factor 2 adds 30 x 2 / 100 = 0.6 to the sum.
passive_visitor_t make_scaled_chance_sum(bool any_value, std::int32_t column, bool scale_by_p2,
                                         double factor, Xorshift::xorshift_t<64>& generator,
                                         double& sum) {
    return
        [any_value, column, scale_by_p2, factor, &generator, &sum](const info::passiveinf_t& row) {
            if (!any_value && row_value(row) != 0) {
                return false;
            }
            double rate = static_cast<double>(row_rate(row, column));
            if (scale_by_p2) {
                // Scaling comes before the roll, so p2 can lift a rate to certainty: 0.5 with p2
                // 200 becomes 1.0, which succeeds without a draw.
                rate = rate * static_cast<double>(row_p(row, 2)) / 100.0;
            }
            if (tavrin::chance(generator, rate)) {
                sum += static_cast<double>(row_p(row, 1)) * factor / 100.0;
            }
            return false;
        };
}

passive_visitor_t make_record_rate_sum(std::int32_t record_id, bool record_flagged,
                                       std::int32_t column, double& sum) {
    return [record_id, record_flagged, column, &sum](const info::passiveinf_t& row) {
        const std::int32_t value = row_value(row);
        if (!((value == unset_parameter && record_flagged) || value == record_id)) {
            return false;
        }
        const float rate = row_rate(row, column);
        sum += static_cast<double>(rate);
        // The stop looks at this row's rate alone, not at the sum: two rows of 0.6 make 1.2 and
        // the walk goes on, while one row of 1.0 is added and ends it.
        return rate >= 1.0f;
    };
}

// Adding in 64 bits keeps several large p1 amounts from overflowing; bringing the sum back to a
// smaller type is left to the caller.
passive_visitor_t make_record_amount_sum(std::int32_t record_id, std::int64_t& sum) {
    return [record_id, &sum](const info::passiveinf_t& row) {
        if (row_value(row) == record_id) {
            sum += row_p(row, 1);
        }
        return false;
    };
}

// The walk does not end when a condition takes hold, so each later row with a known condition is
// applied as well.
passive_visitor_t make_hug_condition(condition_finder_t find, condition_apply_t apply,
                                     std::int32_t& act_mode, bool& took_hold) {
    return [lookup = std::move(find), application = std::move(apply), &act_mode,
            &took_hold](const info::passiveinf_t& row) {
        const info::conditioninf_t* condition = lookup ? lookup(row_value(row)) : nullptr;
        if (condition != nullptr && application && application(*condition)) {
            // Only mode 0 is replaced; a mode that is already set survives.
            if (act_mode == 0) {
                act_mode = 2;
            }
            took_hold = true;
        }
        return false;
    };
}

passive_visitor_t make_condition_release(condition_finder_t find, condition_apply_t apply,
                                         bool& took_hold, std::shared_ptr<std::int32_t>& handle) {
    return [lookup = std::move(find), application = std::move(apply), &took_hold,
            &handle](const info::passiveinf_t& row) {
        const info::conditioninf_t* condition = lookup ? lookup(row_value(row)) : nullptr;
        if (condition != nullptr && application && application(*condition)) {
            took_hold = true;
            // This releases the caller's own pointer. Other owners of the shared number keep it
            // alive, and a second release after another row has no effect.
            handle.reset();
        }
        return false;
    };
}

passive_visitor_t make_nonzero_value_test() {
    // An unset value is 0x80000000 and therefore passes as non-zero.
    return [](const info::passiveinf_t& row) { return row_value(row) != 0; };
}

// The first failing row ends the walk. The flag is only ever set here, so it must be false
// beforehand for the result to mean anything.
passive_visitor_t make_class_failure(const info::skillinf_t& record,
                                     const target_class_test_t& test, bool against_value,
                                     bool& failed) {
    return [&record, &test, against_value, &failed](const info::passiveinf_t& row) {
        const std::int32_t id = against_value ? row_value(row) : row_p(row, 1);
        // An empty test falls through to failure.
        if (test && test(record, id)) {
            return false;
        }
        failed = true;
        return true;
    };
}

// The row's columns are not read: being visited at all is what marks the group.
passive_visitor_t make_event_group_mark(std::set<std::int32_t>& groups) {
    return [&groups](const info::passiveinf_t&) {
        groups.insert(event_group);
        return false;
    };
}

// The answer of the nested walk becomes the answer for the outer row, so a true inside ends both
// walks. An inner visitor that gathers and answers false runs again for each further row whose
// value is `id`, and adds its amounts again.
passive_visitor_t make_party_bonus_walk(std::int32_t id, const unit::unit_t& unit,
                                        passive_visitor_t inner) {
    return [id, &unit, forward = make_forwarder(std::move(inner))](const info::passiveinf_t& row) {
        if (row_value(row) != id) {
            return false;
        }
        return unit.any_passive(kind_146, forward);
    };
}

passive_visitor_t make_group_gated_sum(const unit::unit_t& unit, double& sum) {
    return [&unit, &sum](const info::passiveinf_t& row) {
        const std::int32_t p1 = row_p(row, 1);
        const std::int32_t value = row_value(row);
        // p1 is a group that blocks the row and value a group it requires, with 0 switching either
        // check off. With p1 0 and value 7, r1 is added only while the unit holds group 7; with
        // both set, the unit must lack p1 and hold value.
        if ((p1 != 0 && unit.has_group(p1)) || (value != 0 && !unit.has_group(value))) {
            return false;
        }
        sum += static_cast<double>(row.value_1());
        return false;
    };
}

passive_visitor_t make_group_grant_collector(const unit::unit_t& unit, condition_finder_t find,
                                             std::vector<const info::conditioninf_t*>& grants) {
    return [&unit, lookup = std::move(find), &grants](const info::passiveinf_t& row) {
        const std::int32_t group = row_value(row);
        if (unit.has_group(group)) {
            return false;
        }
        const info::conditioninf_t* condition = lookup ? lookup(group) : nullptr;
        // Records are compared by address, so two rows naming the same group leave one entry. The
        // unit does not hold the group until the grants are made, so has_group alone would not
        // catch the repeat.
        if (condition != nullptr &&
            std::find(grants.begin(), grants.end(), condition) == grants.end()) {
            grants.push_back(condition);
        }
        return false;
    };
}

// Granting inside the walk would insert into the group table the walk is
// iterating (a vector-bucket hash table): the grants wait for its end.
std::size_t grant_collected_groups(unit::unit_t& unit,
                                   const std::vector<const info::conditioninf_t*>& grants) {
    std::size_t took = 0;
    for (const info::conditioninf_t* condition : grants) {
        // The group is asked for again because each grant in this loop changes what the unit
        // holds. The check stands before add_passive_group, so a group already held is neither
        // granted twice nor counted.
        if (condition != nullptr && !unit.has_group(condition->id()) &&
            unit.add_passive_group(condition, 1.0).changed) {
            ++took;
        }
    }
    return took;
}

// With running 10, a row of p1 8 and p2 15 has room 5, so 5 is added and running becomes 15. A
// next row with p2 12 has room -3 and adds nothing. Only `running` is held against the cap;
// `total` just grows by the same amounts.
passive_visitor_t make_capped_amount(std::int32_t& running, std::int32_t& total,
                                     std::int32_t& minimum) {
    return [&running, &total, &minimum](const info::passiveinf_t& row) {
        // p2 - running and the sums are made in 64 bits and saturated: rows
        // near the 32-bit ends would otherwise wrap to the other sign.
        const std::int64_t room = static_cast<std::int64_t>(row_p(row, 2)) - running;
        const std::int64_t amount = std::min<std::int64_t>(row_p(row, 1), room);
        if (amount > 0) {
            running = data::saturate_to_int32(static_cast<std::int64_t>(running) + amount);
            total = data::saturate_to_int32(static_cast<std::int64_t>(total) + amount);
        }
        // This runs for each row, even one whose amount was not positive, so a row that adds
        // nothing can still lower the minimum.
        minimum = std::min(minimum, row_value(row));
        return false;
    };
}

// The starting value of `best` acts as a floor: a row at or below it, or a NaN rate, leaves it
// unchanged.
passive_visitor_t make_largest_rate(float& best) {
    return [&best](const info::passiveinf_t& row) {
        if (row.value_1() > best) {
            best = row.value_1();
        }
        return false;
    };
}

// The comparison is made in double, so the float's own rounding shows: with `best` at 0.1, a row
// holding 0.1f, about 0.1000000015, is larger and replaces it.
passive_visitor_t make_largest_rate_double(double& best) {
    return [&best](const info::passiveinf_t& row) {
        if (static_cast<double>(row.value_1()) > best) {
            best = static_cast<double>(row.value_1());
        }
        return false;
    };
}

passive_visitor_t make_nonzero_values(std::vector<std::int32_t>& values) {
    return [&values](const info::passiveinf_t& row) {
        if (row_value(row) != 0) {
            values.push_back(row_value(row));
        }
        return false;
    };
}

// The enemy's state is read when a row is visited, not when the visitor is made, so the answer
// follows what it carries at that moment.
passive_visitor_t make_enemy_carry_test(const unit::enemy_unit_t& enemy) {
    return [&enemy](const info::passiveinf_t& row) {
        if (row_value(row) == 0) {
            return true;
        }
        const unit::enemy_state_t& state = enemy.state();
        // The flag rules out only the carried items; an enemy that has it can still pass through
        // its money below.
        if ((enemy.side.foe & unit::side_t::foe_grade2) == 0 && !state.carried.empty()) {
            return true;
        }
        return state.has_money && state.money > 0;
    };
}

passive_visitor_t make_group_presence_test(std::int32_t id, const unit::unit_t& unit) {
    return [id, &unit](const info::passiveinf_t& row) {
        if (row_p(row, 1) != id) {
            return false;
        }
        const bool held = unit.has_group(row_value(row));
        // p2 picks the sense of the test: 0 passes while the group is lacking, anything else, an
        // unset p2 included, passes while it is held.
        return row_p(row, 2) == 0 ? !held : held;
    };
}

passive_visitor_t make_record_id_match(std::int32_t id, std::int32_t record_id, bool& matched) {
    return [id, record_id, &matched](const info::passiveinf_t& row) {
        if (row_value(row) != id) {
            return false;
        }
        bool found = false;
        for (std::size_t n = 1; n <= 3 && !found; ++n) {
            const std::int32_t p = row_p(row, n);
            // Because unset reads as 0, a record id of 0 matches a row with any unset parameter.
            // The walk over p1 to p3 does not end at an unset one, unlike
            // make_skill_range_collector.
            found = (p == unset_parameter ? 0 : p) == record_id;
        }
        for (std::int32_t column = 0; column < 3 && !found; ++column) {
            const std::optional<std::int32_t> whole = integer_part(row_rate(row, column));
            // A rate matches by its integer part, so 12.9 matches record 12. One outside the
            // 32-bit range has no integer part and matches nothing.
            found = whole.has_value() && *whole == record_id;
        }
        if (found) {
            matched = true;
        }
        return found;
    };
}

passive_visitor_t make_first_parameter_test(std::int32_t id) {
    return [id](const info::passiveinf_t& row) { return row_p(row, 1) == id; };
}

passive_visitor_t make_value_set_collector(std::set<std::int32_t>& values) {
    return [&values](const info::passiveinf_t& row) {
        values.insert(row_value(row));
        return false;
    };
}

// ---- Skill bars

passive_visitor_t make_chance_bar(const unit::unit_t& unit, ai_t& ai, std::set<std::int32_t>& first,
                                  std::set<std::int32_t>& second) {
    return [&unit, &ai, &first, &second](const info::passiveinf_t& row) {
        // With step_word 0x0100, a unit whose ally byte is 0 reads byte 0, finds 0 and counts each
        // row without a roll, while one with a non-zero ally byte reads 1 and has to roll.
        const unsigned shift = unit.side.ally == 0 ? 0 : 8;
        const bool rolls = ((ai.step_word >> shift) & 0xFFu) != 0;
        bool counts = true;
        if (rolls) {
            const float rate = row.value_1();
            counts = false;
            // A rate of 0, below 0 or NaN does not count, takes no draw and leaves no cache entry,
            // so a later row with the same value can still roll.
            if (rate > 0.0f) {
                const std::int32_t value = row_value(row);
                // The cache is keyed by value alone, so rows sharing a value share the first roll
                // whatever their own rates: after a failure at 0.3, a row of the same value with
                // rate 1.0 does not count either.
                const auto cached = ai.id_map.find(value);
                if (cached != ai.id_map.end()) {
                    counts = cached->second != 0;
                } else {
                    // The certain case is tested first so that it takes no draw; an extra draw
                    // would shift the later results of this stream.
                    counts =
                        rate >= 1.0f || ai.stream[2].uniform_real() < static_cast<double>(rate);
                    ai.id_map.emplace(value, counts ? 1 : 0);
                }
            }
        }
        if (counts) {
            (row_p(row, 1) != 0 ? first : second).insert(row_value(row));
        }
        return false;
    };
}

passive_visitor_t make_group_bar(const unit::unit_t& unit, std::set<std::int32_t>& barred) {
    return [&unit, &barred](const info::passiveinf_t& row) {
        const bool held = unit.has_group(row_p(row, 1));
        // The sense is the reverse of make_group_presence_test: here p2 0 acts when the group is
        // held.
        if (row_p(row, 2) == 0 ? held : !held) {
            barred.insert(row_value(row));
        }
        return false;
    };
}

passive_visitor_t make_dungeon_bar(const data::dungeon2_state_t& dungeon2,
                                   std::set<std::int32_t>& barred) {
    return [&dungeon2, &barred](const info::passiveinf_t& row) {
        // p2 works as in make_group_bar, but the question goes to the dungeon's passives, so the
        // result is the same for each unit.
        const bool held = data::step_passives_hold_kind(dungeon2, row_p(row, 1));
        if (row_p(row, 2) == 0 ? held : !held) {
            barred.insert(row_value(row));
        }
        return false;
    };
}

// The window is open below and closed above: with r1 0.25 and r2 0.5, a ratio of 0.25 is barred
// and 0.5 is not. A NaN bound fails its comparison, so that row bars its value for any ratio.
passive_visitor_t make_hp_window_bar(double ratio, std::set<std::int32_t>& barred) {
    return [ratio, &barred](const info::passiveinf_t& row) {
        const bool inside = static_cast<double>(row.value_1()) < ratio &&
                            ratio <= static_cast<double>(row.value_2());
        if (!inside) {
            barred.insert(row_value(row));
        }
        return false;
    };
}

// The columns swap roles compared with make_group_bar: value names the group and p1 is the id
// stored. The sense of p2 is swapped too, 0 acting when the group is lacking.
passive_visitor_t make_group_skill_bar(const unit::unit_t& unit, std::set<std::int32_t>& first,
                                       std::set<std::int32_t>& second) {
    return [&unit, &first, &second](const info::passiveinf_t& row) {
        const bool held = unit.has_group(row_value(row));
        if (row_p(row, 2) == 0 ? !held : held) {
            (row_p(row, 3) != 0 ? first : second).insert(row_p(row, 1));
        }
        return false;
    };
}

// The column is returned unchecked, so an unset p1 comes back as 0x80000000 rather than 0; callers
// that treat 0 as no skill have to allow for that.
std::int32_t granted_skill_id(const info::passiveinf_t* row) {
    if (row == nullptr) {
        return 0;
    }
    switch (row->kind()) {
        case 87:
        case 116:
        case 130:
            return row_p(*row, 1);
        case 140:
        case 141:
            return row_value(*row);
        default:
            return 0;
    }
}

// ---- Skill visitors

skill_visitor_t make_skill_act_visitor(skill_act_t act) {
    return [use = std::move(act)](gameid::RACE_ID race, const info::passiveinf_t& row,
                                  const info::skillinf_t& skill,
                                  const SUPPORT::hit_support_passive_t& support) {
        if (use) {
            use(race, row, skill, support);
        }
        return true;
    };
}

// The passive row and the hit support are dropped; a trigger that needs them has to go through
// make_skill_act_visitor.
skill_visitor_t make_triggered_use_visitor(triggered_use_t use) {
    return [trigger = std::move(use)](gameid::RACE_ID race, const info::passiveinf_t&,
                                      const info::skillinf_t& skill,
                                      const SUPPORT::hit_support_passive_t&) {
        if (trigger) {
            trigger(race, skill);
        }
        return true;
    };
}

// The skill is kept as a pointer, so its record must outlive `granted`. Ending the walk at once
// means the first granted skill is the one kept; if there is none, the struct stays as the caller
// left it.
skill_visitor_t make_granted_skill_store(granted_skill_t& granted) {
    return [&granted](gameid::RACE_ID race, const info::passiveinf_t& row,
                      const info::skillinf_t& skill, const SUPPORT::hit_support_passive_t&) {
        granted.skill = &skill;
        granted.race = race;
        granted.rate = row.value_2();
        return true;
    };
}

}  // namespace tavrin::battle::logic
