/*
 * Answers with 0 or 2 whether starting or ending a floor-wide state would take hold. The rating
 * functions at the end pick a family's traits object and pass the units on to the shared tests,
 * which look the state up through the acting unit's system. The starting tests refuse while the
 * state is on and then check sides and reach; the ending tests ask only for the user's side and a
 * running state.
 */
#include "battle/rules/logic/action/field_states/field_state_actions.h"

#include "battle/rules/logic/action/target.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t state_usable = 0;
constexpr std::int32_t state_not_usable = 2;
// Hostile bit 1: the unit reaches every target.
constexpr std::uint8_t foe_reaches_all = 0x02;

// A unit without a system counts as having the state off, so a starting test can still pass for it
// but an ending test cannot.
bool state_on(const alert_like_traits_t& traits, const unit::unit_t& user) {
    return user.system != nullptr && traits.state(*user.system) != nullptr;
}

}  // namespace

bool enemy_reach_test(const unit::unit_t& user, const unit::unit_t& target) {
    if (user.side.ally != 0 || target.is_record_flagged() || target.side.foe != 0) {
        return false;
    }
    // Comes after the refusals, so the bit waives only the distance: a hostile byte of 3 gives 3 &
    // 2 = 2 and passes at any range, while 1 gives 0 and leaves it to the footprints.
    if ((user.side.foe & foe_reaches_all) != 0) {
        return true;
    }
    return footprints_adjacent(user.footprint, target.footprint);
}

std::int32_t alert_like_usability(const alert_like_traits_t& traits, unit::unit_t& user,
                                  unit::unit_t& target) {
    if (state_on(traits, user)) {
        return state_not_usable;
    }
    // Only a mismatch refuses: both units on such a trap pass just as neither does.
    if (safe_trap_at(user) != safe_trap_at(target)) {
        return state_not_usable;
    }
    return enemy_reach_test(user, target) ? state_usable : state_not_usable;
}

std::int32_t dealert_like_usability(const alert_like_traits_t& traits, const unit::unit_t& user) {
    if (user.side.ally == 0) {
        return state_not_usable;
    }
    return state_on(traits, user) ? state_usable : state_not_usable;
}

std::int32_t loss_usability(const unit::unit_t& user, const unit::unit_t& target) {
    const bool loss_on = user.system != nullptr && user.system->floor_settings.loss != nullptr;
    // The same side and target refusals as in the enemy reach test, but without the trap
    // comparison that the alert and silence make.
    if (loss_on || user.side.ally != 0 || target.is_record_flagged() || target.side.foe != 0) {
        return state_not_usable;
    }
    if ((user.side.foe & foe_reaches_all) != 0) {
        return state_usable;
    }
    return footprints_adjacent(user.footprint, target.footprint) ? state_usable : state_not_usable;
}

std::int32_t alert_rating(unit::unit_t& acting, unit::unit_t& target, const info::skillinf_t&,
                          std::int32_t) {
    return alert_like_usability(alert_traits(), acting, target);
}

std::int32_t anacoustic_rating(unit::unit_t& acting, unit::unit_t& target, const info::skillinf_t&,
                               std::int32_t) {
    return alert_like_usability(anacoustic_traits(), acting, target);
}

// The target plays no part, so an acting unit gets the same answer whichever target is rated.
std::int32_t dealert_rating(unit::unit_t& acting, unit::unit_t&, const info::skillinf_t&,
                            std::int32_t) {
    return dealert_like_usability(alert_traits(), acting);
}

std::int32_t deanacoustic_rating(unit::unit_t& acting, unit::unit_t&, const info::skillinf_t&,
                                 std::int32_t) {
    return dealert_like_usability(anacoustic_traits(), acting);
}

std::int32_t loss_rating(unit::unit_t& acting, unit::unit_t& target, const info::skillinf_t&,
                         std::int32_t) {
    return loss_usability(acting, target);
}

}  // namespace tavrin::battle::logic
