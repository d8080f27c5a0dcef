#include "battle/rules/shared/drop_candidates.h"

#include <unordered_set>

#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/drops.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {
namespace {

// Item kinds 6 to 11 are the kinds a drop candidate may have.
constexpr std::int32_t first_kind = 6;
constexpr std::int32_t last_kind = 11;

void consider(const drop_sources_t& sources, const info::droppedinf_t& record, std::int32_t level,
              std::int32_t group, weighted_list_t<const info::unitinf_t*>& list) {
    const std::int32_t id = record.id();
    if (!info::is_of_class(id, info::drop_class_t::items)) {
        return;
    }
    const double rate = info::interpolated_rate(record, level);
    if (!(rate > 0.0)) {
        return;
    }
    const info::unitinf_t* unit = sources.find_unit ? sources.find_unit(id) : nullptr;
    if (unit == nullptr) {
        return;
    }
    const std::int32_t kind = unit->kind();
    if (kind < first_kind || kind > last_kind || unit->appearance_id() != group) {
        return;
    }
    list.add(rate, unit);
}

}  // namespace

bool drop_record_takes_part(std::uint8_t mode_flags, std::int32_t mode, std::int32_t difficulty) {
    std::uint8_t bit = 0x01;
    if (mode == 1) {
        if (difficulty == 1) {
            bit = 0x10;
        } else if (difficulty == 2 || difficulty == 3) {
            bit = 0x20;
        } else {
            return false;
        }
    } else if (mode == 3) {
        if (difficulty < 1 || difficulty > 3) {
            return false;
        }
        bit = 0x80;
    } else if (mode != 0 && mode != 2) {
        // The record layout has flags for modes 0 to 3 only, and the game
        // data's own walk of the rank table lets no record in for another
        // mode: bit 0 would admit the records of modes 0 and 2.
        return false;
    }
    return (mode_flags & bit) != 0;
}

void collect_drop_candidates(const drop_sources_t& sources, std::int32_t level, std::int32_t group,
                             weighted_list_t<const info::unitinf_t*>& list) {
    std::unordered_set<std::int32_t> seen;
    seen.reserve(sources.rank_table.size());
    for (const info::droppedinf_t& record : sources.rank_table) {
        if (!drop_record_takes_part(record.mode_flags(), sources.mode, sources.difficulty)) {
            continue;
        }
        seen.insert(record.id());
        consider(sources, record, level, group, list);
    }
    for (const info::droppedinf_t& record : sources.dungeon_table) {
        if (!seen.contains(record.id())) {
            consider(sources, record, level, group, list);
        }
    }
}

}  // namespace tavrin::battle::logic
