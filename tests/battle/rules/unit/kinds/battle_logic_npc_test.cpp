// Computer-controlled units: the stealth set at construction, the
// visibility roster, the visibility update and its orders, the hiding
// state and the bogey unit's answers.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/order.h"

#include "battle/rules/unit/kinds/kinds_fixture.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"

namespace {

using namespace kinds_test;
namespace logic = tavrin::battle::logic;

// Drives computer-controlled units through the visibility check and reads what they order. A unit
// gets its stealth passive first and then finish_npc_construction, which settles whether it is
// stealthy. An update puts a stealthy unit on the battle's roster, runs the check and turns the
// answer into a hide or show line in lines_. The tests script the answer through visibility_answer
// and count the runs through visibility_checks.
constexpr std::int32_t stealth_carrier = 0x7091;

class Npc : public Kinds {
protected:
    void SetUp() override {
        Kinds::SetUp();
        // The passive's row is written before any unit is made, because stealthy_npc names it by
        // id alone.
        write_passives({unit_data::passive(stealth_carrier, 91, 1)});
    }
    // The passive must be among the unit's own before finish_npc_construction runs, since stealth
    // is settled there. The result shows as enlist_state -1, against 1 for a unit without the
    // passive.
    std::shared_ptr<battle_kit::test_npc_t> stealthy_npc(std::uint32_t serial = 0x20000003) {
        auto made = npc(serial);
        tavrin::data::add_passives_by_id(stealth_carrier, *made->own, 1);
        made->finish_npc_construction();
        return made;
    }
    tavrin::battle::act::order_list_t& orders() { return orders_; }
    tavrin::battle::act::action_t& act() {
        // The recorders never read the act. Aligned as the act is: the
        // sanitizer checks the alignment of a reference once the type is
        // complete (the kit's hooks see the whole act).
        return *reinterpret_cast<tavrin::battle::act::action_t*>(&act_storage_);
    }

    tavrin::battle::act::order_list_t orders_;
    // The alignment of max_align_t suits every type that is not over-aligned.
    alignas(std::max_align_t) unsigned char act_storage_[16] = {};
};

TEST_F(Npc, AUnitWithoutTheStealthPassiveIsNeverChecked) {
    auto plain = npc();
    plain->finish_npc_construction();
    EXPECT_FALSE(plain->stealthy);
    EXPECT_EQ(plain->enlist_state, 1);
    EXPECT_EQ(plain->hidden_value, 1.0);
    // Answer 1 would order a hide, so the 0 results and the untouched count show that the check is
    // not even run.
    plain->visibility_answer = 1;
    EXPECT_EQ(plain->update_visibility(orders(), true, nullptr), 0);
    EXPECT_EQ(plain->update_visibility_in_act(act()), 0);
    EXPECT_EQ(plain->visibility_checks, 0);
    EXPECT_TRUE(battle().visibility_roster.empty());
    EXPECT_TRUE(lines_.empty());
}

TEST_F(Npc, AStealthyUnitEntersTheRosterOnce) {
    auto first = stealthy_npc(0x20000003);
    auto second = stealthy_npc(0x20000004);
    // A stealthy unit waits at -1 until its first update, which enlists it and moves the state to
    // 1.
    EXPECT_EQ(first->enlist_state, -1);
    first->update_visibility(orders(), false, nullptr);
    EXPECT_FALSE(first->last_force) << "the force flag is handed on";
    second->update_visibility(orders(), false, nullptr);
    // This runs a second check but adds no second entry, as the state is already 1. The roster
    // keeps the order of the first updates.
    first->update_visibility(orders(), true, nullptr);
    ASSERT_EQ(battle().visibility_roster.size(), 2u);
    EXPECT_EQ(battle().visibility_roster[0].lock(), first);
    EXPECT_EQ(battle().visibility_roster[1].lock(), second);
    EXPECT_EQ(first->enlist_state, 1);
    EXPECT_EQ(first->visibility_checks, 2);
}

TEST_F(Npc, TheCheckAnswerPicksTheOrder) {
    auto unit = stealthy_npc();
    // Answer 1 hides and gives -1, answer 2 shows and gives 1. The other answers tried, 0 and 5,
    // give 0 and no order.
    const struct {
        std::int32_t answer;
        std::int32_t result;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 0, {}},
        {1, -1, {"hide 20000003"}},
        {2, 1, {"show 20000003"}},
        {5, 0, {}},
    };
    for (const auto& c : cases) {
        unit->visibility_answer = c.answer;
        lines_.clear();
        EXPECT_EQ(unit->update_visibility(orders(), false, nullptr), c.result) << c.answer;
        EXPECT_EQ(lines_, c.lines) << c.answer;
        lines_.clear();
        EXPECT_EQ(unit->update_visibility_in_act(act()), c.result) << c.answer;
        EXPECT_TRUE(unit->last_force) << "inside an act the check is forced";
        EXPECT_EQ(lines_, c.lines) << c.answer;
    }
}

TEST_F(Npc, HidingMakesOnlyAStealthyUnitUntargetable) {
    auto stealthy = stealthy_npc(0x20000003);
    auto plain = npc(0x20000004);
    plain->finish_npc_construction();
    EXPECT_TRUE(stealthy->is_targetable());
    // The flag is set on both units, so the different answers below come from stealth alone.
    logic::ai_of(*stealthy)->hiding = true;
    logic::ai_of(*plain)->hiding = true;
    EXPECT_TRUE(stealthy->is_in_special_state());
    EXPECT_FALSE(stealthy->is_targetable());
    EXPECT_FALSE(plain->is_in_special_state());
    EXPECT_TRUE(plain->is_targetable());
}

TEST_F(Npc, TheLogicListCopiesTheRecentEntriesInOrder) {
    auto unit = npc();
    // Falling values are used so that a sorted copy would fail the comparison.
    logic::ai_of(*unit)->recent_entries = {30, 20, 10};
    EXPECT_EQ(unit->logic_list(), (std::vector<std::int32_t>{30, 20, 10}));
    EXPECT_EQ(unit->hidden_marker_value(), 0.0);
}

TEST_F(Npc, TheBogeyIsNeverHiddenOrEnlisted) {
    auto double_unit = bogey();
    EXPECT_FALSE(double_unit->stealthy);
    EXPECT_EQ(double_unit->enlist_state, 0);
    EXPECT_EQ(double_unit->hidden_value, 0.0);
    EXPECT_EQ(double_unit->update_visibility(orders(), true, nullptr), 0);
    // With the flag set by hand, the missing stealth can no longer explain the 0 answer;
    // enlist_state alone holds the unit back.
    double_unit->stealthy = true;
    EXPECT_EQ(double_unit->update_visibility(orders(), true, nullptr), 0);
    EXPECT_TRUE(battle().visibility_roster.empty()) << "enlist_state 0 never enlists";
    EXPECT_TRUE(lines_.empty());
}

}  // namespace
