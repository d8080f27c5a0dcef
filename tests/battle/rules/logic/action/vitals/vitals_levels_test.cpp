// The level and curse actions: the level step (kind 8), curses and
// uncurses (kind 9) with their hit test and the shared roll, the decurse
// (kind 79) and the planner's tests for kinds 3 and 9.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "battle/rules/logic/action/vitals/hit_roll.h"
#include "battle/rules/logic/action/vitals/level_actions.h"
#include "battle/rules/logic/action/vitals/vital_actions.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/state/item_entry.h"
#include "vitals_board.h"

namespace battle_vitals_levels {

using namespace vitals_board;

// Checks the level, curse, uncurse and decurse actions, the shared hit roll and the planner's
// worth tests on a small board. Most tests place units, fill the bag, make an action from a row of
// numbers, run it and read back the level, the HP, the curse flags or the act's lines. Where
// chance matters, the generator state is saved before the call and compared afterwards, so both a
// missing and an extra draw are caught. The test units' setters stay simple, which leaves clamping
// and HP gains to the code under test.
const float nan_f = std::numeric_limits<float>::quiet_NaN();

// A unit whose level setter answers the direction of the change and whose
// maximum HP is 10 x level + `extra` (its level-derived maximum).
class levelled_unit_t : public battle_kit::test_unit_t {
public:
    using test_unit_t::test_unit_t;

    std::int32_t max_level() const override { return top; }
    // Takes the level as given, with no clamp to 1 or `top`, so a level that stays in range in the
    // tests was limited by the caller. An equal level returns the default result and changes
    // nothing.
    info::level_result_t set_level(std::int32_t level) override {
        if (level == level_value) {
            return {};
        }
        const std::int32_t kind = level > level_value ? 1 : -1;
        level_value = level;
        // Only the maximum moves here; the current HP is left for the caller to adjust. Level 3 to
        // 4 with `extra` 0.6 gives 30.6 to 40.6.
        max_hp_value = 10.0 * level + extra;
        return {kind, 0, 0};
    }

    std::int32_t top = 10;
    double extra = 0.0;
};

// The hit generators' numbers (G20 the first selection, G21 the others).
constexpr std::size_t g_sel0 = 20;
constexpr std::size_t g_other = 21;

class Levels : public VitalsBoard {
protected:
    void SetUp() override {
        VitalsBoard::SetUp();
        // The two kinds differ so that a decurse limited to one kind can be seen to spare the
        // other.
        sword_ = battle_kit::unit_row({.id = 0x03000010, .kind = 7});
        shield_ = battle_kit::unit_row({.id = 0x03000011, .kind = 8});
    }

    // Starts the unit at full HP for its level, so level 2 has 20 of 20. The values are set
    // directly and not through set_level(), so no change happens before the test begins. The
    // record and the cell are the same for every unit made here; the side decides how an action
    // treats it.
    std::shared_ptr<levelled_unit_t> levelled(std::uint32_t serial, unit::side_t side,
                                              std::int32_t level, double extra = 0.0) {
        unit::init_record_t init;
        init.system = system_;
        init.serial = serial;
        init.record = &records_[rec_enemy];
        init.side = side;
        init.x = 4;
        init.y = 4;
        auto made = std::make_shared<levelled_unit_t>(init);
        made->level_value = level;
        made->extra = extra;
        made->max_hp_value = 10.0 * level + extra;
        made->raw_hp_value = made->max_hp_value;
        system_->add_unit(made);
        return made;
    }
    // A bag entry of `record` worn by `owner` (0: unworn), cursed or not.
    void bag(const info::unitinf_t& record, std::int32_t owner, bool cursed) {
        tavrin::data::item_t entry(&record, 2);
        // The wearer is named by the id of its record, 10 for the hero and 500 for the acting
        // enemy, and not by its serial.
        entry.owner = owner;
        if (cursed) {
            entry.flags |= tavrin::data::item_cursed;
        }
        rig_.game.bag_list.entries.push_back(entry);
    }
    std::vector<bool> cursed() const {
        std::vector<bool> out;
        for (const auto& entry : rig_.game.bag_list.entries) {
            out.push_back(entry.is_cursed());
        }
        return out;
    }
    // Turns the one-based generator number into an index, so G20 is element 19 and 0 is not a
    // valid number. It returns a reference: copy the value before a call whose draws are to be
    // detected.
    std::uint32_t& g(std::size_t n) { return dungeon().g[n - 1]; }

    info::unitinf_t sword_{};
    info::unitinf_t shield_{};
};

// ---- level_t

TEST_F(Levels, ALevelFallStopsAtOneAndShowsKey4) {
    // Delta -3 for side index 1 (p1) on a level-2 enemy: max(1, 2 - 3) = 1.
    auto user = plain(0x20000001, side_of(0x01, 0), rec_hero);
    auto enemy = levelled(0x20000002, side_of(0, 0x01), 2);
    // The deltas stand in p0, p1 and p2, and the target's side index chooses among them. Only p1
    // is non-zero here, so a wrong choice would give delta 0 and a refusal.
    auto& level = make<logic::level_t>(user, vital_row(8, 0, -3, 0, 0.0f));
    EXPECT_TRUE(level.is_hit(target_of(enemy)));
    ASSERT_TRUE(run(level, enemy));
    EXPECT_EQ(enemy->level_value, 1);
    // A falling maximum (20 -> 10) leaves the HP alone.
    EXPECT_EQ(enemy->raw_hp_value, 20.0);
    EXPECT_EQ(lines(), strings{"[ff8000]Slime[] down"});
    const strings shown = suborders();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("show_levelup_t"), std::string::npos);
}

// The refusals have different causes, and none of them leaves an entry in the memo. The grade-2
// enemy accepted at the end is stored, with code 0.
TEST_F(Levels, TheLevelTestRefusesWhatCannotMove) {
    auto user = plain(0x20000001, side_of(0x01, 0), rec_hero);
    auto top = levelled(0x20000002, side_of(0, 0x01), 10);
    auto bottom = levelled(0x20000003, side_of(0, 0x01), 1);
    auto hero = levelled(0x20000004, side_of(0x01, 0), 3);
    auto plain_side = levelled(0x20000005, side_of(0, 0), 3);
    auto& up = make<logic::level_t>(user, vital_row(8, 0, 2, 0, 0.0f));
    EXPECT_FALSE(up.is_hit(target_of(top)));         // at its maximum level
    EXPECT_FALSE(up.is_hit(target_of(hero)));        // the player's character
    EXPECT_FALSE(up.is_hit(target_of(plain_side)));  // side index 0: delta 0
    EXPECT_TRUE(up.hit_memo.empty());
    auto& down = make<logic::level_t>(user, vital_row(8, 0, -2, 0, 0.0f));
    EXPECT_FALSE(down.is_hit(target_of(bottom)));
    // A grade-2 enemy reads p2.
    auto grade2 = levelled(0x20000006, side_of(0, 0x03), 3);
    // p0 and p1 are 0, so acceptance alone shows that p2 was read.
    auto& third = make<logic::level_t>(user, vital_row(8, 0, 0, 4, 0.0f));
    EXPECT_TRUE(third.is_hit(target_of(grade2)));
    EXPECT_EQ(third.delta_for(*grade2), 4);
    EXPECT_EQ(third.hit_memo.at(grade2.get()), 0);
}

TEST_F(Levels, TheHpRisesOnlyByWholePointsOfTheMaximum) {
    struct case_t {
        double extra;
        double hp_after;
    };
    // Level 3 -> 4. extra 0: max 30 -> 40, d = 10: HP 25 -> 35. extra 0.6
    // on both sides: floors 30 and 40 still, d = 10. A maximum that grows
    // by 0.6 only (the test unit below): floors equal, HP unchanged.
    const case_t cases[] = {{0.0, 35.0}, {0.6, 35.0}};
    std::uint32_t serial = 0x20000010;
    for (const case_t& c : cases) {
        auto user = plain(serial++, side_of(0x01, 0), rec_hero);
        auto enemy = levelled(serial++, side_of(0, 0x01), 3, c.extra);
        // Kept below the maximum on purpose: from 25, a gain of 10 gives 35, which cannot be
        // confused with a refill to the new maximum of 40.
        enemy->raw_hp_value = 25.0;
        const logic::level_change_t change = logic::change_level(*enemy, 1);
        EXPECT_TRUE(change.changed);
        EXPECT_EQ(change.kind, 1);
        EXPECT_EQ(enemy->raw_hp_value, c.hp_after) << c.extra;
        EXPECT_TRUE(change.text == u"[ff8000]Slime[] up");
    }
}

// A unit whose maximum grows by 0.6 a level.
class slow_unit_t : public levelled_unit_t {
public:
    using levelled_unit_t::levelled_unit_t;
    // The base call comes first because it moves the level, picks the kind and writes its own
    // maximum of 10 x level + extra, which the next line replaces. In the other order the maximum
    // would grow by 10 a level again. Level 3 gives 30.2 and level 4 gives 30.8.
    info::level_result_t set_level(std::int32_t level) override {
        const info::level_result_t result = levelled_unit_t::set_level(level);
        max_hp_value = 30.2 + 0.6 * (level - 3);
        return result;
    }
};

TEST_F(Levels, AMaximumGrowingByLessThanAPointLeavesTheHp) {
    unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000002;
    init.record = &records_[rec_enemy];
    init.side = side_of(0, 0x01);
    auto enemy = std::make_shared<slow_unit_t>(init);
    enemy->level_value = 3;
    enemy->max_hp_value = 30.2;  // -> 30.8 at level 4: floors 30 and 30
    enemy->raw_hp_value = 25.0;
    system_->add_unit(enemy);
    const logic::level_change_t change = logic::change_level(*enemy, 1);
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(enemy->level_value, 4);
    // Adding the plain difference of the maxima would give 25.6 here.
    EXPECT_EQ(enemy->raw_hp_value, 25.0);
}

TEST_F(Levels, AFarDeltaIsKeptWithinOneAndTheMaximum) {
    auto enemy = levelled(0x20000002, side_of(0, 0x01), 5);
    // 5 plus the largest 32-bit value does not fit in 32 bits, so the limits must hold without a
    // wrapped sum; a wrap would turn the rise into a fall to 1.
    logic::change_level(*enemy, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(enemy->level_value, 10);
    logic::change_level(*enemy, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(enemy->level_value, 1);
    // Nothing to change: no text, kind 0.
    const logic::level_change_t none = logic::change_level(*enemy, -1);
    EXPECT_FALSE(none.changed);
    EXPECT_TRUE(none.text.empty());
}

// ---- curse_t

TEST_F(Levels, CursingOneItemWithNothingWornFails) {
    auto user = plain(0x20000001, side_of(0, 0x01), rec_enemy);
    auto hero = plain(0x20000002, side_of(0x01, 0), rec_hero, 1, 1);
    bag(sword_, 0, false);  // unworn
    const std::uint32_t before = g(g_sel0);
    auto& curse = make<logic::curse_t>(user, vital_row(9, 1, 0, 0, 0.5f));
    EXPECT_FALSE(run(curse, hero));
    EXPECT_TRUE(lines().empty());
    // With no candidate the action fails without a line, and the unchanged state shows that
    // neither the rate nor a pick took a number from G20.
    EXPECT_EQ(g(g_sel0), before);
}

// A failed uncurse still writes a line, where a failed curse of one item stays silent. The sword
// is worn but not cursed, so it is no candidate even at rate 1.0.
TEST_F(Levels, UncursingOneWithNothingCursedStillShowsKey150) {
    auto user = plain(0x20000001, side_of(0x01, 0), rec_hero);
    bag(sword_, 10, false);
    auto& uncurse = make<logic::curse_t>(user, vital_row(9, 0, 0, 0, 1.0f));
    EXPECT_FALSE(run(uncurse, user));
    EXPECT_EQ(lines(), strings{"nothing cursed"});
}

TEST_F(Levels, CursingOnePicksAmongTheActingUnitsItemsFirst) {
    // The acting unit (record 500) wears the shield; the hero wears the
    // sword. Rate 1.0 lands without a draw; the pick draws once from G20
    // (uniform_below(1): no draw for one candidate).
    auto user = plain(0x20000001, side_of(0, 0x01), rec_enemy);
    auto hero = plain(0x20000002, side_of(0x01, 0), rec_hero, 1, 1);
    bag(sword_, 10, false);
    bag(shield_, 500, false);
    auto& curse = make<logic::curse_t>(user, vital_row(9, 1, 0, 0, 1.0f));
    act::subject_t& subject = hit_subject(curse, hero);
    ASSERT_TRUE(curse.compute(subject, target_of(hero)));
    EXPECT_EQ(cursed(), (std::vector<bool>{false, true}));
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find(" cursed"), std::string::npos);
    // No source record: no code 13.
    EXPECT_TRUE(subject.result_codes.empty());
}

TEST_F(Levels, CursingAllMarksEveryWornEntryOfTheTarget) {
    auto user = plain(0x20000001, side_of(0, 0x01), rec_enemy);
    auto hero = plain(0x20000002, side_of(0x01, 0), rec_hero, 1, 1);
    bag(sword_, 10, false);
    bag(shield_, 10, false);
    bag(sword_, 20, false);
    // A NaN rate chooses the form that takes all worn entries, where a numeric rate picks a single
    // one. NaN equals nothing, itself included, so this form cannot be recognised with ==.
    auto& curse = make<logic::curse_t>(user, vital_row(9, 1, 0, 0, nan_f));
    ASSERT_TRUE(run(curse, hero));
    EXPECT_EQ(cursed(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(lines(), strings{"[80ffff]Hero[] all cursed"});
    // Uncursing all with p0 0.
    auto& lift = make<logic::curse_t>(user, vital_row(9, 0, 0, 0, nan_f));
    ASSERT_TRUE(run(lift, hero));
    EXPECT_EQ(cursed(), (std::vector<bool>{false, false, false}));
}

TEST_F(Levels, TheCurseTestsGates) {
    auto user = plain(0x20000001, side_of(0, 0x01), rec_enemy);
    auto hero = plain(0x20000002, side_of(0x01, 0), rec_hero, 1, 1);
    auto object = plain(0x20000003, side_of(0, 0), rec_object, 2, 2);
    auto down = plain(0x20000004, side_of(0x01, 0), rec_hero, 3, 3);
    // Half a point is still above zero, yet the unit is refused like one that is down; a plain
    // test for HP greater than zero would let it through.
    down->raw_hp_value = 0.5;
    bag(sword_, 10, false);
    auto& curse = make<logic::curse_t>(user, vital_row(9, 1, 0, 0, 1.0f));
    EXPECT_EQ(curse.hit_code(target_of(object)), 1);
    EXPECT_EQ(curse.hit_code(target_of(down)), 1);
    // Passive 107 blocks a curse, not an uncurse.
    give(*hero, {.kind = 107});
    EXPECT_EQ(curse.hit_code(target_of(hero)), 1);
    EXPECT_TRUE(curse.hit_memo.empty());
    auto& uncurse = make<logic::curse_t>(user, vital_row(9, 0, 0, 0, 1.0f));
    // An uncurse needs a worn cursed entry.
    EXPECT_EQ(uncurse.hit_code(target_of(hero)), 1);
    // Flags the entry directly, without a curse action. The same uncurse object then answers 0,
    // which it could not do if its earlier refusal had been kept in the memo.
    rig_.game.bag_list.entries[0].flags |= tavrin::data::item_cursed;
    EXPECT_EQ(uncurse.hit_code(target_of(hero)), 0);
    EXPECT_EQ(uncurse.hit_memo.at(hero.get()), 0);
}

TEST_F(Levels, TwoHitQuestionsDrawAtMostOnce) {
    // Rate 0.5 with the target's selector 0: one G20 draw, then the cache.
    auto user = plain(0x20000001, side_of(0, 0x01), rec_enemy);
    auto hero = plain(0x20000002, side_of(0x01, 0), rec_hero, 1, 1);
    bag(sword_, 10, false);
    auto& curse = make<logic::curse_t>(user, vital_row(9, 1, 0, 0, 0.5f));
    // Seeded from the state before the question, so that it makes the same draw as the action.
    // Taking the state after is_hit() would predict the next number instead.
    tavrin::Xorshift::xorshift_t<32> expected(g(g_sel0));
    const double u = expected.uniform_real();
    const std::uint32_t other = g(g_other);
    const bool first = curse.is_hit(target_of(hero));
    const std::uint32_t after_one = g(g_sel0);
    const bool second = curse.is_hit(target_of(hero));
    EXPECT_EQ(first, 0.5 > u);
    EXPECT_EQ(second, first);
    EXPECT_EQ(after_one, expected.state());
    EXPECT_EQ(g(g_sel0), after_one);
    EXPECT_EQ(g(g_other), other);
}

TEST_F(Levels, TheSharedRollByRateAndSelector) {
    struct case_t {
        double rate;
        std::int32_t selector;
        // The expected code, or -1 where the outcome depends on the draw and is worked out from
        // the generator in the loop.
        std::int32_t code;
        // Whether the roll must raise the dungeon's change counter. A certain outcome without a
        // draw raises it too; in the table it is false for NaN alone.
        bool stale;
        bool draws_sel0;
        bool draws_other;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const case_t cases[] = {
        {nan, 0, 0, false, false, false},  // NaN lands, touching nothing
        {1.0, 0, 0, true, false, false},   // certain: no draw, still stale
        {2.5, 1, 0, true, false, false},      {0.0, 0, 1, true, false, false},  // never: no draw
        {-1.0, 1, 1, true, false, false},     {0.999999, 0, -1, true, true, false},
        {0.000001, 3, -1, true, false, true},
    };
    for (const case_t& c : cases) {
        // Read again for each case, because the states carry over: a draw in one case sets the
        // start of the next.
        const std::uint32_t sel0 = g(g_sel0);
        const std::uint32_t other = g(g_other);
        const int stale_before = rig_.game.dungeon_changes;
        const std::int32_t code = logic::roll_hit(system_, c.rate, c.selector);
        if (c.code >= 0) {
            EXPECT_EQ(code, c.code) << c.rate;
        } else {
            // Drawn: compare against the generator's own draw.
            tavrin::Xorshift::xorshift_t<32> expected(c.draws_sel0 ? sel0 : other);
            EXPECT_EQ(code, c.rate > expected.uniform_real() ? 0 : 1) << c.rate;
        }
        EXPECT_EQ(rig_.game.dungeon_changes > stale_before, c.stale) << c.rate;
        EXPECT_EQ(g(g_sel0) != sel0, c.draws_sel0) << c.rate;
        EXPECT_EQ(g(g_other) != other, c.draws_other) << c.rate;
    }
}

// ---- decurse_t

TEST_F(Levels, ADecurseOfOneKindLeavesOtherKindsAndOtherWearers) {
    auto hero = plain(0x20000001, side_of(0x01, 0), rec_hero);
    bag(sword_, 10, true);
    bag(shield_, 10, true);
    bag(sword_, 20, true);
    bag(sword_, 10, false);
    // p0 is the item kind to lift: 7 matches the sword, so the shield of kind 8 stays cursed.
    auto& lift = make<logic::decurse_t>(hero, vital_row(79, 7, 0, 0, 0.0f));
    EXPECT_TRUE(lift.global_before_compute(targets_));
    EXPECT_EQ(cursed(), (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(lines().size(), 1u);
    // Every kind: every worn entry of the hero, one line naming the hero.
    auto& all = make<logic::decurse_t>(
        hero, vital_row(79, std::numeric_limits<std::int32_t>::min(), 0, 0, 0.0f));
    EXPECT_TRUE(all.global_before_compute(targets_));
    // Of the hero's entries only the shield was still cursed by now. The sword of wearer 20 stays
    // cursed even with every kind asked for.
    EXPECT_EQ(cursed(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(lines(), strings{"[80ffff]Hero[] all uncursed"});
}

// ---- The planner's tests

TEST_F(Levels, TheCurseIsWorthUsingOnAnEnemyAndOnAHeroWithSomethingToCurse) {
    auto user = plain(0x20000001, side_of(0, 0x01), rec_enemy);
    auto hero = plain(0x20000002, side_of(0x01, 0), rec_hero, 1, 1);
    auto enemy = plain(0x20000003, side_of(0, 0x01), rec_enemy, 2, 2);
    auto aide = plain(0x20000004, side_of(0x02, 0), rec_second, 3, 3);
    const info::skillinf_t curse = vital_row(9, 1, 0, 0, 0.5f);
    const info::skillinf_t lift = vital_row(9, 0, 0, 0, 0.5f);
    // The worth tests answer 0 for worth using and 2 for not. The bag is still empty here, which
    // does not count against cursing an enemy.
    EXPECT_EQ(logic::curse_worth(*user, *enemy, curse, 0), 0);
    EXPECT_EQ(logic::curse_worth(*user, *aide, curse, 0), 2);
    EXPECT_EQ(logic::curse_worth(*user, *hero, lift, 0), 0);
    EXPECT_EQ(logic::curse_worth(*user, *hero, curse, 0), 2);
    bag(sword_, 10, false);
    // The same question gave 2 just before; the worn sword alone changes the answer.
    EXPECT_EQ(logic::curse_worth(*user, *hero, curse, 0), 0);
}

TEST_F(Levels, TheRepairIsWorthUsingByTheRatioAndThePlannersDraw) {
    auto user = plain(0x20000001, side_of(0, 0x01), rec_enemy);
    auto hurt = plain(0x20000002, side_of(0, 0x01), rec_enemy, 1, 1);
    auto whole = plain(0x20000003, side_of(0, 0x01), rec_enemy, 2, 2);
    auto object = plain(0x20000004, side_of(0, 0), rec_object, 3, 3);
    hurt->raw_hp_value = 0.0 + 1.0;  // r = 0.01: p = 0 + 1 x 0.99^1.5
    whole->raw_hp_value = 95.0;      // r = 0.95 > cell 34 (0.9)
    // The 23 in p1 is the gauge kind the test accepts; the same row with 26 is refused further
    // down.
    const info::skillinf_t row = vital_row(3, 0, 23, 10, 1.0f);
    EXPECT_EQ(logic::repair_worth(*user, *object, row, 0), 2);
    EXPECT_EQ(logic::repair_worth(*user, *whole, row, 0), 2);
    // The draw from the planner generator (the decision state's stream 3).
    auto expected = logic::ai_of(*user)->stream[3];
    const double p = std::pow(0.99, 1.5);
    const bool lands = p > expected.uniform_real();
    EXPECT_EQ(logic::repair_worth(*user, *hurt, row, 0), lands ? 0 : 2);
    // Equal streams show that the question took exactly one number.
    EXPECT_EQ(logic::ai_of(*user)->stream[3], expected);
    // Another gauge kind: not worth it.
    EXPECT_EQ(logic::repair_worth(*user, *hurt, vital_row(3, 0, 26, 10, 1.0f), 0), 2);
    // A kind-45 row of the healed unit turns the heal: not worth it.
    give(*hurt, {.kind = 45, .r1 = -1.0f});
    EXPECT_EQ(logic::repair_worth(*user, *hurt, row, 0), 2);
}

}  // namespace battle_vitals_levels
