// The condition row (kind 4): applicability, the near and far chances, the
// resistance and immunity, the user's strengthening rows, the re-grant
// test of player units, the memo per unit, reflection and the planner's
// usefulness test; with the positions of the two condition streams.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/emit/condition_grant.h"
#include "battle/rules/logic/action/conditions/condition_action.h"
#include "battle/rules/logic/action/conditions/condition_rules.h"
#include "condition_board.h"

namespace condition_board {
namespace kind4_test {

constexpr std::int32_t plain = 0x24000001;
constexpr std::int32_t renewable = 0x24000003;
constexpr std::int32_t mirrored = 0x24000005;
constexpr std::int32_t half_mirrored = 0x24000006;
constexpr std::int32_t item_levels = 0x24000014;
constexpr std::int32_t resist_carrier = 0x70000001;
constexpr std::int32_t strong_carrier = 0x70000002;
constexpr std::int32_t reflect_carrier = 0x70000003;
constexpr std::int32_t weak_resist_carrier = 0x70000004;
constexpr std::int32_t half_resist_carrier = 0x70000005;

class ConditionRow : public Board {
protected:
    ConditionRow() {
        Tables(
            {Condition({.id = plain, .lo = 3, .hi = 3}),
             Condition({.id = renewable, .lo = 3, .hi = 3, .flags_51 = 0x01}),
             Condition({.id = mirrored, .lo = 3, .hi = 3}, mirrored),
             Condition({.id = half_mirrored, .lo = 3, .hi = 3}, 0, plain),
             Condition({.id = item_levels})},
            {carrier_row(resist_carrier, 3, plain, 0, 1.0f, 1.0f, 1.0f),
             carrier_row(weak_resist_carrier, 3, plain, 0, 0.99f, 0.99f, 0.99f),
             carrier_row(strong_carrier, 100, plain, 0, 2.0f), carrier_row(reflect_carrier, 101, 0),
             carrier_row(half_resist_carrier, 3, plain, 0, 0.5f, 0.5f, 0.5f)});
        user_unit_ = Unit(0, 1, 100, 2, 2);
        Start(user_unit_);
    }

    // A kind-4 row of `condition` with the near and far chances.
    logic::condition_t& Row(std::int32_t condition, float r0, float r1 = nan_real) {
        return Make<logic::condition_t>(effect(
            {.kind = 4, .word_32 = condition, .real_52 = r0, .real_56 = r1, .flags_84 = 0x20}));
    }

    std::shared_ptr<conditions_testing::record_hp_unit_t> user_unit_;
};

// The user stands on (2, 2); a player-side target draws from G3.
TEST_F(ConditionRow, TheNearChanceServesAdjacentCellsAndTheFarChanceTheOthers) {
    struct case_t {
        std::int32_t x, y;
        float r1;
        bool accepted;
    };
    // The draw u lies in [0.3, 0.8): below the far chance only.
    const std::uint32_t seed = seed_drawing(0.3, 0.8);
    const case_t cases[] = {
        {3, 2, 0.8f, false}, {3, 3, 0.8f, false},     {1, 1, 0.8f, false},     {4, 2, 0.8f, true},
        {2, 4, 0.8f, true},  {4, 2, nan_real, false}, {3, 3, nan_real, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) +
                     " r1=" + std::to_string(c.r1));
        auto target = Unit(0x04, 0, 100, c.x, c.y);
        logic::condition_t& row = Row(plain, 0.3f, c.r1);
        G3() = seed;
        EXPECT_EQ(row.resolve_once(Target(target), &Record(plain)), c.accepted);
        // One draw of the chance, none for the zero resistance.
        EXPECT_EQ(G3(), after_draws(seed, 1));
        system().units.erase(target->serial);
    }
}

TEST_F(ConditionRow, ACertainChanceDrawsNothingAndAnEnemyDrawsFromTheSecondStream) {
    auto enemy = Unit(0, 1, 100, 3, 2);
    G3() = 0x111u;
    G4() = 0x222u;
    EXPECT_EQ(Row(plain, 100.0f).add_condition(Target(enemy), Record(plain)), 1);
    EXPECT_TRUE(Row(plain, 100.0f).resolve_once(Target(enemy), &Record(plain)));
    EXPECT_EQ(G3(), 0x111u);
    EXPECT_EQ(G4(), 0x222u);
    // Both chances NaN: succeeded without a draw.
    EXPECT_EQ(Row(plain, nan_real).add_condition(Target(enemy), Record(plain)), 0);
    EXPECT_EQ(G4(), 0x222u);
    // 0.5 on an enemy (hostile byte set): one draw from G4.
    Row(plain, 0.5f).resolve_once(Target(enemy), &Record(plain));
    EXPECT_EQ(G3(), 0x111u);
    EXPECT_EQ(G4(), after_draws(0x222u, 1));
}

TEST_F(ConditionRow, AResistanceOfOneIsImmunityWithoutADraw) {
    struct case_t {
        std::int32_t carrier;
        bool drawn;
    };
    const std::uint32_t seed = seed_drawing(0.0, 0.99);
    for (const case_t c : {case_t{resist_carrier, false}, case_t{weak_resist_carrier, true}}) {
        SCOPED_TRACE(c.carrier);
        auto enemy = Unit(0, 1, 100, 3, 2);
        Give(*enemy, c.carrier);
        G4() = seed;
        // A chance of 1.0 is sure without a draw; only the resistance may
        // draw: 0.99 against u below it refuses.
        EXPECT_FALSE(Row(plain, 1.0f).resolve_once(Target(enemy), &Record(plain)));
        EXPECT_EQ(G4(), c.drawn ? after_draws(seed, 1) : seed);
        system().units.erase(enemy->serial);
    }
}

TEST_F(ConditionRow, TwoStrengtheningRowsRaiseTheChanceAndLowerTheResistance) {
    // Two rows with real0 2: 0.25 + 2 x (2 - 1) x 0.25 = 0.75; 0.5 - 2 x
    // (2 - 1) x 0.5 / 2 = 0.0.
    Give(*user_unit_, strong_carrier, 2);
    logic::condition_t& row = Row(plain, 0.25f);
    EXPECT_DOUBLE_EQ(logic::raise_chance(row, Record(plain), 0.25), 0.75);
    EXPECT_DOUBLE_EQ(logic::lower_resistance(row, Record(plain), 0.5), 0.0);
    // Another condition is not strengthened.
    EXPECT_DOUBLE_EQ(logic::raise_chance(row, Record(renewable), 0.25), 0.25);
    // The resistance of 0.5 left at 0.0 makes no draw after the chance.
    auto enemy = Unit(0, 1, 100, 3, 2);
    Give(*enemy, half_resist_carrier);
    G4() = seed_drawing(0.0, 0.75);
    const std::uint32_t seed = G4();
    EXPECT_TRUE(row.resolve_once(Target(enemy), &Record(plain)));
    EXPECT_EQ(G4(), after_draws(seed, 1));
}

TEST_F(ConditionRow, APlayerHoldingTheConditionIsNeverRefusedAtTheDefaultCell) {
    auto player = Unit(0x01, 0, 100, 3, 2);
    logic::grant_condition(nullptr, *player, Record(renewable), 0, logic::unset_turns, 0);
    ASSERT_TRUE(player->has_group(renewable));
    G3() = 0x333u;
    EXPECT_TRUE(Row(renewable, 100.0f).resolve_once(Target(player), &Record(renewable)));
    EXPECT_EQ(G3(), 0x333u);
}

TEST_F(ConditionRow, ItemLevelsNeverApplyToAnEnemyNorAnythingToAFallenUnit) {
    auto enemy = Unit(0, 1, 100, 3, 2);
    logic::condition_t& row = Row(item_levels, 100.0f);
    EXPECT_FALSE(logic::condition_applies(row, Target(enemy), &Record(item_levels)));
    EXPECT_TRUE(logic::condition_applies(row, Target(enemy), &Record(plain)));
    EXPECT_FALSE(logic::condition_applies(row, Target(enemy), nullptr));
    enemy->raw_hp_value = 0.5;
    EXPECT_FALSE(logic::condition_applies(row, Target(enemy), &Record(plain)));
}

TEST_F(ConditionRow, ASecondAskForOneUnitReadsTheMemo) {
    auto enemy = Unit(0, 1, 100, 3, 2);
    logic::condition_t& row = Row(plain, 0.5f);
    G4() = 0x4444u;
    logic::target_t& first = Target(enemy);
    logic::target_t& second = Target(enemy);
    const bool answer = row.resolve_once(first, &Record(plain));
    // Another record of the same unit, even another condition: the memo.
    EXPECT_EQ(row.resolve_once(second, &Record(renewable)), answer);
    EXPECT_EQ(G4(), after_draws(0x4444u, 1));
    // A condition that cannot apply stores nothing and answers false.
    EXPECT_FALSE(row.resolve_once(first, &Record(item_levels)));
}

TEST_F(ConditionRow, AFirstReflectedIdOfZeroNeverReflects) {
    auto enemy = Unit(0, 1, 100, 3, 2);
    Give(*enemy, reflect_carrier);
    logic::condition_t& row = Row(half_mirrored, 100.0f);
    act::subject_t& subject = Subject(*enemy);
    EXPECT_TRUE(row.compute(subject, Target(enemy)));
    EXPECT_TRUE(enemy->has_group(half_mirrored));
    EXPECT_FALSE(user_unit_->has_group(plain));
    EXPECT_FALSE(subject.reflected_back);
}

TEST_F(ConditionRow, AReflectedConditionGoesToTheUserAndIsLoggedOncePerUnit) {
    auto enemy = Unit(0, 1, 100, 3, 2);
    Give(*enemy, reflect_carrier);
    logic::condition_t& row = Row(mirrored, 100.0f);
    act::subject_t& subject = Subject(*enemy);
    // The hit test answers only whether it applies (no draw).
    EXPECT_TRUE(row.is_hit(Target(enemy)));
    EXPECT_TRUE(row.compute(subject, Target(enemy)));
    EXPECT_FALSE(enemy->has_group(mirrored));
    EXPECT_TRUE(user_unit_->has_group(mirrored));
    EXPECT_TRUE(subject.reflected_back);
    // The skill has no group-1 name: text 199 without a hook, channel 3.
    int reflection_lines = 0;
    for (const std::string& line : Suborders()) {
        reflection_lines += line.rfind("  show_log_t<3>", 0) == 0;
    }
    EXPECT_EQ(reflection_lines, 1);
    const strings lines = Suborders();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  show_log_t<3> moment=3 act=41 text=\"K199 [ff8000]Slime[]\" "
                        "suppress=null log_owner=gone"),
              lines.end())
        << ::testing::PrintToString(lines);
    // A second reflection by the same unit in this act only calls the hook.
    int called = 0;
    const std::function<void()> hook = [&called] { ++called; };
    const std::size_t before = act_->suborders.size();
    logic::log_reflection(row, subject, Target(enemy), &hook);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(act_->suborders.size(), before);
}

TEST_F(ConditionRow, ARefusedTargetWithoutAHitLevelIsMarkedNotAffected) {
    auto enemy = Unit(0, 1, 100, 3, 2);
    Give(*enemy, resist_carrier);
    logic::condition_t& row = Row(plain, 100.0f);
    std::int32_t hit = 0;
    act::subject_t& subject = Subject(*enemy, 0);
    EXPECT_FALSE(row.apply(subject, hit, Target(enemy), true, nullptr));
    EXPECT_EQ(hit, 1);
    // Not allowed: nothing at all.
    hit = 0;
    EXPECT_FALSE(row.apply(subject, hit, Target(enemy), false, nullptr));
    EXPECT_EQ(hit, 0);
}

TEST_F(ConditionRow, ExtraTurnsAreDrawnFromTheDurationStream) {
    auto enemy = Unit(0, 1, 100, 3, 2);
    // Turns 2 for every class, up to 3 extra: one draw from G5.
    logic::condition_t& row = Make<logic::condition_t>(effect({.kind = 4,
                                                               .word_32 = plain,
                                                               .word_36 = 2,
                                                               .word_40 = 2,
                                                               .word_44 = 2,
                                                               .real_52 = 100.0f,
                                                               .real_60 = 3.7f}));
    G5() = 0x5555u;
    tavrin::Xorshift::xorshift_t<32> copy(0x5555u);
    const auto extra = static_cast<std::int32_t>(copy.uniform_below(4));
    act::subject_t& subject = Subject(*enemy);
    EXPECT_TRUE(row.compute(subject, Target(enemy)));
    EXPECT_EQ(G5(), copy.state());
    double turns = 0.0;
    for (const auto& entry : *enemy->passive_groups()) {
        if (entry.id == plain) {
            turns = entry.value;
        }
    }
    EXPECT_EQ(turns, 2.0 + extra);
}

TEST_F(ConditionRow, NoExtraTurnsAreDrawnForANaNOrNegativeLimitOrTableTurns) {
    struct case_t {
        std::int32_t turns;
        float r2;
    };
    const case_t cases[] = {{2, nan_real}, {2, -5.0f}, {2, 0.9f}, {logic::unset_turns, 3.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.r2);
        auto enemy = Unit(0, 1, 100, 3, 2);
        logic::condition_t& row = Make<logic::condition_t>(effect({.kind = 4,
                                                                   .word_32 = plain,
                                                                   .word_36 = c.turns,
                                                                   .word_40 = c.turns,
                                                                   .word_44 = c.turns,
                                                                   .real_52 = 100.0f,
                                                                   .real_60 = c.r2}));
        G5() = 0x5555u;
        EXPECT_TRUE(row.compute(Subject(*enemy), Target(enemy)));
        // The record's own pair {3, 3} needs no draw either.
        EXPECT_EQ(G5(), 0x5555u);
        system().units.erase(enemy->serial);
    }
}

TEST_F(ConditionRow, ThePlannerTestsTouchHoldingAndImmunity) {
    auto ally = Unit(0x04, 0, 100, 3, 2);
    auto enemy = Unit(0, 1, 100, 4, 2);
    const info::skillinf_t row = effect({.kind = 4, .word_32 = plain});
    EXPECT_EQ(logic::condition_usefulness(*user_unit_, *enemy, row, 0), 0);
    // Immune on the user's side (the user is an enemy too): not useful.
    Give(*enemy, resist_carrier);
    EXPECT_EQ(logic::condition_usefulness(*user_unit_, *enemy, row, 0), 2);
    // Immunity on the other side does not count.
    Give(*ally, resist_carrier);
    EXPECT_EQ(logic::condition_usefulness(*user_unit_, *ally, row, 0), 0);
    logic::grant_condition(nullptr, *ally, Record(plain), 0, logic::unset_turns, 0);
    EXPECT_EQ(logic::condition_usefulness(*user_unit_, *ally, row, 0), 2);
}

}  // namespace kind4_test
}  // namespace condition_board
