// Unit stats: grown stats with the boost options, the stat bonuses of
// passives, the stats and hit points of valets, what an item adds to its
// wearer, the equipment pattern and the equipment set bonus.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/items/passives.h"
#include "gamedata/items/unit_stats.h"
#include "gamedata/party/valets.h"
#include "gamedata/party/youriki.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/saved_state.h"
#include "item_generation_test_util.h"

namespace unit_stats_test {

namespace {

using namespace item_generation_test;
using info::stat_block_t;

// The ids that the tables of SetUp and the tests share. The kinds, powers and bits noted here are
// set in the records of SetUp, and expected numbers further down rest on them, so they have to
// change together.
enum : std::int32_t {
    hero = 10,
    valet = 100,     // kind 1, base level 5, growth 7
    stranger = 200,  // kind 1, base level 3, no growth record
    growth_id = 7,
    sword = 0x03000001,        // kind 7, two slots, power 10
    spear = 0x03000002,        // kind 7, power 4, class bit 4
    mail = 0x04000001,         // kind 8, two slots, power 5
    ring = 0x05000001,         // kind 9, power 3
    potion = 0x02000001,       // kind 6, power 2
    other_sword = 0x03000003,  // kind 7, power 1
    skill_a = 0x22000010,
    skill_b = 0x22000020,
};

// Gives all four stats the same growth: the rates are four 64-bit reals from offset 8, the
// increments four more from offset 40, both in stat order with hit points first.
info::growinf_t growth(std::int32_t id, double rate, double increment) {
    info::growinf_t g{};
    g.set_i32_at(0, id);
    for (std::size_t i = 0; i < 4; ++i) {
        g.set_f64_at(8 + 8 * i, rate);
        g.set_f64_at(40 + 8 * i, increment);
    }
    return g;
}

// Builds a kind 1 record: the base level is a single byte, so it has to stay below 256, and growth
// is the id of a growth record, 0 for none. The four base stats are 32-bit reals that convert
// exactly to the doubles of the constant base, which is why tests can compare the two with
// equality.
info::unitinf_t unit_record(std::int32_t id, std::int32_t base_level, std::int32_t growth) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(12, 1);
    u.bytes[33] = static_cast<std::uint8_t>(base_level);
    u.set_i32_at(40, growth);
    const float base[4] = {100.0f, 20.0f, 10.0f, 5.0f};
    for (std::size_t i = 0; i < 4; ++i) {
        u.set_f32_at(44 + 4 * i, base[i]);
    }
    return u;
}

// Writes small unit, growth and level tables into the tree of the base fixture before each test.
// Tests that need other rows write them on top of this in their own bodies.
class UnitStatsTest : public ItemGenerationTest {
protected:
    void SetUp() override {
        ItemGenerationTest::SetUp();
        std::vector<info::unitinf_t> units = {
            make_record({hero, 0}),
            unit_record(valet, 5, growth_id),
            unit_record(stranger, 3, 0),
            make_record({potion, 6, 0, 0, 0, 2.0f}),
            make_record({sword, 7, 0x08, 0, 0, 10.0f}),
            make_record({spear, 7, 0, 0, 0, 4.0f, 0x10}),
            make_record({other_sword, 7, 0, 0, 0, 1.0f}),
            make_record({mail, 8, 0x08, 0, 0, 5.0f}),
            make_record({ring, 9, 0, 0, 0, 3.0f}),
        };
        // The rows above are listed by meaning, not by id; sorting here lets a new row be added
        // anywhere in the list.
        std::sort(units.begin(), units.end(), info::unitinf_t::fld_less{});
        gamedata_test::write_table(tree_, "btUnit", units);
        gamedata_test::write_table(tree_, "btGrow",
                                   std::vector<info::growinf_t>{growth(growth_id, 0.1, 1.0)});
        std::vector<info::levelinf_t> levels(100);
        for (std::int32_t l = 1; l < 100; ++l) {
            // Grows with the square of the level: row 5 holds 250 and row 9 holds 810. Row 0 stays
            // zero.
            levels[static_cast<std::size_t>(l)].set_i32_at(8, 10 * l * l);
        }
        gamedata_test::write_table(tree_, "btLevel", levels);
        // Comes after the last table is written, so that the lookups of the tests find these rows.
        info::invalidate_tables();
    }

    static const info::growinf_t* grow() { return info::find_growinf(growth_id); }
};

// Hit points first, then stats 1 to 3; the same numbers as the base stats in unit_record.
constexpr stat_block_t base{100.0, 20.0, 10.0, 5.0};

// ---- grown stats

TEST_F(UnitStatsTest, GrownStatsFollowTheBoostOptions) {
    // Cell 119 is the number of levels the options move by, so level 10 turns into 15 or 5 in the
    // cases below.
    set_cells({{119, 5}});
    struct case_t {
        std::string name;
        bool boosted;
        bool alternate;
        bool lowered;
        // Growth and hit point factor can use different levels: boosted grows at 10 + 5 = 15 but
        // takes its factor from 10, and with the alternate lowered option the factor comes from 10
        // - 5 = 5.
        std::int32_t grow_level;  // the level the growth uses
        double hp_level;          // the level of the hit point factor; < 0: none
    };
    const std::vector<case_t> cases = {
        {"no options", false, false, false, 10, -1.0},
        {"no options, lowered alone", false, false, true, 10, -1.0},
        {"boosted", true, false, false, 15, 10.0},
        {"boosted and lowered", true, false, true, 15, 10.0},
        {"alternate", false, true, false, 15, 10.0},
        {"alternate lowered", false, true, true, 10, 5.0},
        {"boosted, alternate lowered", true, true, true, 15, 5.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        stat_block_t expected = info::growinf_t::stats_at_level(c.grow_level, base, *grow());
        // Only hit points get the factor: level 10 gives 1.1 and level 5 gives 1.05. The
        // comparison is exact, so the arithmetic has to keep this form.
        if (c.hp_level >= 0.0) {
            expected[0] *= c.hp_level / 100.0 + 1.0;
        }
        EXPECT_EQ(data::grow_unit_stats(10, c.boosted, c.alternate, c.lowered, base, grow()),
                  expected);
    }
    // Level 1 without options: the base; without growth the base too.
    EXPECT_EQ(data::grow_unit_stats(1, false, false, false, base, grow()), base);
    EXPECT_EQ(data::grow_unit_stats(40, false, false, false, base, nullptr), base);
    // Cell 121 scales the factor; no growth record keeps the base.
    set_cells({{119, 5}, {121, 2.0}});
    // 10 x 2 / 100 + 1 = 1.2; the factor applies even though there is no growth.
    EXPECT_EQ(data::grow_unit_stats(10, true, false, false, base, nullptr),
              (stat_block_t{100.0 * 1.2, 20.0, 10.0, 5.0}));
    // A real cell 119 is read as an integer; a huge one saturates.
    set_cells({{119, 2.9}});
    // 2.9 is cut to 2, so growth uses level 12. Stat 1 is compared because hit points would carry
    // the factor as well.
    EXPECT_EQ(data::grow_unit_stats(10, true, false, false, base, grow())[1],
              info::growinf_t::stats_at_level(12, base, *grow())[1]);
    // Level 0 lowered by 2147483647 is -2147483647, which still fits 32 bits, and the factor goes
    // negative without being limited. The expected value has no factor of 2, so cell 121 from the
    // earlier call no longer counts.
    set_cells({{119, 2147483647}});
    EXPECT_EQ(data::grow_unit_stats(0, false, true, true, base, nullptr)[0],
              100.0 * (-2147483647.0 / 100.0 + 1.0));
}

TEST_F(UnitStatsTest, UnitStatsOfRecordsAndValets) {
    const info::unitinf_t* record = info::find_unitinf(valet);
    ASSERT_NE(record, nullptr);
    // Two ways to the same result: both must grow the record's own base stats with the growth
    // record it names.
    EXPECT_EQ(data::unit_stats_at_level(*record, 8), data::compute_unit_stats(*record, 8));
    EXPECT_EQ(data::unit_stats_at_level(*record, 8),
              info::growinf_t::stats_at_level(8, base, *grow()));

    // Not a valet yet: the record's minimum level.
    EXPECT_EQ(data::valet_stats(valet), info::growinf_t::stats_at_level(5, base, *grow()));
    // The minimum level of 3 has no effect here, since without a growth record the base stays as
    // it is.
    EXPECT_EQ(data::valet_stats(stranger), base);
    EXPECT_EQ(data::valet_stats(0x7777), std::nullopt);
    // A valet: its own level.
    ASSERT_NE(data::get_or_add_valet(valet, 99).record, nullptr);
    data::set_valet_level(valet, 9);
    // Stops the test if the level did not take, so that a failure below points at the stats. Level
    // 9 has to replace the record's minimum of 5.
    ASSERT_EQ(data::valet_level(valet), 9);
    EXPECT_EQ(data::valet_stats(valet), info::growinf_t::stats_at_level(9, base, *grow()));
}

// ---- passive stat bonuses

TEST_F(UnitStatsTest, StatPassivesAddOnTheBaseWithoutCompounding) {
    // In each row the braces hold the stat index, followed by the flat amount and the fraction of
    // the base. The rows for stats 4 and -1 and the one of kind 2 carry large values, so counting
    // any of them by mistake would show.
    write_passives({
        passive(0x2D000001, 1, 1, {2}, 0.0f, 0.1f),    // stat 2: +10% of the base
        passive(0x2D000002, 1, 1, {2}, 5.0f, 0.0f),    // stat 2: +5
        passive(0x2D000003, 1, 1, {0}, 10.0f, 0.5f),   // hit points: +10, +50%
        passive(0x2D000004, 1, 1, {4}, 99.0f, 9.0f),   // no such stat
        passive(0x2D000005, 1, 1, {-1}, 99.0f, 9.0f),  // no such stat
        passive(0x2D000006, 1, 2, {1}, 99.0f, 9.0f),   // another kind
    });
    data::passive_table_t table;
    data::add_passives_by_id(0x2D000001, table, 1);
    // The last argument is the count, which multiplies the amounts. Hit points become 100 + 50 +
    // 10 = 160; taking the half from the already raised value would give 165.
    data::add_passives_by_id(0x2D000002, table, 2);
    data::add_passives_by_id(0x2D000003, table, 1);
    data::add_passives_by_id(0x2D000004, table, 1);
    data::add_passives_by_id(0x2D000005, table, 1);
    data::add_passives_by_id(0x2D000006, table, 1);
    const stat_block_t hundreds{100.0, 100.0, 100.0, 100.0};
    // Stat 2: 100 + 0.1 x 100 once + 5 twice (the factor is a 32-bit real).
    const double stat_2 = 100.0 + static_cast<double>(0.1f) * 100.0 + 5.0 * 2.0;
    EXPECT_EQ(data::apply_stat_passives(hundreds, table),
              (stat_block_t{160.0, 100.0, stat_2, 100.0}));
    EXPECT_NEAR(stat_2, 120.0, 1e-5);
    // Works on hit points alone and has to agree with element 0 of the full block above.
    EXPECT_EQ(data::apply_hp_passives(100.0, table), 160.0);
    EXPECT_EQ(data::apply_stat_passives(hundreds, data::passive_table_t{}), hundreds);
    EXPECT_EQ(data::apply_hp_passives(42.0, data::passive_table_t{}), 42.0);
}

TEST_F(UnitStatsTest, ValetHitPointsFollowTheLearnedSkills) {
    info::masterinf_t m{};
    m.set_i32_at(0, valet);
    // The skill entries lie 12 bytes apart: the id, then a 16-bit level and a 16-bit rank, either
    // of which is enough to learn the skill. 99 and 0x7FFF put the other way out of reach, so each
    // skill here depends on just one of the two.
    m.set_i32_at(8, skill_a);  // learned from level 1
    m.set_u16_at(12, 1);
    m.set_u16_at(14, 99);
    m.set_i32_at(20, skill_b);  // learned at youriki rank 2
    m.set_u16_at(24, 0x7FFF);
    m.set_u16_at(26, 2);
    gamedata_test::write_table(tree_, "btMaster", std::vector<info::masterinf_t>{m});
    // These two rows name a skill and count only once it is learned. The third row written below
    // names none and raises stat 1 by 100 even with an empty skill list.
    info::passiveinf_t needs_a = passive(valet, 1, 1, {0}, 10.0f, 0.0f);
    needs_a.set_i32_at(8, skill_a);
    needs_a.bytes[44] = 0x04;
    info::passiveinf_t needs_b = passive(valet, 2, 1, {0}, 0.0f, 0.5f);
    needs_b.set_i32_at(8, skill_b);
    needs_b.bytes[44] = 0x04;
    write_passives({needs_a, needs_b, passive(valet, 3, 1, {1}, 100.0f, 0.0f)});
    set_cells({{198, 5}});

    struct case_t {
        std::int32_t id;
        std::int32_t level;
        std::int32_t rank;
        double expected;
    };
    // At level 10 and rank 2 both rows count: 200 + 10 + 0.5 x 200 = 310. Level 0 leaves out the
    // 10, rank 0 leaves out the half. Id 0, an unknown id and a unit without skill entries keep
    // the value they came with.
    const std::vector<case_t> cases = {
        {valet, 0, 0, 200.0},     {valet, 10, 0, 210.0}, {valet, 10, 2, 310.0},
        {valet, 0, 2, 300.0},     {0, 10, 2, 200.0},     {0x7777, 10, 2, 200.0},
        {stranger, 10, 2, 200.0},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(data::valet_hp_at(c.id, 200.0, c.level, c.rank), c.expected)
            << c.id << " level " << c.level << " rank " << c.rank;
    }

    const info::unitinf_t& record = *info::find_unitinf(valet);
    const std::vector<info::skill_entry_t> learned = info::learned_skills(valet, 10, 2);
    EXPECT_EQ(data::valet_hp_with_passives(200.0, record, learned), 310.0);
    EXPECT_EQ(data::valet_stats_with_passives(base, record, learned),
              (stat_block_t{100.0 + 10.0 + 50.0, 120.0, 10.0, 5.0}));
    EXPECT_EQ(data::valet_stats_with_passives(base, record, {}),
              (stat_block_t{100.0, 120.0, 10.0, 5.0}));

    // The valet's own level and rank: level 0 while it is no valet.
    EXPECT_EQ(data::valet_passive_value(valet, 200.0), 200.0);
    ASSERT_NE(data::get_or_add_valet(valet, 99).record, nullptr);
    EXPECT_EQ(data::valet_passive_value(valet, 200.0), 210.0);
    data::set_valet_youriki_rank(valet, 2);
    ASSERT_EQ(data::valet_youriki_rank(valet), 2);
    EXPECT_EQ(data::valet_passive_value(valet, 200.0), 310.0);
    EXPECT_EQ(data::valet_passive_value(0, 200.0), 200.0);
}

// ---- what an item adds

std::uint32_t group(std::uint32_t stat, bool multiply) {
    // One 4-bit group: bit 3 switches it on, bit 2 makes it multiply, and bits 0 and 1 select the
    // stat. Group n sits at bit 4 x n of the record's word and takes modifier n, so two groups for
    // stat 2 are 0xA | 0xA << 4 = 0xAA.
    return 0x8u | (multiply ? 0x4u : 0u) | stat;
}

TEST_F(UnitStatsTest, ItemStatsByModifiersPowerSlotsAndPowerPassives) {
    struct case_t {
        std::string name;
        record_t record;
        // The append of each slot, 0 for none. The records that use them have flag 0x08, which
        // gives the second slot.
        std::array<std::int32_t, 2> appends;
        std::int32_t level;
        stat_block_t expected;
    };
    // The four values differ, so a multiplying modifier shows which stat it read: 0.25 x 20 = 5
    // can only come from stat 3.
    const stat_block_t wearer{80.0, 40.0, 30.0, 20.0};
    // Each modifier is added and the sum cut to an integer before the next one. Twice 0.6 gives 0
    // and 0 again, not 1 from 1.2; twice 1.6 gives 1, then 2.6 cut to 2, not 3 from 3.2. The level
    // joins the power in its slot: 1 - 3 = -2. Append 3 in both slots counts twice, 2 x 4 = 8 for
    // a weapon, while armour with it once gets the other value, 9.
    const std::vector<case_t> cases = {
        {"power of a weapon to stat 1", {0x03000010, 7, 0, 0, 0, 4.0f}, {}, 0, {0, 4, 0, 0}},
        {"class bit 4 moves it to stat 3",
         {0x03000011, 7, 0, 0, 0, 4.0f, 0x10},
         {},
         0,
         {0, 0, 0, 4}},
        {"armour to stat 2", {0x04000010, 8, 0, 0, 0, 4.0f}, {}, 0, {0, 0, 4, 0}},
        {"type 6 to stat 1", {0x02000010, 6, 0, 0, 0, 4.0f}, {}, 0, {0, 4, 0, 0}},
        {"type 9 has no power slot", {0x05000010, 9, 0, 0, 0, 4.0f}, {}, 0, {0, 0, 0, 0}},
        {"types outside 6 to 9 add nothing",
         {0x06000010, 5, 0, 0, 0, 4.0f, 0, group(1, false), {7.0f}},
         {},
         0,
         {0, 0, 0, 0}},
        {"two 0.6 modifiers on one stat add 0",
         {0x05000011, 9, 0, 0, 0, 0.0f, 0, group(2, false) | group(2, false) << 4, {0.6f, 0.6f}},
         {},
         0,
         {0, 0, 0, 0}},
        {"the sum is truncated after each addition",
         {0x05000012, 9, 0, 0, 0, 0.0f, 0, group(2, false) | group(2, false) << 4, {1.6f, 1.6f}},
         {},
         0,
         {0, 0, 2, 0}},
        {"negative values truncate toward zero",
         {0x05000013, 9, 0, 0, 0, 0.0f, 0, group(0, false), {-2.7f}},
         {},
         0,
         {-2, 0, 0, 0}},
        {"bit 2 multiplies by the wearer's stat",
         {0x05000014, 9, 0, 0, 0, 0.0f, 0, group(3, true) | group(1, false) << 8, {0.25f, 0, 3.0f}},
         {},
         0,
         {0, 3, 0, 5}},
        {"a group without bit 3 is off",
         {0x05000015, 9, 0, 0, 0, 0.0f, 0, 0x7u, {9.0f}},
         {},
         0,
         {0, 0, 0, 0}},
        {"the level goes to the power slot", {0x04000011, 8, 0, 0, 0, 1.0f}, {}, -3, {0, 0, -2, 0}},
        {"a kind-66 entry of count 2 adds twice (weapon: value 1)",
         {0x03000012, 7, 0x08, 0, 0, 0.0f},
         {3, 3},
         0,
         {0, 8, 0, 0}},
        {"armour reads value 2", {0x04000012, 8, 0x08, 0, 0, 0.0f}, {3, 0}, 0, {0, 0, 9, 0}},
    };
    // Kind-66 rows of the append-3 groups: 4 for weapons, 9 for armour.
    write_passives(
        {passive(0x24800001, 0, 66, {}, 4.0f, 9.0f), passive(0x24400001, 0, 66, {}, 4.0f, 9.0f)});
    std::vector<record_t> records;
    for (const case_t& c : cases) {
        // The records of all cases share one table, so every case needs an id of its own.
        records.push_back(c.record);
    }
    write_units(records);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        item_t entry = make(c.record.id);
        entry.appends = c.appends;
        entry.level = c.level;
        stat_block_t out{};
        entry.add_stats_to_slot(wearer, out);
        EXPECT_EQ(out, c.expected);
        // The summary is the same for a wearer of zero stats, zeros beyond
        // type 8.
        const stat_block_t summary = entry.stat_summary();
        // Kinds 5 and 9 go to the other branch: the ring 0x05000012 gives its wearer 2, yet its
        // summary is all zeros.
        if (c.record.kind >= 6 && c.record.kind <= 8) {
            stat_block_t zero_wearer{};
            entry.add_stats_to_slot(stat_block_t{}, zero_wearer);
            EXPECT_EQ(summary, zero_wearer);
        } else {
            EXPECT_EQ(summary, stat_block_t{});
        }
    }
    // add_stats with an explicit slot and table: the table given is read.
    item_t weapon = make(0x03000012);
    weapon.appends = {3, 3};
    // Taken from the same weapon without appends, so it has no kind-66 entry. The first call below
    // therefore adds 0 although the weapon itself carries two appends.
    const data::passive_table_t one = make(0x03000012).passive_table(0, true);
    stat_block_t out{};
    weapon.add_stats(wearer, out, 0, &one);
    EXPECT_EQ(out, (stat_block_t{0, 0, 0, 0}));
    // Without a table the weapon's own appends count, 2 x 4 = 8. They land in the slot passed, 0,
    // not in the weapon's power slot, which is 1.
    weapon.add_stats(wearer, out, 0);
    EXPECT_EQ(out, (stat_block_t{8, 0, 0, 0}));
    EXPECT_EQ(weapon.power_slot(), 1);
    EXPECT_EQ(item_t().power_slot(), item_t::no_power_slot);
}

// ---- patterns and the set bonus

TEST(EquipmentPatterns, ThreeValuesMatchByPositionSignAndZero) {
    struct case_t {
        data::equipment_pattern_t values;
        // A positive value has to be matched exactly, 0 accepts anything, and a negative value
        // accepts anything but that piece.
        data::equipment_pattern_t pattern;
        bool expected;
    };
    constexpr std::int32_t a = 0x03000001;
    constexpr std::int32_t b = 0x04000001;
    constexpr std::int32_t c = 0x05000001;
    // With the pattern {a, 0, -c} the third place may be empty or hold b, but not c. An empty
    // place does not satisfy a positive value, so {0, 0, 0} fails against {a, 0, 0}.
    const std::vector<case_t> cases = {
        {{a, b, 0}, {a, 0, -c}, true},  {{a, 0, 0}, {a, 0, -c}, true},
        {{a, b, c}, {a, 0, -c}, false}, {{a, b, b}, {a, 0, -c}, true},
        {{b, b, 0}, {a, 0, -c}, false}, {{0, 0, 0}, {0, 0, 0}, true},
        {{0, 0, 0}, {a, 0, 0}, false},  {{a, b, c}, {a, b, c}, true},
        {{a, b, c}, {-a, 0, 0}, false},
    };
    for (const case_t& x : cases) {
        EXPECT_EQ(data::pattern3_matches(x.values, x.pattern), x.expected)
            << x.values[0] << ' ' << x.values[1] << ' ' << x.values[2];
    }
}

TEST_F(UnitStatsTest, TheEquipmentPatternTakesTheLastPieceOfEachKind) {
    data::item_list_t bag;
    // Appends in call order, which matters here because a later piece of the same kind replaces an
    // earlier one in the pattern.
    const auto add = [&bag](std::int32_t id, std::int32_t owner) {
        item_t entry = make(id);
        entry.owner = owner;
        bag.entries.push_back(entry);
    };
    EXPECT_EQ(data::equipment_pattern(bag, hero), (data::equipment_pattern_t{0, 0, 0}));
    add(sword, hero);
    add(mail, 20);
    add(potion, 0);
    add(other_sword, hero);
    add(ring, hero);
    // The places stand for kinds 7, 8 and 9. The second sword wins by its position although its
    // power is 1 against 10, the mail belongs to unit 20, and the potion's kind has no place.
    EXPECT_EQ(data::equipment_pattern(bag, hero),
              (data::equipment_pattern_t{other_sword, 0, ring}));
    EXPECT_EQ(data::equipment_pattern(bag, 20), (data::equipment_pattern_t{0, mail, 0}));
}

TEST_F(UnitStatsTest, SetBonusAddsWornStatsAndMatchingSetRows) {
    write_passives({
        // The set: the sword, any armour, no ring: +7 and +50% of stat 1.
        passive(sword, 1, 60, {sword, 0, -ring}, 7.0f, 0.5f),
        // A set row of append 3 of weapons, always matching: +1 per count.
        passive(0x24800001, 1, 60, {0, 0, 0}, 1.0f, 0.0f),
    });
    const stat_block_t wearer{100.0, 50.0, 30.0, 20.0};
    data::item_list_t bag;
    // The entries keep the order of the calls, so index 2 further down is the ring.
    const auto add = [&bag](std::int32_t id, std::int32_t owner,
                            std::array<std::int32_t, 2> appends = {}) {
        item_t entry = make(id);
        entry.owner = owner;
        entry.appends = appends;
        bag.entries.push_back(entry);
    };
    EXPECT_EQ(data::equipment_set_bonus(wearer, bag, hero), stat_block_t{});
    add(sword, hero, {3, 3});
    add(mail, hero);
    add(ring, 20);  // another unit's ring
    // Sword power 10, set row 0.5 x 50 + 7 = 32, append row 2 x 1; mail 5.
    EXPECT_EQ(data::equipment_set_bonus(wearer, bag, hero), (stat_block_t{0, 44, 5, 0}));
    // Wearing the ring breaks the set (its power has no slot).
    bag.entries[2].owner = hero;
    // Only the 32 of the set row is lost: 44 - 32 = 12, the sword's power 10 and its append row 2.
    EXPECT_EQ(data::equipment_set_bonus(wearer, bag, hero), (stat_block_t{0, 12, 5, 0}));
    // Given back to unit 20, so that in the next check the other sword is the only thing that
    // breaks the set.
    bag.entries[2].owner = 20;
    // Trying another sword on in place of the worn one: no set, its power.
    item_t other = make(other_sword);
    other.owner = hero;
    // The worn sword drops out with all it gave: its power 10, its appends and the set row. What
    // remains is power 1 of the other sword and 5 of the mail; the tried piece is passed
    // separately and never put in the bag.
    EXPECT_EQ(data::equipment_set_bonus(wearer, bag, hero, &other, true),
              (stat_block_t{0, 1, 5, 0}));
    EXPECT_EQ(data::equipment_set_bonus(wearer, bag, 0), stat_block_t{});
}

}  // namespace

}  // namespace unit_stats_test
