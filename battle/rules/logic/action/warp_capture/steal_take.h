#pragma once

// Stealing (effect kind 37, one item) and taking (kind 62, money) between
// the acting unit (the thief) and a target (the victim). The party's items
// are the bag and its money integer variable 3; an enemy carries items at
// the front of its carried-item deque and keeps money in its state block.
// Log lines are moment-4 battle texts of group 2.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle::logic {

// Kind 37.
class steal_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~steal_t() override;
    // Memoised per unit: can_steal, no reflect or evasion mark, has_loot.
    bool is_hit(target_t& target) override;
    // From the bag for a party victim, from the carried items for an enemy.
    bool compute(act::subject_t& subject, target_t& target) override;

    // The item changes hands to the acting unit: an enemy carries it (key
    // `key`), a companion puts it into the bag (key 154). False for item
    // id 0, a thief of neither kind, a worn unique item or a bag that
    // refuses it.
    bool give_item(target_t& victim, const data::item_t& item, std::int32_t key);

private:
    bool steal_from_bag(target_t& victim);
    bool steal_from_enemy(target_t& victim);
};

// Kind 62.
class take_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~take_t() override;
    // Memoised per unit: can_take and has_money.
    bool is_hit(target_t& target) override;
    bool compute(act::subject_t& subject, target_t& target) override;

    // Money goes to the acting unit: an enemy's money grows (key 222), the
    // party's up to the money cap (key 221). False when nothing moved.
    bool give_money(target_t& victim, std::int32_t amount);
};

// The weight of an item type in the bag steal (0 never stolen); the table
// is built once per process.
double steal_weight(std::int32_t type_code);

// Whether `thief` may steal from `victim` at all.
bool can_steal(const unit::unit_t& thief, const unit::unit_t& victim);
// Whether the victim has something the thief (of record `thief_record`'s
// money-only bit) could take.
bool has_loot(const unit::unit_t& victim, const unit::unit_t& thief);
// How much money the unit can still receive (at least 0).
std::int64_t money_room(const unit::unit_t& unit);
bool can_take(const unit::unit_t& taker, const unit::unit_t& victim);
bool has_money(const unit::unit_t& victim, const info::skillinf_t& row);

// The planner's tests: 0 worth using on the target.
std::int32_t steal_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                         std::int32_t user_value);
std::int32_t take_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                        std::int32_t user_value);

}  // namespace tavrin::battle::logic
