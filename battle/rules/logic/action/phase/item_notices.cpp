/*
 * Rates targets for an effect row and queues notices about items. Both rating entry points go
 * through one cached lookup keyed only by the target's serial, so a cache must serve a single row:
 * reused for a second row, it would answer with the first row's codes. A cached code also keeps
 * the facing and user value of the call that made it. The callers turn codes into results: a found
 * flag or a raised option value for 0, a recorded facing for 1.
 */
#include "battle/rules/logic/action/phase/item_notices.h"

#include <algorithm>

#include "base/clock.h"
#include "base/string.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "gamedata/items/item_name.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/skill_records.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

void queue_item_notice(battle_globals_t& globals, std::int32_t first_id, std::int32_t second_id,
                       const data::item_t& item) {
    // 1.
    if (item.info == nullptr) {
        return;
    }
    // 2. The long form: index 0, appends 5/10 then 3/8, icon, level, as
    // identified.
    const std::u16string name = data::item_display_name(item, 0, 5, 10, 3, 8, true, true, false);
    // 3.
    item_notice_t notice;
    notice.first_id = first_id;
    notice.second_id = second_id;
    notice.kind = 2;
    notice.name = basic_string_t<char16_t>(name);
    notice.colour = basic_string_t<char16_t>(std::u16string(bttext::item_colour));
    // The current time is the entry's key, and the notice is moved in, so it must not be read
    // afterwards.
    globals.kept.item_notices.emplace(GetHighResolutionTime(), std::move(notice));
}

std::int32_t rate_target_cached(unit::unit_t& acting, const rated_target_t& holder,
                                const info::skillinf_t& row, rating_cache_t& cache,
                                rating_function_t function, std::int32_t user_value) {
    // The side mask is tested before the cache, so a target that does not match gets 3 even if its
    // serial already has a stored code.
    unit::unit_t* target = holder.unit.get();
    // 1.
    if (target == nullptr ||
        !info::target_mask_matches(row.target_mask(), target->side.ally, target->side.foe)) {
        return rating_not_applicable;
    }
    // 2.
    if (const auto found = cache.find(target->serial); found != cache.end()) {
        return found->second;
    }
    // 3.
    const std::int32_t code =
        function != nullptr ? function(acting, *target, row, user_value) : rating_not_applicable;
    // A null function stores 3 as well, so later calls with this cache keep answering 3 for that
    // serial, even when they bring a function.
    cache.emplace(target->serial, code);
    return code;
}

bool rate_target_into(unit::unit_t& acting, rated_target_t& holder, const info::skillinf_t& row,
                      rating_cache_t& cache, rating_function_t function,
                      std::set<std::int32_t>* facings) {
    switch (rate_target_cached(acting, holder, row, cache, function, 0)) {
        case 0:
            holder.found = true;
            return true;
        case 1:
            if (facings != nullptr) {
                facings->insert(acting.dir);
            }
            return true;
        case rating_not_applicable:
            return false;
        // Code 2 lands here: the row applies, but neither the found flag nor the facings change.
        default:
            return true;
    }
}

namespace {

// The option's targets in rating order: as they stand, or with
// `players_first` and two or more targets a copy with the player characters
// (ally bit 0) first, each group in its order.
std::vector<rated_target_t*> rating_order(skill_option_t& option, bool players_first) {
    // Pointers into the option's own vector, so the found flags and the stored order stay
    // untouched; they hold only while that vector is not resized.
    std::vector<rated_target_t*> order;
    order.reserve(option.targets.size());
    for (rated_target_t& target : option.targets) {
        order.push_back(&target);
    }
    if (players_first && order.size() >= 2) {
        std::stable_partition(order.begin(), order.end(), [](const rated_target_t* t) {
            return t->unit != nullptr && (t->unit->side.ally & 0x01) != 0;
        });
    }
    return order;
}

}  // namespace

// A target listed in several options is rated by the function once, yet each option counts it: one
// target with code 0 in two options means one call and 1 added to both values. Unlike
// rate_target_into, this leaves the found flags alone.
bool rate_options(unit::unit_t& acting, std::vector<skill_option_t>& options,
                  const info::skillinf_t& row, rating_cache_t& cache, rating_function_t function,
                  std::set<std::int32_t>* facings, bool players_first) {
    const std::int32_t facing_before = acting.dir;
    bool any = false;
    for (skill_option_t& option : options) {
        // 1.
        acting.dir = option.direction;
        // 2, 3.
        std::int32_t user_value = 0;
        for (rated_target_t* target : rating_order(option, players_first)) {
            const std::int32_t code =
                rate_target_cached(acting, *target, row, cache, function, user_value);
            if (code == rating_not_applicable) {
                continue;
            }
            // 4.
            const std::int32_t mapped = code == 0 ? 1 : 2;
            // The first applicable code in an option fixes the user value for the targets after
            // it. With codes 3, 2, 0 the function is given 0, 0 and then 2, and the option's value
            // rises by 1.
            if (user_value == 0) {
                user_value = mapped;
            }
            if (code == 0) {
                ++option.value;
            } else if (code == 1 && facings != nullptr && !facings->contains(acting.dir)) {
                facings->insert(acting.dir);
            }
            any = true;
        }
    }
    acting.dir = facing_before;
    return any;
}

}  // namespace tavrin::battle::logic
