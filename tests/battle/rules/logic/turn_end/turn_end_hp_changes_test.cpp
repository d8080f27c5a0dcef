// The turn-end HP changes: the passive gain and loss maps, the poison and
// loss-factor rules, the hazards, the log lines and the accumulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/turn_end/turn_end_fixture.h"
#include "battle/rules/logic/turn_end/turn_end_routines.h"
#include "battle/rules/logic/turn_end/turn_hp_changes.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_state.h"
#include "tlib/skill_record.h"

namespace turn_end_hp_changes {

using namespace turn_end_testing;
namespace logic = tavrin::battle::logic;

// Checks how a unit's turn-end gains and losses are gathered into one change record and how the
// logged ones become lines in the order list. The base fixture puts one unit holding the regen
// group into a battle; a test gives it passive rows or floor objects, collects, then compares the
// record's changes, total and cause with the lines. A derived fixture adds skill records for the
// cases where damage comes from a hazard or a hugging partner. The last test stands apart and
// works on a bare unit's accumulator.
constexpr std::int32_t regen_group = 0x24000100;
constexpr std::int32_t poison = logic::turn_hp_poison_group;

class TurnEndHpChanges : public TurnEndFixture {
protected:
    // Each text begins with its own key, so a line read back from the orders shows which key the
    // code chose as well as the amount.
    TurnEndHpChanges() {
        Conditions({{.id = regen_group}, {.id = poison}});
        TextLists({{16, {"K16 <unit> +<num><col>"}},
                   {14, {"K14 <unit> -<num><col>"}},
                   {15, {"K15 <unit> -<num>"}},
                   {164, {"K164 <unit> +<num>"}},
                   {166, {"K166 <unit> -<num>"}},
                   {287, {"K287 <unit> -<num>"}}});
        unit_ = Unit(0, 0);
        Hold(*unit_, regen_group, 9.0);
    }

    // The record is new on every call, but the orders pile up in orders_ until a test clears it.
    // The last argument is the skip switch, off here; the test that needs it on calls the
    // collector directly.
    logic::hp_change_t Collect(std::uint32_t flags = logic::turn_hp_all) {
        logic::hp_change_t record;
        bu::unit_t* viewer = nullptr;
        logic::collect_turn_hp_changes(*unit_, orders_, viewer, record, flags, false);
        return record;
    }

    std::shared_ptr<battle_kit::test_unit_t> unit_;
    battle_kit::passive_rows_t rows_;
    act::order_list_t orders_;
};

// The row's amount goes in; the counted points and the exact log line are what must come out.
struct rounding_case_t {
    float amount;
    std::int32_t counted;
    std::string line;
};

// 2.5 goes down to 2 and 3.5 up to 4, the even neighbour both times. 0.4 and -0.3 would round to 0
// but are pushed out to 1 and -1, so a small amount keeps its sign and still counts.
TEST_F(TurnEndHpChanges, AmountsRoundHalfToEvenAndNeverCountLessThanOnePoint) {
    const std::vector<rounding_case_t> cases = {{0.4f, 1, "K16 []Slime[] +1[]"},
                                                {2.5f, 2, "K16 []Slime[] +2[]"},
                                                {3.5f, 4, "K16 []Slime[] +4[]"},
                                                {-0.3f, -1, "K14 []Slime[] -1[]"},
                                                {-2.5f, -2, "K14 []Slime[] -2[]"}};
    for (const rounding_case_t& c : cases) {
        SCOPED_TRACE(c.amount);
        battle_kit::passive_rows_t rows;
        // Rows given to a unit add up, so each case starts with an empty passive table. Otherwise
        // the 0.4 of the first case would still be there when 2.5 is tested.
        unit_->own = std::make_shared<tavrin::data::passive_table_t>();
        rows.give(*unit_, {{.kind = 22, .value = regen_group, .r1 = c.amount}});
        orders_.clear();
        const logic::hp_change_t record = Collect();
        EXPECT_EQ(record.total, c.counted);
        EXPECT_EQ(record.changes, (std::vector<std::int32_t>{c.counted}));
        EXPECT_EQ(Lines(orders_), (std::vector<std::string>{c.line}));
        // Only a loss names a cause; a gain leaves it at -1.
        EXPECT_EQ(record.cause, c.counted < 0 ? 3 : -1);
    }
}

// The total includes the terrain's 8 although no line shows it, so the log lines need not add up
// to the record's total. The changes keep their order: the group's 13 first, the terrain's 8 after
// it.
TEST_F(TurnEndHpChanges, TerrainRowsTakeTheLargestAndAreNeverLogged) {
    logic::log_of(*unit_)->standing = 1;
    // Terrain: max(0.05, 0.08) x 100 = 8; the group's rows add: (0.05 +
    // 0.08) x 100 = 13.
    rows_.give(*unit_, {{.kind = 23, .value = logic::turn_hp_terrain_key, .r1 = 0.05f},
                        {.kind = 23, .value = logic::turn_hp_terrain_key, .r1 = 0.08f},
                        {.kind = 23, .value = regen_group, .r1 = 0.05f},
                        {.kind = 23, .value = regen_group, .r1 = 0.08f}});
    const logic::hp_change_t record = Collect();
    EXPECT_EQ(record.max_hp, 100.0);
    EXPECT_EQ(record.changes, (std::vector<std::int32_t>{13, 8}));
    EXPECT_EQ(record.total, 21);
    EXPECT_EQ(Lines(orders_), (std::vector<std::string>{"K16 []Slime[] +13[]"}));
}

TEST_F(TurnEndHpChanges, OffTheTerrainTheTerrainRowsDoNothing) {
    logic::log_of(*unit_)->standing = -1;
    rows_.give(*unit_, {{.kind = 23, .value = logic::turn_hp_terrain_key, .r1 = 0.05f}});
    const logic::hp_change_t record = Collect();
    EXPECT_TRUE(record.changes.empty());
    // With no share of the maximum to work out, max_hp stays NaN. NaN is unequal even to itself,
    // so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(record.max_hp));
}

// The three steps build on each other: the rows of one step stay on the unit for the next. The
// loss of 5 is logged under key 15, then stopped without a line, then turned into a gain of 5
// under key 164.
TEST_F(TurnEndHpChanges, PassiveKind124TurnsPoisonIntoHealingAnd76OnlyStopsIt) {
    Hold(*unit_, poison, 9.0);
    rows_.give(*unit_, {{.kind = 22, .value = poison, .r1 = -5.0f}});
    {
        const logic::hp_change_t record = Collect();
        EXPECT_EQ(record.changes, (std::vector<std::int32_t>{-5}));
        EXPECT_EQ(record.cause, 1);
        EXPECT_EQ(record.wait_b, 0.05);
        EXPECT_EQ(Lines(orders_), (std::vector<std::string>{"K15 []Slime[] -5"}));
    }
    battle_kit::passive_rows_t immune;
    immune.give(*unit_, {{.kind = 76}});
    orders_.clear();
    EXPECT_TRUE(Collect().changes.empty());
    EXPECT_TRUE(orders_.empty());
    battle_kit::passive_rows_t heals;
    // The kind-76 row is still on the unit, so this also shows that kind 124 wins when both are
    // present.
    heals.give(*unit_, {{.kind = 124}});
    const logic::hp_change_t healed = Collect();
    EXPECT_EQ(healed.changes, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(Lines(orders_), (std::vector<std::string>{"K164 []Slime[] +5"}));
}

// -10 x -1 = 10, and the cause follows the final sign, so it is -1 as for a plain gain. The second
// kind-44 row names no group and must leave no mark: multiplied in, its 5 would give -50; added to
// the factor, -40.
TEST_F(TurnEndHpChanges, ANegativeLossFactorTurnsTheLossIntoALoggedGain) {
    rows_.give(*unit_, {{.kind = 22, .value = regen_group, .r1 = -10.0f},
                        {.kind = 44, .value = regen_group, .r1 = -1.0f},
                        {.kind = 44, .value = battle_kit::unset_int, .r1 = 5.0f}});
    const logic::hp_change_t record = Collect();
    EXPECT_EQ(record.changes, (std::vector<std::int32_t>{10}));
    EXPECT_EQ(record.cause, -1);
    EXPECT_EQ(Lines(orders_), (std::vector<std::string>{"K16 []Slime[] +10[]"}));
}

TEST_F(TurnEndHpChanges, AGainTextOfThreeStringsWritesThreeLinesForOneGain) {
    // This replaces the fixture's text for key 16. Every string of the list becomes a line of its
    // own, with or without a placeholder, while the record still gets a single change.
    TextLists({{16, {"first <num>", "second <unit>", "third"}}});
    rows_.give(*unit_, {{.kind = 22, .value = regen_group, .r1 = 4.0f}});
    const logic::hp_change_t record = Collect();
    EXPECT_EQ(record.changes, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(Lines(orders_), (std::vector<std::string>{"first 4", "second []Slime[]", "third"}));
}

TEST_F(TurnEndHpChanges, TheCappingDifficultyLimitsAPartyUnitsLossesToOnePoint) {
    // Byte 0xC0 (192) bit 0x10.
    game().add_difficulty(7, 0x10);
    game().difficulty_value = 7;
    // The battle system holds its own difficulty, so it is set from the game's once the new entry
    // has been added and selected.
    system().difficulty = game().difficulty();
    auto companion = Unit(0x02, 0, 20, 4, 2);
    Hold(*companion, regen_group, 9.0);
    rows_.give(*companion, {{.kind = 22, .value = regen_group, .r1 = -30.0f}});
    logic::hp_change_t record;
    bu::unit_t* viewer = nullptr;
    logic::collect_turn_hp_changes(*companion, orders_, viewer, record, logic::turn_hp_all, false);
    EXPECT_EQ(record.changes, (std::vector<std::int32_t>{-1}));
    // An enemy is not capped.
    rows_.give(*unit_, {{.kind = 22, .value = regen_group, .r1 = -30.0f}});
    EXPECT_EQ(Collect().changes, (std::vector<std::int32_t>{-30}));
}

// Two separate ways to get nothing: the skip switch with all flags set, and no skip but only the
// hazard flag, which leaves the passive gain of 4 out. The order list is checked after both, so
// neither may log.
TEST_F(TurnEndHpChanges, SkipAndMissingFlagsCollectNothing) {
    rows_.give(*unit_, {{.kind = 22, .value = regen_group, .r1 = 4.0f}});
    logic::hp_change_t record;
    bu::unit_t* viewer = nullptr;
    logic::collect_turn_hp_changes(*unit_, orders_, viewer, record, logic::turn_hp_all, true);
    EXPECT_TRUE(record.changes.empty());
    EXPECT_TRUE(Collect(logic::turn_hp_hazards).changes.empty());
    EXPECT_TRUE(orders_.empty());
}

// A reflected loss (key 165): the mirror order targets the unit, is keyed
// to every unit of the battle and chains after the last node of its keys,
// holds the unit's record id and footprint; the HP display waits 0.5 s.
TEST_F(TurnEndHpChanges, AReflectedLossMirrorsTheUnitAndDelaysTheHpDisplay) {
    TextLists({{165, {"K165 <unit> -<num>"}}});
    // A second unit is needed for the key count to mean something: keys holding the target alone
    // would then fall short of the battle's units.
    auto other = Unit(0, 1, 100, 4, 4);
    logic::hp_change_t record;
    bu::unit_t* viewer = nullptr;
    const logic::hp_log_context_t context{record, *unit_, orders_, viewer};
    // The loss is logged directly, without collecting: amount, text key, then the cause that ends
    // up in the record.
    logic::log_hp_loss(context, -2.0, 165, 5, {});
    const auto mirrors = OrdersOf<act::mirror_t>(orders_);
    ASSERT_EQ(mirrors.size(), 1u);
    EXPECT_EQ(mirrors[0]->target, unit_->serial);
    EXPECT_EQ(mirrors[0]->mirrored, 100);
    EXPECT_EQ(mirrors[0]->rect, unit_->area());
    EXPECT_TRUE(mirrors[0]->chain_in_stage);
    EXPECT_EQ(mirrors[0]->keys.size(), system().units.size());
    EXPECT_EQ(record.wait_a, 0.5);
    EXPECT_EQ(record.cause, 5);
    EXPECT_EQ(record.changes, (std::vector<std::int32_t>{-2}));
    EXPECT_EQ(Lines(orders_), (std::vector<std::string>{"K165 []Slime[] -2"}));
}

class TurnEndHazards : public TurnEndHpChanges {
protected:
    TurnEndHazards() {
        // Fixed damage (flag bit 4: r1) of effect kind 2 for both objects.
        std::vector<tavrin::info::skillinf_t> skills;
        for (const std::int32_t id : {1015, 1016}) {
            tavrin::info::skillinf_t skill{};
            skill.set_i32_at(0, id);
            skill.set_i32_at(28, 2);
            skill.set_u8_at(32, 0x90);
            skill.set_f32_at(52, 1.0f);
            // The damage differs by object: 7 for 1015, which the drain test gets back as a loss
            // of 7, and 11 for 1016.
            skill.set_f32_at(56, id == 1015 ? 7.0f : 11.0f);
            skill.set_f32_at(60, 1.0f);
            skill.set_i32_at(68, -1);
            skills.push_back(skill);
        }
        gamedata_test::write_table(battle_.tree, "btSkill", skills);
        // Invalidated after the write, so that lookups see the new rows and not a table loaded
        // earlier.
        tavrin::info::skill_table.invalidate();
    }
};

TEST_F(TurnEndHazards, OnlyTheFirstHazardOfTheFootprintHurts) {
    FloorObject(1016, 2, 2);
    FloorObject(1015, 2, 2);
    const logic::hp_change_t record = Collect(logic::turn_hp_hazards);
    ASSERT_EQ(record.changes.size(), 1u);
    EXPECT_LT(record.changes[0], 0);
    EXPECT_EQ(record.cause, 5);
    const std::vector<std::string> lines = Lines(orders_);
    ASSERT_EQ(lines.size(), 1u);
    // Key 287 belongs to 1016, the object placed first; 1015 would log under key 166. The amount
    // is left open here.
    EXPECT_EQ(lines[0].substr(0, 4), "K287");
    // The kit's camera sees every cell: the sound order comes with it.
    const auto sounds = OrdersOf<act::se_speak_t>(orders_);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(turn_end_narrow(sounds[0]->se_key.view()), "sb024");
    const std::vector<std::string>& calls = battle_.rig.kit.recorder.lines;
    EXPECT_NE(
        std::find_if(calls.begin(), calls.end(),
                     [](const std::string& line) { return line.starts_with("query on_screen("); }),
        calls.end());
}

// A kind-74 row drains through a dry run of the hugging partner's attack
// with the row's skill (fixed damage 7): a loss of 7 with the drain's line
// presentation; the dry run leaves the battle's action serial as it was.
TEST_F(TurnEndHazards, AHuggingPartnerDrainsThroughADryRunThatTakesNoActionSerial) {
    auto partner = Unit(0, 1, 100, 3, 2);
    // The drain works through the hug, so the test stops here if none was formed.
    ASSERT_NE(bu::begin_hug(partner, unit_), nullptr);
    rows_.give(*unit_, {{.kind = 74, .value = 1015}});
    const std::uint32_t before = system().globals->kept.action_serial;
    const logic::hp_change_t record = Collect(logic::turn_hp_all);
    EXPECT_EQ(record.changes, (std::vector<std::int32_t>{-7}));
    EXPECT_EQ(system().globals->kept.action_serial, before);
    const auto sounds = OrdersOf<act::se_speak_t>(orders_);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(turn_end_narrow(sounds[0]->se_key.view()), "sc016");
}

// A slowed unit at its group's round opening: the hazard under it (key 166
// for kind 1015) and not its passive gain, handed to its side's
// application; nothing while skipped.
TEST_F(TurnEndHazards, ASlowedUnitTakesOnlyTheHazardAndHandsItToItsSidesApplication) {
    FloorObject(1015, 2, 2);
    rows_.give(*unit_, {{.kind = 22, .value = regen_group, .r1 = 5.0f}});
    // The applications record which of them ran.
    std::vector<std::string> calls;
    ASSERT_NE(system().hooks(), nullptr);
    tavrin::battle::battle_hooks_t& hooks = *system().hooks();
    // Cleared before setting, so that only the recording function runs for this event.
    hooks.follow_up_hp_change.Clear();
    hooks.follow_up_hp_change.Set(
        [&calls](act::order_list_t&, bu::unit_t& unit, logic::hp_change_t&, bu::unit_t*) {
            calls.push_back("follow_up_hp_change " + std::to_string(unit.serial));
        });
    hooks.follow_up_defeat.Clear();
    hooks.follow_up_defeat.Set(
        [&calls](act::order_list_t&, bu::unit_t& unit, logic::hp_change_t&, bu::unit_t*) {
            calls.push_back("follow_up_defeat " + std::to_string(unit.serial));
        });
    bu::unit_t* viewer = nullptr;
    // Ally 0 must go to the defeat application and ally 1 to the HP change one. The single
    // expected call also proves that the other one stayed silent.
    for (const auto& [ally, application] : std::vector<std::pair<std::uint8_t, std::string>>{
             {0, "follow_up_defeat "}, {1, "follow_up_hp_change "}}) {
        SCOPED_TRACE(application);
        unit_->side.ally = ally;
        orders_.clear();
        calls.clear();
        logic::slowed_hp_changes(*unit_, orders_, viewer, false);
        const std::vector<std::string> lines = Lines(orders_);
        // One line only: the passive gain of 5 would have added a second one under key 16.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, 4), "K166");
        EXPECT_EQ(calls, std::vector<std::string>{application + std::to_string(unit_->serial)});
        orders_.clear();
        calls.clear();
        logic::slowed_hp_changes(*unit_, orders_, viewer, true);
        EXPECT_TRUE(orders_.empty());
        EXPECT_TRUE(calls.empty());
    }
    unit_->side.ally = 0;
    // The recording functions hold a reference to the local list of calls, so they must be gone
    // before the test returns.
    hooks.follow_up_hp_change.Clear();
    hooks.follow_up_defeat.Clear();
}

TEST_F(TurnEndHazards, ARecordThatIgnoresHazardsTakesNone) {
    FloorObject(1015, 2, 2);
    // A copy, so that the shared unit table keeps its record unchanged for other tests.
    auto immune_record = *tavrin::info::find_unitinf(100);
    immune_record.set_u8_at(0x46, 0x40);
    unit_->record = &immune_record;
    EXPECT_TRUE(Collect(logic::turn_hp_hazards).changes.empty());
    // The copy dies with this test while the fixture's unit lives on, so the pointer goes back to
    // the table's record first.
    unit_->record = tavrin::info::find_unitinf(100);
}

// 500 followed by -200 gives -200, not 300, and adding 300 to that gives 300, not 100: a change of
// sign throws the old sum away. With equal signs the sum is kept but held at the 32-bit maximum:
// 2147483000 + 2000 would pass 2147483647.
TEST(TurnEndAccumulator, AdditionsOfTheOtherSignStartFromZeroAndSaturate) {
    battle_kit::test_unit_t unit(tavrin::battle::unit::init_record_t{});
    unit.general = 500;
    logic::add_to_hp_accumulator(unit, -200);
    EXPECT_EQ(unit.general, -200);
    logic::add_to_hp_accumulator(unit, 300);
    EXPECT_EQ(unit.general, 300);
    unit.general = 2147483000;
    logic::add_to_hp_accumulator(unit, 2000);
    EXPECT_EQ(unit.general, 2147483647);
}

}  // namespace turn_end_hp_changes
