#pragma once

// The forgetting actions: the player forgets the floor (kind 27: the
// explored map, the detections, the sight radius; hidden traps hide again),
// identified items in the bag become unidentified again (kind 29), and a
// computer-controlled unit refreshes what it knows of the floor (kind 25).
// Also the decision code's test for kind 29.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::data {
struct item_t;
class item_list_t;
}  // namespace tavrin::data

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// Kind 25: for a computer-controlled target that is hit, alive and not
// fixed, its decision state learns the floor around its footprint origin.
// True for every such target, a computer-controlled one or not.
class rev_log_t : public action_t {
public:
    using action_t::action_t;
    ~rev_log_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Kind 27: the whole work in the global step (see the .cpp for its order).
// Not for an object use that allows no hit tests; on a difficulty whose
// rule flags have bit 0 only code 14 for an object use by the player.
class forget_map_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~forget_map_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 29: on a hit, alive, unfixed player character, a counted number of
// the bag's identified forgettable entries become unidentified. Row words:
// int 32 `least`, int 36 `most`, int 40 `shuffle`, float 52 the chance.
// The dungeon record's forget stream moves only by the count draw and the
// chance tests (or the steps they stand for); the shuffles draw from a copy
// that is never written back.
class forget_item_t : public action_t {
public:
    using action_t::action_t;
    ~forget_item_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;
};

// An entry with a record that is not always known, not a worn unique item
// and not id 0.
bool is_forgettable(const data::item_t& entry);
// A forgettable entry in identification state 2 or 3.
bool is_identified_forgettable(const data::item_t& entry);
// The number of identified forgettable entries of `bag`.
std::int32_t identified_forgettable_count(const data::item_list_t& bag);
// Identification state 1 (bit 3 set, bit 4 cleared); other bits stay.
void make_unidentified(data::item_t& entry);

// 2 for a fixed unit or one without bit 0 of its friendly byte; else 0
// when the bag holds an identified forgettable entry, 2 when not.
std::int32_t forget_item_worth(unit::unit_t& unit);
// The test in the decision code's rating form (acting, target, row,
// value): forget_item_worth of the target.
std::int32_t forget_item_rating(unit::unit_t& acting, unit::unit_t& target,
                                const info::skillinf_t& row, std::int32_t value);

}  // namespace tavrin::battle::logic
