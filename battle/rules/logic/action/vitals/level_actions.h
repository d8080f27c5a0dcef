#pragma once

// The level and curse actions: raise or lower the level of any unit but the
// player's character (kind 8), curse or uncurse worn items (kind 9) and lift
// the curses from what the acting unit wears (kind 79), with the level step
// the enemies' growth shares and the planner's test for kind 9.
//
// Bag entries are worn by a unit when they are unique (flag bit 0) and
// their owner word is the unit's record id; cursed with flag bit 5. The
// curses live in the saved bag, so they outlast the battle.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "battle/rules/logic/action/action.h"

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle::logic {

// Kind 8: the level of a target changes by the row's value for its side
// index (`p0`, `p1`, `p2` for side index 0, 1, 2).
class level_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~level_t() override;
    // False for an object-like unit, the player's character, a delta of 0, a
    // fall at level 1 or a rise at the maximum level; otherwise true, and
    // memoised per unit.
    bool is_hit(target_t& target) override;
    // The level step with its level display and line; true whether or not
    // the level changed, once past the gates.
    bool compute(act::subject_t& subject, target_t& target) override;

    // The row's delta for the unit's side index.
    std::int32_t delta_for(const unit::unit_t& unit) const;
};

// Kind 9: `p0` non-zero curses, 0 uncurses; `f0` NaN works on everything
// the target wears, a number on one item picked at random.
class curse_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~curse_t() override;
    // hit_code(target) == 0.
    bool is_hit(target_t& target) override;
    bool compute(act::subject_t& subject, target_t& target) override;

    // The curse test: 1 for a down unit, an object-like unit, or a curse on
    // a unit with passive 107; with a rate (the row's float at byte 52) 1
    // when the bag holds no worn equipment to act on (cursed for an
    // uncurse, uncursed for a curse); otherwise the hit cache, then the
    // shared roll (battle/rules/logic/action/vitals/hit_roll.h). Gate answers are
    // not cached.
    std::int32_t hit_code(target_t& target);
};

// Kind 79: `p0` an item kind, or -2147483648 for every kind.
class decurse_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~decurse_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// What the level step answers: the line (empty for none), the level
// setter's change kind (0 none, positive up, negative down) and whether the
// level changed.
struct level_change_t {
    std::u16string text;
    std::int32_t kind = 0;
    bool changed = false;
};

// The level step: the level becomes L + delta, kept within 1 and the unit's
// maximum level (computed in 64 bits); when the level-derived maximum HP
// grew by a whole point or more (floor(m1) - floor(m0)), the HP rises by
// that growth. The line is battle text group 2 key 3 (up) or 4 (down)
// with "<unit>".
level_change_t change_level(unit::unit_t& unit, std::int64_t delta);

// The planner's test for kind 9: 0 worth using on `target`, 2 not.
std::int32_t curse_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                         std::int32_t user_value);

// Whether `entry` is worn by the unit of record id `owner`.
bool worn_by(const data::item_t& entry, std::int32_t owner);

}  // namespace tavrin::battle::logic
