#pragma once

// Which computer-controlled units may act at a moment of the step, in which
// order companions and enemies are taken, and the step of one such unit
// (npc_act): a pending companion command, the decision, its bookkeeping and
// the consequences of the moves it caused.
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"

namespace tavrin::info {
struct passiveinf_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct turn_context_t;

using weak_unit_t = std::weak_ptr<unit::unit_t>;

// The decision of a computer-controlled unit: advances the act counter,
// then asks the think hook (0 when it is empty).
std::int32_t think(state_t& system, act::order_list_t& orders, std::shared_ptr<act::action_t>& act,
                   unit::unit_t& unit, std::int32_t speed_mode, unit::unit_t* actor,
                   std::int32_t operation, bool skills_allowed, bool second_decision, bool flag);

// False for a record with byte 70 bit 1; for units without ally bit 0 or 4:
// false in a quiet step once `acted` or `passed`, false while `dormant`
// for an enemy; for units without ally bit 1 or 4: false with a negative
// alternation word; else whether the serial has not acted in this step.
bool may_act_now(const turn_context_t& context, unit::unit_t& unit);

// Speed state 0: false; positive: true; negative: the unit joins `slowed`,
// false.
bool extra_round_filter(unit::unit_t& unit, std::vector<std::shared_ptr<unit::unit_t>>& slowed);

// The companions' order: live before gone; stacked units (on the actor's
// top-left cell, or sharing a top-left cell with another registered unit)
// first; then formation keys (flag clear first, then smaller rank). Units
// without ally bit 1 compare equal. The stacked test runs once per unit
// per sort.
class companion_order_less {
public:
    companion_order_less(state_t& system, const std::shared_ptr<unit::unit_t>& actor);
    bool operator()(const weak_unit_t& a, const weak_unit_t& b);

private:
    bool stacked(const std::shared_ptr<unit::unit_t>& unit);

    state_t& system_;
    std::shared_ptr<unit::unit_t> actor_;
    horizontal_t<std::int32_t> actor_cell_{};
    std::map<std::uint32_t, bool> stacked_memo_;
};

// The enemies' order: live before gone; foe bit 0 first (both foes);
// smaller acting class first; touching footprints: in the actor's room the
// engaged units first, in corridors with one facing the unit further ahead
// first; for acting class 1 the nearer to the actor's cell, then the
// smaller distance to another registered unit. The engaged test runs once
// per unit per sort.
class enemy_order_less {
public:
    enemy_order_less(state_t& system, const std::shared_ptr<unit::unit_t>& actor);
    bool operator()(const weak_unit_t& a, const weak_unit_t& b);

private:
    std::int32_t engaged(const std::shared_ptr<unit::unit_t>& unit);

    state_t& system_;
    std::shared_ptr<unit::unit_t> actor_;
    horizontal_t<std::int32_t> actor_cell_{};
    std::int32_t actor_room_ = -1;
    std::map<std::uint32_t, std::int32_t> engaged_memo_;
};

// A stable insertion sort: an element moves before those it is strictly
// less than; equal units keep their (serial) order. Reads nothing out of
// range whatever the comparator answers.
template <class Less>
void stable_order(std::vector<weak_unit_t>& units, Less& less) {
    for (std::size_t i = 1; i < units.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && less(units[i], units[j - 1])) {
            --j;
        }
        if (j != i) {
            weak_unit_t moving = std::move(units[i]);
            for (std::size_t k = i; k > j; --k) {
                units[k] = std::move(units[k - 1]);
            }
            units[j] = std::move(moving);
        }
    }
}

// The decision result and whether the walk's orders grew.
struct candidate_result_t {
    std::int32_t result = 0;
    bool orders_added = false;
};

// npc_act with speed mode 2 in groups 2 and 4, else 1 with a non-zero
// speed state, else 0, and the second decision flag set.
candidate_result_t act_candidate(turn_context_t& context, unit::unit_t& unit,
                                 std::int32_t operation, bool skills_allowed);

// Whether a passive row of kind 127 lets the unit act again after `act`:
// one of its enabled bits (1 another side's target, 0 an own side's
// target, 2 the unit itself a target) finds a target, and the act's skill
// is one of the row's three skill ids.
bool follows_up_127(const info::passiveinf_t& row, const act::action_t& act,
                    const unit::unit_t& unit);

// The step of one computer-controlled unit; positive acted, negative
// passed, 0 nothing.
std::int32_t npc_act(turn_context_t& context, unit::unit_t& unit, std::int32_t speed_mode,
                     std::int32_t operation, bool skills_allowed, bool second_decision);

}  // namespace tavrin::battle::logic
