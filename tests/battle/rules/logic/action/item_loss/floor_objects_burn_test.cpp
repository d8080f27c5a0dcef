// Burning items (kind 18) and clearing floor objects (kind 19): the
// victims, the one step of the critical stream, the groups and the
// item-in-use rule, the lines and pop-ups, the cleared kinds, the kind-5
// trap rule and the floor-object counter.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/logic/action/item_loss/item_loss_actions.h"
#include "loss_board.h"

namespace battle_floor_objects_burn {

using namespace loss_board;

// The critical stream: generator 2 of the record.
constexpr std::size_t critical = 1;

// Gives the state a stored stream should hold after one step, so a test can tell a single
// committed step from one step per draw.
std::uint32_t one_step(std::uint32_t state) {
    tavrin::Xorshift::xorshift_t<32> generator(state);
    generator.step();
    return generator.state();
}

// Builds the part of a burn pop-up's dump line that follows its moment, which is what fields_of()
// returns. Field order and spacing must match the dump exactly, since the tests compare whole
// strings.
std::string burn_fields(std::uint32_t serial, std::int32_t x, std::int32_t y, std::int32_t id) {
    return "unit=" + std::to_string(serial) + " x=" + std::to_string(x) +
           " y=" + std::to_string(y) + " item=" + std::to_string(id);
}

class Burn : public Board {};

// Int 32 of 1 makes the row self-only. The user here is a monster, while the bag belongs to the
// player, so the scroll stack keeps its count of 2 and the critical stream must not move.
TEST_F(Burn, ASelfOnlyBurnByAnEnemyBurnsNothingAndDrawsNothing) {
    auto slime = monster(5, 1);
    bag().entries = {stack_of(scroll_id, 2)};
    const std::uint32_t before = dungeon().g[critical];
    start(slime, loss_row(18, 1, 0, 0, 1.0f));
    EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
    EXPECT_EQ(dungeon().g[critical], before);
    EXPECT_EQ(bag_text(), strings{std::to_string(scroll_id) + ":2"});
    EXPECT_TRUE(suborders().empty());
}

TEST_F(Burn, AStackOfThreeBurntThriceLeavesOneLineWithCountThree) {
    auto player = hero(2, 2);
    bag().entries = {stack_of(scroll_id, 3)};
    const std::uint32_t before = dungeon().g[critical];
    // Chance 1.0 and three_chance / (two + three) = 1.0: three burns, none
    // of the chances drawn.
    start(player, loss_row(18, 0, 0, 0, 1.0f, 0.0f, 1.0f));
    // Called for its side effect: it puts the player in targets_, the list run_global() hands to
    // the action. A row with int 32 of 0 takes its victims from there.
    target_of(player);
    EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
    EXPECT_TRUE(bag().entries.empty());
    EXPECT_EQ(lines("6>"), strings{"[80ffff]Hero[] burnt [ffff40]Scroll[] x3"});
    EXPECT_EQ(fields_of("burn_item_t<6>"), strings{burn_fields(player->serial, 2, 2, scroll_id)});
    // The stored stream moves one step whatever was drawn on the copy.
    EXPECT_EQ(dungeon().g[critical], one_step(before));
}

TEST_F(Burn, TheLastItemInUseBurnsOnlyBesideASecondStack) {
    auto player = hero(2, 2);
    info::skillinf_t row = loss_row(18, 1, 0, 0, 1.0f);
    // Set before start(), which copies the row. The use context below is made from that copy, and
    // the assert on item_id checks that int 0 arrived as the item in use.
    row.set_i32_at(0, scroll_id);
    // A bag use of the scroll: alone it is never chosen.
    bag().entries = {stack_of(scroll_id, 1), stack_of(herb_id, 1)};
    start(player, row);
    // Replaces the plain context that start() made with one for an item use. This has to happen
    // before build_as(), because the action is built on *use_.
    use_ = std::make_unique<logic::use_context_t>(0, row_, 0);
    ASSERT_EQ(use_->item_id, scroll_id);
    EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
    // Both entries stay: the scroll because it is the last one and in use, the herb because it
    // cannot burn. With no victim left there is no line either.
    EXPECT_EQ(bag().entries.size(), 2u);
    EXPECT_TRUE(lines().empty());
    // With a second stack of the id the total is 2: one of them burns.
    bag().entries = {stack_of(scroll_id, 1), stack_of(scroll_id, 1)};
    start(player, row);
    use_ = std::make_unique<logic::use_context_t>(0, row_, 0);
    EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
    // Two stacks of 1 make a total of 2, so one may go. The emptied stack leaves the bag and a
    // single "id:1" remains, whichever of the two was drawn.
    EXPECT_EQ(bag_text(), strings{std::to_string(scroll_id) + ":1"});
    // Self-only lines and pop-ups come at moment 3.
    EXPECT_EQ(lines("3>"), strings{"[80ffff]Hero[] burnt [ffff40]Scroll[] x1"});
    EXPECT_EQ(fields_of("burn_item_t<3>").size(), 1u);
}

// An enemy loses a carried entry as a whole, and the line counts entries, not pieces: a stack of 5
// tomes disappears and the text still says x1. In the player's bag, a burn takes one piece at a
// time.
TEST_F(Burn, AnEnemyEntryOfFiveGoesWholeWithCountOne) {
    auto player = hero(2, 2);
    auto slime = monster(3, 2);
    slime->carry_item(stack_of(tome_id, 5));
    start(player, loss_row(18, 0, 0, 0, 1.0f));
    target_of(slime);
    EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
    // The predicate accepts every item, so false means the slime carries nothing at all.
    EXPECT_FALSE(slime->any_carried_item([](const data::item_t&) { return true; }));
    EXPECT_EQ(lines("6>"), strings{"[ff8000]Slime[] burnt [ffff40]Tome[] x1"});
    EXPECT_EQ(fields_of("burn_item_t<6>"), strings{burn_fields(slime->serial, 3, 2, tome_id)});
}

TEST_F(Burn, EachVictimHasItsOwnLinesAndTheCountsFollowTheChances) {
    auto player = hero(2, 2);
    auto slime = monster(3, 2);
    slime->carry_item(stack_of(tome_id, 1));
    slime->carry_item(stack_of(herb_id, 1));  // not burnable
    bag().entries = {stack_of(scroll_id, 4), stack_of(tome_id, 2)};
    // Two burns for sure: chance 1.0, t = 1.0 and three_chance 0.
    start(player, loss_row(18, 0, 0, 0, 1.0f, 1.0f, 0.0f));
    target_of(player);
    target_of(slime);
    EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
    // The player loses two pieces; the enemy has only one burnable entry.
    std::int32_t left = 0;
    // The draw decides which stacks are hit: two scrolls, two tomes or one of each. Only the sum
    // is certain: 4 + 2 pieces less 2 burns leaves 4.
    for (const data::item_t& entry : bag().entries) {
        left += entry.count();
    }
    EXPECT_EQ(left, 4);
    const strings logged = lines("6>");
    // The player has one line if both pieces share an id and two if they differ. The slime adds
    // one more, so there are at least two lines, and its line is last because it was registered as
    // a target after the player.
    ASSERT_EQ(logged.size() >= 2u, true);
    EXPECT_EQ(logged.back(), "[ff8000]Slime[] burnt [ffff40]Tome[] x1");
    EXPECT_TRUE(slime->any_carried_item([](const data::item_t& e) { return e.id == herb_id; }));
    // A chance of 0 burns nothing and draws nothing for the count.
    bag().entries = {stack_of(scroll_id, 4)};
    start(player, loss_row(18, 0, 0, 0, 0.0f, 1.0f, 1.0f));
    target_of(player);
    EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
    EXPECT_EQ(bag_text(), strings{std::to_string(scroll_id) + ":4"});
}

// All three chances are 1.0, which would give three burns on a row with targets. The self-only
// flag caps it at one, so 5 scrolls become 4.
TEST_F(Burn, ASelfOnlyRowBurnsAtMostOnce) {
    auto player = hero(2, 2);
    bag().entries = {stack_of(scroll_id, 5)};
    start(player, loss_row(18, 1, 0, 0, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
    EXPECT_EQ(bag_text(), strings{std::to_string(scroll_id) + ":4"});
}

TEST_F(Burn, AnEvenChanceWithoutSecondChancesBurnsAtMostOnce) {
    auto player = hero(2, 2);
    std::int32_t burnt_at_all = 0;
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        // Each seed gives the critical stream a different start, with the product wrapping at 32
        // bits. The multiplier is odd, so none of the 16 products is zero, a state an xorshift
        // generator could never leave.
        dungeon().g[critical] = 0x9E3779B9u * seed;
        bag().entries = {stack_of(scroll_id, 4)};
        start(player, loss_row(18, 0, 0, 0, 0.5f, 0.0f, 0.0f));
        target_of(player);
        EXPECT_TRUE(run_global(build_as<logic::cremation_t>()));
        // Fatal on purpose, since the next lines index entry 0.
        ASSERT_EQ(bag().entries.size(), 1u);
        EXPECT_GE(bag().entries[0].stack, 3) << seed;
        // Adds 1 for a seed that burnt a scroll and 0 for one that did not. A sum strictly between
        // 0 and 16 therefore shows that both outcomes came up.
        burnt_at_all += 4 - bag().entries[0].stack;
    }
    // Both outcomes occur over the seeds.
    EXPECT_GT(burnt_at_all, 0);
    EXPECT_LT(burnt_at_all, 16);
}

class Clear : public Board {};

// With flags 0 only the statue (kind 2) goes. The stone (kind 3), the marker (kind 12) and the
// plain trap (kind 4) mark the edges and the inside of the spared range, so 3 of the 4 entries
// stay.
TEST_F(Clear, FlagsZeroClearOnlyKindsOutsideThreeToTwelve) {
    auto player = hero(2, 2);
    auto statue = object_at(statue_id, 3, 1);
    object_at(stone_id, 4, 1);
    object_at(marker_id, 4, 2);
    object_at(plain_trap_id, 1, 3);
    start(player, loss_row(19, 0));
    // Read after the objects are laid, so the comparison below measures the clearing alone.
    const std::uint32_t counter = battle().lowers->change_counter();
    EXPECT_TRUE(run_global(build_as<logic::remove_t>()));
    EXPECT_EQ(fields_of("erase_actors_t"), strings{"units=[" + std::to_string(statue->serial) +
                                                   "] held=null late=0 vanish_size=0"});
    EXPECT_EQ(battle().lowers->entries().size(), 3u);
    EXPECT_EQ(battle().lowers->change_counter(), counter + 1);
}

// Flag 0x08 brings traps into reach, so the plain trap goes. The kind-5 trap stays and also
// shields its cell: the statue on it survives although kind 2 is cleared even with flags 0.
TEST_F(Clear, ObjectsOnAKindFiveTrapSurvive) {
    auto player = hero(2, 2);
    auto safe = object_at(safe_trap_id, 3, 1);
    object_at(statue_id, 3, 1);
    auto plain = object_at(plain_trap_id, 4, 3);
    start(player, loss_row(19, 0x08));
    EXPECT_TRUE(run_global(build_as<logic::remove_t>()));
    EXPECT_EQ(fields_of("erase_actors_t"), strings{"units=[" + std::to_string(plain->serial) +
                                                   "] held=null late=0 vanish_size=0"});
    EXPECT_TRUE(battle().lowers->holds_serial(safe->serial));
}

// The user's cell holds a kind-5 trap, which turns the rule round: the statue under the user goes
// and the one at (3,2) stays. Int 36 of 300 names the text logged after clearing, "cleared" in the
// fixture's table.
TEST_F(Clear, AUserOnAKindFiveTrapClearsOnlyItsOwnCell) {
    auto player = hero(2, 2);
    object_at(safe_trap_id, 2, 2);
    auto under = object_at(statue_id, 2, 2);
    object_at(statue_id, 3, 2);
    start(player, loss_row(19, 0, 300));
    EXPECT_TRUE(run_global(build_as<logic::remove_t>()));
    EXPECT_EQ(fields_of("erase_actors_t"), strings{"units=[" + std::to_string(under->serial) +
                                                   "] held=null late=0 vanish_size=0"});
    EXPECT_EQ(lines("5>"), strings{"cleared"});
}

TEST_F(Clear, TheCounterSkipsZeroAndNothingClearedLeavesItAlone) {
    auto player = hero(2, 2);
    object_at(statue_id, 3, 1);
    // One more than this value wraps to 0 in 32 bits. The counter must pass over 0, so the next
    // value is 1.
    battle().lowers->set_change_counter_for_testing(0xFFFFFFFFu);
    start(player, loss_row(19, 0));
    EXPECT_TRUE(run_global(build_as<logic::remove_t>()));
    EXPECT_EQ(battle().lowers->change_counter(), 1u);
    // Nothing left to clear: no erase, the counter stays.
    start(player, loss_row(19, 0));
    EXPECT_TRUE(run_global(build_as<logic::remove_t>()));
    EXPECT_TRUE(fields_of("erase_actors_t").empty());
    EXPECT_EQ(battle().lowers->change_counter(), 1u);
}

TEST_F(Clear, AHitEnemyIsHiddenWhenTheRowAsks) {
    auto player = hero(2, 2);
    auto slime = monster(3, 2);
    start(player, loss_row(19, 0x02));
    // This reference and `subject` belong to the current act. The next start() destroys both,
    // which is why each later case builds its action again.
    auto& remove = build_as<logic::remove_t>();
    act::subject_t& subject = subject_of(remove, slime);
    EXPECT_TRUE(remove.compute(subject, target_of(slime)));
    // Only the top bit is set, which reads as -2147483648 in the signed state field.
    EXPECT_EQ(subject.state, static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(fields_of("hide_actor_t"),
              strings{"unit=" + std::to_string(slime->serial) +
                      " handle=gone fade_mode=-1 first_flag=1 second_flag=0 keep_token=1"});
    // Not the player's side, not without the bit, not below grade 2.
    EXPECT_FALSE(run_compute(remove, player));
    start(player, loss_row(19, 0));
    EXPECT_FALSE(run_compute(build_as<logic::remove_t>(), slime));
    start(player, loss_row(19, 0x02));
    EXPECT_FALSE(run_compute(build_as<logic::remove_t>(), slime, 1));
}

}  // namespace battle_floor_objects_burn
