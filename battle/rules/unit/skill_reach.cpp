/*
 * Works out how many cells away a unit can reach with a list of skills. Two cases give a
 * configured distance at once: a flag on the unit's record, and a skill with one of the far range
 * ids. Otherwise the skills are reduced to distinct pairs of range id and line index, and the
 * farthest offset of those ranges, never less than a configured minimum, is the reach. A second
 * record flag then adds a bonus.
 */
#include "battle/rules/unit/skill_reach.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include "battle/rules/range/range_offsets.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/config.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t least_reach_cell = 182;
constexpr std::int32_t far_reach_cell = 183;
constexpr std::int32_t reach_bonus_cell = 184;
constexpr std::int32_t far_sighted_cell = 185;

// The ids have a gap: 0x220000FB is not among them and is measured by its offsets like other
// ranges.
bool is_far_range(std::int32_t range_id) {
    switch (static_cast<std::uint32_t>(range_id)) {
        case 0x220000F0u:
        case 0x220000F5u:
        case 0x220000F6u:
        case 0x220000F7u:
        case 0x220000F8u:
        case 0x220000F9u:
        case 0x220000FAu:
        case 0x220000FCu:
        case 0x220000FDu:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Bit 0x04 gives 0 whatever else is set, and 0x08 alone gives 1. With neither, the side decides: 0
// for the player character or a grade-2 enemy, 1 for other units.
std::int32_t line_index_of(const unit::unit_t& unit, const info::skillinf_t* skill) {
    if (skill == nullptr) {
        return 0;
    }
    const std::uint8_t flags = skill->u8_at(80);
    const bool four = (flags & 0x04) != 0;
    const bool eight = (flags & 0x08) != 0;
    if (eight && !four) {
        return 1;
    }
    if (!four && !eight && (unit.side.ally & 0x01) == 0 && (unit.side.foe & 0x02) == 0) {
        return 1;
    }
    return 0;
}

std::int32_t skill_reach(const std::vector<skill_candidate_t>& skills, const unit::unit_t& unit) {
    const info::unitinf_t* record = unit.record;
    // This return comes before the bonus, so the bonus flag has no effect here.
    if (record != nullptr && (record->u8_at(75) & 0x02) != 0) {
        return config::get_int(far_sighted_cell, 20);
    }
    const std::int32_t far = config::get_int(far_reach_cell, 10);
    // A set, so skills that share a range and line index cost one table lookup.
    std::set<std::pair<std::int32_t, std::int32_t>> ranges;
    for (const skill_candidate_t& candidate : skills) {
        if (!candidate.entry) {
            continue;
        }
        const info::skillinf_t* skill = info::find_skillinf(candidate.entry.skill_id());
        if (skill == nullptr) {
            continue;
        }
        // A unit with a foe bit counts only skills that have this flag; the test comes before the
        // far ids, so a skipped skill can't end the search.
        if (unit.side.foe != 0 && (skill->u8_at(84) & 0x20) == 0) {
            continue;
        }
        const std::int32_t range_id = skill->range_id();
        if (is_far_range(range_id)) {
            return far;
        }
        if (range_id == info::skillinf_t::no_range) {
            continue;
        }
        ranges.emplace(range_id, line_index_of(unit, skill));
    }
    // 64 bits hold the absolute value of -2147483648 and the bonus on top without overflow.
    std::int64_t reach = config::get_int(least_reach_cell, 3);
    battle_globals_t* globals = unit.battle_state != nullptr ? unit.battle_state->globals : nullptr;
    const std::int32_t size = record != nullptr ? record->footprint() : 0;
    if (globals != nullptr) {
        for (const auto& [range_id, line_index] : ranges) {
            range_request_t request;
            request.range_id = range_id;
            rangeinf_t* row = find_range(globals->kept.range_table, request, size);
            for (const offset_t& o : all_direction_offsets(row, line_index)) {
                // The larger axis counts, so an offset of {-4, 2} is 4 cells away.
                reach = std::max<std::int64_t>(reach, std::max(std::llabs(o.x), std::llabs(o.y)));
            }
        }
    }
    if (record != nullptr && (record->u8_at(72) & 0x08) != 0) {
        reach += config::get_int(reach_bonus_cell, 2);
    }
    // Offsets read as 0x80000000 reach past the 32-bit range.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(reach, INT32_MIN, INT32_MAX));
}

}  // namespace tavrin::battle::logic
