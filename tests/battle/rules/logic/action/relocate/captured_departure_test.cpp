// A living unit that an act captured leaves the board after the act, as a
// released companion does but without a line; other subjects stay.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/relocate/departures.h"
#include "relocate_board.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

class CapturedDeparture : public relocate_board::Board {
protected:
    std::vector<std::string> order_classes(const act::order_list_t& orders) {
        std::vector<std::string> out;
        for (const std::string& line : dump(orders)) {
            out.push_back(line.substr(0, line.find(' ')));
        }
        return out;
    }
    static act::subject_t& subject_for(act::action_t& a, unit::unit_t& u,
                                       std::int32_t capture_result) {
        act::subject_t& s = a.subjects.emplace_back(u);
        s.capture_result = capture_result;
        return s;
    }
};

struct capture_case_t {
    const char* name;
    std::int32_t capture_result;
    bool living;
    // Expected.
    bool leaves;
};

std::ostream& operator<<(std::ostream& os, const capture_case_t& c) {
    return os << c.name;
}

// Results 1 (a new companion) and 2 (one already owned) take a living
// target off the board; 0 (no capture), 3 (sent back, the party's own
// departure) and 4 (an automatic capture of a defeated unit, which the
// defeat handles) leave it where it is, as does a target already down.
const capture_case_t capture_cases[] = {
    {"new companion", 1, true, true},      {"already owned", 2, true, true},
    {"not captured", 0, true, false},      {"sent back", 3, true, false},
    {"automatic capture", 4, true, false}, {"captured but down", 1, false, false},
};

class CapturedDepartureCases : public CapturedDeparture,
                               public ::testing::WithParamInterface<capture_case_t> {};

TEST_P(CapturedDepartureCases, OnlyALivingCapturedTargetLeaves) {
    const capture_case_t& c = GetParam();
    auto p = player(3, 3);
    auto e = enemy(5, 5);
    if (!c.living) {
        e->set_hp(0.0, false);
    }
    auto a = act_of(*p);
    subject_for(*a, *e, c.capture_result);
    act::order_list_t orders;
    logic::captured_departure_orders(system(), orders, *a, p.get());
    EXPECT_EQ(system().units.count(e->serial), c.leaves ? 0u : 1u);
    EXPECT_EQ(orders.empty(), !c.leaves);
    if (c.leaves) {
        EXPECT_LT(e->raw_hp(), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CapturedDepartureCases, ::testing::ValuesIn(capture_cases));

TEST_F(CapturedDeparture, TheCapturedEnemyLeavesWithTheDepartureEffectAndNoLine) {
    auto p = player(3, 3);
    auto e = enemy(5, 5);
    auto a = act_of(*p);
    subject_for(*a, *e, 1);
    act::order_list_t orders;
    battle_.rig.hook_calls.clear();
    logic::captured_departure_orders(system(), orders, *a, p.get());
    // The departure effect 31 keyed to the captured unit, the removal
    // (style 3), then the darkness order through its hook: no line, and
    // no defeat report (no experience, no drops).
    const std::vector<std::string> classes = order_classes(orders);
    ASSERT_GE(classes.size(), 2u);
    EXPECT_EQ(classes[0], "singly_od");
    EXPECT_NE(dump(orders)[0].find("key=" + std::to_string(e->serial) + " "), std::string::npos);
    EXPECT_NE(dump(orders)[0].find("singly_id=31"), std::string::npos);
    EXPECT_EQ(classes.back(), "dead_to_hide_t");
    for (const std::string& name : classes) {
        EXPECT_NE(name, "log_t");
    }
    EXPECT_EQ(battle_.rig.hook_calls.back(), "push_show_dark " + std::to_string(p->serial) + " 0");
    EXPECT_EQ(system().units.count(p->serial), 1u);
}

TEST_F(CapturedDeparture, APartyCompanionMarkedCapturedStays) {
    auto p = player(3, 3);
    auto v = valet(4, 3);
    auto a = act_of(*p);
    // A party-side unit never has result 1 or 2; were it marked so, it is
    // still not the capture's to remove.
    subject_for(*a, *v, 2);
    act::order_list_t orders;
    logic::captured_departure_orders(system(), orders, *a, p.get());
    EXPECT_EQ(system().units.count(v->serial), 1u);
    EXPECT_TRUE(orders.empty());
}

}  // namespace
