// The vital gauge actions: restores and drains (kind 3), the TP cut
// (kind 26), the TP gift after damage (kind 58), the party's maxima
// (kind 80), the hunger restart (kind 83) and the queued skills (kinds 84
// and 86).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/logic/action/vitals/vital_actions.h"
#include "vitals_board.h"

namespace battle_vitals_gauges {

using namespace vitals_board;

const float nan_f = std::numeric_limits<float>::quiet_NaN();

class Gauges : public VitalsBoard {};

TEST_F(Gauges, AHealOfAFractionRestoresOnePoint) {
    // (0 x value + 0.3) x 1 = 0.3, raised to 1.0, truncated: 1. HP 50 -> 51.
    auto user = plain(0x20000001, side_of(0x02, 0), rec_hero);
    auto target = plain(0x20000002, side_of(0x02, 0), rec_enemy, 1, 0);
    target->raw_hp_value = 50.0;
    auto& repair = make<logic::repair_t>(user, vital_row(3, 0, 23, 10, 0.0f, 0.3f, 1.0f));
    ASSERT_TRUE(run(repair, target));
    EXPECT_EQ(target->raw_hp_value, 51.0);
    EXPECT_EQ(lines(), strings{"[ff8000]Slime[] HP +1[]"});
}

TEST_F(Gauges, AFullRestoreOfMpOnAnEnemyRestoresNothing) {
    // Base 27 of gauge 24: the player's maximum MP only for a player unit;
    // an enemy's maximum is 0, so the amount is 0 and the player's MP stays.
    auto user = plain(0x20000001, side_of(0x02, 0), rec_hero);
    auto enemy = plain(0x20000002, side_of(0, 0x01), rec_enemy, 1, 0);
    unit::set_player_mp(battle(), 12);
    auto& repair = make<logic::repair_t>(user, vital_row(3, 0, 24, 27, 0.0f));
    ASSERT_TRUE(run(repair, enemy));
    EXPECT_EQ(unit::player_mp(battle()), 12);
    EXPECT_EQ(lines(), strings{"[ff8000]Slime[] MP +0[]"});
}

TEST_F(Gauges, AFullRestoreOfTheHeroFillsItsMp) {
    auto hero = player();
    unit::set_player_mp(battle(), 12);
    auto& repair = make<logic::repair_t>(hero, vital_row(3, 0, 24, 27, 0.0f));
    ASSERT_TRUE(run(repair, hero));
    // Maximum 60: 12 + 60 written, read back capped at the maximum.
    EXPECT_EQ(unit::get_player_mp(battle()), 60);
    EXPECT_EQ(lines(), strings{"[80ffff]Hero[] MP +60[]"});
}

TEST_F(Gauges, ANegativeHealFactorDrainsAndReportsTheCrossingOfTwentyPercent) {
    // Amount 15; the target's kind-45 row (mask 0: applies) gives s = -1:
    // trunc(15 x -1) = -15; HP 30 -> 15 of 100: code 12, then 15 since
    // 100 x 15 / 100 = 15 <= 20 < 30.
    auto user = plain(0x20000001, side_of(0x02, 0), rec_hero);
    auto target = plain(0x20000002, side_of(0, 0x01), rec_reacting, 1, 0);
    target->raw_hp_value = 30.0;
    give(*target, {.kind = 45, .r1 = -1.0f});
    auto& repair = make<logic::repair_t>(user, vital_row(3, 0, 23, 10, 0.0f, 15.0f, 1.0f));
    act::subject_t& subject = hit_subject(repair, target);
    ASSERT_TRUE(repair.compute(subject, target_of(target)));
    EXPECT_EQ(target->raw_hp_value, 15.0);
    EXPECT_EQ(subject.result_codes, (std::vector<std::int32_t>{12, 15}));
    EXPECT_EQ(lines(), strings{"[ff8000]Imp[] HP -15[]"});
}

TEST_F(Gauges, ADrainThatFellsTheTargetGivesTheSideCode) {
    struct case_t {
        unit::side_t side;
        std::int32_t code;
    };
    const case_t cases[] = {{side_of(0x02, 0), 16}, {side_of(0, 0x01), 17}};
    for (const case_t& c : cases) {
        auto user = plain(0x20000001, side_of(0x02, 0), rec_hero);
        auto target = plain(0x20000002, c.side, rec_reacting, 1, 0);
        target->raw_hp_value = 10.0;
        give(*target, {.kind = 45, .r1 = -2.0f});
        auto& repair = make<logic::repair_t>(user, vital_row(3, 0, 23, 10, 0.0f, 15.0f, 1.0f));
        act::subject_t& subject = hit_subject(repair, target);
        ASSERT_TRUE(repair.compute(subject, target_of(target)));
        EXPECT_EQ(target->raw_hp_value, 0.0);
        EXPECT_EQ(subject.result_codes, (std::vector<std::int32_t>{12, c.code})) << c.code;
        targets_.clear();
        forget(*user);
        forget(*target);
    }
}

TEST_F(Gauges, ADrainWithRowByte81Bit5GivesNoCode) {
    auto user = plain(0x20000001, side_of(0x02, 0), rec_hero);
    auto target = plain(0x20000002, side_of(0, 0x01), rec_reacting, 1, 0);
    target->raw_hp_value = 30.0;
    give(*target, {.kind = 45, .r1 = -1.0f});
    info::skillinf_t row = vital_row(3, 0, 23, 10, 0.0f, 15.0f, 1.0f);
    row.set_u8_at(81, 0x20);
    auto& repair = make<logic::repair_t>(user, row);
    act::subject_t& subject = hit_subject(repair, target);
    ASSERT_TRUE(repair.compute(subject, target_of(target)));
    EXPECT_TRUE(subject.result_codes.empty());
}

TEST_F(Gauges, AHealOfASameSideUnitByATypeOneUnitGivesCode37) {
    records_[rec_hero].set_i32_at(28, 1);
    gamedata_test::write_table(tree_, "btUnit", records_);
    auto user = plain(0x20000001, side_of(0x02, 0), rec_hero);
    auto target = plain(0x20000002, side_of(0x02, 0), rec_reacting, 1, 0);
    target->raw_hp_value = 30.0;
    auto& repair = make<logic::repair_t>(user, vital_row(3, 0, 23, 10, 0.0f, 5.0f, 1.0f));
    act::subject_t& subject = hit_subject(repair, target);
    ASSERT_TRUE(repair.compute(subject, target_of(target)));
    EXPECT_EQ(target->raw_hp_value, 35.0);
    EXPECT_EQ(subject.result_codes, std::vector<std::int32_t>{37});
}

TEST_F(Gauges, TheKind115BoostScalesAPositiveAmount) {
    // Base 2 (the user's second stat, 5): (1 x 5 + 0) x 1 = 5. A kind-115
    // row of selector s counts for base s + 1; the counting row gives
    // m = 1.0 (byte 36) and a = 2.0 (byte 32): 5 x 1 + 2 + 5 = 12.
    auto user = plain(0x20000001, side_of(0x02, 0), rec_hero);
    auto target = plain(0x20000002, side_of(0x02, 0), rec_enemy, 1, 0);
    target->raw_hp_value = 10.0;
    give(*user, {.kind = 115, .value = 1, .r1 = 2.0f, .r2 = 1.0f});
    // A row whose word 24 is 1 does not count without row flags B bit 2.
    give(*user, {.kind = 115, .value = 1, .p2 = 1, .r1 = 100.0f, .r2 = 100.0f});
    auto& repair = make<logic::repair_t>(user, vital_row(3, 0, 23, 2, 1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(run(repair, target));
    EXPECT_EQ(target->raw_hp_value, 22.0);
}

TEST_F(Gauges, ARepairPassesOverAMissedDownOrObjectTarget) {
    auto user = plain(0x20000001, side_of(0x02, 0), rec_hero);
    auto down = plain(0x20000002, side_of(0x02, 0), rec_enemy, 1, 0);
    down->raw_hp_value = 0.5;
    auto object = plain(0x20000003, side_of(0, 0), rec_object, 2, 0);
    auto missed = plain(0x20000004, side_of(0x02, 0), rec_enemy, 3, 0);
    auto& repair = make<logic::repair_t>(user, vital_row(3, 0, 23, 10, 0.0f, 5.0f, 1.0f));
    EXPECT_FALSE(run(repair, down));
    EXPECT_FALSE(run(repair, object));
    EXPECT_FALSE(repair.compute(repair.subject_for(*missed), target_of(missed)));
    EXPECT_EQ(down->raw_hp_value, 0.5);
    EXPECT_EQ(missed->raw_hp_value, 100.0);
    EXPECT_TRUE(lines().empty());
}

// ---- down_mtg_t

TEST_F(Gauges, LoweringTpReportsTheCrossingsOfElevenAndOne) {
    struct case_t {
        std::int32_t before;
        float amount;
        std::int32_t after;
        std::vector<std::int32_t> codes;
        std::string line;
    };
    const case_t cases[] = {
        {15, 10.0f, 5, {33}, "[ff8000]Imp[] TP -10[]"},
        {3, 3.0f, 0, {34}, "[ff8000]Imp[] TP -3[]"},
        {30, 5.0f, 25, {}, "[ff8000]Imp[] TP -5[]"},
        {25, 5.0f, 20, {33}, "[ff8000]Imp[] TP -5[]"},
    };
    // The maximum fullness (cells 3 and 4) 100.
    texts_.config({{3, 100.0}, {4, 100.0}});
    for (const case_t& c : cases) {
        auto hero = player(rec_reacting);
        unit::set_player_hunger(battle(), c.before);
        auto enemy = plain(0x20000002, side_of(0, 0x01), rec_enemy, 3, 3);
        auto& cut = make<logic::down_mtg_t>(enemy, vital_row(26, 25, 0, 0, c.amount));
        act::subject_t& subject = hit_subject(cut, hero);
        logic::target_t& target = target_of(hero);
        ASSERT_TRUE(cut.compute(subject, target)) << c.before;
        EXPECT_EQ(unit::player_hunger(battle()), c.after) << c.before;
        EXPECT_EQ(subject.result_codes, c.codes) << c.before;
        EXPECT_EQ(target.decay_byte, 1) << c.before;
        EXPECT_EQ(lines(), strings{c.line}) << c.before;
        targets_.clear();
        forget(*hero);
        forget(*enemy);
    }
}

TEST_F(Gauges, KeptTpAndTheHerosProtectionStopTheCut) {
    texts_.config({{3, 100.0}, {4, 100.0}});
    auto hero = player();
    unit::set_player_hunger(battle(), 10);
    auto enemy = plain(0x20000002, side_of(0, 0x01), rec_enemy, 3, 3);
    // Passive 142 keeps TP against a use without a source record.
    give(*hero, {.kind = 142});
    auto& cut = make<logic::down_mtg_t>(enemy, vital_row(26, 25, 0, 0, 5.0f));
    EXPECT_FALSE(run(cut, hero));
    EXPECT_EQ(unit::player_hunger(battle()), 10);
}

TEST_F(Gauges, TheDifficultysBit5ProtectsTheHerosTp) {
    texts_.config({{3, 100.0}, {4, 100.0}});
    rig_.game.add_difficulty(3, 0x20);
    rig_.game.difficulty_value = 3;
    auto hero = player();
    unit::set_player_hunger(battle(), 10);
    auto enemy = plain(0x20000002, side_of(0, 0x01), rec_enemy, 3, 3);
    auto& cut = make<logic::down_mtg_t>(enemy, vital_row(26, 25, 0, 0, 5.0f));
    EXPECT_FALSE(run(cut, hero));
    EXPECT_EQ(unit::player_hunger(battle()), 10);
}

// ---- add_tp_t

TEST_F(Gauges, TheTpGiftNeedsDamageDealt) {
    texts_.config({{3, 100.0}, {4, 100.0}});
    auto hero = player();
    unit::set_player_hunger(battle(), 10);
    auto enemy = plain(0x20000002, side_of(0, 0x01), rec_enemy, 3, 3);
    auto& gift = make<logic::add_tp_t>(hero, vital_row(58, 7, 0, 0, 0.0f));
    logic::target_t& target = target_of(enemy);
    gift.global_after_compute(targets_, 2);
    EXPECT_EQ(unit::player_hunger(battle()), 10);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(targets_.size(), 1u);
    // With damage dealt: the player's record is appended and gains 7.
    target.damage_taken = 3.0;
    gift.global_after_compute(targets_, 2);
    EXPECT_EQ(unit::player_hunger(battle()), 17);
    ASSERT_EQ(targets_.size(), 2u);
    EXPECT_EQ(targets_.back()->unit, hero.get());
    EXPECT_EQ(lines(), strings{"[80ffff]Hero[] TP +7[]"});
}

TEST_F(Gauges, TheTpGiftIsTheHerosSideOnly) {
    texts_.config({{3, 100.0}, {4, 100.0}});
    auto hero = player();
    unit::set_player_hunger(battle(), 10);
    auto enemy = plain(0x20000002, side_of(0, 0x01), rec_enemy, 3, 3);
    auto& gift = make<logic::add_tp_t>(enemy, vital_row(58, 7, 0, 0, 0.0f));
    target_of(hero).damage_taken = 3.0;
    gift.global_after_compute(targets_, 2);
    EXPECT_EQ(unit::player_hunger(battle()), 10);
}

// ---- append_vital_t

TEST_F(Gauges, RaisingTheMaximaMovesTheBonusesWithinTheirLimits) {
    auto hero = player();
    dungeon().real_value = 99990.0;
    dungeon().fullness_bonus = -99995;
    auto& raise = make<logic::append_vital_t>(hero, vital_row(80, -20, 0, 0, 25.0f));
    EXPECT_TRUE(raise.is_hit(target_of(hero)));
    ASSERT_TRUE(run(raise, hero));
    EXPECT_EQ(dungeon().real_value, 99999.0);
    EXPECT_EQ(dungeon().fullness_bonus, -99999);
    const strings shown = suborders();
    EXPECT_EQ(lines(), (strings{"[80ffff]Hero[] max HP +25[]", "[80ffff]Hero[] max TP -20[]"}));
    EXPECT_NE(
        std::find_if(shown.begin(), shown.end(),
                     [](const std::string& s) { return s.find("show_hp_t") != std::string::npos; }),
        shown.end());
}

TEST_F(Gauges, NanAndTheSmallestWordChangeNothingAndStillSucceed) {
    auto hero = player();
    dungeon().real_value = 3.0;
    dungeon().fullness_bonus = 4;
    auto& raise = make<logic::append_vital_t>(
        hero, vital_row(80, std::numeric_limits<std::int32_t>::min(), 0, 0, nan_f));
    ASSERT_TRUE(run(raise, hero));
    EXPECT_EQ(dungeon().real_value, 3.0);
    EXPECT_EQ(dungeon().fullness_bonus, 4);
    EXPECT_TRUE(lines().empty());
}

TEST_F(Gauges, RaisingTheMaximaIsTheHerosAlone) {
    auto hero = player();
    auto aide = plain(0x20000002, side_of(0x02, 0), rec_second, 3, 3);
    auto& raise = make<logic::append_vital_t>(hero, vital_row(80, 5, 0, 0, 5.0f));
    EXPECT_FALSE(raise.is_hit(target_of(aide)));
    EXPECT_FALSE(raise.is_hit(target_of(aide)));
    EXPECT_EQ(raise.hit_memo.at(aide.get()), 1);
    EXPECT_FALSE(run(raise, aide));
    EXPECT_EQ(dungeon().fullness_bonus, 0);
}

// ---- reset_hunger_t, ensuite_t, handover_t

TEST_F(Gauges, TheHungerRestartZeroesTheStepCounter) {
    auto hero = player();
    battle().general_b = 17;
    auto& reset = make<logic::reset_hunger_t>(hero, vital_row(83, 0, 0, 0, 0.0f));
    EXPECT_TRUE(reset.global_before_compute(targets_));
    EXPECT_EQ(battle().general_b, 0);
}

TEST_F(Gauges, QueuedSkillsGoToTheFollowUpQueueAndTheHandOverHeap) {
    std::vector<info::skillinf_t> skills{action_board::effect_row(2, 0, 0, 0, 0, 0x22000200),
                                         action_board::effect_row(2, 0, 0, 0, 0, 0x22000300)};
    gamedata_test::write_table(tree_, "btSkill", skills);
    info::invalidate_tables();
    auto hero = player();
    auto enemy = plain(0x20000002, side_of(0, 0x01), rec_enemy, 3, 3);
    // The follow-up queue takes the hero's skills only; the first push
    // finds it empty.
    auto& follow = make<logic::ensuite_t>(hero, vital_row(86, 0x22000200, 0, 0, 0.0f));
    follow.global_after_compute(targets_, 2);
    follow.global_after_compute(targets_, 2);
    auto& other = make<logic::ensuite_t>(enemy, vital_row(86, 0x22000300, 0, 0, 0.0f));
    other.global_after_compute(targets_, 2);
    auto& missing = make<logic::ensuite_t>(hero, vital_row(86, 0x22000999, 0, 0, 0.0f));
    missing.global_after_compute(targets_, 2);
    ASSERT_EQ(battle().queued_skills.size(), 2u);
    EXPECT_EQ(battle().queued_skills[0].skill->id(), 0x22000200);
    EXPECT_TRUE(battle().queued_skills[0].first);
    EXPECT_FALSE(battle().queued_skills[1].first);
    // The hand-over heap takes anyone's, highest priority on top.
    make<logic::handover_t>(enemy, vital_row(84, 0x22000300, 5, 0, 0.0f))
        .global_after_compute(targets_, 2);
    make<logic::handover_t>(hero, vital_row(84, 0x22000200, 9, 0, 0.0f))
        .global_after_compute(targets_, 2);
    ASSERT_EQ(battle().handovers.entries.size(), 2u);
    EXPECT_EQ(battle().handovers.top().priority, 9);
    EXPECT_EQ(battle().handovers.top().skill->id(), 0x22000200);
    EXPECT_EQ(battle().handovers.top().unit, -1);
}

}  // namespace battle_vitals_gauges
