// Passive-triggered skills: the trigger roll, the crowd rule, the shuffled
// rows, the reaction queues and the shared generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "action_board.h"
#include "battle/rules/logic/action/defeat/defeat_support.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/system.h"
#include "gamedata/items/passives.h"
#include "gamedata/saves/reset.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/state/variables.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_eligibility_triggers {

namespace logic = tavrin::battle::logic;
namespace info = tavrin::info;
using action_board::side_of;

constexpr std::int32_t pinch_kind = 148;
constexpr std::int32_t key_a = 0x13000001;
constexpr std::int32_t key_b = 0x13000002;
constexpr std::int32_t key_empty = 0x13000003;

info::skillinf_t skill_row(std::int32_t id, std::int32_t kind = 2) {
    info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(28, kind);
    return row;
}

// Stream states whose first uniform draw is known. A draw is (o1 + o2 x
// 2^32) / 2^64 of the next two outputs; the states were found by running
// the step x ^= x << 13, x ^= x >> 7, x ^= x << 17 backwards from a state
// whose low word is o2:
//   {0x045666ee, 0x6fca608e}: o1 0xa25cb1a3, o2 0x40000000 -> 0.25000000015
//   {0xa661de69, 0x29a23b87}: o1 0x45bda795, o2 0x5999999a -> 0.35000000016
constexpr std::uint32_t roll_25[2] = {0x045666eeu, 0x6fca608eu};
constexpr std::uint32_t roll_35[2] = {0xa661de69u, 0x29a23b87u};

class Triggers : public action_board::Board {
protected:
    void SetUp() override {
        Board::SetUp();
        battle().init_token.reset();
        write_skills({skill_row(key_a), skill_row(key_b), skill_row(key_empty, 92)});
        // The party bonus lists the three keys for player 30 only, so the
        // board's record 10 passes the gate.
        for (const std::int32_t key : {key_a, key_b, key_empty}) {
            const info::passiveinf_t& row = rows_.make({.kind = 145, .value = key, .p3 = 30});
            tavrin::data::insert_party_bonus(battle().party_bonus_table, row);
        }
        battle().party_bonus_table_level = rig_.game.player_best_level();
    }

    std::shared_ptr<battle_kit::test_unit_t> holder() {
        auto unit = unit_at(0x20000001, side_of(1, 0));
        battle().register_in_party_chain(unit);
        return unit;
    }
    void preset_stream(std::int32_t key, const std::uint32_t (&state)[2]) {
        tavrin::data::random_stream_t stream;
        stream.generator = tavrin::Xorshift::xorshift_t<64>(state[0], state[1]);
        rig_.game.streams[key] = stream;
    }
    static battle_kit::passive_row_t row(std::int32_t key, float p, std::int32_t r0 = 100,
                                         std::int32_t r1 = 100, std::int32_t r2 = 100) {
        return {.link = key, .kind = pinch_kind, .value = r0, .p1 = r1, .p2 = r2, .r1 = p};
    }

    battle_kit::passive_rows_t rows_;
};

TEST_F(Triggers, CertainRowFiresOncePerActPerKey) {
    auto unit = holder();
    rows_.give(*unit, {row(key_a, 1.0f)});
    EXPECT_TRUE(logic::trigger_passive_skill_a(*unit, pinch_kind));
    ASSERT_EQ(battle().reactions.size(), 1u);
    const tavrin::battle::reaction_t& reaction = *battle().reactions.front();
    EXPECT_EQ(reaction.use_flags, 0x109u);
    EXPECT_EQ(reaction.skill->id(), key_a);
    // Record 10 pairs with 20.
    EXPECT_EQ(reaction.partner_id, 20);
    EXPECT_EQ(reaction.user.lock(), unit);
    EXPECT_EQ(reaction.target.lock(), unit);
    EXPECT_EQ(globals().kept.current_act_serial, 1u);
    EXPECT_EQ(rig_.game.streams.at(key_a).count, 1);
    // The same key in the same act does not roll again.
    EXPECT_FALSE(logic::trigger_passive_skill_a(*unit, pinch_kind));
    logic::advance_act_serial(globals());
    EXPECT_TRUE(logic::trigger_passive_skill_b(*unit, pinch_kind));
    EXPECT_EQ(battle().late_reactions.size(), 1u);
    EXPECT_EQ(battle().reactions.size(), 1u);
}

TEST_F(Triggers, NothingRollsBeforeTheSetUpOrWithoutChance) {
    auto unit = holder();
    rows_.give(*unit, {row(key_a, 1.0f)});
    battle().init_token = std::make_shared<std::int32_t>(0);
    EXPECT_FALSE(logic::trigger_passive_skill_a(*unit, pinch_kind));
    EXPECT_TRUE(rig_.game.streams.empty());
    battle().init_token.reset();
    logic::trigger_chance_t zero(battle(), *unit, key_a, {100, 100, 100}, 0.0);
    EXPECT_EQ(zero.state, 0);
    EXPECT_TRUE(rig_.game.streams.empty());
}

TEST_F(Triggers, MarksCompareByWrappingDifference) {
    auto unit = holder();
    // The mark is far ahead in unsigned terms but behind by the signed
    // difference: 1 - 0x80000002 wraps to 0x7FFFFFFF > 0, so it rolls.
    tavrin::data::random_stream_t stream;
    stream.count = static_cast<std::int32_t>(0x80000002u);
    stream.generator = tavrin::Xorshift::xorshift_t<64>(roll_25[0], roll_25[1]);
    rig_.game.streams[key_a] = stream;
    logic::trigger_chance_t roll(battle(), *unit, key_a, {100, 100, 100}, 0.3);
    EXPECT_EQ(roll.state, 2);
    EXPECT_NEAR(roll.roll, 0.25, 1e-9);
    // Marked now: the same act finds the difference 0.
    logic::trigger_chance_t again(battle(), *unit, key_a, {100, 100, 100}, 1.0);
    EXPECT_EQ(again.state, 0);
}

TEST_F(Triggers, PinchRateFiresOnlyInAPinch) {
    // p 0.1, r0 300, roll 0.25: step 5 passes (3 x 0.1 = 0.3 >= 0.25),
    // r1 is 100 so step 6 decides by the full chance: 0.3 in a pinch, 0.1
    // out of it.
    for (const bool pinch : {true, false}) {
        auto unit = unit_at(pinch ? 0x20000002 : 0x20000003, side_of(1, 0));
        unit->raw_hp_value = pinch ? 10.0 : 100.0;
        preset_stream(key_a, roll_25);
        logic::trigger_chance_t roll(battle(), *unit, key_a, {300, 100, 100}, 0.1);
        EXPECT_EQ(roll.state, pinch ? 2 : 0) << pinch;
        EXPECT_EQ(roll.pinch_state, pinch ? 2 : 1);
        EXPECT_NEAR(roll.full, pinch ? 0.3 : 0.1, 1e-12);
        logic::advance_act_serial(globals());
    }
}

TEST_F(Triggers, PreCheckCountsUnsettledFactorsAtTheirLargest) {
    // p 0.2, r0 50, r1 300, roll 0.35, out of a pinch, beside a foe with
    // foe bit 2 (the crowd rule holds). The product of every rate, 0.5 x
    // 0.2 x 3 = 0.3, would fail the roll; the full chance 1 x 0.2 x 3 = 0.6
    // passes it. Step 5 takes max(1, r x 0.01): 1 x 0.2 x 3 = 0.6; step 7
    // leaves it undecided (3 x (1 x 0.2) x 1 = 0.6 >= 0.35).
    auto unit = holder();
    auto foe = unit_at(0x20000005, side_of(0, 0x04), 2, 2);
    preset_stream(key_a, roll_35);
    logic::trigger_chance_t roll(battle(), *unit, key_a, {50, 300, 100}, 0.2);
    EXPECT_EQ(roll.state, 1);
    EXPECT_EQ(roll.crowd_state, 0);
    EXPECT_NEAR(roll.full_chance(), 0.6, 1e-12);
    EXPECT_EQ(roll.crowd_state, 2);
    EXPECT_EQ(roll.pinch_state, 1);
    // Through passives_shuffled the undecided row is settled as passing.
    logic::advance_act_serial(globals());
    preset_stream(key_a, roll_35);
    rows_.give(*unit, {row(key_a, 0.2f, 50, 300)});
    const auto rows = logic::passives_shuffled(
        battle(), *unit, pinch_kind,
        [](const info::passiveinf_t& r) { return static_cast<double>(r.value_1()); });
    EXPECT_EQ(rows.size(), 1u);
}

TEST_F(Triggers, CrowdRuleCountsThreeNearFoesOrOneMarkedFoe) {
    auto unit = holder();
    EXPECT_FALSE(logic::crowd_rule_holds(battle(), *unit));
    unit_at(0x20000010, side_of(0, 1), 3, 0);
    unit_at(0x20000011, side_of(0, 1), 0, 3);
    // Distance 4 and a friend do not count.
    unit_at(0x20000012, side_of(0, 1), 4, 0);
    unit_at(0x20000013, side_of(1, 0), 1, 1);
    EXPECT_FALSE(logic::crowd_rule_holds(battle(), *unit));
    unit_at(0x20000014, side_of(0, 1), 3, 3);
    EXPECT_TRUE(logic::crowd_rule_holds(battle(), *unit));
    auto other = unit_at(0x20000020, side_of(1, 0), 20, 20);
    EXPECT_FALSE(logic::crowd_rule_holds(battle(), *other));
    unit_at(0x20000021, side_of(0x08, 1), 21, 21);
    EXPECT_TRUE(logic::crowd_rule_holds(battle(), *other));
}

TEST_F(Triggers, EmptyAlternativesPassToTheNextRow) {
    auto unit = holder();
    rows_.give(*unit, {row(key_empty, 1.0f), row(key_b, 1.0f)});
    EXPECT_TRUE(logic::trigger_passive_skill_a(*unit, pinch_kind));
    ASSERT_EQ(battle().reactions.size(), 1u);
    EXPECT_EQ(battle().reactions.front()->skill->id(), key_b);
}

TEST_F(Triggers, TwoPassingRowsQueueOneReactionWhereTheUsePoints) {
    auto unit = holder();
    rows_.give(*unit, {row(key_a, 1.0f), row(key_b, 1.0f)});
    // The shared generator starts at {362436069, 123456789} (variables 10
    // and 11 are 0); its first output 0x6384b80e is even, so j = 0 and the
    // two rows swap: key_b is tried first.
    logic::use_context_t follow_up(*info::find_skillinf(key_a), 0, {}, false);
    follow_up.live = true;
    EXPECT_TRUE(logic::trigger_passive_skill(*unit, pinch_kind, follow_up));
    EXPECT_TRUE(battle().reactions.empty());
    ASSERT_EQ(battle().late_reactions.size(), 1u);
    EXPECT_EQ(battle().late_reactions.front()->skill->id(), key_b);
    EXPECT_EQ(battle().late_reactions.front()->use_flags, 0x109u);
}

TEST_F(Triggers, KeysOutsideThePartyBonusFailTheGate) {
    auto unit = holder();
    EXPECT_TRUE(logic::party_bonus_gate(battle(), *unit, key_a));
    EXPECT_FALSE(logic::party_bonus_gate(battle(), *unit, 0x22000001));
    EXPECT_FALSE(logic::party_bonus_gate(battle(), *unit, 0x13000099));
    EXPECT_FALSE(logic::party_bonus_gate(battle(), *unit, 0));
}

TEST_F(Triggers, ActSerialSkipsZero) {
    globals().kept.current_act_serial = 0xFFFFFFFFu;
    EXPECT_EQ(logic::advance_act_serial(globals()), 1u);
    globals().kept.current_act_serial = 0;
    EXPECT_EQ(logic::current_act_serial(globals()), 1u);
}

TEST_F(Triggers, BonusChanceRollsFirstThenAsksThePartyBonus) {
    // A certain row passes; a key outside the party bonus (its high byte is
    // not 0x13) fails after the roll, which still marks its stream for the
    // act; a second test in the same act finds the mark.
    auto unit = holder();
    const info::passiveinf_t& listed = rows_.make(row(key_a, 1.0f));
    EXPECT_TRUE(logic::bonus_chance(battle(), *unit, listed));
    EXPECT_FALSE(logic::bonus_chance(battle(), *unit, listed)) << "same act";
    logic::advance_act_serial(globals());
    const info::passiveinf_t& unlisted = rows_.make(row(0x22000001, 1.0f));
    EXPECT_FALSE(logic::bonus_chance(battle(), *unit, unlisted));
    EXPECT_EQ(rig_.game.streams.at(0x22000001).count, 2);
    // p 0.1, r0 300 in a pinch, rolled at 0.25: the full chance 0.3 passes.
    logic::advance_act_serial(globals());
    unit->raw_hp_value = 10.0;
    preset_stream(key_b, roll_25);
    EXPECT_TRUE(logic::bonus_chance(battle(), *unit, rows_.make(row(key_b, 0.1f, 300))));
}

TEST_F(Triggers, TriggerDumpOfOneRun) {
    // A holder with one certain row of key A and two units with a row of key
    // B at p 0.1 and r0 300, rolled at 0.25, one in a pinch (10 of 100 HP),
    // one not. Worked out before the run, act serials from 1:
    // - act 1: A fires into the first queue and marks its stream 1; a second
    //   try in the same act finds its mark and stays quiet;
    // - act 2: the second form queues into the second queue, mark 2;
    // - act 3, set-up running: nothing rolls, the mark stays 2;
    // - act 4: A fires again, mark 4;
    // - act 5: in a pinch the full chance is 0.1 x 3 = 0.3 >= 0.25: fires,
    //   key B marked 5;
    // - act 6: out of a pinch it is 0.1 < 0.25: quiet, key B marked 6.
    auto unit = holder();
    rows_.give(*unit, {row(key_a, 1.0f)});
    auto pinched = unit_at(0x20000002, side_of(1, 0), 1, 0);
    pinched->raw_hp_value = 10.0;
    rows_.give(*pinched, {row(key_b, 0.1f, 300)});
    auto calm = unit_at(0x20000003, side_of(1, 0), 2, 0);
    calm->raw_hp_value = 100.0;
    rows_.give(*calm, {row(key_b, 0.1f, 300)});

    std::string dump;
    const auto note = [&](const char* what, bool fired, std::int32_t key) {
        dump += "act " + std::to_string(logic::current_act_serial(globals())) + " " + what + ": " +
                (fired ? "fired" : "quiet") + ", queues " +
                std::to_string(battle().reactions.size()) + "/" +
                std::to_string(battle().late_reactions.size()) + ", mark " +
                std::to_string(rig_.game.streams.at(key).count) + "\n";
    };
    note("A", logic::trigger_passive_skill_a(*unit, pinch_kind), key_a);
    note("A again", logic::trigger_passive_skill_a(*unit, pinch_kind), key_a);
    logic::advance_act_serial(globals());
    note("A second form", logic::trigger_passive_skill_b(*unit, pinch_kind), key_a);
    logic::advance_act_serial(globals());
    battle().init_token = std::make_shared<std::int32_t>(0);
    note("A during set-up", logic::trigger_passive_skill_a(*unit, pinch_kind), key_a);
    battle().init_token.reset();
    logic::advance_act_serial(globals());
    note("A", logic::trigger_passive_skill_a(*unit, pinch_kind), key_a);
    logic::advance_act_serial(globals());
    preset_stream(key_b, roll_25);
    note("B in a pinch", logic::trigger_passive_skill_a(*pinched, pinch_kind), key_b);
    logic::advance_act_serial(globals());
    preset_stream(key_b, roll_25);
    note("B out of a pinch", logic::trigger_passive_skill_a(*calm, pinch_kind), key_b);
    EXPECT_EQ(dump,
              "act 1 A: fired, queues 1/0, mark 1\n"
              "act 1 A again: quiet, queues 1/0, mark 1\n"
              "act 2 A second form: fired, queues 1/1, mark 2\n"
              "act 3 A during set-up: quiet, queues 1/1, mark 2\n"
              "act 4 A: fired, queues 2/1, mark 4\n"
              "act 5 B in a pinch: fired, queues 3/1, mark 5\n"
              "act 6 B out of a pinch: quiet, queues 3/1, mark 6\n");
}

// The game data's shared generator: variables 10 and 11 seed it once.
TEST(SharedXorshift, SeedsFromTheCachedPairAndForgetsOnReset) {
    tavrin::data::reset_all();
    // {low 362436069, high 123456789}: the first output (the low word of
    // the stepped state) is 0x6384b80e, then 0x609072fe.
    EXPECT_EQ(tavrin::data::shared_xorshift().next(), 0x6384b80eu);
    EXPECT_EQ(tavrin::data::shared_xorshift().next(), 0x609072feu);
    tavrin::data::reset_all();
    tavrin::data::DAT_SetSigned(10, 5);
    tavrin::data::DAT_SetSigned(11, 7);
    // The reset forgot the generator; the pair is read at its first use:
    // {low 7, high 5}, whose first output is 0xc98ee1c7.
    EXPECT_EQ(tavrin::data::shared_xorshift().next(), 0xc98ee1c7u);
    tavrin::data::reset_all();
    EXPECT_EQ(tavrin::data::shared_xorshift().next(), 0x6384b80eu);
}

}  // namespace battle_eligibility_triggers
