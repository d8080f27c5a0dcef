// The decisions' entry: every decision is counted, then handed to the
// routine of the unit's class with the arguments that routine takes; an
// enemy's decision that did something ages its step behaviours' targets.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai_board.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/ai/battle_rules_logic_ai_install.h"
#include "battle/rules/logic/ai/think.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_ai_think {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;
using ai_board::board_t;

// Replaces the three class routines with recorders, so a test can read from calls_ which routine a
// decision reached and with what arguments. The real enemy, valet and bogey decisions do not run
// here.
class Think : public ::testing::Test {
protected:
    void SetUp() override {
        // This is a reference to the hooks the board's own rig holds, so the recorders act on
        // decisions made with board_. They capture this and write into the fixture's members, so
        // they must not be called after the fixture is gone.
        auto& hooks = board_.battle.rig.root.hooks;
        hooks.think_enemy.Clear();
        hooks.think_enemy.Set([this](act::order_list_t& orders, std::shared_ptr<act::action_t>&,
                                     unit::enemy_unit_t& u, std::int32_t situation,
                                     unit::unit_t* other, std::int32_t index, bool may_act,
                                     bool first) {
            std::ostringstream line;
            // A null other unit is written as 0 and the flags as 0 or 1, so a whole call compares
            // as one string. A new argument in this line means changing the expected strings
            // below.
            line << "enemy " << u.serial << " orders=" << orders.size()
                 << " situation=" << situation
                 << " other=" << (other != nullptr ? other->serial : 0) << " index=" << index
                 << " may_act=" << may_act << " first=" << first;
            calls_.push_back(line.str());
            // Read at the time of the call, so a test can change the answer between two decisions
            // without setting the hook again.
            return enemy_answer_;
        });
        hooks.think_valet.Clear();
        hooks.think_valet.Set([this](act::order_list_t& orders, std::shared_ptr<act::action_t>&,
                                     unit::valet_unit_t& u, std::int32_t situation,
                                     unit::unit_t* other, std::int32_t index, bool may_act,
                                     bool first, bool valet_flag) {
            std::ostringstream line;
            line << "valet " << u.serial << " orders=" << orders.size()
                 << " situation=" << situation
                 << " other=" << (other != nullptr ? other->serial : 0) << " index=" << index
                 << " may_act=" << may_act << " first=" << first << " flag=" << valet_flag;
            calls_.push_back(line.str());
            // A fixed answer that differs from the bogey's 3, so the returned number also shows
            // which routine replied.
            return -1;
        });
        hooks.think_bogey.Clear();
        hooks.think_bogey.Set([this](act::order_list_t& orders, std::shared_ptr<act::action_t>&,
                                     unit::bogey_unit_t& u, std::int32_t situation,
                                     unit::unit_t* other, std::int32_t index, bool may_act) {
            std::ostringstream line;
            line << "bogey " << u.serial << " orders=" << orders.size()
                 << " situation=" << situation
                 << " other=" << (other != nullptr ? other->serial : 0) << " index=" << index
                 << " may_act=" << may_act;
            calls_.push_back(line.str());
            return 3;
        });
    }

    // Tests compare this with a value read beforehand, so they do not depend on where the counter
    // starts.
    std::uint64_t counter() { return logic::act_counter(*board_.system().globals); }

    // Takes the other unit before the situation, the reverse of logic::think and of the installed
    // hook, so that the situation can have a default. Mind the order when copying a call from one
    // form to the other.
    std::int32_t think(unit::unit_t& u, unit::unit_t* other, std::int32_t situation = 1,
                       std::int32_t index = 2, bool may_act = true, bool first = false,
                       bool valet_flag = true) {
        return logic::think(orders_, action_, u, situation, other, index, may_act, first,
                            valet_flag);
    }

    board_t board_;
    act::order_list_t orders_;
    std::shared_ptr<act::action_t> action_;
    std::vector<std::string> calls_;
    // 0 stands for a decision that did nothing. A nonzero answer, negative or positive, makes the
    // step behaviours' targets age.
    std::int32_t enemy_answer_ = 0;
};

TEST_F(Think, EachClassReachesItsRoutineWithItsArguments) {
    auto player = board_.make<battle_kit::test_unit_t>(0x20000001, ai_board::player_side, 1, 1, 10);
    auto enemy = board_.make<ai_board::test_enemy_t>(0x20000002, ai_board::enemy_side, 3, 1);
    auto valet = board_.make<battle_kit::test_valet_t>(0x20000003, ai_board::valet_side, 2, 1);
    auto bogey = board_.make<ai_board::test_bogey_t>(
        0x20000004, ai_board::side_of(unit::side_t::ally_bogey, 0), 2, 2, 10);
    enemy_answer_ = 7;

    // The three calls vary situation, index and the flags, so a swapped or dropped argument
    // changes a recorded line. The 7 set above is neither the valet's -1 nor the bogey's 3.
    EXPECT_EQ(think(*enemy, player.get(), 2, 1, false, true, true), 7);
    EXPECT_EQ(think(*valet, player.get(), 0, 2, true, false, true), -1);
    EXPECT_EQ(think(*bogey, nullptr, 1, 1, true, true, true), 3);
    // 0x20000002 = 536870914 and so on; the enemy routine has no companion
    // flag and the bogey's neither the first-decision flag.
    const std::vector<std::string> expected = {
        "enemy 536870914 orders=0 situation=2 other=536870913 index=1 may_act=0 first=1",
        "valet 536870915 orders=0 situation=0 other=536870913 index=2 may_act=1 first=0 flag=1",
        "bogey 536870916 orders=0 situation=1 other=0 index=1 may_act=1",
    };
    // Comparing the whole list also proves the order and that no decision reached a second
    // routine.
    EXPECT_EQ(calls_, expected);
}

TEST_F(Think, EveryCallCountsOnceAPlainUnitIncludedAndAnswersZeroWithoutARoutine) {
    // A plain test unit is neither enemy, valet nor bogey, so no recorder is reached: the answer
    // is 0 and calls_ stays empty, yet the counter rises.
    auto plain = board_.make<battle_kit::test_unit_t>(0x20000001, ai_board::player_side, 1, 1, 10);
    auto enemy = board_.make<ai_board::test_enemy_t>(0x20000002, ai_board::enemy_side, 3, 1);
    const std::uint64_t before = counter();
    EXPECT_EQ(think(*plain, nullptr), 0);
    EXPECT_EQ(counter(), before + 1);
    EXPECT_TRUE(calls_.empty());
    think(*enemy, plain.get());
    EXPECT_EQ(counter(), before + 2);

    // Without the enemies' routine the decision does nothing, and is still
    // counted.
    board_.battle.rig.root.hooks.think_enemy.Clear();
    EXPECT_EQ(think(*enemy, plain.get()), 0);
    EXPECT_EQ(counter(), before + 3);
}

TEST_F(Think, ADecisionThatDidSomethingKeepsAReadyTargetOnceAndDropsAnUnreadyOne) {
    auto player = board_.make<battle_kit::test_unit_t>(0x20000001, ai_board::player_side, 1, 1, 10);
    auto enemy = board_.make<ai_board::test_enemy_t>(0x20000002, ai_board::enemy_side, 3, 1);
    battle_kit::passive_rows_t rows;
    // Kind 157 feeds the side step and kind 158 the back step. Without its row a behaviour gets no
    // data in prepare, and the lines below dereference both.
    rows.give(*enemy, {{.kind = 157, .r1 = 1.0f}, {.kind = 158, .r1 = 1.0f}});
    logic::ai_t& ai = *logic::ai_of(*enemy);
    ai.side_step.prepare(*enemy);
    ai.back_step.prepare(*enemy);
    ASSERT_NE(ai.side_step.data, nullptr);
    ASSERT_NE(ai.back_step.data, nullptr);
    // The behaviour holds its target weakly, as the lock() calls show. The local player pointer
    // keeps the unit alive, so a null lock later means the target was dropped, not that it
    // expired.
    ai.side_step.data->target = player;
    ai.side_step.data->ready = true;
    ai.back_step.data->target = player;
    ai.back_step.data->ready = false;

    // A decision that did nothing leaves both as they are.
    enemy_answer_ = 0;
    think(*enemy, player.get());
    EXPECT_TRUE(ai.side_step.data->ready);
    EXPECT_EQ(ai.back_step.data->target.lock(), player);

    // One that did something: the ready target stays for one more decision,
    // the unready one goes.
    enemy_answer_ = -1;
    think(*enemy, player.get());
    // The side step goes from ready with a target to unready with the same target. The back step
    // was already unready, so the same decision takes its target.
    EXPECT_FALSE(ai.side_step.data->ready);
    EXPECT_EQ(ai.side_step.data->target.lock(), player);
    EXPECT_EQ(ai.back_step.data->target.lock(), nullptr);

    enemy_answer_ = 1;
    // The side step is unready by now, so this second effective decision drops its target. Answer
    // 1 after -1 shows that both signs count.
    think(*enemy, player.get());
    EXPECT_EQ(ai.side_step.data->target.lock(), nullptr);
}

TEST_F(Think, TheInstalledHookDispatchesWithoutCountingForTheActingOrderCountsFirst) {
    auto player = board_.make<battle_kit::test_unit_t>(0x20000001, ai_board::player_side, 1, 1, 10);
    auto enemy = board_.make<ai_board::test_enemy_t>(0x20000002, ai_board::enemy_side, 3, 1);
    // A separate hook table, filled by the installer alone. Its think still ends in the fixture's
    // recorder, so the class routines are looked up in the board's hooks and not in this table.
    tavrin::battle::battle_hooks_t installed;
    logic::install_ai_hooks(installed);
    ASSERT_TRUE(installed.think);
    EXPECT_TRUE(installed.perceive_in_room);
    EXPECT_TRUE(installed.perceive_in_sight);
    enemy_answer_ = 5;
    const std::uint64_t before = counter();
    EXPECT_EQ(installed.think(orders_, action_, *enemy, 1, player.get(), 1, true, true, false), 5);
    // Unlike logic::think, the hook leaves the counter alone. If it counted too, an order that
    // counts before calling it would count one decision twice.
    EXPECT_EQ(counter(), before);
    ASSERT_EQ(calls_.size(), 1u);
}

TEST_F(Think, TheKitsDecisionHooksTraceTheClassRoutinesTheDispatchReaches) {
    auto enemy = board_.make<ai_board::test_enemy_t>(0x20000002, ai_board::enemy_side, 3, 1);
    auto valet = board_.make<battle_kit::test_valet_t>(0x20000003, ai_board::valet_side, 2, 1);
    auto& rig = board_.battle.rig;
    // From here the kit's own routines answer, tracing into rig.hook_calls instead of calls_ and
    // returning 0.
    rig.fill_decision_hooks();
    rig.hook_calls.clear();
    const auto& hooks = rig.root.hooks;
    EXPECT_EQ(hooks.think(orders_, action_, *enemy, 2, nullptr, 1, true, false, true), 0);
    EXPECT_EQ(hooks.think(orders_, action_, *valet, 0, enemy.get(), 2, false, true, true), 0);
    // After the serial come situation, index, may_act and first, and for the valet its flag: "0 2
    // 0 1 1" is situation 0, index 2, may not act, first, flag set. The other unit is not traced,
    // though the valet's call passes the enemy.
    const std::vector<std::string> expected = {"think_enemy 536870914 2 1 1 0",
                                               "think_valet 536870915 0 2 0 1 1"};
    EXPECT_EQ(rig.hook_calls, expected);
}

}  // namespace battle_ai_think
