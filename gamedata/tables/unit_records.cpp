/*
 * Grows a unit's four base stats to a level and collects the skills its master record grants, each
 * computed afresh from table rows found by id. A missing row is an ordinary outcome here: without
 * growth data the base stats come back unchanged, and without a master record the skill list is
 * empty.
 */
#include "gamedata/tables/unit_records.h"

#include "gamedata/tables/tables.h"

namespace tavrin::info {

stat_block_t growinf_t::stats_at_level(std::int32_t level, const stat_block_t& base,
                                       const growinf_t& growth) noexcept {
    // A loop rather than the level-by-level recursion: a level handed in by
    // a script may be large, and the sums come out in the same order.
    stat_block_t stats = base;
    // The counter is 64-bit because a 32-bit one would overflow when stepping past a level of
    // 0x7FFFFFFF.
    for (std::int64_t l = 2; l <= level; ++l) {
        const double level_l = static_cast<double>(l);
        for (std::size_t i = 0; i < stats.size(); ++i) {
            // The rate applies to the base stat, not the grown one, so growth does not compound.
            // Base 100, rate 0.1 and increment 0.5 give 111 at level 2 and 122.5 at level 3.
            stats[i] = stats[i] + base[i] * growth.rate(i) + growth.increment(i) * level_l;
        }
    }
    return stats;
}

std::vector<skill_entry_t> learned_skills(std::int32_t unit_id, std::int32_t level,
                                          std::int32_t rank) {
    std::vector<skill_entry_t> skills;
    if (unit_id == 0) {
        return skills;
    }
    const masterinf_t* master = find_masterinf(unit_id);
    if (master == nullptr) {
        return skills;
    }
    skills.reserve(masterinf_t::entry_count);
    for (std::size_t i = 0; i < masterinf_t::entry_count; ++i) {
        const learn_entry_ref_t entry = master->entry(i);
        if (entry.skill_id() == 0) {
            continue;
        }
        const bool in_window = entry.from() <= level && level < entry.to();
        if (in_window || entry.rank_bound() <= rank) {
            skills.push_back({entry, 0, 1});
        }
    }
    return skills;
}

}  // namespace tavrin::info

namespace tavrin::data {

info::stat_block_t compute_unit_stats(const info::unitinf_t& unit, std::int32_t level) {
    info::stat_block_t base;
    for (std::size_t i = 0; i < base.size(); ++i) {
        base[i] = static_cast<double>(unit.base_stat(i));
    }
    const info::growinf_t* growth = info::find_growinf(unit.growth_id());
    return growth != nullptr ? info::growinf_t::stats_at_level(level, base, *growth) : base;
}

}  // namespace tavrin::data
