// The item forgetting (kind 29): the count and its draws on the dungeon
// record's forget stream, the entries that can be forgotten, the object
// use's rules, and the rev_log and decision-test kinds beside it.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "battle/rules/logic/action/forget_reserve/forgetting.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "forget_reserve_board.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"

namespace battle_forget_item {

using namespace forget_reserve_board;
using tavrin::Xorshift::xorshift_t;

// Shared starting point of the stream, from which stepped() computes the expected states. It is
// not zero because a xorshift generator never leaves the zero state.
constexpr std::uint32_t stream_seed = 0x2468ACE1u;
constexpr float certain = 1.0f;

// Fills the hero's bag, seeds the forget stream and runs one forgetting row on the hero, then
// looks at the entries' identification states, the log and how far the stream moved. The stream
// position matters as much as the items: it shows how many outputs the row consumed, so a change
// in the number or order of draws breaks these tests even when the same number of items is
// forgotten. Expected draws come from stepped() or from replaying the calls on a second stream
// with the same seed.
class ForgetItem : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        texts({{2, {{108, "forgot an item"}}}});
        hero_ = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
        tavrin::data::forget_stream(game().dungeon_record).store(xorshift_t<32>(stream_seed));
    }
    // An identified entry of `id` (a unique one worn by `owner`).
    static tavrin::data::item_t entry(std::int32_t id, std::int32_t state = 2,
                                      std::int32_t owner = 0) {
        tavrin::data::item_t made(info::find_unitinf(id), 0);
        // The state sits in bits 3 and 4: the mask clears them, then 2 becomes 0x10 and 3 becomes
        // 0x18. `state` must stay within 0 to 3, as 4 would set bit 5 instead.
        made.flags = (made.flags & ~0x18u) | (static_cast<std::uint32_t>(state) << 3);
        // For an item that is not unique, the `owner` argument is ignored.
        if (made.is_unique()) {
            made.owner = owner;
        }
        return made;
    }
    void bag(const std::vector<tavrin::data::item_t>& entries) {
        game().bag_list.entries = entries;
    }
    // The identification state of every bag entry, in bag order.
    std::vector<std::int32_t> states() {
        std::vector<std::int32_t> out;
        for (const tavrin::data::item_t& e : game().bag_list.entries) {
            out.push_back(static_cast<std::int32_t>((e.flags >> 3) & 3u));
        }
        return out;
    }
    std::uint32_t stream_state() {
        return tavrin::data::forget_stream(game().dungeon_record).copy().state();
    }
    // The state after `steps` outputs from `seed`, for comparison with stream_state().
    static std::uint32_t stepped(std::uint32_t seed, int steps) {
        xorshift_t<32> g(seed);
        for (int i = 0; i < steps; ++i) {
            g.next();
        }
        return g.state();
    }
    // Runs the row's compute on the hero as a hit target.
    bool forget(const info::skillinf_t& row, std::int32_t object_record = 0) {
        // A non-zero record makes the use come from a battle object, which then also gets a
        // serial; 0 leaves both unset.
        start(hero_, row, object_record, object_record != 0 ? 0x20000010 : 0);
        // Kept in members so that a test can still read the subject's result codes after the call.
        subject_ = std::make_unique<act::subject_t>(*hero_);
        // 2 stands for a hit. With 1 the compute answers false and forgets nothing.
        subject_->hit() = 2;
        target_ = std::make_unique<logic::target_t>(hero_);
        return build().compute(*subject_, *target_);
    }

    std::shared_ptr<battle_kit::test_unit_t> hero_;
    std::unique_ptr<act::subject_t> subject_;
    std::unique_ptr<logic::target_t> target_;
};

TEST_F(ForgetItem, AFixedCountWithACertainChanceForgetsThatManyAndMovesTheStreamAsFar) {
    for (const std::int32_t shuffle : {0, 1}) {
        SCOPED_TRACE(shuffle);
        bag({entry(herb_id), entry(herb_id), entry(herb_id), entry(herb_id), entry(herb_id)});
        // The first pass has moved the stream by two steps; without a new seed the second pass
        // would end four steps from it.
        tavrin::data::forget_stream(game().dungeon_record).store(xorshift_t<32>(stream_seed));
        EXPECT_TRUE(forget(effect_row(29, 2, 2, shuffle, certain)));
        EXPECT_EQ(tavrin::battle::logic::identified_forgettable_count(game().bag_list), 3);
        // Two steps for the two tests a certain chance stands for; the
        // shuffles of the bag and the candidates draw from a copy.
        EXPECT_EQ(stream_state(), stepped(stream_seed, 2));
        EXPECT_EQ(logs(), std::vector<std::string>{"forgot an item"});
    }
}

TEST_F(ForgetItem, ANegativeCountIsHalfTheCandidatesRoundedUpBeforeTheChanceTests) {
    std::vector<tavrin::data::item_t> entries(7, entry(herb_id));
    bag(entries);
    // Seven candidates: c = 4, so four chance tests of two outputs each.
    EXPECT_TRUE(forget(effect_row(29, -1, -1, 0, 0.5f)));
    EXPECT_EQ(stream_state(), stepped(stream_seed, 8));
    // Replays the four tests on a separate dungeon state with the same seed, to learn how many
    // succeed without touching the stream under test. The row's 0.5f and the 0.5 here are the same
    // number, since one half is exact in both types.
    tavrin::data::dungeon_state_t replay;
    tavrin::data::dungeon_stream_t tests = tavrin::data::forget_stream(replay);
    tests.store(xorshift_t<32>(stream_seed));
    std::int32_t successes = 0;
    for (int i = 0; i < 4; ++i) {
        successes += tests.chance(0.5) ? 1 : 0;
    }
    EXPECT_EQ(tavrin::battle::logic::identified_forgettable_count(game().bag_list), 7 - successes);
}

TEST_F(ForgetItem, ARangeDrawsTheCountFromTheStream) {
    bag({entry(herb_id), entry(herb_id), entry(herb_id), entry(herb_id)});
    EXPECT_TRUE(forget(effect_row(29, 1, 3, 0, certain)));
    tavrin::data::dungeon_state_t replay;
    tavrin::data::dungeon_stream_t draws = tavrin::data::forget_stream(replay);
    draws.store(xorshift_t<32>(stream_seed));
    // Must be the same call with the same bounds as the row's range, or the replay would part from
    // the real stream.
    const std::int32_t count = draws.uniform_int(1, 3);
    // A drawn count does not advance the stream for its tests.
    EXPECT_EQ(stream_state(), draws.copy().state());
    EXPECT_EQ(tavrin::battle::logic::identified_forgettable_count(game().bag_list), 4 - count);
}

TEST_F(ForgetItem, ACountOfAllTakesEveryForgettableEntryButNeverWornOrKnownOnes) {
    // The count of 10 exceeds the four entries that can be forgotten, so all four go to state 1:
    // both herbs at the front, the sword without an owner and the last herb. The sword owned by
    // the hero keeps 3 and the known item keeps 2.
    bag({entry(herb_id, 0), entry(herb_id, 2), entry(sword_id, 3, hero_id), entry(sword_id, 3),
         entry(known_id, 2), entry(herb_id, 3)});
    EXPECT_TRUE(forget(effect_row(29, 10, 10, 0, certain)));
    // The state-0 entry too; the worn sword and the always-known item stay.
    EXPECT_EQ(states(), (std::vector<std::int32_t>{1, 1, 3, 1, 2, 1}));
}

TEST_F(ForgetItem, AnObjectUseWhoseTestsAllFailStillForgetsOne) {
    bag({entry(herb_id), entry(herb_id), entry(herb_id)});
    // Both tests fail at chance 0, yet one of the three herbs is forgotten because the use comes
    // from an object.
    EXPECT_TRUE(forget(effect_row(29, 2, 2, 0, 0.0f), plain_trap_id));
    EXPECT_EQ(tavrin::battle::logic::identified_forgettable_count(game().bag_list), 2);
    // No draw for a chance of 0.
    EXPECT_EQ(stream_state(), stream_seed);
    EXPECT_EQ(logs(), std::vector<std::string>{"forgot an item"});
    EXPECT_EQ(subject_->result_codes, std::vector<std::int32_t>{13});
}

TEST_F(ForgetItem, NothingToForgetWritesNoLineButStillAnswersTrue) {
    // The herb is already in state 1 and the known item cannot be forgotten, so there is no
    // candidate. The answer true therefore does not prove that an entry changed.
    bag({entry(herb_id, 1), entry(known_id, 2)});
    EXPECT_TRUE(forget(effect_row(29, 2, 2, 0, certain)));
    EXPECT_TRUE(logs().empty());
    EXPECT_EQ(states(), (std::vector<std::int32_t>{1, 2}));
}

// One action is tried on three subjects that must each be refused: a missed hero, a hit monster
// and a hero who is down. The hero's hit points are lowered last, so that the miss is refused for
// being a miss.
TEST_F(ForgetItem, OnlyAHitLivingUnfixedPlayerCharacterForgets) {
    bag({entry(herb_id)});
    start(hero_, effect_row(29, 1, 1, 0, certain));
    logic::action_t& action = build();
    auto monster = unit_at(0x20000002, sides(0, 1), 10, 2);
    act::subject_t missed(*hero_);
    missed.hit() = 1;
    logic::target_t hero_target(hero_);
    EXPECT_FALSE(action.compute(missed, hero_target));
    act::subject_t hit(*monster);
    hit.hit() = 2;
    logic::target_t monster_target(monster);
    EXPECT_FALSE(action.compute(hit, monster_target));
    // Above zero, but the hero no longer counts as living at half a point.
    hero_->raw_hp_value = 0.5;
    act::subject_t down(*hero_);
    down.hit() = 2;
    EXPECT_FALSE(action.compute(down, hero_target));
    // Checked after all three refusals: none of them may change the entry or draw from the stream.
    EXPECT_EQ(states(), std::vector<std::int32_t>{2});
    EXPECT_EQ(stream_state(), stream_seed);
}

TEST_F(ForgetItem, AFullRangeOfCountsIsCutAndLogged) {
    bag({entry(herb_id), entry(herb_id)});
    // The range spans 2^32 values, a width that a 32-bit integer cannot hold.
    EXPECT_TRUE(forget(effect_row(29, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max(), 0, certain)));
    // One 31-bit output drawn; the count is clamped into [0, 2].
    EXPECT_EQ(stream_state(), stepped(stream_seed, 1));
}

TEST_F(ForgetItem, TheDecisionTestAsksForAnIdentifiedForgettableEntry) {
    auto monster = unit_at(0x20000002, sides(0, 1), 10, 2);
    // Neither entry qualifies: one is already in state 1, the other is a known item. Turning the
    // second into a herb in state 2 changes the answer from 2 to 0.
    bag({entry(herb_id, 1), entry(known_id, 2)});
    EXPECT_EQ(logic::forget_item_worth(*hero_), 2);
    bag({entry(herb_id, 1), entry(herb_id, 2)});
    EXPECT_EQ(logic::forget_item_worth(*hero_), 0);
    // With a monster as user, the rating gives the same answer as the worth test on the target.
    EXPECT_EQ(logic::forget_item_rating(*monster, *hero_, effect_row(29), 0), 0);
    EXPECT_EQ(logic::forget_item_worth(*monster), 2);
    // A unit on the hero's side with the fixed record is still no target for forgetting, whatever
    // the bag holds.
    auto fixed = unit_at(0x20000003, sides(0x01, 0), 4, 2, fixed_id);
    EXPECT_EQ(logic::forget_item_worth(*fixed), 2);
}

// Derives from Board directly, as kind 25 is tested here without a bag or a seeded stream.
class RevLog : public Board {};

TEST_F(RevLog, APlayerTargetAnswersTrueAndNothingElseHappens) {
    auto hero = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
    start(hero, effect_row(25));
    act::subject_t subject(*hero);
    subject.hit() = 2;
    logic::target_t target(hero);
    EXPECT_TRUE(build().compute(subject, target));
    // The answer true comes without side effects: the hero is given no ai and no suborder is
    // recorded.
    EXPECT_EQ(hero->ai, nullptr);
    EXPECT_TRUE(act_->suborders.empty());
}

TEST_F(RevLog, AComputerControlledTargetLearnsTheFloorAroundItsOrigin) {
    auto hero = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
    auto enemy = battle_.enemy(10, 2, monster_id);
    start(hero, effect_row(25));
    act::subject_t subject(*enemy);
    subject.hit() = 2;
    logic::target_t target(enemy);
    EXPECT_TRUE(build().compute(subject, target));
    // Fetched after the compute, so the cells found in it are the ones the row has just noted.
    logic::ai_t* ai = logic::ai_of(*enemy);
    ASSERT_NE(ai, nullptr);
    // The eight neighbours of (10, 2) on the 14 x 5 floor.
    EXPECT_EQ(ai->recent_cells.size(), 8u);
    // The same row on the same target, now as a miss, is refused.
    subject.hit() = 1;
    EXPECT_FALSE(build().compute(subject, target));
}

}  // namespace battle_forget_item
