// A unit's numbers: HP and the pinch, the stat block for its level with the
// passive bonus, the capture chance, the HP-regeneration remainder and the
// complete resistances of computer-controlled units.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "battle/rules/unit/complete_resist.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/party/valets.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "unit_data_fixture.h"

namespace {

using namespace unit_data;
using tavrin::battle::unit::side_t;
using tavrin::battle::unit::stat_block_t;
namespace unit = tavrin::battle::unit;

// Checks the numbers a unit derives from its record, level, passives and HP, then the capture
// chance, the accumulator split and the complete resistances. Where tables are needed, the rows
// are written to the fixture's test folder first, the cached tables are invalidated and the next
// lookup loads them, so rows have to be in place before a value that depends on them is asked for.
// The expected results are worked out by hand from small rows.
class UnitHp : public UnitData {};

TEST_F(UnitHp, BelowOneHpTheUnitIsInAPinchWithNoHp) {
    const info::unitinf_t record = battle_kit::unit_row({.id = 5});
    auto u = make_unit(&record);
    u->raw_hp_value = 0.5;
    EXPECT_TRUE(u->is_pinch());
    EXPECT_EQ(u->hp(), 0.0);
    EXPECT_EQ(u->clamp_to_hp(100.0), 0.0);
    EXPECT_FALSE(u->is_alive());
}

TEST_F(UnitHp, APinchIsAFifthOfTheMaximumWithoutTheCell) {
    const info::unitinf_t record = battle_kit::unit_row({.id = 5});
    auto u = make_unit(&record);
    u->max_hp_value = 100.0;
    u->raw_hp_value = 20.0;
    EXPECT_TRUE(u->is_pinch());
    u->raw_hp_value = 21.0;
    EXPECT_FALSE(u->is_pinch());
    // HP above the maximum is shown at the maximum, a clamp keeps the value.
    u->raw_hp_value = 150.0;
    EXPECT_EQ(u->hp(), 100.0);
    // The clamp works on the raw 150 and not on the shown 100, so 120 passes although it is above
    // the maximum.
    EXPECT_EQ(u->clamp_to_hp(120.0), 120.0);
    EXPECT_EQ(u->clamp_to_hp(200.0), 150.0);
}

class UnitStats : public UnitData {
protected:
    void write_growth() {
        // Growth 7: no rates, increments {1, 2, 0, 0} per level.
        info::growinf_t growth{};
        growth.set_i32_at(0, 7);
        growth.set_f64_at(40, 1.0);
        growth.set_f64_at(48, 2.0);
        gamedata_test::write_table(tree_, "btGrow", std::vector<info::growinf_t>{growth});
        info::invalidate_tables();
    }
};

TEST_F(UnitStats, TheBlockGrowsTheOriginRecordToTheLevel) {
    write_growth();
    const info::unitinf_t origin =
        battle_kit::unit_row({.id = 5, .growth = 7, .bases = {50, 10, 4, 3}});
    const info::unitinf_t other = battle_kit::unit_row({.id = 6, .bases = {999, 999, 999, 999}});
    auto u = make_unit(&origin);
    // The unit now has another current record, but base_stats still starts from the origin; the
    // 999 bases would show at once if it did not.
    u->set_record(&other, 0, false, 0);
    u->level_value = 3;
    // b + (2 + 3) x increment.
    EXPECT_EQ(u->base_stats(), (stat_block_t{55, 20, 4, 3}));
    // At level 1 there are no steps to add. At level 3 the second stat was 10 + 5 x 2 = 20.
    u->level_value = 1;
    EXPECT_EQ(u->base_stats(), (stat_block_t{50, 10, 4, 3}));
    // The qualified call picks unit_t's own max_hp and passes by any override in the test unit.
    EXPECT_EQ(u->unit_t::max_hp(), 50.0);
}

TEST_F(UnitStats, AnAllyBoostScalesHpByTheLevel) {
    const info::unitinf_t origin = battle_kit::unit_row({.id = 5, .bases = {100, 10, 4, 3}});
    auto u = make_unit(&origin);
    u->level_value = 10;
    EXPECT_EQ(u->base_stats()[0], 100.0);
    // Ally bit 2: without cells 119 and 121, HP x (1 + 10 / 100).
    u->side.ally = 0x04;
    EXPECT_DOUBLE_EQ(u->base_stats()[0], 110.0);
    u->side.ally = 0;
    EXPECT_EQ(u->base_stats()[0], 100.0);
}

TEST_F(UnitStats, KindOnePassivesAddToTheBaseAndHpIsAtLeastOne) {
    // The value picks the stat, the first float is a flat bonus and the second a share of the
    // base: stat 0 gets 5 + 0.5 x 40 = 25, stat 2 gets 1. Value 9 names none of the four stats and
    // adds nothing.
    write_passives({passive(0x7000, 1, 0, 5.0f, 0.5f), passive(0x7000, 1, 2, 1.0f, 0.0f),
                    passive(0x7000, 1, 9, 100.0f, 0.0f)});
    const info::unitinf_t origin = battle_kit::unit_row({.id = 5, .bases = {40, 10, 4, 3}});
    auto u = make_unit(&origin);
    give_own(*u, 0x7000);
    stat_block_t bonus{};
    u->passive_stat_bonus(bonus, u->base_stats());
    EXPECT_EQ(bonus, (stat_block_t{25, 0, 1, 0}));
    EXPECT_EQ(u->stats(), (stat_block_t{65, 10, 5, 3}));

    const info::unitinf_t empty = battle_kit::unit_row({.id = 6});
    auto weak = make_unit(&empty);
    EXPECT_EQ(weak->stats()[0], 1.0);
}

TEST(CaptureChance, FollowsTheAttemptsAndTheHpRatio) {
    info::captureinf_t row{};
    row.set_i32_at(4, 77);
    row.set_i32_at(8, 1);
    row.set_f32_at(12, 0.125f);  // a
    row.set_f32_at(16, 0.5f);    // b
    row.set_f32_at(20, 0.25f);   // c
    row.set_f32_at(24, 0.75f);   // d
    // n = 1: base b; in a pinch the base itself.
    EXPECT_DOUBLE_EQ(unit::capture_chance(1, 10.0, 100.0, row), 0.5);
    // Ratio 1: c x base.
    EXPECT_DOUBLE_EQ(unit::capture_chance(1, 100.0, 100.0, row), 0.125);
    // n = 3, attempt 2: t = 0.5, base 0.3125; ratio 0.6: f = 0.5.
    row.set_i32_at(8, 3);
    // The second of three attempts is halfway from a to b: 0.125 + 0.5 x (0.5 - 0.125) = 0.3125.
    // The ratio 0.6 is halfway between the pinch limit 0.2 and 1, and f = 0.5 is halfway between d
    // = 0.75 and c = 0.25.
    EXPECT_DOUBLE_EQ(unit::capture_chance(2, 60.0, 100.0, row), 0.3125 * 0.5);
    // Attempts past n stay at b; HP above the maximum counts as ratio 1.
    EXPECT_DOUBLE_EQ(unit::capture_chance(9, 500.0, 100.0, row), 0.5 * 0.25);
}

TEST_F(UnitData, ACompanionAlreadyHeldIsCapturedAtTheLastBase) {
    const info::unitinf_t record = battle_kit::unit_row({.id = 77, .kind = 1});
    gamedata_test::write_table(tree_, "btUnit", std::vector<info::unitinf_t>{record});
    info::unit_table.invalidate();
    // With 77 held, the first of four attempts gives b = 0.5 instead of a = 0.125; 10 of 100 HP is
    // a pinch, so c and d, left at zero here, play no part.
    ASSERT_NE(tavrin::data::get_or_add_valet(77, 1).record, nullptr);
    info::captureinf_t row{};
    row.set_i32_at(4, 77);
    row.set_i32_at(8, 4);
    row.set_f32_at(12, 0.125f);
    row.set_f32_at(16, 0.5f);
    EXPECT_DOUBLE_EQ(unit::capture_chance(1, 10.0, 100.0, row), 0.5);
}

TEST(TakeWholeUnits, SplitsTheAccumulatorBySign) {
    struct case_t {
        std::int32_t before;
        std::int32_t whole;
        std::int32_t left;
    };
    // The quotient by 10000 truncates toward zero and the remainder keeps the sign, so nothing is
    // lost: -25000 = -2 x 10000 - 5000. The smallest int32 has no positive counterpart, so the
    // split must not negate it first.
    for (const case_t& c : {case_t{25000, 2, 5000}, case_t{-25000, -2, -5000},
                            case_t{9999, 0, 9999}, case_t{-9999, 0, -9999}, case_t{10000, 1, 0},
                            case_t{std::numeric_limits<std::int32_t>::min(), -214748, -3648},
                            case_t{std::numeric_limits<std::int32_t>::max(), 214748, 3647}}) {
        std::int32_t accumulator = c.before;
        EXPECT_EQ(unit::take_whole_units(accumulator), c.whole) << c.before;
        EXPECT_EQ(accumulator, c.left) << c.before;
    }
}

class CompleteResist : public UnitData {};

TEST_F(CompleteResist, RecordsFillTheirSlotOfTheDecadeTable) {
    // Kind 3 fills the a sets and kind 5 the b sets; the first float decides on set 0 and the
    // second on set 1. A float of 1 or 2 enters the value, but 0.5 is too small, which is why 8 is
    // missing from b[0].
    write_passives({passive(115, 3, 40, 1.0f, 0.0f), passive(115, 5, 7, 0.0f, 2.0f),
                    passive(115, 5, 8, 0.5f, 0.0f), passive(312, 3, 9, 1.0f, 1.0f)});
    const info::unitinf_t record_115 = battle_kit::unit_row({.id = 115});
    const info::unitinf_t record_312 = battle_kit::unit_row({.id = 312});
    const info::unitinf_t record_205 = battle_kit::unit_row({.id = 205});
    auto u115 = make_unit(&record_115);
    unit::resist_cache_t cache_115;
    auto table = unit::complete_resist_passives(*u115, cache_115);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->key, 1);
    EXPECT_TRUE(cache_115.cached);

    const unit::resist_record_t* sets = unit::resist_sets(*table, 115);
    ASSERT_NE(sets, nullptr);
    EXPECT_TRUE(table->slots[15].built);
    // The slot owns the record, so the returned pointer is good only while the table keeps it.
    EXPECT_EQ(table->slots[15].record.get(), sets);
    EXPECT_EQ(sets->a[0], (std::set<std::int32_t>{40}));
    EXPECT_TRUE(sets->a[1].empty());
    EXPECT_EQ(sets->b[1], (std::set<std::int32_t>{7}));
    EXPECT_TRUE(sets->b[0].empty());
    // Another decade's id is not in this table.
    EXPECT_EQ(unit::resist_sets(*table, 125), nullptr);

    auto u312 = make_unit(&record_312);
    unit::resist_cache_t cache_312;
    auto same = unit::complete_resist_passives(*u312, cache_312);
    // Units 115 and 312 share the tens digit 1, the table's key, so a second unit with an empty
    // cache of its own gets the same table; 115 goes into slot 15 and 312 into slot 2.
    EXPECT_EQ(same, table);
    const unit::resist_record_t* sets_312 = unit::resist_sets(*same, 312);
    ASSERT_NE(sets_312, nullptr);
    EXPECT_TRUE(table->slots[2].built);
    EXPECT_EQ(sets_312->a[0], (std::set<std::int32_t>{9}));
    EXPECT_EQ(sets_312->a[1], (std::set<std::int32_t>{9}));

    auto u205 = make_unit(&record_205);
    unit::resist_cache_t cache_205;
    EXPECT_EQ(unit::complete_resist_passives(*u205, cache_205), nullptr);
    EXPECT_EQ(unit::resist_sets(*table, 205), nullptr);
}

TEST_F(CompleteResist, ARecordWithoutResistancesLeavesItsSlotEmptyButBuilt) {
    write_passives({passive(113, 7, 1, 1.0f, 1.0f)});
    unit::complete_resist_table_t table;
    table.key = 1;
    EXPECT_EQ(unit::resist_sets(table, 113), nullptr);
    // Built with a null record means that the rows were searched and gave nothing, which differs
    // from a slot not yet searched. Kind 7 is neither 3 nor 5, so its row adds no resistance.
    EXPECT_TRUE(table.slots[13].built);
    EXPECT_EQ(table.slots[13].record, nullptr);
}

}  // namespace
