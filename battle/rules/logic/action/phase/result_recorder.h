#pragma once

// Two helpers of the act execution in their least form: the result
// recorder, which writes each target's and the user's results into the act
// and keeps the act's defeat record, and the passive-160 collector, which
// strips the groups named by the user's kind-160 rows from the other
// player-side units the act hands it.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "battle/rules/shared/passive_visitors.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::act {
class action_t;
class subject_t;
class unit_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::logic {

class target_t;
struct use_context_t;

class result_recorder_t {
public:
    // The handler the defeat sweep calls for each swept enemy.
    using per_unit_t = std::function<void(act::unit_t& entry, unit::unit_t& enemy)>;

    result_recorder_t() = default;

    // A target's results (`record` its subject) or, with a null record, the
    // user's. A target's result list is appended to its record's result
    // codes, and a target whose raw HP fell below 1 gets defeat value 1 on
    // its record (once). The user's state becomes 2 when the act's global
    // state is at least 2, else 1. Answers whether the recorder kept the
    // record for itself (the least form keeps none).
    bool record_result(act::action_t& act, act::subject_t* record, unit::unit_t& user,
                       unit::unit_t* target, bool marker, const std::vector<std::int32_t>& results);

    // The serials of the defeated enemy-side targets (foe bit 1), in defeat
    // order; read by the act execution for the defeat sweep.
    std::vector<std::uint32_t> defeat_record;
    // The sweep's per-unit handler (the removal of a listed target).
    per_unit_t per_unit;
};

class passive160_collector_t {
public:
    // Made when the user has passive kind 160: the user's context is taken
    // first.
    passive160_collector_t(act::action_t& act, target_t& user);

    // Takes the context of another player-side unit (in the order handed).
    void take(target_t& context);
    // The groups named by the user's kind-160 rows (target_class_test_t
    // against the act's skill) are removed from the granted tables of the
    // taken units other than the user; each unit that lost an entry is marked
    // changed and its change reported into the act (timing -4).
    void strip_groups_kind160(const target_class_test_t& test);

    const std::vector<target_t*>& taken() const { return taken_; }

private:
    act::action_t& act_;
    std::vector<target_t*> taken_;
};

}  // namespace tavrin::battle::logic
