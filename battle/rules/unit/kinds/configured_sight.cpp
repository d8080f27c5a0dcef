/*
 * Answers how far a unit sees from a passive or a configured value, checking the passive first so
 * that a filled cache never hides it.
 */
#include "battle/rules/unit/kinds/configured_sight.h"

#include "battle/rules/unit/kinds/player_forms.h"
#include "gamedata/tables/config.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::int32_t sight_cell = 96;
constexpr std::int32_t sight_default = 2;

}  // namespace

sight_t configured_sight(const unit_t& unit, std::int32_t& cache) {
    if (unit.has_passive(unlimited_sight_passive)) {
        return {0, true};
    }
    // A configured 0 looks like an unread cache and is fetched again each time.
    if (cache == 0) {
        cache = config::get_int(sight_cell, sight_default);
    }
    return {cache, false};
}

}  // namespace tavrin::battle::unit
