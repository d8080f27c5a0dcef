// The absorb (kind 42) and the message (kind 69): the HP the user gains and
// the act's one line of it; the message's channels and its pending text
// substitutions with their 30-second expiry.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "battle/rules/logic/action/forget_reserve/plain_actions.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/text_substitutions.h"
#include "forget_reserve_board.h"

namespace battle_reserve_absorb_message {

using namespace forget_reserve_board;

// Checks how an absorb turns damage or a status value into HP for its user, and how a message row
// logs its text and fills placeholders from pending substitutions. The absorb tests hand each
// target a hit level and a damage, run compute on it, then run the global-after step once for the
// whole act. The message tests run the global step under a clock they set by hand, since
// substitutions expire by age. Both groups build a fresh act for each use, so the logs read back
// belong to the latest use alone.
class Absorb : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        texts({{1, {{hero_id, "Hero"}}}, {2, {{16, "<unit> took <num> HP<col>"}}}});
        hero_ = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
        // The gains are counted from 40: an absorb of 5 has to end at 45.
        hero_->raw_hp_value = 40.0;
        monster_ = unit_at(0x20000002, sides(0, 1), 3, 2);
        other_ = unit_at(0x20000003, sides(0, 1), 3, 3);
    }
    // The absorb of `row` with its compute run on the targets, each hit
    // and with the damage given; then its global-after step.
    std::vector<bool> absorb(
        const info::skillinf_t& row,
        const std::vector<std::pair<std::shared_ptr<battle_kit::test_unit_t>, double>>& hits,
        std::int32_t hit_level = 2) {
        // Must come before build, which dereferences the act, the user target and the use context
        // that start creates.
        start(hero_, row);
        // A cast to a reference throws std::bad_cast if the row builds some other action, so the
        // test fails here instead of going on with a null pointer.
        auto& action = dynamic_cast<logic::absorb_t&>(build());
        std::vector<bool> out;
        for (const auto& [unit, damage] : hits) {
            act::subject_t subject(*unit);
            subject.hit() = hit_level;
            logic::target_t target(unit);
            // No damage action runs in these tests, so the damage is written by hand where the
            // absorb reads it.
            target.damage_taken = damage;
            out.push_back(action.compute(subject, target));
        }
        // Left empty: the step takes its total from the action's own absorbed sum, not from this
        // list.
        logic::target_list_t targets;
        action.global_after_compute(targets, 2);
        // The step also puts the running sum back to zero.
        EXPECT_EQ(action.absorbed, 0.0);
        return out;
    }

    std::shared_ptr<battle_kit::test_unit_t> hero_;
    std::shared_ptr<battle_kit::test_unit_t> monster_;
    std::shared_ptr<battle_kit::test_unit_t> other_;
};

TEST_F(Absorb, AFractionBelowOneGivesOne) {
    // The unset status kind makes the row work from the damage: 0.4 * 1.0 = 0.4 would round down
    // to 0, and the minimum raises it to 1.
    EXPECT_EQ(absorb(effect_row(42, 0, unset, 0, 0.4f), {{monster_, 1.0}}),
              std::vector<bool>{true});
    EXPECT_EQ(hero_->raw_hp_value, 41.0);
    ASSERT_NE(act_->user.hp_change, nullptr);
    EXPECT_EQ(act_->user.hp_change->old_value, 40.0);
    EXPECT_EQ(act_->user.hp_change->new_value, 41.0);
    EXPECT_EQ(act_->user.hp_change->requested_delta, 1.0);
    EXPECT_EQ(act_->user.absorbed, 1.0);
}

// NaN times 8 is NaN, and the minimum of one has to catch that as well. Every ordering comparison
// with NaN is false, so a bare "less than one" check would let it through to the HP.
TEST_F(Absorb, ANotANumberFactorGivesOne) {
    EXPECT_EQ(absorb(effect_row(42, 0, unset, 0, std::nanf("")), {{monster_, 8.0}}),
              std::vector<bool>{true});
    EXPECT_EQ(hero_->raw_hp_value, 41.0);
}

// The minimum of one does not apply to zero damage: compute answers false, no HP change is
// recorded and no line is logged.
TEST_F(Absorb, NoDamageTakenDoesNothing) {
    EXPECT_EQ(absorb(effect_row(42, 0, unset, 0, 0.5f), {{monster_, 0.0}}),
              std::vector<bool>{false});
    EXPECT_EQ(hero_->raw_hp_value, 40.0);
    EXPECT_EQ(act_->user.hp_change, nullptr);
    EXPECT_TRUE(logs().empty());
}

TEST_F(Absorb, TheActLogsOneLineWithTheSumOfItsTargets) {
    EXPECT_EQ(absorb(effect_row(42, 0, unset, 0, 0.5f), {{monster_, 9.0}, {other_, 13.0}}),
              (std::vector<bool>{true, true}));
    // floor(4.5) + floor(6.5)
    EXPECT_EQ(hero_->raw_hp_value, 50.0);
    // The name expands with its colour and a closing bracket pair, and the trailing <col> becomes
    // a bracket pair of its own. Rounding happens per target, 4 + 6 = 10; rounding the sum 4.5 +
    // 6.5 would have given 11.
    EXPECT_EQ(logs(), std::vector<std::string>{"[80ffff]Hero[] took 10 HP[]"});
}

TEST_F(Absorb, AStatusValueGivesFactorTimesValuePlusAddend) {
    // Kind 23: the target's HP (100).
    EXPECT_EQ(absorb(effect_row(42, 0, 23, 0, 0.25f, 2.5f), {{monster_, 0.0}}),
              std::vector<bool>{true});
    EXPECT_EQ(hero_->raw_hp_value, 67.0);
}

struct absorb_gate_t {
    const char* name;
    // Int 32 of the row. Bit 0 lets a target that is down count, bit 1 lets a missed one count.
    std::int32_t flags;
    std::int32_t hit_level;
    double target_hp;
    bool fixed;
    bool answer;
};

class AbsorbGate : public Absorb, public testing::WithParamInterface<absorb_gate_t> {};

TEST_P(AbsorbGate, AsTheFlagsSay) {
    const absorb_gate_t& c = GetParam();
    auto target = c.fixed ? unit_at(0x20000009, sides(0, 1), 4, 3, fixed_id) : monster_;
    // Set before the absorb, which reads it to decide whether the target is down.
    target->raw_hp_value = c.target_hp;
    EXPECT_EQ(absorb(effect_row(42, c.flags, unset, 0, 1.0f), {{target, 5.0}}, c.hit_level),
              std::vector<bool>{c.answer});
    // Damage 5 with factor 1 gives 5, so an accepted target moves the hero from 40 to 45.
    EXPECT_EQ(hero_->raw_hp_value, c.answer ? 45.0 : 40.0);
}

// A hit level of 2 passes and 1 is a miss. A target with 0.5 HP left already counts as down. A
// fixed target gives nothing even with both flag bits set.
INSTANTIATE_TEST_SUITE_P(
    Cases, AbsorbGate,
    testing::Values(absorb_gate_t{"hit", 0, 2, 10.0, false, true},
                    absorb_gate_t{"missed", 0, 1, 10.0, false, false},
                    absorb_gate_t{"missed_without_hit_level", 2, 1, 10.0, false, true},
                    absorb_gate_t{"down", 0, 2, 0.5, false, false},
                    absorb_gate_t{"down_still_counts", 1, 2, 0.5, false, true},
                    absorb_gate_t{"fixed", 3, 2, 10.0, true, false}),
    [](const testing::TestParamInfo<absorb_gate_t>& info) { return info.param.name; });

// The clock's milliseconds, as the tests set them.
std::uint32_t message_clock_ms = 0;

class Message : public Board {
protected:
    void SetUp() override {
        Board::SetUp();
        HighResolutionClockSource source;
        // The lambda captures nothing; it can read the milliseconds because they are a
        // namespace-scope variable.
        source.milliseconds = [] { return message_clock_ms; };
        // The variable outlives each test and may still hold 30000 or 45000 from an earlier one,
        // so it is zeroed before the first reading fixes the origin.
        message_clock_ms = 0;
        SetHighResolutionClockSourceForTesting(source);
        // The clock's first reading is its origin.
        GetHighResolutionTime();
        texts({{1, {{hero_id, "Hero"}}}, {2, {{70, "<unit> says <str> with <item>"}}}});
        hero_ = unit_at(0x20000001, sides(0x01, 0), 2, 2, hero_id);
        monster_ = unit_at(0x20000002, sides(0, 1), 10, 2);
    }
    void TearDown() override {
        Board::TearDown();
        // The replaced clock source is process-wide, so it is put back for the tests that follow.
        ResetHighResolutionClockForTesting();
    }
    std::vector<tavrin::battle::text_substitution_t>& pending() {
        return battle().globals->kept.text_substitutions;
    }
    bool say(const std::shared_ptr<unit::unit_t>& user, const info::skillinf_t& row,
             std::int32_t item_id = 0) {
        start(user, row);
        // start replaces the use context, so the item can be set only after it, and it must be
        // there before the global step runs.
        use_->item_id = item_id;
        return run_global();
    }

    std::shared_ptr<battle_kit::test_unit_t> hero_;
    std::shared_ptr<battle_kit::test_unit_t> monster_;
};

// Int 32 of the row is the text key. A key of 0 still counts as done but adds no suborder.
TEST_F(Message, KeyZeroAnswersTrueAndLogsNothing) {
    EXPECT_TRUE(say(hero_, effect_row(69, 0, 0, 4)));
    EXPECT_TRUE(act_->suborders.empty());
}

TEST_F(Message, EachChannelHasItsMomentAndTheOthersGoToFive) {
    // Pairs of channel (int 40) and expected moment: 0 to 8 map to themselves; 9, -1 and unset
    // fall back to 5.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2},  {3, 3},
                                                           {4, 4}, {5, 5}, {6, 6},  {7, 7},
                                                           {8, 8}, {9, 5}, {-1, 5}, {unset, 5}};
    for (const auto& [channel, moment] : cases) {
        SCOPED_TRACE(channel);
        EXPECT_TRUE(say(hero_, effect_row(69, 70, 0, channel)));
        EXPECT_EQ(logs(moment), std::vector<std::string>{"[80ffff]Hero[] says <str> with <item>"});
        // Counts lines of any moment, so a second line logged under another moment would fail
        // here.
        EXPECT_EQ(logs(-1).size(), 1u);
    }
}

TEST_F(Message, MatchingSubstitutionsFillTheirPlaceholderInTheirColourAndAreUsedUp) {
    auto& globals = *battle().globals;
    // By serial and the row's first word; by the initial record and the
    // item; one for another item.
    tavrin::battle::register_text_substitution(globals, 0x20000001, 0x10000D01, 6, u"", u"hello");
    tavrin::battle::register_text_substitution(globals, hero_id, 0x02000005, 2, u"[ffff40]",
                                               u"Herb");
    tavrin::battle::register_text_substitution(globals, hero_id, 0x02000006, 2, u"", u"Stone");
    // The row id is passed explicitly because the first substitution is keyed by it; the item
    // matches the second one and not the third.
    EXPECT_TRUE(say(hero_, effect_row(69, 70, 0, 4, 0.0f, 0.0f, 0x10000D01), 0x02000005));
    // Number 6 filled <str> and number 2 filled <item>. The coloured text is followed by a closing
    // bracket pair.
    EXPECT_EQ(logs(), std::vector<std::string>{"[80ffff]Hero[] says hello with [ffff40]Herb[]"});
    ASSERT_EQ(pending().size(), 1u);
    EXPECT_EQ(pending()[0].text, u"Stone");
}

// Both entries are registered at time 0 and neither belongs to the hero. At 29999 ms they are
// still pending; at exactly 30000 ms the next message drops them, including the one whose owner
// can never match.
TEST_F(Message, ASubstitutionForAnotherUserStaysUntilItIsThirtySecondsOld) {
    tavrin::battle::register_text_substitution(*battle().globals, 0x20000002, 0x10000D01, 6, u"",
                                               u"roar");
    // Owners of other kinds never match.
    tavrin::battle::register_text_substitution(*battle().globals, 0x12000001, 0x10000D01, 6, u"",
                                               u"never");
    message_clock_ms = 29999;
    EXPECT_TRUE(say(hero_, effect_row(69, 70, 0, 4, 0.0f, 0.0f, 0x10000D01)));
    EXPECT_EQ(pending().size(), 2u);
    message_clock_ms = 30000;
    EXPECT_TRUE(say(hero_, effect_row(69, 70, 0, 4, 0.0f, 0.0f, 0x10000D01)));
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(logs(), std::vector<std::string>{"[80ffff]Hero[] says <str> with <item>"});
}

// At 45 seconds the entry is past its expiry, but a message by its owner still uses the text
// before it is removed.
TEST_F(Message, TheRightUserTakesItsSubstitutionEvenWhenOld) {
    tavrin::battle::register_text_substitution(*battle().globals, 0x20000002, 0x10000D01, 6, u"",
                                               u"roar");
    message_clock_ms = 45000;
    EXPECT_TRUE(say(monster_, effect_row(69, 70, 0, 4, 0.0f, 0.0f, 0x10000D01)));
    EXPECT_TRUE(pending().empty());
    ASSERT_EQ(logs().size(), 1u);
    // Only the hero has a name text here, so the monster's line is searched for its filled part
    // instead of being compared whole.
    EXPECT_NE(logs()[0].find("says roar"), std::string::npos);
}

}  // namespace battle_reserve_absorb_message
