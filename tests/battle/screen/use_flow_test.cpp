// The screen's hand-over of the player's uses: the party switch of a skill
// row (come back, switch, switch only, remember and dismiss the double),
// uses at once and through the turn driver, a queue of uses, the movement
// and direct-skill entries and the blocking nodes.

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/io/io_fixture.h"
#include "battle/kit/state/fixed_clock.h"
#include "battle/rules/logic/action/walk_plan.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/state/data/globals.h"
#include "core/inputter.h"
#include "gamedata/state/dungeon_record.h"

namespace {

using namespace battle_io_kit;

constexpr std::int32_t plain_skill = 0x22000100;
// Rows with this id get no switch bytes in the pair test, so the pairing there follows from the id
// and the acting member alone.
constexpr std::int32_t pair_skill = 0x14000001;

// A skill row with the switch bytes 76 and 77 and byte 87.
tavrin::info::skillinf_t flagged_row(std::int32_t id, std::uint8_t b76, std::uint8_t b77,
                                     std::uint8_t b87 = 0) {
    tavrin::info::skillinf_t row = skill_row(id);
    // Bits of byte 76 used here: 0x80 returns to the remembered member, 0x40 remembers the acting
    // one, 0x20 switches and drops the use. They combine, so 0xC0 is return plus remember.
    row.set_u8_at(76, b76);
    // In byte 77 the bits 0x02, 0x04 and 0x08 aim at members 10, 20 and 30, while 0x20 asks an
    // immediate use to leave a prepared move.
    row.set_u8_at(77, b77);
    // Bit 0x02 of byte 87 makes the use immediate; the default 0 sends it through the turn driver.
    row.set_u8_at(87, b87);
    return row;
}

// Sets up three member records with two of them entered, and an open input state. A test places
// the acting member, then use() hands one row to start_use(), which settles the party switch first
// and then runs the use for whoever is active. Results are read from the trace lines, the built
// operations and the screen's own fields. A finished command closes input_enabled, so tests open
// it again before a further use whose effect on it matters.
class UseFlow : public battle_io_test_t {
protected:
    UseFlow() {
        battle_.unit_records({battle_kit::unit_row({.id = 10}), battle_kit::unit_row({.id = 20}),
                              battle_kit::unit_row({.id = 30})});
        // Member 30 has a record but is left out here, which lets a switch to it be refused for
        // not having entered rather than for not existing.
        battle_.rig.game.entered_ids = {10, 20};
        battle_.rig.game.entered_players = 2;
        script_.trace = [this](const std::string& line) { lines_.push_back(line); };
        state_.input_enabled = true;
    }

    std::shared_ptr<battle::unit::player_unit_t> place(std::int32_t id = 10) {
        // The game's own value and the placed unit must name the same member, so both are set from
        // one id.
        battle_.rig.game.ints[0] = id;
        return battle_.player(3, 3, id);
    }
    std::int32_t active_id() {
        const auto player = system().get_player();
        // With no player the answer is 0, which matches none of the member ids, so a comparison
        // fails instead of reading through a null pointer.
        return player != nullptr ? player->record_id() : 0;
    }
    bool traced(const std::string& start) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
    // Counts by prefix as well, so "step " counts every opened step whatever its kind.
    std::size_t count_traced(const std::string& start) const {
        return static_cast<std::size_t>(
            std::count_if(lines_.begin(), lines_.end(),
                          [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
    }
    // Runs one use of `row` (written as the only skill row) for the player.
    void use(std::shared_ptr<battle::main_t>& screen, const tavrin::info::skillinf_t& row) {
        skills({row});
        // The context is built from the row in the table, as the screen would look it up, and not
        // from the caller's temporary.
        const tavrin::info::skillinf_t* stored = tavrin::info::find_skillinf(row.id());
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_NE(stored, nullptr);
        battle::logic::use_context_t context(*stored, 0, {}, false);
        // The player is looked up at the time of the call, so after a switch the next use() acts
        // for the new member.
        screen->start_use(*system().get_player(), state_, context);
    }

    battle_kit::fixed_clock_t clock_{1.0};
    tavrin::inputter::state_t state_;
    std::vector<std::string> lines_;
};

TEST_F(UseFlow, AReturnWithNoMemberRememberedRunsTheUseWithoutASwitch) {
    place();
    auto screen = headless();
    use(screen, flagged_row(plain_skill, 0x80, 0));
    EXPECT_EQ(active_id(), 10);
    EXPECT_EQ(system().remembered_member, 0);
    EXPECT_FALSE(traced("switch to"));
    EXPECT_EQ(count_traced("step 1 use 0x22000100"), 1u);
    EXPECT_EQ(screen->step_kind, 4);
    EXPECT_FALSE(state_.input_enabled);
}

TEST_F(UseFlow, ASwitchRemembersTheActingMemberAndASecondKeepsTheFirst) {
    place();
    auto screen = headless();
    // Byte 77 bit 2: to member 20.
    const std::size_t from = battle_.built().size();
    use(screen, flagged_row(plain_skill, 0, 0x04));
    EXPECT_EQ(active_id(), 20);
    // The new player's READY motion (8) follows the shown switch.
    const auto motions = built_ops("play_motion", from);
    // Exactly one motion is expected, so the member who leaves plays none. The serial compared
    // next is read after the switch and belongs to the unit of member 20.
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_EQ(motions[0].rfind(
                  "play_motion(" + std::to_string(system().get_player()->serial) + ", 8,", 0),
              0u);
    EXPECT_EQ(system().remembered_member, 10);
    EXPECT_TRUE(screen->ignore_held);
    // The use ran for the new player.
    EXPECT_TRUE(traced("step 1 use 0x22000100"));
    // Byte 77 bit 1: back to member 10; the first member stays remembered.
    state_.input_enabled = true;
    use(screen, flagged_row(plain_skill, 0, 0x02));
    EXPECT_EQ(active_id(), 10);
    // Member 20 was acting for this second switch, yet 10 is kept: a member already remembered is
    // not overwritten.
    EXPECT_EQ(system().remembered_member, 10);
}

TEST_F(UseFlow, AReturnSwitchesBackToTheRememberedMemberAndForgetsIt) {
    place(20);
    // Set by hand to the state an earlier switch from 10 to 20 would have left.
    system().remembered_member = 10;
    auto screen = headless();
    use(screen, flagged_row(plain_skill, 0x80, 0));
    EXPECT_EQ(active_id(), 10);
    EXPECT_EQ(system().remembered_member, 0);
}

TEST_F(UseFlow, ASwitchOnlyRowSwitchesQuietlyForgetsTheMemberAndDropsTheUse) {
    place();
    // Preset to a member that is neither the acting one nor the target, so the 0 expected below
    // can only come from the row clearing it.
    system().remembered_member = 30;
    auto screen = headless();
    use(screen, flagged_row(plain_skill, 0x20, 0x04));
    EXPECT_EQ(active_id(), 20);
    EXPECT_EQ(system().remembered_member, 0);
    EXPECT_FALSE(traced("step "));
    EXPECT_EQ(screen->step_kind, 0);
    // The command was finished all the same.
    EXPECT_FALSE(state_.input_enabled);
}

TEST_F(UseFlow, ATargetOutsideTheEnteredPartyOrAlreadyActiveMeansNoSwitch) {
    place();
    auto screen = headless();
    // Member 30 has not entered; member 10 is the acting one.
    for (const std::uint8_t bits : {std::uint8_t{0x08}, std::uint8_t{0x02}, std::uint8_t{0x01}}) {
        SCOPED_TRACE(static_cast<int>(bits));
        state_.input_enabled = true;
        use(screen, flagged_row(plain_skill, 0, bits));
        EXPECT_EQ(active_id(), 10);
        EXPECT_EQ(system().remembered_member, 0);
    }
    EXPECT_FALSE(traced("switch to"));
    // A refused switch does not cancel the use: three rows open three steps, all for member 10.
    EXPECT_EQ(count_traced("step "), 3u);
}

TEST_F(UseFlow, APairSkillPairsTenWithTwentyAndThirtyWithNobody) {
    struct pair_case_t {
        std::int32_t user;
        std::int32_t partner;
    };
    for (const pair_case_t c : {pair_case_t{10, 20}, pair_case_t{30, 0}}) {
        SCOPED_TRACE(c.user);
        battle_.rig.game.entered_players = 3;
        auto player = place(c.user);
        auto screen = headless();
        skills({skill_row(pair_skill)});
        battle::logic::use_context_t context(*tavrin::info::find_skillinf(pair_skill), 0, {},
                                             false);
        // run_use() is called directly because it writes the partner into the caller's context,
        // where the test can read it: 20 for user 10, and 0 for user 30, meaning nobody.
        screen->run_use(*player, state_, context);
        EXPECT_EQ(context.partner_id, c.partner);
        // The unit and the screen are removed at the end of each pass, so the next case starts
        // with its own player on the same cell.
        system().units.erase(player->serial);
        screen->end_screen();
    }
}

TEST_F(UseFlow, ReturningWithPassive156LeavesTheOtherMemberAsADouble) {
    auto player = place();
    passives_.give(*player, {{.kind = 156}});
    auto screen = headless();
    use(screen, flagged_row(plain_skill, 0x80, 0));
    // Member 10 acts and nobody is remembered, yet the double is made of 20, the other entered
    // member.
    EXPECT_TRUE(traced("double of 20 queued"));
    // The rememberer's flag alone dismisses nothing without a double.
    EXPECT_FALSE(traced("dismiss double"));
}

TEST_F(UseFlow, TheRememberBitDismissesTheDoubleAndRemembersTheActingMember) {
    place();
    ASSERT_NE(system().spawn_bogey(20, {0, 0}, nullptr, 2).bogey, nullptr);
    // Read before the use, because the bogey pointer is null once the double has been dismissed.
    const std::uint32_t serial = system().bogey->serial;
    auto screen = headless();
    const std::size_t from = battle_.built().size();
    use(screen, flagged_row(plain_skill, 0x40, 0));
    EXPECT_EQ(system().bogey, nullptr);
    EXPECT_EQ(system().remembered_member, 10);
    EXPECT_TRUE(traced("dismiss double " + std::to_string(serial)));
    EXPECT_EQ(built_ops("alpha", from).size(), 1u);
    EXPECT_EQ(built_ops("erase_actor", from).size(), 1u);
}

TEST_F(UseFlow, WithTheReturnBitTheRememberBitKeepsTheDouble) {
    place();
    ASSERT_NE(system().spawn_bogey(20, {0, 0}, nullptr, 2).bogey, nullptr);
    auto screen = headless();
    // 0xC0 sets 0x80 and 0x40 together. The return bit holds back the dismissal, but the acting
    // member 10 is still remembered.
    use(screen, flagged_row(plain_skill, 0xC0, 0));
    EXPECT_NE(system().bogey, nullptr);
    EXPECT_EQ(system().remembered_member, 10);
}

TEST_F(UseFlow, AnImmediateUseWithoutOrdersRunsAtOnceWithoutASave) {
    place();
    auto screen = headless();
    std::vector<std::size_t> reported;
    script_.order_lists = [&](const battle::act::order_list_t& orders, std::uint64_t) {
        reported.push_back(orders.size());
    };
    use(screen, flagged_row(plain_skill, 0, 0, 0x02));
    // The row has no range and no effect: the act finds no target and
    // records nothing.
    ASSERT_EQ(reported.size(), 1u);
    // One list is reported and it is empty: the act was carried out even though it had no orders.
    EXPECT_EQ(reported[0], 0u);
    EXPECT_FALSE(traced("quick save"));
    EXPECT_EQ(screen->step_kind, 4);
    EXPECT_EQ(screen->turn_phase, 0);
    EXPECT_TRUE(traced("step 1 use at once 0x22000100"));
    // The prefix of a turn driver step differs from "step 1 use at once", so this shows that the
    // row did not also go through the driver.
    EXPECT_FALSE(traced("step 1 use 0x22000100"));
    // No prepared move without byte 77 bit 5.
    EXPECT_EQ(screen->walk_plan, nullptr);
}

TEST_F(UseFlow, AnImmediateUseOfAPlayerThatMayNotActCountsAPlayerTurn) {
    auto player = place();
    auto screen = headless();
    // One baseline serves all three uses below: the first adds nothing, the second adds one, and
    // the third leaves the count at that value.
    const std::uint32_t turns = system().state().turn_pc;
    use(screen, flagged_row(plain_skill, 0, 0, 0x02));
    EXPECT_EQ(system().state().turn_pc, turns);
    // Passive kind 54 gives the player an inaction reason (2).
    passives_.give(*player, {{.kind = 54}});
    state_.input_enabled = true;
    use(screen, flagged_row(plain_skill, 0, 0, 0x02));
    EXPECT_EQ(system().state().turn_pc, turns + 1);
    // A prepared move counts no turn.
    use(screen, flagged_row(plain_skill, 0, 0x20, 0x02));
    EXPECT_EQ(system().state().turn_pc, turns + 1);
}

TEST_F(UseFlow, AnImmediateUseOfARowWithByte77Bit5LeavesTheDefaultPreparedMove) {
    place();
    auto screen = headless();
    use(screen, flagged_row(plain_skill, 0, 0x20, 0x02));
    // Asserted because the following lines read through the pointer. The default plan has no
    // steps, is active, starts on the player's cell (3, 3) and displaces nobody.
    ASSERT_NE(screen->walk_plan, nullptr);
    EXPECT_EQ(screen->walk_plan->steps, 0);
    EXPECT_EQ(screen->walk_plan->active, 1);
    EXPECT_EQ(screen->walk_plan->start_x, 3);
    EXPECT_EQ(screen->walk_plan->start_y, 3);
    EXPECT_TRUE(screen->walk_plan->displaced.empty());
}

TEST_F(UseFlow, AUseWithAShownRowGoesThroughTheTurnDriver) {
    place();
    auto screen = headless();
    // Both rows are written in one call, since use() would leave its own row as the only one.
    skills({flagged_row(plain_skill, 0, 0, 0x02), skill_row(0x22000101)});
    battle::logic::use_context_t context(*tavrin::info::find_skillinf(plain_skill), 0, {}, false);
    // A shown row overrides the immediate bit of byte 87: the use takes the turn driver, and the
    // step is traced under the shown id 0x22000101 instead of 0x22000100.
    context.shown_skill = tavrin::info::find_skillinf(0x22000101);
    screen->start_use(*system().get_player(), state_, context);
    EXPECT_FALSE(traced("step 1 use at once"));
    EXPECT_TRUE(traced("step 1 use 0x22000101"));
}

TEST_F(UseFlow, AQueueOfThreeOpensThreeStepsAndPerformsOnlyTheLastOrders) {
    auto player = place();
    auto screen = headless();
    skills({skill_row(0x22000100), skill_row(0x22000101), skill_row(0x22000102)});
    std::vector<std::size_t> performed;
    script_.order_lists = [&](const battle::act::order_list_t& orders, std::uint64_t) {
        performed.push_back(orders.size());
    };
    // The counter is compared by difference, so its starting value does not matter; each queued
    // use adds one.
    const std::int32_t steps_before = battle_.rig.game.dungeon2_record.step_counter_a;
    std::deque<battle::main_t::queued_use_t> queue = {{tavrin::info::find_skillinf(0x22000100), 0},
                                                      {tavrin::info::find_skillinf(0x22000101), 1},
                                                      {tavrin::info::find_skillinf(0x22000102), 0}};
    screen->run_use_queue(*player, state_, queue);
    // The queue is passed by reference and used up, so the caller must not expect its entries
    // afterwards.
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(battle_.rig.game.dungeon2_record.step_counter_a - steps_before, 3);
    EXPECT_EQ(performed.size(), 1u);
    EXPECT_TRUE(traced("step 1 use queue 3"));
    // The second entry asked for a save.
    EXPECT_TRUE(traced("pending save"));
    EXPECT_EQ(screen->step_kind, 4);
    EXPECT_FALSE(state_.input_enabled);
    EXPECT_TRUE(traced("booster 0.1"));
}

TEST_F(UseFlow, MovementKindsOutsideOneToThreeChangeOnlyTheRightLatch) {
    place();
    auto screen = headless();
    for (const std::int32_t kind : {0, 4, -1}) {
        SCOPED_TRACE(kind);
        // Set again on every pass, because each call clears it even when the kind is rejected.
        screen->right_latch = true;
        EXPECT_FALSE(screen->run_movement(state_, {kind, 2, 0}));
        EXPECT_FALSE(screen->right_latch);
        EXPECT_FALSE(screen->ignore_held);
        EXPECT_EQ(screen->step_kind, 0);
        EXPECT_TRUE(state_.input_enabled);
    }
    EXPECT_TRUE(lines_.empty() || !traced("step "));
}

TEST_F(UseFlow, ARefusedMoveShowsTheNoticeWithSe001AndOpensNoStep) {
    auto player = place();
    // The set is keyed by the unit's serial, not by its record id 10.
    battle_.rig.unable_to_move.insert(static_cast<std::int32_t>(player->serial));
    auto screen = headless();
    const std::size_t from = battle_.built().size();
    const std::size_t modal_before = screen->modal_nodes.size();
    EXPECT_FALSE(screen->run_movement(state_, {1, 2, 0}));
    EXPECT_TRUE(traced("walk 2 refused: notice 0x0000008E"));
    // The notice is one blocking node on the screen, while the player stays on x 3 and no step
    // opens.
    EXPECT_EQ(screen->modal_nodes.size(), modal_before + 1);
    const auto sounds = built_ops("se", from);
    EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](const std::string& line) {
        return line.find("se001") != std::string::npos;
    }));
    EXPECT_FALSE(traced("step "));
    EXPECT_EQ(player->x, 3);
    EXPECT_FALSE(screen->ignore_held);
}

TEST_F(UseFlow, AMoveTakesTheWalkTokenAndStepsOneCell) {
    auto player = place();
    auto screen = headless();
    // Given a value first, so the null expected after the move shows that the walk dropped the
    // held direction.
    screen->held_direction = std::make_unique<tavrin::horizontal_t<std::int32_t>>();
    EXPECT_TRUE(screen->run_movement(state_, {1, 2, 0}));
    // Direction 2 adds one to x, from 3 to 4.
    EXPECT_EQ(player->x, 4);
    EXPECT_NE(system().walk_token, nullptr);
    EXPECT_EQ(screen->held_direction, nullptr);
    EXPECT_TRUE(screen->ignore_held);
    EXPECT_EQ(screen->step_kind, 1);
}

TEST_F(UseFlow, ActingTowardADirectionOrInPlaceOpensTheirSteps) {
    place();
    auto screen = headless();
    EXPECT_TRUE(screen->run_movement(state_, {2, 6, 0}));
    EXPECT_EQ(screen->step_kind, 2);
    EXPECT_TRUE(traced("step 1 wait 6"));
    // Opened again by hand, so the last check shows that the in-place step closes the input
    // itself.
    state_.input_enabled = true;
    EXPECT_TRUE(screen->run_movement(state_, {3, 0, 0}));
    EXPECT_EQ(screen->step_kind, 3);
    EXPECT_TRUE(traced("step 2 in place"));
    EXPECT_FALSE(state_.input_enabled);
}

TEST_F(UseFlow, ADirectSkillBetweenTwoTableIdsIsMissingAndSoundsSe003) {
    place();
    auto screen = headless();
    // The missing id 0x10000051 falls between two present ones, so a lookup that settled for the
    // nearest row would be caught here.
    skills({skill_row(0x10000050), skill_row(0x10000052)});
    const std::size_t from = battle_.built().size();
    EXPECT_FALSE(screen->use_direct_skill(state_, 0x10000051));
    EXPECT_TRUE(traced("direct skill 0x10000051 refused"));
    const auto sounds = built_ops("se", from);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NE(sounds[0].find("se003"), std::string::npos);
    EXPECT_TRUE(state_.input_enabled);
}

TEST_F(UseFlow, ADirectSkillInTheTableIsUsed) {
    place();
    auto screen = headless();
    skills({skill_row(0x10000050), skill_row(0x10000052)});
    const auto acts_before = battle_.rig.root.globals.kept.act_serial;
    EXPECT_TRUE(screen->use_direct_skill(state_, 0x10000052));
    EXPECT_TRUE(screen->ignore_held);
    EXPECT_FALSE(state_.input_enabled);
    // Only growth is checked, so the test does not depend on how many serials one use takes.
    EXPECT_GT(battle_.rig.root.globals.kept.act_serial, acts_before);
    EXPECT_TRUE(traced("step 1 use 0x10000052"));
}

TEST_F(UseFlow, BlockingNodesAreTakenOnlyWhileAlive) {
    place();
    auto screen = headless();
    const std::size_t modal_before = screen->modal_nodes.size();
    std::weak_ptr<void> gone;
    {
        // The node's only owner dies with this block, so both calls below get an expired pointer
        // and must leave the node stack and the input as they were.
        auto node = std::make_shared<int>(1);
        gone = node;
    }
    EXPECT_FALSE(screen->push_blocking_node(gone, true));
    EXPECT_FALSE(screen->open_node(state_, gone));
    EXPECT_EQ(screen->modal_nodes.size(), modal_before);
    EXPECT_TRUE(state_.input_enabled);
    // This owner lives to the end of the test, so the node is alive for both calls, and each adds
    // one entry to the stack.
    auto live = std::make_shared<int>(2);
    EXPECT_TRUE(screen->push_blocking_node(live, false));
    EXPECT_EQ(screen->modal_nodes.size(), modal_before + 1);
    EXPECT_TRUE(screen->open_node(state_, live));
    EXPECT_EQ(screen->modal_nodes.size(), modal_before + 2);
    EXPECT_TRUE(screen->ignore_held);
    EXPECT_FALSE(state_.input_enabled);
    // The cockpit offers no action node.
    screen->right_latch = true;
    // The latch is cleared although nothing opens, as with the rejected movement kinds.
    EXPECT_FALSE(screen->open_hud_node(state_));
    EXPECT_FALSE(screen->right_latch);
}

}  // namespace
