// The attack's damage computation and hit test, case by case: attacker,
// defender and row in, damage, critical, instant kill and the positions of
// the critical, instant-kill, evasion and reflect streams out.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attack_board.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/tdl_writer.h"

namespace battle_damage {

using namespace attack_board;

// The board's common numbers, from which every case below is worked out:
// the attacker (record 10) has stat 2 = 5, the defender (record 500) stat
// 3 = 1 and type id type_500; both have 100 of 100 HP. A typed-A row with
// r0 = 10, r1 = 0, r2 = 1 and no element gives base 10 x 5 + 0 = 50, the
// defence takes 0.5 x 1 (49.5), every multiplier is 1 and the truncation
// leaves 49. Configuration: cell 158 (critical bonus) 7.0.
class AttackDamage : public AttackBoard {
protected:
    void SetUp() override {
        AttackBoard::SetUp();
        texts_.config({{158, 7.0}, {69, 0.25}});
        level_.set_i32_at(0, 0);
        level_.set_f32_at(12, 1.0f);
        level_.set_f32_at(16, 1.0f);
        battle().difficulty = &level_;
    }

    struct outcome_t {
        double damage = 0.0;
        bool critical = false;
        bool killed = false;
        bool special = false;
        // Outputs taken from the critical, instant-kill, evasion and reflect
        // streams.
        std::array<int, 4> steps{};
    };

    // A fresh attacker and defender (serials by `n`), `prepare` on them,
    // then one damage computation with the defender's subject.
    outcome_t run(const attack_spec_t& spec, std::uint32_t n, double hp, double max_hp,
                  const std::function<void(battle_kit::test_unit_t&, battle_kit::test_unit_t&)>&
                      prepare = {}) {
        auto a = plain(0x20000100 + 2 * n, side_of(0x01, 0), rec_attacker, 1, 1);
        auto d = plain(0x20000101 + 2 * n, side_of(0, 0x01), rec_defender, 2, 1);
        d->raw_hp_value = hp;
        d->max_hp_value = max_hp;
        if (prepare) {
            prepare(*a, *d);
        }
        logic::attack_t& attack = make_attack(a, attack_row(spec));
        logic::target_t defender(d);
        act::subject_t& subject = subject_of(d);
        subject.hit() = 2;
        logic::passive_view_t view{nullptr, a.get()};
        logic::damage_request_t request;
        request.attacker = user_target_.get();
        request.attacker_view = &view;
        request.defender = &defender;
        request.row = &row_;
        request.used_item = &use_->item;
        request.action = &attack;
        request.subject = &subject;
        request.defender_hp = defender.hp();
        const auto before = streams();
        outcome_t out;
        logic::compute_damage(out.damage, out.special, request, &out.killed);
        out.critical = subject_of(d).hit() >= 3;
        const auto after = streams();
        const std::size_t gs[4] = {g_critical, g_instant_kill, g_evasion, g_reflect};
        for (std::size_t i = 0; i < 4; ++i) {
            out.steps[i] = steps_between(before[gs[i] - 1], after[gs[i] - 1]);
        }
        return out;
    }

    info::difficultyinf_t level_{};
};

using prepare_t = std::function<void(battle_kit::test_unit_t&, battle_kit::test_unit_t&)>;

struct damage_case_t {
    const char* name;
    attack_spec_t spec;
    double hp;
    double max_hp;
    double damage;
    bool critical;
    bool killed;
    std::array<int, 4> steps;
    prepare_t prepare;
};

TEST_F(AttackDamage, CasesWorkedOutByHand) {
    const double below_1000 = std::nextafter(1000.0, 0.0);
    const double below_10000 = std::nextafter(10000.0, 0.0);
    const std::vector<damage_case_t> cases = {
        // The typed attack always advances the critical stream once (its
        // critical chance is 0, so there is no draw).
        {"plain typed attack", {}, 100, 100, 49, false, false, {1, 0, 0, 0}, {}},
        // A special row skips the advance.
        {"special row", {.flags_a = 0x80}, 100, 100, 49, false, false, {0, 0, 0, 0}, {}},
        // Not typed with no chance: no critical test at all.
        {"untyped row", {.flags = 0x00}, 100, 100, 49, false, false, {0, 0, 0, 0}, {}},
        // Certain kill: base 3.4e38 (no instant-kill test), then the largest
        // double below floor(100 + 1).
        {"certain kill",
         {.flags2 = 0x08},
         100,
         100,
         std::nextafter(101.0, 0.0),
         false,
         false,
         {1, 0, 0, 0},
         {}},
        // Instant kill of the defender's type: no critical test; the nines
        // are one digit longer than max(350, 350, 49).
        {"instant kill vs 350",
         {.flags2 = 0x01, .race = type_500},
         350,
         350,
         below_1000,
         false,
         true,
         {0, 0, 0, 0},
         {}},
        {"instant kill vs 1000",
         {.flags2 = 0x01, .race = type_500},
         1000,
         1000,
         below_10000,
         false,
         true,
         {0, 0, 0, 0},
         {}},
        // Kind 30 makes the type 0x28000001: the race no longer matches.
        {"kind 30 hides the type",
         {.flags2 = 0x01, .race = type_500},
         350,
         350,
         49,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t&, battle_kit::test_unit_t& d) { give(d, {.kind = 30}); }},
        // crit 100 of a sum of 100: c = 100 / 100 = 1, true after the
        // advance without a draw; 50 + 7, no defence.
        {"certain critical", {.crit = 100}, 100, 100, 57, true, false, {1, 0, 0, 0}, {}},
        // 0.5 - 0.5 = 0 is raised to 1; the kind-31 row of the attacker's
        // record (real1 -1) makes d = 0.
        {"defence raised to 1",
         {.r0 = 0.0f, .r1 = 0.5f},
         100,
         100,
         1,
         false,
         false,
         {1, 0, 0, 0},
         {}},
        {"resistance takes it to 0",
         {.r0 = 0.0f, .r1 = 0.5f},
         100,
         100,
         0,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t&, battle_kit::test_unit_t& d) {
             give(d, {.kind = 31, .value = 10, .r2 = -1.0f});
         }},
        // Kind 57 of the type (real1 0.5, two copies): m = 2, 49.5 x 2 = 99.
        {"type bonus kind 57",
         {},
         100,
         100,
         99,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t&) {
             give(a, {.kind = 57, .value = type_500, .r2 = 0.5f}, 2);
         }},
        // r2 below 1 multiplies M: 49.5 x 0.5 = 24.75.
        {"final multiplier below 1", {.r2 = 0.5f}, 100, 100, 24, false, false, {1, 0, 0, 0}, {}},
        // r2 at least 1 adds: M = 1 + 1 = 2, 99.
        {"final multiplier above 1", {.r2 = 2.0f}, 100, 100, 99, false, false, {1, 0, 0, 0}, {}},
        // Race bonus: cell 69 (0.25) to m: 49.5 x 1.25 = 61.875.
        {"race bonus",
         {.flags3 = 0x20, .race = type_500},
         100,
         100,
         61,
         false,
         false,
         {1, 0, 0, 0},
         {}},
        // Defender kind 9 (real1 0.5): t = 1.5, 74.25.
        {"type multiplier kind 9",
         {},
         100,
         100,
         74,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t&, battle_kit::test_unit_t& d) {
             give(d, {.kind = 9, .r2 = 0.5f});
         }},
        // Half damage: f = 0.5, 24.75.
        {"half damage", {.flags2 = 0x04}, 100, 100, 24, false, false, {1, 0, 0, 0}, {}},
        // Double while the attacker holds a condition marked at byte 51
        // bit 4, one and a half while the defender does: 49.5 x 3.
        {"marked conditions",
         {.flags3 = 0x02, .flags4 = 0x01},
         200,
         200,
         148,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t& d) {
             hold_condition(a, 0x24000030, 0, 0x10);
             hold_condition(d, 0x24000031, 0, 0x10);
         }},
        // Exactly 1.
        {"exactly one", {.flags2 = 0x40}, 100, 100, 1, false, false, {1, 0, 0, 0}, {}},
        // Cannot kill: 30 - 49 is below 1, so 30 - 1.0000000000000002.
        {"cannot kill",
         {.flags3 = 0x01},
         30,
         100,
         30.0 - 1.0000000000000002,
         false,
         false,
         {1, 0, 0, 0},
         {}},
        // Bit 6 cannot kill, with kind 37 on the attacker it can: and r0, r2
        // apply again.
        {"cannot kill lifted by kind 37",
         {.flags = 0x41},
         30,
         100,
         49,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t&) { give(a, {.kind = 37}); }},
        // Bit 6 without kind 37: no r0 x v + r1 (v = 5 - 0.5 = 4.5 -> 4).
        {"cannot kill keeps the raw value",
         {.flags = 0x41},
         100,
         100,
         4,
         false,
         false,
         {1, 0, 0, 0},
         {}},
        // No damage.
        {"deals no damage", {.flags = 0x21}, 100, 100, 0, false, false, {1, 0, 0, 0}, {}},
        // Kind 67 of the type on the attacker: 0.
        {"kind 67 blocks the type",
         {},
         100,
         100,
         0,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t&) {
             give(a, {.kind = 67, .value = type_500});
         }},
        // Kind 20 with a certain real: the throwaway advance, then a chance
        // of 1 decides without a draw.
        {"kind 20 kills after the advance",
         {},
         100,
         100,
         below_1000,
         false,
         true,
         {0, 1, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t&) {
             give(a, {.kind = 20, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
         }},
        {"kind 20 on a special row skips the advance",
         {.flags_a = 0x80},
         100,
         100,
         below_1000,
         false,
         true,
         {0, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t&) {
             give(a, {.kind = 20, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
         }},
        // crit 0 on a typed row: the largest kind-21 real of the
        // defender's class (1) decides: 1.0, certain after the advance.
        {"kind 21 critical",
         {},
         100,
         100,
         57,
         true,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t&) {
             give(a, {.kind = 21, .r1 = 0.0f, .r2 = 1.0f, .r3 = 0.0f});
         }},
        // A kind-21 row with a value applies only to special results.
        {"kind 21 with a value",
         {},
         100,
         100,
         49,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t&) {
             give(a, {.kind = 21, .value = 3, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
         }},
        // The defender's kind 83 caps the chance: min(1.0, 0.0) = 0; still
        // the advance of the typed attack.
        {"kind 83 caps the critical chance",
         {},
         100,
         100,
         49,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t& d) {
             give(a, {.kind = 21, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
             give(d, {.kind = 83, .r1 = 0.0f});
         }},
        // Kind 80 on the defender shields it from kind 20 (no advance).
        {"kind 80 shields",
         {},
         100,
         100,
         49,
         false,
         false,
         {1, 0, 0, 0},
         [this](battle_kit::test_unit_t& a, battle_kit::test_unit_t& d) {
             give(a, {.kind = 20, .r1 = 1.0f, .r2 = 1.0f, .r3 = 1.0f});
             give(d, {.kind = 80});
         }},
    };
    std::uint32_t n = 0;
    for (const damage_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const outcome_t out = run(c.spec, n++, c.hp, c.max_hp, c.prepare);
        EXPECT_EQ(out.damage, c.damage);
        EXPECT_EQ(out.critical, c.critical);
        EXPECT_EQ(out.killed, c.killed);
        EXPECT_EQ(out.steps, c.steps);
    }
}

TEST_F(AttackDamage, ShareOfASumOfAHundredOrMoreGivesCriticalSixtyOfEightyAndKillTwentyOfEighty) {
    const attack_spec_t spec{.crit = 60, .miss = 30, .kill = 20};
    // 60 + 30 + 20 = 110: the kill chance is 20 / 80 = 0.25. A draw in
    // [0.20, 0.25) kills (it would not at 20 / 100).
    g(g_instant_kill) = state_drawing(0.20, 0.25);
    outcome_t out = run(spec, 0, 100, 100);
    EXPECT_TRUE(out.killed);
    EXPECT_EQ(out.damage, std::nextafter(1000.0, 0.0));
    EXPECT_EQ(out.steps, (std::array<int, 4>{0, 2, 0, 0}));
    // No kill (a draw of at least 0.25); the critical chance is 60 / 80 =
    // 0.75: after the advance a draw in [0.60, 0.75) is critical.
    g(g_instant_kill) = state_drawing(0.25, 1.0);
    g(g_critical) = state_drawing(0.60, 0.75, 1);
    out = run(spec, 1, 100, 100);
    EXPECT_FALSE(out.killed);
    EXPECT_TRUE(out.critical);
    EXPECT_EQ(out.damage, 57);
    EXPECT_EQ(out.steps, (std::array<int, 4>{3, 2, 0, 0}));
    g(g_critical) = state_drawing(0.75, 1.0, 1);
    g(g_instant_kill) = state_drawing(0.25, 1.0);
    out = run(spec, 2, 100, 100);
    EXPECT_FALSE(out.critical);
    EXPECT_EQ(out.damage, 49);
}

TEST_F(AttackDamage, DifficultyFactorsByTheDefendersSide) {
    // Byte 16 for hostile defenders: 2.0 always applies (49.5 x 2 = 99).
    level_.set_f32_at(16, 2.0f);
    EXPECT_EQ(run({}, 0, 100, 100).damage, 99);
    // Below 1 it applies unless the defender has kind 101.
    level_.set_f32_at(16, 0.5f);
    EXPECT_EQ(run({}, 1, 100, 100).damage, 24);
    EXPECT_EQ(run({}, 2, 100, 100,
                  [this](battle_kit::test_unit_t&, battle_kit::test_unit_t& d) {
                      give(d, {.kind = 101});
                  })
                  .damage,
              49);
    // Rule bit 4 holds a friendly defender to 1 (the defender here is not
    // friendly: unchanged).
    level_.set_f32_at(16, 1.0f);
    level_.set_u8_at(192, 0x10);
    EXPECT_EQ(run({}, 3, 100, 100).damage, 49);
}

TEST_F(AttackDamage, TheNinesOfAZeroHpDefenderStartFromOne) {
    // An instant kill whose damage the resistance took to 0 against a
    // defender of 0 HP: b = max(0, 0, 0) is raised to 1 before the
    // logarithm, so the nines are one digit: the largest double below 10.
    const prepare_t resisting = [this](battle_kit::test_unit_t&, battle_kit::test_unit_t& d) {
        give(d, {.kind = 31, .value = 10, .r2 = -1.0f});
    };
    const outcome_t out = run({.flags2 = 0x01, .race = type_500}, 0, 0.0, 0.0, resisting);
    EXPECT_TRUE(out.killed);
    EXPECT_EQ(out.damage, std::nextafter(10.0, 0.0));
    // The no-damage bit comes after the nines.
    EXPECT_EQ(run({.flags = 0x21, .flags2 = 0x01, .race = type_500}, 1, 0.0, 0.0).damage, 0.0);
}

TEST_F(AttackDamage, AUsedItemsStatMakesTheBaseAndTheBaseRowGatesTheCriticalTest) {
    // A kind-6 item of power 6 adds 6 in its slot (the second stat): base
    // (r1 + 6) x r0 = (1 + 6) x 2 = 14, special. With a base row there is
    // no defence and no attacker multiplier, and the critical test stops
    // at once without kind 129. With it a crit-100 row is certain: 14 + 7
    // (cell 158). The result is special, so the critical stream is not
    // advanced either way. The view holds the item's table.
    const info::unitinf_t item_record =
        battle_kit::unit_row({.id = 0x06000001, .kind = 6, .bases = {6, 0, 0, 0}});
    const info::skillinf_t base = unit_data::skill(action_board::skill_id, 0);
    for (const bool with_129 : {false, true}) {
        SCOPED_TRACE(with_129);
        auto a = plain(with_129 ? 0x20000010 : 0x20000020, side_of(0x01, 0), rec_attacker, 1, 1);
        auto d = plain(with_129 ? 0x20000011 : 0x20000021, side_of(0, 0x01), rec_defender, 2, 1);
        if (with_129) {
            give(*a, {.kind = 129});
        }
        row_ = attack_row({.flags2 = 0x20, .crit = 100, .r0 = 2.0f, .r1 = 1.0f});
        start_act(a, row_);
        use_->item = std::make_shared<tavrin::data::item_t>(&item_record, 2);
        logic::attack_t attack(*act_, *user_target_, identified_, *use_, row_, &base);
        logic::target_t defender(d);
        act::subject_t& subject = attack.subject_for(*d);
        subject.hit() = 2;
        logic::passive_view_t view{nullptr, a.get()};
        logic::damage_request_t request;
        request.attacker = user_target_.get();
        request.attacker_view = &view;
        request.defender = &defender;
        request.row = &row_;
        request.base_row = &base;
        request.used_item = &use_->item;
        request.action = &attack;
        request.subject = &subject;
        request.defender_hp = defender.hp();
        const std::uint32_t before = g(g_critical);
        const logic::damage_result_t out = logic::compute_damage(request);
        EXPECT_EQ(out.damage, with_129 ? 21.0 : 14.0);
        EXPECT_TRUE(out.special);
        EXPECT_EQ(out.critical, with_129);
        EXPECT_NE(view.held_table, nullptr);
        EXPECT_EQ(view.table, view.held_table.get());
        EXPECT_EQ(steps_between(before, g(g_critical)), 0);
    }
}

// ---- The hit test.

class AttackHitTest : public AttackBoard {};

TEST_F(AttackHitTest, ADeadTargetIsMissedAndTheAnswerKept) {
    auto a = plain(0x20000001, side_of(0x01, 0), rec_attacker);
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 1, 0);
    d->raw_hp_value = 0.5;
    logic::attack_t& attack = make_attack(a, attack_row({}));
    logic::target_t& target = add_target(d);
    EXPECT_FALSE(attack.is_hit(target));
    d->raw_hp_value = 100.0;
    EXPECT_FALSE(attack.is_hit(target));
    EXPECT_EQ(attack.hit_memo.at(d.get()), 1);
    // A certain kill hits even an evading, sleeping target (its flags
    // clear); the raw HP rule comes first.
    auto e = plain(0x20000003, side_of(0, 0x01), rec_defender, 2, 0);
    give(*e, {.kind = 105, .r1 = 1.0f});
    logic::attack_t& sure = make_attack(a, attack_row({.flags2 = 0x08, .miss = 100}));
    logic::target_t& evading = add_target(e);
    EXPECT_TRUE(sure.is_hit(evading));
}

TEST_F(AttackHitTest, TwoTypeDefenderTurnsTypedAAttacksAwayUnlessTheReflectTestGivesTwo) {
    auto a = plain(0x20000001, side_of(0x01, 0), rec_attacker);
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 1, 0);
    give(*d, {.kind = 36});
    const auto before = streams();
    logic::attack_t& attack = make_attack(a, attack_row({}));
    logic::target_t& target = add_target(d);
    EXPECT_FALSE(attack.is_hit(target));
    EXPECT_EQ(target.guarded, 1);
    EXPECT_EQ(target.reflected, 1);
    // A typed-B row passes.
    auto b = plain(0x20000003, side_of(0, 0x01), rec_defender, 2, 0);
    give(*b, {.kind = 36});
    logic::attack_t& typed_b = make_attack(a, attack_row({.flags = 0x02}));
    logic::target_t& second = add_target(b);
    EXPECT_TRUE(typed_b.is_hit(second));
    EXPECT_EQ(second.reflected, 0);
    // The reflect test answers 2 for a reflectable row (byte 84 bit 5)
    // against kind 137 of value 1 or more: typed A passes.
    auto c = plain(0x20000004, side_of(0, 0x01), rec_defender, 3, 0);
    give(*c, {.kind = 36});
    give(*c, {.kind = 137, .r1 = 1.0f});
    logic::attack_t& reflectable = make_attack(a, attack_row({.flags_a = 0x20}));
    logic::target_t& third = add_target(c);
    EXPECT_TRUE(reflectable.is_hit(third));
    EXPECT_EQ(third.guarded, 1);
    EXPECT_EQ(third.reflected, 0);
    // No draw anywhere (v >= 1 decides).
    EXPECT_EQ(streams(), before);
}

TEST_F(AttackHitTest, MissPercentIsOneEvasionDrawAndSetsNoFlag) {
    auto a = plain(0x20000001, side_of(0x01, 0), rec_attacker);
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 1, 0);
    // miss 30: a draw below 0.30 misses.
    g(g_evasion) = state_drawing(0.25, 0.30);
    const std::uint32_t start = g(g_evasion);
    logic::attack_t& attack = make_attack(a, attack_row({.miss = 30}));
    logic::target_t& target = add_target(d);
    EXPECT_FALSE(attack.is_hit(target));
    EXPECT_FALSE(target.any_flag());
    EXPECT_EQ(steps_between(start, g(g_evasion)), 2);
    // The answer is kept: no second draw.
    EXPECT_FALSE(attack.is_hit(target));
    EXPECT_EQ(steps_between(start, g(g_evasion)), 2);
    g(g_evasion) = state_drawing(0.30, 0.35);
    auto e = plain(0x20000003, side_of(0, 0x01), rec_defender, 2, 0);
    logic::target_t& other = add_target(e);
    EXPECT_TRUE(attack.is_hit(other));
    EXPECT_FALSE(attack.evasion_draw(0.0));
    EXPECT_FALSE(attack.evasion_draw(-1.0));
}

TEST_F(AttackHitTest, EvasionPassiveSumsTheWeightsOfTheAttacksType) {
    auto a = plain(0x20000001, side_of(0x01, 0), rec_attacker);
    auto d = plain(0x20000002, side_of(0, 0x01), rec_defender, 1, 0);
    // Typed A weighs real0: 0.25 + 0.25 = 0.5; typed B would take the
    // larger real1 (0.0 here, so the weight would stay at real0).
    give(*d, {.kind = 105, .r1 = 0.25f});
    give(*d, {.kind = 105, .r1 = 0.25f});
    g(g_evasion) = state_drawing(0.45, 0.5);
    logic::attack_t& attack = make_attack(a, attack_row({}));
    logic::target_t& target = add_target(d);
    EXPECT_FALSE(attack.is_hit(target));
    EXPECT_EQ(target.evaded, 1);
    // Once flagged, later tests answer at once.
    EXPECT_FALSE(attack.is_hit(target));
}

TEST_F(AttackHitTest, PartnerEvasionRecordsThePartnerOnlyWhenTheCurrentPlayerIsThePartner) {
    battle().init_token.reset();
    constexpr std::int32_t key = 0x13000001;
    const info::passiveinf_t& bonus = rows_.make({.kind = 145, .value = key, .p3 = 30});
    tavrin::data::insert_party_bonus(battle().party_bonus_table, bonus);
    battle().party_bonus_table_level = rig_.game.player_best_level();
    auto a = plain(0x20000001, side_of(0, 0x01), rec_defender);
    // The defender is record 10: its partner code is 20.
    auto d = plain(0x20000002, side_of(0x02, 0), rec_attacker, 1, 0);
    give(*d, {.link = key, .kind = 154, .value = 100, .p1 = 100, .p2 = 100, .r1 = 1.0f});
    logic::attack_t& attack = make_attack(a, attack_row({}));
    logic::target_t& target = add_target(d);
    EXPECT_FALSE(attack.is_hit(target));
    EXPECT_EQ(target.evasion, 20);
    // No player unit of record 20: no partner. The sleeper is value3.
    EXPECT_EQ(target.partner, 0);
    EXPECT_EQ(target.sleeper, 100);

    // With the player of record 20 the partner is its serial.
    unit::init_record_t init;
    init.system = system_;
    init.serial = 0x20000009;
    init.record = &records_[rec_partner];
    init.side = side_of(0x01, 0);
    init.x = 5;
    auto player = tavrin::battle::make_player_unit(init);
    system_->add_unit(player);
    system_->player_cache.reset();
    logic::advance_act_serial(globals());
    auto e = plain(0x20000003, side_of(0x02, 0), rec_attacker, 2, 0);
    give(*e, {.link = key, .kind = 154, .value = 100, .p1 = 100, .p2 = 100, .r1 = 1.0f});
    logic::attack_t& second = make_attack(a, attack_row({}));
    logic::target_t& other = add_target(e);
    EXPECT_FALSE(second.is_hit(other));
    EXPECT_EQ(other.partner, 0x20000009);
}

}  // namespace battle_damage
