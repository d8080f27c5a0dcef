// The attack on one target: joint and reflected attacks, the knock-out
// rule, the lines and result codes, broken conditions, drains and the
// split and call requests.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "attack_board.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/system.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tools/battle_kit/state/order_dump.h"

namespace battle_damage_execution {

using namespace attack_board;
using strings = std::vector<std::string>;

// The board's numbers (see damage_test.cpp): the user (record 10)
// deals 49 to a record-500 defender with the plain typed-A row (base 50,
// defence 0.5); a crit-100 row deals 57 (50 + cell 158 = 7, no defence).
class AttackExecution : public AttackBoard {
protected:
    void SetUp() override {
        AttackBoard::SetUp();
        texts_.config({{158, 7.0}});
        level_.set_f32_at(12, 1.0f);
        level_.set_f32_at(16, 1.0f);
        battle().difficulty = &level_;
        user_ = plain(0x20000001, side_of(0x01, 0), rec_attacker, 1, 1);
    }

    // The attack of the user with `spec` on `unit`, whose subject is hit
    // (level 2): execute's answer.
    bool hit(const std::shared_ptr<unit::unit_t>& unit, const attack_spec_t& spec,
             bool new_act = true) {
        if (new_act || attack_ == nullptr) {
            make_attack(user_, attack_row(spec));
        }
        logic::target_t& target = target_of(unit);
        act::subject_t& subject = subject_of(unit);
        subject.hit() = std::max(subject.hit(), 2);
        return attack_->execute(subject, target, targets_);
    }
    logic::target_t& target_of(const std::shared_ptr<unit::unit_t>& unit) {
        for (const auto& t : targets_) {
            if (t->unit == unit.get()) {
                return *t;
            }
        }
        return add_target(unit);
    }
    strings suborders() const {
        const battle_kit::order_dump_t dump = battle_kit::dump_act(*act_);
        EXPECT_TRUE(dump.missing.empty());
        return strings(dump.lines.begin() + 1, dump.lines.end());
    }
    std::string act_field() { return "act=" + std::to_string(globals().kept.act_serial); }
    // A group entry with a passive row, so that the group erase keeps the
    // others.
    void hold_group(battle_kit::test_unit_t& unit, std::int32_t group) {
        const info::passiveinf_t& row = rows_.make({.carrier = group, .kind = 1});
        tavrin::data::condition_entry_t entry;
        entry.id = group;
        entry.passive = &row;
        entry.key = 1;
        unit.groups.insert(entry);
        unit.clear_caches();
    }

    info::difficultyinf_t level_{};
    std::shared_ptr<battle_kit::test_unit_t> user_;
};

const std::string tail = " suppress=null log_owner=gone";
const std::string linked_tail = " suppress=live log_owner=gone";

TEST_F(AttackExecution, AnInstantKillLogsTwelveAlone) {
    // Golden: the race kill deals the nines (b = max(100, 30, 49): 999.9...)
    // and logs text 12 only; no critical test ran, so no line 13.
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    d->raw_hp_value = 30.0;
    EXPECT_TRUE(hit(d, {.flags2 = 0x01, .race = type_500}));
    EXPECT_TRUE(subject_of(d).instant_kill);
    EXPECT_TRUE(subject_of(d).died);
    EXPECT_EQ(suborders(), (strings{"  show_log_t<4> moment=4 " + act_field() +
                                    " text=\"[ff8000]Slime[] falls at once\"" + tail}));
    EXPECT_EQ(target_of(d).damage_taken, std::nextafter(1000.0, 0.0));
}

TEST_F(AttackExecution, ACriticalHitLogsThirteenThenTheNumberLine) {
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    EXPECT_TRUE(hit(d, {.crit = 100}));
    EXPECT_EQ(subject_of(d).hit(), 3);
    // 100 - 57 = 43: the shown change is -57, text 14 with its size.
    EXPECT_EQ(suborders(), (strings{"  show_log_t<4> moment=4 " + act_field() +
                                        " text=\"A critical hit\"" + tail,
                                    "  show_log_t<4> moment=4 " + act_field() +
                                        " text=\"[ff8000]Slime[] takes 57[]\"" + linked_tail}));
    EXPECT_EQ(d->raw_hp_value, 43.0);
    ASSERT_NE(target_of(d).line_flag, nullptr);
    EXPECT_FALSE(*target_of(d).line_flag);
}

TEST_F(AttackExecution, AReflectedAttackHurtsTheUserAndLogsTheReflectionOncePerUnit) {
    // Golden: kind 101 reflects every reflectable row (byte 84 bit 5). The
    // 49 go back to the user (100 -> 51); text 198 names the skill (group 1
    // has "Smash"), then the user's number line.
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    give(*d, {.kind = 101});
    EXPECT_TRUE(hit(d, {.flags_a = 0x20}));
    EXPECT_TRUE(subject_of(d).reflected_back);
    EXPECT_EQ(user_->raw_hp_value, 51.0);
    EXPECT_EQ(d->raw_hp_value, 100.0);
    EXPECT_EQ(suborders(),
              (strings{"  show_log_t<3> moment=3 " + act_field() +
                           " text=\"[ff8000]Slime[] turns [ff80ff]Smash[] back\"" + tail,
                       "  show_log_t<4> moment=4 " + act_field() +
                           " text=\"[80ffff]Hero[] takes 49[]\"" + linked_tail}));
    const std::shared_ptr<bool> first_line = user_target_->line_flag;
    // The same unit again in this act: no second reflection line; the
    // user's earlier number line is now suppressed. The shown change is the
    // act's total (100 -> 2: 98).
    EXPECT_TRUE(hit(d, {.flags_a = 0x20}, false));
    const strings lines = suborders();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "  show_log_t<4> moment=4 " + act_field() +
                            " text=\"[80ffff]Hero[] takes 98[]\"" + linked_tail);
    EXPECT_TRUE(*first_line);
    EXPECT_EQ(act_->reflection_logged.size(), 1u);
}

TEST_F(AttackExecution, ASkillWithoutANameReflectsWithText199) {
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    give(*d, {.kind = 101});
    EXPECT_TRUE(hit(d, {.flags_a = 0x20, .id = 0x22000777}));
    EXPECT_EQ(suborders().at(0), "  show_log_t<3> moment=3 " + act_field() +
                                     " text=\"[ff8000]Slime[] turns it back\"" + tail);
}

TEST_F(AttackExecution, AKnockOutUnitStaysAtOneIsQueuedAndIgnoredWhileKnockedOut) {
    auto d = npc(0x20000002, side_of(0, 0x01), rec_knock_out, 2, 1);
    d->raw_hp_value = 30.0;
    EXPECT_TRUE(hit(d, {}));
    EXPECT_EQ(d->raw_hp_value, 1.0);
    ASSERT_NE(battle().knock_out_list, nullptr);
    EXPECT_EQ(*battle().knock_out_list, (std::deque<std::uint32_t>{0x20000002u}));
    EXPECT_EQ(logic::ai_of(*d)->knock_out_counter, 1);
    // Record 600 reacts: 30 % -> 1 %: code 15 (not below 1 HP, so no 16/17).
    EXPECT_EQ(subject_of(d).result_codes, std::vector<std::int32_t>{15});
    // While its counter is set later attacks pass it by.
    EXPECT_FALSE(hit(d, {}));
    EXPECT_EQ(battle().knock_out_list->size(), 1u);
    // Once cleared, the next lethal hit queues it again.
    logic::ai_of(*d)->knock_out_counter = 0;
    EXPECT_TRUE(hit(d, {}));
    EXPECT_EQ(battle().knock_out_list->size(), 2u);
}

TEST_F(AttackExecution, AKnockOutCounterFromAComputerAttackerIsItsCounterPlusOne) {
    auto attacker = npc(0x20000005, side_of(0, 0x01), rec_attacker, 3, 3);
    auto d = npc(0x20000002, side_of(0, 0x01), rec_knock_out, 2, 1);
    d->raw_hp_value = 10.0;
    logic::ai_of(*attacker)->knock_out_counter = 2;
    user_ = nullptr;
    make_attack(attacker, attack_row({}));
    logic::target_t& target = add_target(d);
    act::subject_t& subject = subject_of(d);
    subject.hit() = 2;
    EXPECT_TRUE(attack_->execute(subject, target, targets_));
    EXPECT_EQ(logic::ai_of(*d)->knock_out_counter, 3);
    // The saturating form: max(1, 2147483647 + 1 kept at 2147483647).
    logic::ai_of(*d)->knock_out_counter = 0;
    logic::ai_of(*attacker)->knock_out_counter = 2147483647;
    d->raw_hp_value = 10.0;
    logic::damage_application_t request;
    logic::passive_view_t view{nullptr, attacker.get()};
    request.subject = &subject_of(d);
    request.defender = &target;
    request.attacker = user_target_.get();
    request.attacker_view = &view;
    request.defender_hp = 10.0;
    request.damage = 49.0;
    logic::apply_damage(*attack_, request);
    EXPECT_EQ(logic::ai_of(*d)->knock_out_counter, 2147483647);
    // The attacker's sides-hit mask holds the defender's side word.
    EXPECT_EQ(logic::ai_of(*attacker)->sides_hit, d->side.word());
}

TEST_F(AttackExecution, AKnockOutUnitHittingItselfDiesAndKeepsItsHp) {
    // Record 600 has stat 2 = 1 and stat 3 = 1: 10 - 0.5 = 9.5 -> 9 against
    // its own 5 HP.
    user_ = plain(0x20000003, side_of(0x01, 0), rec_knock_out, 4, 4);
    user_->raw_hp_value = 5.0;
    make_attack(user_, attack_row({}));
    act::subject_t& subject = subject_of(user_);
    subject.hit() = 2;
    EXPECT_TRUE(attack_->execute(subject, *user_target_, targets_));
    EXPECT_TRUE(subject_of(user_).died);
    EXPECT_EQ(user_->raw_hp_value, 5.0);
}

// The HP change that takes a unit below 1 names its killer, which the
// act's defeat registration reads: the user deals 49, so a defender of 100
// stands (nobody named) and one of 30 falls (the user named); a later
// lethal change of the same act keeps the first killer; a knock-out unit
// kept at 1 names nobody; a reflected hit names the reflecting defender as
// the user's killer.
TEST_F(AttackExecution, TheLethalChangeNamesItsKiller) {
    auto standing = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    EXPECT_TRUE(hit(standing, {}));
    EXPECT_EQ(standing->raw_hp_value, 51.0);
    EXPECT_EQ(target_of(standing).killer, 0u);

    auto falling = plain(0x20000003, side_of(0, 0x01), rec_defender, 3, 1);
    falling->raw_hp_value = 30.0;
    EXPECT_TRUE(hit(falling, {}, false));
    EXPECT_LT(falling->raw_hp_value, 1.0);
    EXPECT_EQ(target_of(falling).killer, 0x20000001u);
    target_of(falling).killer = 0x20000009u;
    hit(falling, {}, false);
    EXPECT_EQ(target_of(falling).killer, 0x20000009u);

    auto knocked = npc(0x20000004, side_of(0, 0x01), rec_knock_out, 4, 1);
    knocked->raw_hp_value = 30.0;
    EXPECT_TRUE(hit(knocked, {}, false));
    EXPECT_EQ(knocked->raw_hp_value, 1.0);
    EXPECT_EQ(target_of(knocked).killer, 0u);

    auto mirror = plain(0x20000005, side_of(0, 0x01), rec_defender, 5, 1);
    give(*mirror, {.kind = 101});
    user_->raw_hp_value = 30.0;
    EXPECT_TRUE(hit(mirror, {.flags_a = 0x20}));
    EXPECT_LT(user_->raw_hp_value, 1.0);
    EXPECT_EQ(user_target_->killer, 0x20000005u);
    EXPECT_EQ(target_of(mirror).killer, 0u);
}

TEST_F(AttackExecution, CodeFifteenOnlyWhenTheHpCrossesTwentyPercent) {
    struct case_t {
        double hp;
        std::vector<std::int32_t> codes;
    };
    // Exactly-1 rows: 21 -> 20 crosses, 20 -> 19 does not; 1 -> 0 falls
    // (the user is on the other side: 17).
    const case_t cases[] = {{21.0, {15}}, {20.0, {}}, {1.0, {17}}};
    std::uint32_t serial = 0x20000010;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.hp);
        auto d = plain(serial++, side_of(0, 0x01), rec_reacting, 2, 1);
        d->raw_hp_value = c.hp;
        EXPECT_TRUE(hit(d, {.flags2 = 0x40}));
        EXPECT_EQ(subject_of(d).result_codes, c.codes);
        EXPECT_EQ(target_of(d).hit_reacted, 1);
    }
    // Bit 0 of the act's option byte: code 12 first.
    auto asked = plain(serial++, side_of(0, 0x01), rec_reacting, 2, 1);
    asked->raw_hp_value = 21.0;
    make_attack(user_, attack_row({.flags2 = 0x40}));
    act_->options |= 0x01;
    EXPECT_TRUE(hit(asked, {.flags2 = 0x40}, false));
    EXPECT_EQ(subject_of(asked).result_codes, (std::vector<std::int32_t>{12, 15}));
    // Byte 81 bit 5 of the row: no codes.
    auto quiet = plain(serial++, side_of(0, 0x01), rec_reacting, 2, 1);
    quiet->raw_hp_value = 21.0;
    EXPECT_TRUE(hit(quiet, {.flags2 = 0x40, .flags_81 = 0x20}));
    EXPECT_TRUE(subject_of(quiet).result_codes.empty());
}

TEST_F(AttackExecution, AJointAttackWithoutNeighboursIsANormalAttack) {
    // Base kind 28 (the level): the user at level 1: 10 x 1 = 10, -0.5:
    // 9.
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 5, 5);
    EXPECT_TRUE(hit(d, {.flags2 = 0x10}));
    EXPECT_EQ(d->raw_hp_value, 91.0);
    // A companion next to the defender (Chebyshev 1) at level 3 attacks
    // instead: 30 - 0.5 = 29.5 -> 29; one two cells away does not.
    auto near = plain(0x20000003, side_of(0x02, 0), rec_partner, 6, 6);
    near->level_value = 3;
    auto far = plain(0x20000004, side_of(0x02, 0), rec_partner, 7, 5);
    far->level_value = 5;
    auto e = plain(0x20000006, side_of(0, 0x01), rec_defender, 5, 5);
    add_target(near);
    add_target(far);
    EXPECT_TRUE(hit(e, {.flags2 = 0x10}));
    EXPECT_EQ(e->raw_hp_value, 71.0);
}

TEST_F(AttackExecution, OnlyTheLowestBreakableGroupBreaks) {
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    hold_group(*d, 0x24000011);
    hold_group(*d, 0x24000010);
    // Certain chances for both groups: walked in ascending id, the first
    // success ends the walk.
    give(*d, {.kind = 55, .value = 0x24000011, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
    give(*d, {.kind = 55, .value = 0x24000010, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
    make_attack(user_, attack_row({}));
    logic::target_t& target = add_target(d);
    EXPECT_TRUE(logic::break_conditions(*act_, *d, &target, 0, attack_->params));
    EXPECT_FALSE(d->has_group(0x24000010));
    EXPECT_TRUE(d->has_group(0x24000011));
    EXPECT_EQ(target.conditions_changed, 1);
    // No row breaks anything: group 0x24000019 breaks by itself.
    auto e = plain(0x20000003, side_of(0, 0x01), rec_defender, 3, 1);
    hold_group(*e, 0x24000019);
    EXPECT_TRUE(logic::break_conditions(*act_, *e, nullptr, 0, nullptr));
    EXPECT_FALSE(e->has_group(0x24000019));
    // Without conditions nothing breaks.
    auto f = plain(0x20000004, side_of(0, 0x01), rec_defender, 4, 1);
    EXPECT_FALSE(logic::break_conditions(*act_, *f, nullptr, 0, nullptr));
}

TEST_F(AttackExecution, HpDrainHealsAtLeastOne) {
    // Kind 19, 1 % of 49 = 0.49: floor gives 0, raised to 1. The drain
    // stream is advanced once (the row is not special); a certain chance
    // draws nothing.
    give(*user_, {.kind = 19, .p1 = 1, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
    user_->raw_hp_value = 50.0;
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    const std::uint32_t start = g(g_drain);
    EXPECT_TRUE(hit(d, {}));
    EXPECT_EQ(user_->raw_hp_value, 51.0);
    EXPECT_EQ(steps_between(start, g(g_drain)), 1);
    EXPECT_EQ(suborders().back(), "  show_log_t<4> moment=4 " + act_field() +
                                      " text=\"[80ffff]Hero[] gains 1[]\"" + tail);
}

TEST_F(AttackExecution, CallForHelpInterpolatesTheChanceByTheHitCount) {
    // value4 2, real0 6, real1 0.2, real2 0.6; the hit makes the count 4:
    // t = (4 - 2) / (6 - 2) = 0.5, p = 0.2 + 0.4 x 0.5 = 0.4.
    const battle_kit::passive_row_t call{
        .kind = 48, .value = 900, .p3 = 2, .r1 = 6.0f, .r2 = 0.2f, .r3 = 0.6f};
    auto d = npc(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    give(*d, call);
    logic::ai_of(*d)->hit_counter = 3;
    g(g_call) = state_drawing(0.35, 0.40);
    EXPECT_TRUE(hit(d, {}));
    ASSERT_NE(target_of(d).call_request, nullptr);
    EXPECT_EQ(target_of(d).call_request->records, std::vector<std::int32_t>{900});
    EXPECT_EQ(logic::ai_of(*d)->hit_counter, 0);
    // A draw well above 0.4 fails: no request, the count stays.
    auto e = npc(0x20000003, side_of(0, 0x01), rec_defender, 3, 1);
    give(*e, call);
    logic::ai_of(*e)->hit_counter = 3;
    g(g_call) = state_drawing(0.41, 0.45);
    EXPECT_TRUE(hit(e, {}));
    EXPECT_EQ(target_of(e).call_request, nullptr);
    EXPECT_EQ(logic::ai_of(*e)->hit_counter, 4);
}

TEST_F(AttackExecution, SplitRequestTakesTheFirstRowAboveTheHpRatio) {
    // 100 - 49 = 51 of 100: ratio 0.51; the row of real0 0.5 is not above
    // it, the one of 0.6 is: record 900 twice, ratio 0.51 / 0.6.
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    give(*d, {.kind = 49, .value = 900, .r1 = 0.5f});
    give(*d, {.kind = 49, .value = 900, .r1 = 0.6f});
    EXPECT_TRUE(hit(d, {}));
    ASSERT_NE(target_of(d).split_request, nullptr);
    EXPECT_EQ(target_of(d).split_request->records, (std::vector<std::int32_t>{900, 900}));
    EXPECT_DOUBLE_EQ(target_of(d).split_request->ratio, 0.51 / static_cast<double>(0.6f));
}

TEST_F(AttackExecution, TheHitCounterOfAComputerTargetSaturates) {
    auto d = npc(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    logic::ai_of(*d)->hit_counter = 2147483647;
    EXPECT_TRUE(hit(d, {}));
    EXPECT_EQ(logic::ai_of(*d)->hit_counter, 2147483647);
}

TEST_F(AttackExecution, AMissedReflectedTargetMarksTheAct) {
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    give(*d, {.kind = 36});
    EXPECT_FALSE(hit(d, {}));
    EXPECT_TRUE(act_->reflected);
    // Below hit level 2 nothing is tried.
    auto e = plain(0x20000003, side_of(0, 0x01), rec_defender, 3, 1);
    make_attack(user_, attack_row({}));
    act::subject_t& subject = subject_of(e);
    EXPECT_FALSE(attack_->execute(subject, add_target(e), targets_));
}

TEST_F(AttackExecution, CounterSkillHitsBackAndRecordsItsCondition) {
    // The defender's kind-46 row names skill 0x22000500: an attack row of
    // fixed base r1 = 8 (r0 = 0) and a condition row, which goes to the
    // hook.
    attack_spec_t back{.id = 0x22000500};
    back.r0 = 0.0f;
    back.r1 = 8.0f;
    info::skillinf_t condition_row{};
    condition_row.set_i32_at(0, 0x22000500);
    condition_row.set_i32_at(28, 4);
    write_skills({attack_row(back), condition_row});
    rig_.fill_hooks();
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    give(*d, {.kind = 46, .value = 0x22000500, .p2 = 7001});
    EXPECT_TRUE(hit(d, {}));
    // 0 x 1 + 8 = 8, the user's defence 0.5 x 5: 5.5 -> 5; 100 -> 95.
    EXPECT_EQ(user_->raw_hp_value, 95.0);
    const strings lines = suborders();
    ASSERT_GE(lines.size(), 3u);
    // The counter's own line (text 7001) comes first, linked.
    EXPECT_EQ(lines[1], "  show_log_t<4> moment=4 " + act_field() +
                            " text=\"[80ffff]Hero[] answers\"" + linked_tail);
    // The skill's group-1 name is missing: the plain number line.
    EXPECT_EQ(lines[2], "  show_log_t<4> moment=4 " + act_field() +
                            " text=\"[80ffff]Hero[] takes 5[]\"" + linked_tail);
    ASSERT_FALSE(rig_.hook_calls.empty());
    EXPECT_EQ(rig_.hook_calls.back(), "counter_condition " + std::to_string(0x22000500) + " " +
                                          std::to_string(0x20000002) + " " +
                                          std::to_string(0x20000001));
    EXPECT_EQ(lines.back().rfind("  singly_so", 0), 0u) << lines.back();
}

TEST_F(AttackExecution, OncePerActDisplayOfKindsFiftyEightAndFiftyNine) {
    // No rows: nothing, still true. A kind-58 row of -12.7 (an effect, as
    // the integer -12) and a kind-59 row of 30.9 (a single effect 30): the
    // later kind wins. Rows whose item ids the bag does not match are
    // passed over.
    make_attack(user_, attack_row({}));
    EXPECT_TRUE(attack_->global_before_compute(targets_));
    EXPECT_TRUE(act_->suborders.empty());
    give(*user_, {.kind = 58, .r1 = -12.7f});
    make_attack(user_, attack_row({}));
    EXPECT_TRUE(attack_->global_before_compute(targets_));
    ASSERT_EQ(act_->suborders.size(), 1u);
    EXPECT_EQ(suborders().at(0).rfind("  effect_so effect_id=12 ", 0), 0u) << suborders().at(0);
    give(*user_, {.kind = 59, .value = 0x02000077, .r1 = 40.0f});
    give(*user_, {.kind = 59, .r1 = 30.9f});
    make_attack(user_, attack_row({}));
    EXPECT_TRUE(attack_->global_before_compute(targets_));
    ASSERT_EQ(act_->suborders.size(), 1u);
    EXPECT_EQ(suborders().at(0).rfind("  singly_so singly_id=30 ", 0), 0u) << suborders().at(0);
    // With a base row the step does nothing.
    const info::skillinf_t base = unit_data::skill(action_board::skill_id, 0);
    row_ = attack_row({});
    start_act(user_, row_);
    logic::attack_t with_base(*act_, *user_target_, identified_, *use_, row_, &base);
    EXPECT_TRUE(with_base.global_before_compute(targets_));
    EXPECT_TRUE(act_->suborders.empty());
}

TEST_F(AttackExecution, PlannerFindsNoUseInSparedOrLinkedTargets) {
    auto companion = plain(0x20000003, side_of(0x02, 0), rec_partner, 3, 3);
    auto spared = plain(0x20000004, side_of(0, 0x01), rec_defender, 4, 3);
    spared->grant_group(0x24000002);
    const info::skillinf_t plain_row = attack_row({});
    EXPECT_EQ(logic::attack_usefulness(*companion, *spared, plain_row), 1);
    // Bit 3 of the third flag byte lifts it; another user is not bound.
    EXPECT_EQ(logic::attack_usefulness(*companion, *spared, attack_row({.flags3 = 0x08})), 0);
    EXPECT_EQ(logic::attack_usefulness(*user_, *spared, plain_row), 0);
    // A special row (or byte 80 bit 6) is useless while the user holds a
    // live hug partner; without one it is useful.
    EXPECT_EQ(logic::attack_usefulness(*user_, *spared, attack_row({.flags_a = 0x80})), 0);
}

TEST_F(AttackExecution, HungerDrainLowersThePlayersFullnessAndReportsTheCrossing) {
    // The attacker's kind-53 row: 7 per success, certain, two copies: 14.
    // Fullness 25 -> 11 falls to at most 20 from above 20: code 33 (the
    // player's record 700 reacts to hits).
    unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000009;
    init.record = &records_[rec_reacting];
    init.side = side_of(0x01, 0);
    init.x = 2;
    init.y = 1;
    auto player = tavrin::battle::make_player_unit(init);
    system_->add_unit(player);
    system_->player_cache.reset();
    tavrin::battle::unit::set_player_hp(*player, 100.0);
    tavrin::battle::unit::set_player_hunger(battle(), 25);
    auto enemy = plain(0x20000002, side_of(0, 0x01), rec_defender, 3, 1);
    give(*enemy, {.kind = 53, .value = 7, .r1 = 1.0f}, 2);
    make_attack(enemy, attack_row({}));
    logic::target_t& target = add_target(player);
    act::subject_t& subject = subject_of(player);
    subject.hit() = 2;
    ASSERT_TRUE(attack_->execute(subject, target, targets_));
    EXPECT_EQ(tavrin::battle::unit::player_hunger(battle()), 11);
    EXPECT_EQ(subject_of(player).result_codes, std::vector<std::int32_t>{33});
    EXPECT_EQ(suborders().back(), "  show_log_t<4> moment=4 " + act_field() +
                                      " text=\"[ff8000]Imp[] hungers 14[]\"" + tail);
}

TEST_F(AttackExecution, AHitTransformsALiveUnitBelowTheRowsRatio) {
    // 100 - 49 = 51: ratio 0.51. A row of 0.5 is below it; 0.6 of a
    // record that does not exist is skipped; 0.75 of record 900 applies.
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    give(*d, {.kind = 81, .value = 900, .r1 = 0.5f});
    give(*d, {.kind = 81, .value = 901, .r1 = 0.6f});
    give(*d, {.kind = 81, .value = 900, .r1 = 0.75f});
    EXPECT_TRUE(hit(d, {}));
    ASSERT_NE(subject_of(d).transform, nullptr);
    EXPECT_EQ(subject_of(d).transform->id(), 900);
    // A fallen unit does not transform.
    auto e = plain(0x20000003, side_of(0, 0x01), rec_defender, 3, 1);
    e->raw_hp_value = 10.0;
    give(*e, {.kind = 81, .value = 900, .r1 = 1.0f});
    EXPECT_TRUE(hit(e, {}));
    EXPECT_EQ(subject_of(e).transform, nullptr);
}

TEST_F(AttackExecution, ANamedCounterSkillLogsText173) {
    // Skill 0x22000501 has the group-1 name "Back": the hit back (fixed 8,
    // less half the user's stat 3 of 5: 5) logs text 173 with the skill's
    // name and the size of the change, linked to the user's line flag.
    attack_spec_t back{.id = 0x22000501};
    back.r0 = 0.0f;
    back.r1 = 8.0f;
    write_skills({attack_row(back)});
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    give(*d, {.kind = 46, .value = 0x22000501});
    EXPECT_TRUE(hit(d, {}));
    EXPECT_EQ(user_->raw_hp_value, 95.0);
    const strings lines = suborders();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "  show_log_t<4> moment=4 " + act_field() +
                            " text=\"[ff80ff]Back[] hits back for 5\"" + linked_tail);
    EXPECT_EQ(lines[2].rfind("  singly_so", 0), 0u) << lines[2];
    // A counter row of another attacker type, or one asking for damage
    // when none was dealt, stays still.
    auto e = plain(0x20000003, side_of(0, 0x01), rec_defender, 3, 1);
    give(*e, {.kind = 46, .value = 0x22000501, .p1 = 0x28000077});
    EXPECT_TRUE(hit(e, {}));
    EXPECT_EQ(user_->raw_hp_value, 95.0);
}

TEST_F(AttackExecution, TheHoldersKindSeventyThreeBreaksTheHugOfAHitUnit) {
    // The defender is held by `holder`, whose kind-73 row (certain for the
    // defender's class) erases the hug group from the holder's own table.
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    auto holder = plain(0x20000003, side_of(0, 0x01), rec_defender, 3, 1);
    holder->hug = std::make_shared<unit::hug_t>();
    unit::take_part(holder->hug->holder_serial, holder->hug->holder, holder);
    unit::take_part(holder->hug->held_serial, holder->hug->held, d);
    d->hugged_by = holder->hug;
    hold_group(*holder, 0x24000007);
    give(*holder, {.kind = 73, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
    // The planner finds no use in a special row (or byte 80 bit 6) for a
    // user with a live hug partner (the held unit's holder).
    EXPECT_EQ(logic::attack_usefulness(*d, *user_, attack_row({.flags_a = 0x80})), 1);
    EXPECT_EQ(logic::attack_usefulness(*d, *user_, attack_row({.flags_80 = 0x40})), 1);
    EXPECT_EQ(logic::attack_usefulness(*d, *user_, attack_row({})), 0);
    holder->raw_hp_value = 0.5;
    EXPECT_EQ(logic::attack_usefulness(*d, *user_, attack_row({.flags_a = 0x80})), 0);
    holder->raw_hp_value = 100.0;
    make_attack(user_, attack_row({}));
    logic::target_t& target = add_target(d);
    // The defender has no conditions of its own: nothing of its own broke.
    EXPECT_FALSE(logic::break_conditions(*act_, *d, &target, 0, attack_->params));
    EXPECT_FALSE(holder->has_group(0x24000007));
    EXPECT_EQ(target.conditions_changed, 0);
}

TEST_F(AttackExecution, AConfiguredInstantKillWithAUsedItemNamesTheItem) {
    // Bit 7 of the second flag byte: the kill chance is cell 63 (1.0:
    // certain, no draw); with a used item text 190 names the item and the
    // target.
    texts_.config({{158, 7.0}, {63, 1.0}});
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    make_attack(user_, attack_row({.flags2 = 0x80}));
    use_->item = std::make_shared<tavrin::data::item_t>(&records_[rec_spawn], 2);
    logic::target_t& target = add_target(d);
    act::subject_t& subject = subject_of(d);
    subject.hit() = 2;
    EXPECT_TRUE(attack_->execute(subject, target, targets_));
    EXPECT_TRUE(subject_of(d).instant_kill);
    const strings lines = suborders();
    ASSERT_EQ(lines.size(), 2u);
    const std::string end = " fells [ff8000]Slime[]\"" + tail;
    EXPECT_EQ(lines[0].substr(lines[0].size() - end.size()), end) << lines[0];
    EXPECT_NE(lines[0].find("[ffff40]"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "  show_log_t<4> moment=4 " + act_field() +
                            " text=\"[ff8000]Slime[] falls at once\"" + tail);
}

TEST_F(AttackExecution, AWeaponsKindSixtySevenRowNamesTheWeaponWhenItBlocks) {
    // The player (record 700) wears weapon 0x07000001, whose passive rows
    // hold kind 67 of the defender's type: the damage is 0 and text 177
    // names the weapon and the defender after the number line (a change of
    // 0, text 14).
    const info::unitinf_t weapon_record = battle_kit::unit_row({.id = 0x07000001, .kind = 7});
    write_passives({unit_data::passive(0x07000001, 67, type_500)});
    tavrin::data::item_t weapon(&weapon_record, 2);
    weapon.owner = 700;
    rig_.game.bag_list.entries.push_back(weapon);
    unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000009;
    init.record = &records_[rec_reacting];
    init.side = side_of(0x01, 0);
    init.x = 2;
    init.y = 2;
    auto player = tavrin::battle::make_player_unit(init);
    system_->add_unit(player);
    system_->player_cache.reset();
    tavrin::battle::unit::set_player_hp(*player, 100.0);
    ASSERT_NE(player->own_passives(), nullptr);
    give(*player, {.kind = 67, .value = type_500});
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 2, 1);
    make_attack(player, attack_row({}));
    logic::target_t& target = add_target(d);
    act::subject_t& subject = subject_of(d);
    subject.hit() = 2;
    EXPECT_TRUE(attack_->execute(subject, target, targets_));
    EXPECT_EQ(d->raw_hp_value, 100.0);
    const strings lines = suborders();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "  show_log_t<4> moment=4 " + act_field() +
                            " text=\"[ff8000]Slime[] takes 0[]\"" + linked_tail);
    const std::string end = " cannot hurt [ff8000]Slime[]\"" + tail;
    ASSERT_GE(lines[1].size(), end.size());
    EXPECT_EQ(lines[1].substr(lines[1].size() - end.size()), end) << lines[1];
    EXPECT_NE(lines[1].find("[ffff40]"), std::string::npos) << lines[1];
    EXPECT_TRUE(target.pending_lines.empty());
}

}  // namespace battle_damage_execution
