// The floor's initial items: the counts per category on the item floor
// record, their balancing against the floor's total, the two bonus items of
// the luck testers, the fixed items and the weighted picks per category.

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "battle/rules/party_service/populate.h"
#include "battle/rules/rewards/reward_link.h"
#include "battle/rules/rewards/rewards.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/result_record.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

// c[0] the floor's total, c[1..12] the categories' counts, c[13] always 0.
using item_counts_t = std::array<std::int32_t, 14>;
using category_pool_t = std::vector<std::size_t>;

std::int64_t category_sum(const item_counts_t& c) {
    return std::accumulate(c.begin() + 1, c.end(), std::int64_t{0});
}

// Mode A's pool: one entry for categories 1 to 5 and 7, else two (count 1)
// or three (more).
category_pool_t pool_a(const item_counts_t& c) {
    category_pool_t pool;
    for (std::size_t i = 1; i < c.size(); ++i) {
        if (c[i] <= 0) {
            continue;
        }
        const int entries = (i <= 5 || i == 7) ? 1 : (c[i] == 1 ? 2 : 3);
        pool.insert(pool.end(), static_cast<std::size_t>(entries), i);
    }
    return pool;
}

// Mode B's pool: two entries for a count of 1, three for more.
category_pool_t pool_b(const item_counts_t& c) {
    category_pool_t pool;
    for (std::size_t i = 1; i < c.size(); ++i) {
        if (c[i] > 0) {
            pool.insert(pool.end(), c[i] == 1 ? 2u : 3u, i);
        }
    }
    return pool;
}

// Mode A: draw, lower, then test. A pool of one entry still lowers its
// category before the test ends the round; testing first would leave a sum
// above the total with a one-entry pool forever.
void balance_a(state_t& system, item_counts_t& c) {
    while (category_sum(c) > c[0]) {
        category_pool_t pool = pool_a(c);
        if (pool.empty()) {
            return;
        }
        do {
            const std::uint32_t r = system.state().trap_generator.next();
            const std::size_t at = r % pool.size();
            const std::size_t category = pool[at];
            if (--c[category] == 0) {
                std::erase(pool, category);
            } else {
                pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
            }
        } while (pool.size() >= 2 && category_sum(c) > c[0]);
    }
}

// Mode B: the pool is shuffled with a private copy of the trap generator
// (kept from one shuffle to the next), then one draw of the trap generator
// lowers the category of the drawn entry.
void balance_b(state_t& system, item_counts_t& c) {
    Xorshift::xorshift_t<64> shuffler = system.state().trap_generator;
    for (;;) {
        category_pool_t pool = pool_b(c);
        if (category_sum(c) <= c[0] || pool.empty()) {
            return;
        }
        logic::shuffle_with_stream(shuffler, pool);
        const std::uint32_t r = system.state().trap_generator.next();
        --c[pool[r % pool.size()]];
    }
}

// The counts of the item floor record's thirteen pairs (bytes 44 to 69).
item_counts_t item_counts(state_t& system, const info::floorinf_t& record, bool use_maximum) {
    item_counts_t c{};
    for (std::size_t i = 0; i < 13; ++i) {
        const std::int32_t lo = record.i8_at(44 + 2 * i);
        const std::int32_t hi = record.i8_at(45 + 2 * i);
        std::int32_t n = 0;
        if (use_maximum) {
            n = std::max(lo, hi);
        } else {
            n = lo >= hi ? lo : uniform_in(system.state().item_generator, lo, hi);
        }
        c[i] = std::max(n, 0);
    }
    return c;
}

// One bonus item: an id of [first, first + count) by the item generator.
bool place_bonus_item(state_t& system, std::int32_t first, std::int32_t count,
                      const std::vector<std::int32_t>& cells) {
    const auto id = static_cast<std::int32_t>(
        first + static_cast<std::int32_t>(system.state().item_generator.uniform_below(
                    static_cast<std::uint32_t>(count))));
    const info::unitinf_t* record = info::find_unitinf(id);
    return record != nullptr && system.place_item(*record, cells);
}

}  // namespace

bool luck_test(data::drop_random_record_t& tester, double p) {
    // Kept as built: the streak word {flag, count} forces the result as identification's do.
    band_curve_t streak{tester.flag, tester.count};
    bool won = false;
    switch (streak.direction(p)) {
        case 1:
            won = true;
            break;
        case -1:
            won = false;
            break;
        default: {
            band_curve_t::remap(p, streak.level);
            won = p > tester.generator.uniform_real();
            break;
        }
    }
    if (won == streak.invert) {
        streak.level = streak.level < 0x7FFFFFFF ? streak.level + 1 : streak.level;
    } else {
        streak.invert = won;
        streak.level = 1;
    }
    tester.flag = streak.invert;
    tester.count = streak.level;
    return won;
}

bool state_t::place_item(const info::unitinf_t& record,
                         const std::vector<std::int32_t>& candidates) {
    horizontal_t<std::int32_t> cell{unset_cell_coordinate, unset_cell_coordinate};
    std::int32_t direction = 4;
    if (!place_on_floor(record, cell, direction, candidates, 0.0)) {
        return false;
    }
    data::item_t item(&record, 0);
    reward_link_t link(*this);
    const std::int32_t kind = record.kind();
    if (kind == 6 || kind == 10 || kind == 11) {
        item.stack = record.i32_at(28);
        item.identify(link, state().acquisition_generators, 0, 0);
    } else if (const info::floorinf_t* floor = item_floor_record(); floor != nullptr) {
        item.roll_appends(link, *floor, state().acquisition_generators,
                          difficulty != nullptr ? difficulty->id() : 0, 0, 0);
    } else {
        item.identify(link, state().acquisition_generators, 0, 0);
    }
    return add_floor_item(&record, cell, 0, item, nullptr).object != nullptr;
}

bool add_initial_item(state_t& system, bool use_maximum) {
    // 1.
    const info::floorinf_t* record = system.item_floor_record();
    if (record == nullptr) {
        return false;
    }
    // 2.
    item_counts_t c = item_counts(system, *record, use_maximum);
    if (!use_maximum) {
        // 3.
        if (c[0] <= 0) {
            return false;
        }
        // 4.
        if (category_sum(c) > c[0]) {
            const std::int32_t word =
                system.floor_state != nullptr ? system.floor_state->entry_word : 0;
            const std::int32_t entry_type = word & 0xFFFF;
            const std::int32_t floor_kind = (word >> 16) & 0xFF;
            if (entry_type >= 1 && entry_type <= 3 && floor_kind == 0) {
                balance_a(system, c);
            } else {
                balance_b(system, c);
            }
        }
    }
    // 5.
    const std::vector<std::int32_t> cells = system.placement_candidates(1, false, 0, true, nullptr);
    bool placed = false;
    const info::stage_column_t column = info::stage_column_of(record->stage_id());
    // 6, 7. The luck testers are the game data's.
    if (system.difficulty != nullptr && system.game() != nullptr) {
        data::drop_random_state_t& testers = system.game()->drop_random_state_for_change();
        const double a = system.difficulty->initial_bonus_chance_1(column);
        if (a > 0.0 && luck_test(testers.a, a)) {
            placed |= place_bonus_item(system, bonus_a_first, bonus_a_count, cells);
        }
        const double b = system.difficulty->initial_bonus_chance_2(column);
        if (b > 0.0 && luck_test(testers.b, b)) {
            placed |= place_bonus_item(system, bonus_b_first, bonus_b_count, cells);
        }
    }
    // 8.
    const std::int32_t key = system.floor_state != nullptr ? system.floor_state->value_18 : 0;
    const std::int32_t difficulty_id = system.difficulty != nullptr ? system.difficulty->id() : 0;
    for (const std::int32_t id : info::item_drops(difficulty_id, key)) {
        if (const info::unitinf_t* unit = info::find_unitinf(id); unit != nullptr) {
            placed |= system.place_item(*unit, cells);
        }
    }
    // 9.
    const info::weighted_ids_t list = info::floor_drop_list(difficulty_id, key);
    if (use_maximum) {
        for (const info::weighted_id_t& entry : list.entries) {
            const info::unitinf_t* unit = info::find_unitinf(entry.id);
            if (unit == nullptr) {
                continue;
            }
            const std::int32_t category = info::item_category(*unit);
            if (category >= 0 && category < 14 && c[static_cast<std::size_t>(category)] > 0) {
                placed |= system.place_item(*unit, cells);
            }
        }
        return placed;
    }
    std::array<logic::weighted_list_t<const info::unitinf_t*>, 14> by_category;
    for (const info::weighted_id_t& entry : list.entries) {
        const info::unitinf_t* unit = info::find_unitinf(entry.id);
        if (unit == nullptr) {
            continue;
        }
        const std::int32_t category = info::item_category(*unit);
        if (category >= 0 && category < 14) {
            by_category[static_cast<std::size_t>(category)].add(entry.weight, unit);
        }
    }
    for (std::size_t category = 1; category < 14; ++category) {
        auto& candidates = by_category[category];
        for (std::int32_t i = 0; i < c[category] && !candidates.entries.empty(); ++i) {
            const info::unitinf_t* const* unit =
                logic::weighted_pick_ex(system.state().item_generator, candidates);
            if (unit != nullptr) {
                placed |= system.place_item(**unit, cells);
            }
        }
    }
    // 10.
    return placed;
}

}  // namespace tavrin::battle
