/*
 * Answers questions that need more than one record: which capture record applies to a unit, which
 * skills a devil gauge can draw, what the next expansion costs and what a shop stocks. All of them
 * read the shared tables through tables() and the find functions. Two also write to that shared
 * state: building a deviltry index can fill defaults into the loaded records, and
 * max_grade_variant stores its adjusted copies beside the tables.
 */
#include "gamedata/tables/small_records.h"

#include <algorithm>
#include <functional>

#include "gamedata/tables/tables.h"
#include "tlib/fld_lookup.h"
#include "tlib/info_tables.h"

namespace tavrin::info {

// Works directly on the record's bytes. Clearing the word at offset 12 is what makes later index
// builds leave the entry alone.
void deviltryinf_t::apply_defaults() noexcept {
    set_i32_at(entry_offset, skill_id());
    set_i16_at(entry_offset + 4, 0);
    set_i16_at(entry_offset + 6, learn_entry_ref_t::rank_bound_mark);
    set_f32_at(entry_offset + 8, 1.0f);
    set_i32_at(12, 0);
}

namespace {

// The id with its last decimal digit made 3; 0 stays 0.
std::int32_t grade_3_id(std::int32_t id) noexcept {
    // Integer division drops the last digit before 3 is added: 1047 becomes 1040 and then 1043.
    return id == 0 ? 0 : id / 10 * 10 + 3;
}

}  // namespace

const captureinf_t* max_grade_variant(std::int32_t unit_id) {
    const unitinf_t* unit = find_unitinf(unit_id);
    // The spoofer rule needs the unit's flag, so without a unit record the plain capture record is
    // the answer.
    if (unit == nullptr) {
        return find_captureinf(unit_id);
    }
    const captureinf_t* capture = find_captureinf(unit_id);
    if (capture == nullptr || !unit->is_spoofer() || unit_id % 10 != 3) {
        return capture;
    }
    const std::int32_t second_id = grade_3_id(capture->result_id());
    const unitinf_t* second = find_unitinf(second_id);
    if (second == nullptr || !second->is_spoofer()) {
        return capture;
    }
    // The slot is keyed by the second unit, so a later call that ends at the same second unit
    // overwrites what an earlier pointer shows. The whole record is copied first, which keeps the
    // chance and the other fields, and then the two ids are replaced.
    captureinf_t& copy = tables().capture_variants[second_id];
    copy = *capture;
    copy.set_i32_at(0, unit_id);
    copy.set_i32_at(4, second_id);
    return &copy;
}

deviltry_index_t::deviltry_index_t(std::int32_t level) : level_(level) {
    std::vector<skill_entry_t> side;
    std::map<std::int32_t, std::int32_t> costs;  // DP cost -> running count
    std::int32_t r = 0;
    for (deviltryinf_t& record : tables().deviltry.mutable_records()) {
        if (record.minimum_level() > level) {
            continue;
        }
        const skillinf_t* skill = find_skillinf(record.skill_id());
        if (skill == nullptr) {
            continue;
        }
        // Comes after the level and skill checks, so a record that takes no part in this index
        // keeps its flag and its bytes.
        if (record.default_flag() != 0) {
            record.apply_defaults();
        }
        const skill_entry_t element{record.entry(), 0, 1};
        // Rows that keep their DP go to the side list and touch neither the maximum nor the
        // running count, so they have no influence on the gauge.
        if (skill->keeps_dp()) {
            side.push_back(element);
            continue;
        }
        entries_.push_back(element);
        const std::int32_t dp = skill->dp_cost();
        maximum_ = std::max(maximum_, dp);
        // The count rises by at least one per main record and jumps ahead to a higher threshold:
        // thresholds 5, 0, 10 give 5, 6, 10.
        r = std::max(r + 1, static_cast<std::int32_t>(record.threshold()));
        std::int32_t& count = costs.try_emplace(dp, 0).first->second;
        count = std::max(count, r);
    }

    // Each cost holds the count of the last record that reached it, and the
    // count rises with every record, so no two entries share a count and
    // every count is at least 1: the divisor is never 0.
    std::int32_t k1 = 0;
    std::int32_t w1 = 0;
    for (const auto& [k2, w2] : costs) {
        // The rate is the slope between neighbouring costs. If those three records cost 10, 10 and
        // 20 DP, the map holds 10 -> 6 and 20 -> 10, giving 10 / 6 and then 10 / 4 = 2.5.
        gauge_[k2] = static_cast<float>(k2 - k1) / static_cast<float>(w2 - w1);
        k1 = k2;
        w1 = w2;
    }

    // The sort looks up the skill id stored in the entry, which is a separate field from the
    // record id checked above, so a missing row is still possible here and sorts last.
    const auto order_of = [](const skill_entry_t& e) {
        const skillinf_t* row = find_skillinf(e.entry.skill_id());
        return row != nullptr ? row->order() : INT32_MAX;
    };
    // A stable sort keeps skills of equal order in table order.
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [&](const skill_entry_t& a, const skill_entry_t& b) { return order_of(a) < order_of(b); });
    // Must be taken before the side list is appended, since it marks where the main list ends.
    main_count_ = entries_.size();
    entries_.insert(entries_.end(), side.begin(), side.end());
}

std::int32_t expansions_bought(std::int32_t unlock_bits) noexcept {
    const auto bits = static_cast<std::uint32_t>(unlock_bits);
    std::int32_t count = 0;
    // Stops at the first clear bit: 0x7000 counts 3, but 0x5000 counts 1 because bit 13 is clear.
    // The result lies between 0 and 19.
    for (unsigned bit = 12; bit <= 30 && (bits >> bit & 1u) != 0; ++bit) {
        ++count;
    }
    return count;
}

std::int32_t expansion_row(std::int32_t unlock_bits) {
    const std::int32_t bought = expansions_bought(unlock_bits);
    return static_cast<std::size_t>(bought) < tables().expansion.size() ? bought : -1;
}

std::int32_t expansion_price(std::int32_t unlock_bits) {
    // When everything is bought, the row number -1 is passed on and finds no record, which becomes
    // the price 0.
    const expansioninf_t* row = fld::record_at(tables().expansion, expansion_row(unlock_bits));
    return row != nullptr ? row->price() : 0;
}

std::vector<const unitinf_t*> shop_listing(std::int32_t selector, std::int32_t shop_id) {
    std::vector<const unitinf_t*> items;
    game_tables_t& t = tables();
    shop_table_t* table = nullptr;
    if (selector == shop_selector::shop) {
        table = &t.shop;
    } else if (selector == shop_selector::exchange || selector == shop_selector::exchange_2) {
        table = &t.exchange;
    } else {
        return items;
    }
    for (const shopinf_t& row : fld::equal_range_by_id(*table, shop_id)) {
        for (std::size_t i = 0; i < shopinf_t::item_count; ++i) {
            const std::int32_t id = row.item_id(i);
            if (id == 0) {
                continue;
            }
            if (const unitinf_t* unit = find_unitinf(id)) {
                items.push_back(unit);
            }
        }
    }
    // Records of one table: their addresses give the table's order.
    std::sort(items.begin(), items.end(), std::less<const unitinf_t*>());
    // unique removes only neighbouring duplicates, so it depends on the sort just before it.
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

}  // namespace tavrin::info
