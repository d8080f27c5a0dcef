/*
 * Gathers two key lists from a unit, the kinds granted to it under one group and the keys of its
 * passive group table, and hands both to the effect reports. The two public functions build the
 * same lists and differ in where the report goes, orders or an act's suborders. An empty first
 * list ends either function before the second is built.
 */
#include "battle/rules/logic/action/warp_capture/hug_group_reports.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/unit_tables/condition_table.h"
#include "gamedata/unit_tables/conditions.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t hgr_hug_group = 0x24000007;

// The sorted, de-duplicated kinds of the unit's granted entries of the hug
// group.
group_list_t hgr_keys(unit::unit_t& unit) {
    group_list_t keys;
    if (const data::condition_table_t* granted = unit.granted_passives()) {
        for (const data::condition_entry_t& entry : *granted) {
            if (entry.id == hgr_hug_group) {
                keys.push_back(entry.key);
            }
        }
    }
    std::sort(keys.begin(), keys.end());
    // std::unique drops equal neighbours alone, so the sort has to run first: 5, 3, 5 becomes 3,
    // 5, 5 and then 3, 5.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// A unit without a group table yields an empty list, which does not stop the report; just an empty
// hgr_keys list does.
group_list_t hgr_group_keys(const unit::unit_t& unit) {
    const data::condition_table_t* groups = unit.passive_groups();
    return groups != nullptr ? data::sorted_unique_keys(*groups) : group_list_t{};
}

}  // namespace

void report_passive_group_orders(act::order_list_t& orders, unit::unit_t& unit,
                                 unit::unit_t* viewer) {
    const group_list_t keys = hgr_keys(unit);
    if (keys.empty()) {
        return;
    }
    act::report_effect_orders(orders, unit, keys, hgr_group_keys(unit),
                              excluded_groups_t{hgr_hug_group}, viewer, 0, 0);
}

void report_passive_group_suborders(act::action_t& act, unit::unit_t& unit) {
    const group_list_t keys = hgr_keys(unit);
    if (keys.empty()) {
        return;
    }
    act::report_effect_suborders(act, unit, keys, hgr_group_keys(unit),
                                 excluded_groups_t{hgr_hug_group}, 0, 0);
}

}  // namespace tavrin::battle::logic
