/*
 * Decides what a skill row or item may do and what it costs, from the rows and facts passed in
 * plus a few table lookups, and changes no state. skill_refused is the widest permission test: it
 * first runs skill_sealed, which in turn uses the harmful-row test and the item seal, and then
 * checks the user's own condition. Cost is a separate question, split between skill_affordable,
 * which compares amounts, and skill_consumption, which works out what is taken. The remaining
 * functions are independent tests and a count calculation.
 */
#include "gamedata/tables/skill_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::info {

bool is_flagged_kind(const skillinf_t& row) {
    switch (row.kind()) {
        case 2:
        case 9:
        case 11:
        case 18:
        case 34:
            return true;
        // A condition row is only as harmful as the condition it names, so the answer needs a
        // table lookup; an id with no condition record counts as harmless.
        case skill_kind::condition: {
            const conditioninf_t* condition = find_conditioninf(row.parameter(0));
            return condition != nullptr && condition->is_harmful();
        }
        case skill_kind::level:
            return row.parameter(0) < 0 || row.parameter(1) < 0 || row.parameter(2) < 0;
        default:
            return false;
    }
}

bool target_mask_matches(std::uint32_t target_mask, std::uint8_t d0, std::uint8_t d1) noexcept {
    const std::uint32_t m = target_mask & 0xFFu;
    // With none of bits 1 to 5 selected there is nothing to test, so a mask of 0x00 or 0x01
    // accepts every target, whatever bit 0 says.
    if ((m & 0x3Eu) == 0) {
        return true;
    }
    const bool present =
        ((m & 0x02u) != 0 && (d0 & 0x01u) != 0) || ((m & 0x04u) != 0 && (d0 & 0x02u) != 0) ||
        ((m & 0x08u) != 0 && (d1 & 0x01u) != 0) || ((m & 0x10u) != 0 && (d1 & 0x02u) != 0) ||
        ((m & 0x20u) != 0 && ((d1 & 0x04u) != 0 || (d0 & 0x0Cu) != 0));
    // Bit 0 turns the test round. With d0 = 0x01, mask 0x03 asks for the property and matches,
    // while mask 0x02 asks for its absence and does not.
    return (m & 0x01u) != 0 ? present : !present;
}

std::int32_t count_spec_resolve(const count_spec_t& spec, double value) noexcept {
    switch (spec.mode) {
        case 0:
            return std::max(spec.fixed, 1);
        case 1: {
            // Rounding up comes before the conversion, so a part of a unit counts as a whole one:
            // value 7 with factor 0.5 gives 3.5 and then 4. A value of 0 still ends as 1 through
            // the lower bound.
            const double scaled = std::ceil(value * static_cast<double>(spec.factor));
            return std::max(tdl::truncate_to<std::int32_t>(scaled), 1);
        }
        default:
            return 0;
    }
}

// Item and skill row are joined by id: the row looked up is the one that carries the item's own
// id. A missing row refuses the two use kinds that depend on it.
bool usable_from_bag(const unitinf_t& item) {
    switch (item.use_kind()) {
        case 0:
            return false;
        case unitinf_t::use_with_append_row: {
            const skillinf_t* row = find_skillinf(item.id());
            return row != nullptr && row->kind() == skill_kind::append;
        }
        case unitinf_t::use_with_refine_row: {
            const skillinf_t* row = find_skillinf(item.id());
            return row != nullptr &&
                   (row->kind() == skill_kind::refine || row->kind() == skill_kind::append);
        }
        default:
            return true;
    }
}

namespace {

// The shift binds tighter than the mask, so this reads bit n alone. n must stay below 32, the
// width of the word.
bool has_bit(std::uint32_t bits, unsigned n) noexcept {
    return (bits >> n & 1u) != 0;
}

// Rule 2: an item use that restriction bits 9 to 11 seal by the item's
// appearance.
bool item_use_sealed(const skillinf_t& row, const skill_user_facts_t& user) {
    // An item use without a unit record has no kind or appearance to compare, so these seals
    // cannot apply to it.
    if (!row.is_item_use() || user.item == nullptr) {
        return false;
    }
    const std::int32_t kind = user.item->kind();
    if (kind < 6 || kind > 10) {
        return false;
    }
    // Each bit seals just the appearance paired with it: bit 9 alone leaves an item with
    // appearance 0x21000061 usable.
    constexpr struct {
        unsigned bit;
        std::int32_t appearance;
    } seals[] = {{9, 0x21000060}, {10, 0x21000061}, {11, 0x21000063}};
    for (const auto& seal : seals) {
        if (has_bit(user.restriction_bits, seal.bit) &&
            user.item->appearance_id() == seal.appearance) {
            return true;
        }
    }
    return false;
}

// Whether `amount` covers a cost code: c needs at least |c|.
bool covers(double amount, std::int32_t cost) noexcept {
    return amount >= static_cast<double>(std::abs(cost));
}

}  // namespace

bool skill_sealed(const skillinf_t& row, std::uint32_t restriction_bits, const unitinf_t* item) {
    const std::uint32_t r = restriction_bits;
    if ((has_bit(r, 3) && row.is_attack()) || (has_bit(r, 4) && (row.flags_f() & 0x01u) != 0) ||
        (has_bit(r, 5) && (row.flags_f() & 0x08u) != 0)) {
        return true;
    }
    // Only the two fields that item_use_sealed reads are filled in; the others keep their defaults
    // and have no effect on the result.
    skill_user_facts_t facts;
    facts.restriction_bits = r;
    facts.item = item;
    if (item_use_sealed(row, facts)) {
        return true;
    }
    if (has_bit(r, 7) && is_flagged_kind(row)) {
        return true;
    }
    return has_bit(r, 8) && row.kind() == skillinf_t::kind_base;
}

bool skill_refused(const skillinf_t& row, const skill_user_facts_t& user) {
    if (skill_sealed(row, user.restriction_bits, user.item)) {
        return true;
    }
    // The two flags are opposite demands on the same fact, so a row that carries both is refused
    // to every user.
    if ((row.needs_kind_40_passive() && !user.has_kind_40_passive) ||
        (row.refused_with_kind_40_passive() && user.has_kind_40_passive)) {
        return true;
    }
    if (row.refused_while_linked() && user.linked) {
        return true;
    }
    return row.needs_full_hp() && user.hp_below_max;
}

// Tests amounts without taking anything. A cost of -30 needs 30 just as a cost of 30 does, because
// covers compares with the absolute value. The rule free_mp also lifts a negative MP requirement,
// free_fullness is not consulted here, and DP is not tested at all.
bool skill_affordable(const skillinf_t& base_row, double mp, double fullness,
                      std::uint32_t difficulty_rules) noexcept {
    if ((difficulty_rules & difficulty_rule::free_mp) == 0 && !covers(mp, base_row.mp_cost())) {
        return false;
    }
    return !base_row.uses_fullness_cost() || covers(fullness, base_row.fullness_cost());
}

skill_payment_t skill_consumption(const skillinf_t& base_row,
                                  std::uint32_t difficulty_rules) noexcept {
    // All three amounts start at 0 and are filled only by a positive cost. An MP cost of -30
    // therefore demands 30 in skill_affordable but takes nothing here.
    skill_payment_t payment;
    if (base_row.mp_cost() > 0 && (difficulty_rules & difficulty_rule::free_mp) == 0) {
        payment.mp = base_row.mp_cost();
    }
    if (base_row.uses_fullness_cost() && base_row.fullness_cost() > 0 &&
        (difficulty_rules & difficulty_rule::free_fullness) == 0) {
        payment.fullness = base_row.fullness_cost();
    }
    if (base_row.dp_cost() > 0 && !base_row.keeps_dp()) {
        payment.dp = base_row.dp_cost();
    }
    return payment;
}

}  // namespace tavrin::info
