/*
 * Prices and carries out paid level build-ups of valets. The configuration yields a table of level
 * costs, running sums over it price a number of levels, and build_up_valet checks that price,
 * raises the valet and takes the money. The raise happens while best_exp_scope_t objects hold the
 * valet, and for a spoofer the other spoofers too, at best experience. When they end, the gain is
 * banked as best experience and the earlier experience returns, so the result is read before that.
 */
#include "gamedata/party/buildup.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "gamedata/common/saturate.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/process_data.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::data {
namespace {

constexpr std::int32_t max_cost_levels = 32767;

// The number of table levels: cell 10, clamped so that a negative or huge
// cell can neither break the table's size nor exhaust memory.
std::int32_t cost_levels() {
    return std::clamp(config::get_int(10, 99), 0, max_cost_levels);
}

std::int32_t last_level_cost() {
    return config::get_int(11, 999999);
}

// Spread a build-up from the spoofer valet `source` to every other spoofer
// valet: each is lifted to its best experience for the rest of the
// build-up, takes the source's best experience and its level part.
void spread_buildup(const valet_record_t& source, std::list<best_exp_scope_t>& scopes) {
    const std::int32_t best = valet_best_exp(source.unit_id);
    for (const std::int32_t other : spoofer_valets()) {
        if (other == source.unit_id) {
            continue;
        }
        // The scope must begin before the assign below, because it stores the other valet's own
        // experience; begun later, it would store the source's. A list can hold scopes, which can
        // be neither copied nor moved.
        scopes.emplace_back(other);
        // The source's scope has not ended yet, so this is the best experience from before the
        // raise. The end of the other valet's scope then lifts the entry to the raised experience
        // if that is larger.
        saved_state().bexp.get_for_change()[other] = best;
        find_valet(other)->level.assign(source.level);
    }
}

}  // namespace

const std::vector<std::int32_t>& buildup_cost_table() {
    std::vector<std::int32_t>& table = process_data().valet_caches.buildup_costs;
    if (!table.empty()) {
        return table;
    }
    const std::int32_t levels = cost_levels();
    const double factor = config::get_double(12, 1.0);
    const double addend = config::get_double(13, 100.0);
    table.assign(static_cast<std::size_t>(levels) + 1, 0);
    table[static_cast<std::size_t>(levels)] = last_level_cost();
    // Each entry derives from the one above it, hence the downward order. With the defaults, entry
    // 99 is 999999, entry 98 is trunc(1000099 / 10) x 10 = 1000090 and entry 97 is 1000190.
    for (std::int32_t k = levels - 1; k >= 1; --k) {
        const double next = table[static_cast<std::size_t>(k) + 1];
        // In doubles and saturated: a factor above 1 soon passes the 32-bit
        // range, and converting such a double to an int is undefined.
        const double cost = std::trunc((next * factor + addend) / 10.0) * 10.0;
        table[static_cast<std::size_t>(k)] = tdl::truncate_to<std::int32_t>(cost);
    }
    // With zero levels the last entry is entry 0 itself and has just received the last level's
    // cost, so it is cleared again.
    table[0] = 0;
    return table;
}

void reset_buildup_cost_table() {
    std::vector<std::int32_t>& table = process_data().valet_caches.buildup_costs;
    table.clear();
    table.shrink_to_fit();
}

std::int32_t buildup_level_cost(std::int32_t level) {
    if (level <= 0) {
        return 0;
    }
    const std::vector<std::int32_t>& table = buildup_cost_table();
    const auto levels = static_cast<std::int32_t>(table.size() - 1);
    if (level >= levels) {
        return last_level_cost();
    }
    return table[static_cast<std::size_t>(level)];
}

std::vector<std::int32_t> cumulative_buildup_costs(std::int32_t start, std::int32_t end,
                                                   bool affordable_only) {
    const std::vector<std::int32_t>& table = buildup_cost_table();
    const auto levels = static_cast<std::int32_t>(table.size() - 1);
    start = std::max(start, 0);
    end = std::min(end, levels);
    std::vector<std::int32_t> costs;
    if (start >= end || start >= levels) {
        return costs;
    }
    const std::int32_t money = get_int_value(money_var);
    std::int64_t sum = 0;
    // The end level is included, giving end - start + 1 elements unless money stops the list. With
    // the default table, 97 to 99 gives 0, 1000090 and 2000089.
    for (std::int32_t level = start;; ++level) {
        const std::int32_t element = saturate_to_int32(sum);
        if (affordable_only && element > money) {
            break;
        }
        costs.push_back(element);
        if (level == end) {
            break;
        }
        // The sum goes on from the saturated element, so it stays within 64 bits however long the
        // table is.
        sum = element + static_cast<std::int64_t>(table[static_cast<std::size_t>(level) + 1]);
    }
    return costs;
}

std::int32_t valet_buildup_start_level(const valet_record_t& valet) {
    const std::int32_t best = std::max(valet_best_exp(valet.unit_id), 0);
    level_exp_t fresh;
    fresh.set_exp(best, max_level_of_kind(0));
    return std::max(fresh.level, valet.level.level);
}

std::vector<std::int32_t> valet_buildup_costs(std::int32_t id, bool affordable_only) {
    const valet_record_t* valet = peek_valet(id);
    if (valet == nullptr) {
        return {};
    }
    return cumulative_buildup_costs(valet_buildup_start_level(*valet), valet_max_level(),
                                    affordable_only);
}

buildup_result_t build_up_valet(std::int32_t id, std::int32_t levels) {
    if (id == 0 || levels < 1 || !is_valet(id)) {
        return {};
    }
    const std::vector<std::int32_t> costs = valet_buildup_costs(id, false);
    // Element 0 stands for no levels, so a list of 0, 100, 300 allows 1 or 2 levels and refuses 3.
    if (static_cast<std::size_t>(levels) >= costs.size()) {
        return {};
    }
    const std::int32_t price = costs[static_cast<std::size_t>(levels)];
    if (get_int_value(money_var) < price) {
        return {};
    }
    const std::int32_t cap = valet_max_level();
    buildup_result_t outcome;
    {
        best_exp_scope_t own(id);
        // The spread scopes end first, in the order they began.
        std::list<best_exp_scope_t> spread;
        valet_record_t& valet = *find_valet(id);
        level_exp_t& record = valet.level;
        const std::int32_t old_level = record.level;
        const std::int32_t old_best = record.best_level;
        // Experience beyond the old level's threshold is carried over. If the old level began at
        // 1000 and the valet held 1040, 40 would be added after the raise.
        const std::int64_t surplus = std::max<std::int64_t>(
            static_cast<std::int64_t>(record.experience) - info::exp_for_level(old_level), 0);
        const std::int32_t target =
            saturate_to_int32(static_cast<std::int64_t>(old_level) + levels);
        record.set_level(target, cap, false);
        if (surplus > 0) {
            record.add_exp(saturate_to_int32(surplus), cap);
            // The carried experience may reach a further level that was not paid for, so the level
            // is set back to the target.
            if (record.level > target) {
                record.set_level(target, cap, false);
            }
        }
        if (old_level < cap && record.level >= cap) {
            record.clamp_exp(true);
        }
        if (is_spoofer_unit(id)) {
            spread_buildup(valet, spread);
        }
        set_int_value(money_var, saturate_to_int32(
                                     static_cast<std::int64_t>(get_int_value(money_var)) - price));
        const std::int32_t level = record.level;
        std::int32_t kind = 0;
        // From level 10 with best level 12, reaching 11 gives 1 and reaching 13 gives 2.
        if (level > old_level) {
            kind = old_best < level ? 2 : 1;
        } else if (level < old_level) {
            kind = -1;
        }
        outcome = {{kind, old_best, record.best_level}, true};
        spread.clear();
    }
    return outcome;
}

}  // namespace tavrin::data
