// Unit, growth, level and master records: the unit record's fields and
// queries, experience per level, stats grown to a level and learned skills.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/tables/unit_records.h"
#include "gamedata_records_util.h"

namespace gamedata_records_unit_test {

namespace {

using namespace gamedata_records_test;

// Checks record queries against hand-made records: a test starts from a zeroed record, puts values
// at fixed byte offsets and compares what a query makes of them. Queries on a unit need just the
// record, while experience, skill and growth lookups by id read a table, so those tests write its
// file before the first lookup loads it. The fixture drops loaded tables around a test, which
// keeps its rows out of the next one.
struct StackCase {
    std::int32_t kind;
    std::int32_t limit;
    std::int32_t initial;
};

TEST_F(RecordsTest, StackQueriesReadBytes24And28OnlyForStackableKinds) {
    const StackCase cases[] = {{6, 10, 3}, {10, 10, 3}, {11, 10, 3}, {7, 1, 1},
                               {8, 1, 1},  {1, 1, 1},   {0, 1, 1},   {12, 1, 1}};
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.kind);
        info::unitinf_t u = unit(0x02000001, c.kind);
        // The same values are stored for every kind, so an answer of 1 comes from the kind: a unit
        // of kind 7 holds 10 and 3 but reports 1 and 1.
        u.set_i32_at(24, 10);
        u.set_i32_at(28, 3);
        EXPECT_EQ(u.stack_limit(), c.limit);
        EXPECT_EQ(u.stack_initial(), c.initial);
    }
}

TEST_F(RecordsTest, UseValueIsTheSmallestIntegerWithoutAStackableUse) {
    struct Case {
        std::int32_t kind;
        std::int32_t use_kind;
        std::int32_t expected;
    };
    // Stands for no value, which keeps it apart from a real 0. Use kind 0 gives it, and so does a
    // kind that does not stack, although 0x1000 is stored.
    constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();
    const Case cases[] = {{6, 5, 0x1000}, {10, 7, 0x1000}, {11, 2, 0x1000},
                          {6, 0, none},   {7, 5, none},    {1, 5, none}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.use_kind);
        info::unitinf_t u = unit(0x02000001, c.kind);
        u.set_i32_at(32, c.use_kind);
        u.set_i32_at(36, 0x1000);
        EXPECT_EQ(u.use_value(), c.expected);
    }
}

TEST_F(RecordsTest, EquipmentFitsByClassBitsOnlyForWeapons) {
    info::unitinf_t wearer = unit(10, 1);
    wearer.set_u32_at(20, 0x0A);  // classes 1 and 3
    struct Case {
        std::int32_t kind;
        std::int32_t class_bits;
        bool fits;
    };
    // Kind 7 needs one shared class bit: 0x0A & 0x0C leaves 0x08 and fits, 0x0A & 0x05 leaves 0
    // and does not. Kinds 8 and 9 fit whatever their bits, and kinds 6 and 10 fail even with a
    // shared bit.
    const Case cases[] = {{7, 0x02, true}, {7, 0x0C, true}, {7, 0x05, false}, {7, 0, false},
                          {8, 0, true},    {9, 0x01, true}, {6, 0x02, false}, {10, 0x02, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.class_bits);
        info::unitinf_t item = unit(0x03000001, c.kind);
        item.set_i32_at(24, c.class_bits);
        EXPECT_EQ(item.fits_wearer(wearer), c.fits);
    }
}

TEST_F(RecordsTest, PriceBaseIsASigned21BitField) {
    struct Case {
        std::uint32_t field;
        std::int32_t price;
    };
    // Bit 20 is the sign and the 11 bits above it are dropped. 0x12345678 keeps 0x145678, where
    // bit 20 is set, so 0x200000 is subtracted; 0xFFE00005 keeps a plain 5.
    const Case cases[] = {{0x1FFFFF, -1},
                          {0xFFFFF, 0xFFFFF},
                          {0x100000, -0x100000},
                          {0xFFE00005u, 5},
                          {0, 0},
                          {0x12345678u, 0x145678 - 0x200000}};
    for (const Case& c : cases) {
        info::unitinf_t u = unit(0x02000001, 6);
        u.set_u32_at(20, c.field);
        EXPECT_EQ(u.price_base(), c.price) << std::hex << c.field;
    }
}

TEST_F(RecordsTest, KindTestTakesKind6AndWeaponsWithoutClassBit4) {
    struct Case {
        std::int32_t kind;
        std::int32_t class_bits;
        bool expected;
    };
    // Bit 4 counts against kind 7 alone: kind 6 passes with it set, while kinds 8 and 10 fail
    // without it.
    const Case cases[] = {{6, 0x10, true},  {7, 0x0F, true}, {7, 0x10, false},
                          {7, 0x11, false}, {8, 0, false},   {10, 0, false}};
    for (const Case& c : cases) {
        info::unitinf_t u = unit(1, c.kind);
        u.set_i32_at(24, c.class_bits);
        EXPECT_EQ(info::unitinf_t::kind_test(u), c.expected) << c.kind << "/" << c.class_bits;
    }
}

TEST_F(RecordsTest, ByteFieldsOfUnitsReadSigned) {
    info::unitinf_t valet = unit(40, 1);
    valet.set_u8_at(32, 0xFE);  // halving -2
    valet.set_u8_at(33, 12);
    EXPECT_EQ(valet.experience_halving(), -2);
    EXPECT_EQ(valet.valet_min_level(), 12);
    valet.set_u8_at(33, 0x80);
    EXPECT_EQ(valet.valet_min_level(), -128);
    info::unitinf_t enemy = unit(41, 0);
    enemy.set_u8_at(33, 12);
    EXPECT_EQ(enemy.valet_min_level(), 0);

    // Flags: the one-hit enemy needs both of its bits.
    enemy.set_u8_at(69, 0x40);
    EXPECT_FALSE(enemy.is_one_hit_enemy());
    enemy.set_u8_at(70, 0x02);
    EXPECT_TRUE(enemy.is_one_hit_enemy());
    EXPECT_TRUE(enemy.is_special_class());
    enemy.set_u8_at(74, 0x08);
    EXPECT_TRUE(enemy.is_spoofer());
    EXPECT_FALSE(enemy.storage_item());
}

TEST_F(RecordsTest, ExperienceForALevel) {
    // The level is the row index, so three rows answer for levels 1 and 2. Levels of 0 and below
    // cost 0 whatever row 0 holds, and a level at or past the row count gives 0x7FFFFFFF.
    std::vector<info::levelinf_t> rows(3);
    rows[0].set_i32_at(8, 0x7FFFFFF0);  // row 0: not a level's threshold
    rows[1].set_i32_at(8, 0x7FFFFFFF);  // unreachable
    rows[2].set_i32_at(8, 200);
    rows[2].set_f64_at(0, 2.5);
    write("btLevel", rows);
    EXPECT_EQ(info::exp_for_level(0), 0);
    EXPECT_EQ(info::exp_for_level(-5), 0);
    EXPECT_EQ(info::exp_for_level(1), 0x7FFFFFFF);
    EXPECT_EQ(info::exp_for_level(2), 200);
    // The row count and beyond, whatever the rows hold.
    EXPECT_EQ(info::exp_for_level(3), 0x7FFFFFFF);
    EXPECT_EQ(info::exp_for_level(std::numeric_limits<std::int32_t>::max()), 0x7FFFFFFF);
    EXPECT_EQ(info::tables().level.begin()[2].experience_bonus(), 2.5);
}

// Gives the four stats the same growth: four doubles of rate from byte 8, then four of increment
// from byte 40.
info::growinf_t growth(std::int32_t id, double rate, double increment) {
    info::growinf_t g{};
    g.set_i32_at(0, id);
    for (std::size_t i = 0; i < 4; ++i) {
        g.set_f64_at(8 + 8 * i, rate);
        g.set_f64_at(40 + 8 * i, increment);
    }
    return g;
}

TEST_F(RecordsTest, StatsAtALevelAddRateAndIncrementPerLevel) {
    const info::growinf_t g = growth(1, 0.5, 1.0);
    const info::stat_block_t base{10, 10, 10, 10};
    // Reaching level n adds rate times the base stat plus increment times n. Level 2 gives 10 +
    // 0.5 x 10 + 1 x 2 = 17, and level 3 adds 5 and 3 more: the rate works on the base, not on the
    // grown value.
    EXPECT_EQ(info::growinf_t::stats_at_level(2, base, g)[0], 17.0);
    EXPECT_EQ(info::growinf_t::stats_at_level(3, base, g)[3], 17.0 + 5.0 + 3.0);
    EXPECT_EQ(info::growinf_t::stats_at_level(1, base, g), base);
    EXPECT_EQ(info::growinf_t::stats_at_level(0, base, g), base);
    EXPECT_EQ(info::growinf_t::stats_at_level(-100, base, g), base);
}

TEST_F(RecordsTest, StatsAtAMillionLevelsReturn) {
    const info::growinf_t g = growth(1, 0.5, 1.0);
    const info::stat_block_t stats =
        info::growinf_t::stats_at_level(1000000, info::stat_block_t{10, 0, 0, 0}, g);
    // 10 + 5 x 999999 + (2 + ... + 1000000), exact in a double.
    EXPECT_EQ(stats[0], 10.0 + 5.0 * 999999 + (1000000.0 * 1000001.0 / 2 - 1));
    EXPECT_EQ(stats[1], 1000000.0 * 1000001.0 / 2 - 1);
}

TEST_F(RecordsTest, UnitStatsGrowThroughTheGrowthRecordOfTheUnit) {
    info::unitinf_t grown = unit(10, 0);
    info::unitinf_t fixed = unit(20, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        grown.set_f32_at(44 + 4 * i, 10.0f + static_cast<float>(i));
        fixed.set_f32_at(44 + 4 * i, 0.25f);
    }
    grown.set_i32_at(40, 7);
    fixed.set_i32_at(40, 8);  // no growth record 8
    write("btGrow", std::vector<info::growinf_t>{growth(7, 0.5, 1.0)});
    // A base of 11 becomes 11 + 5.5 + 2 = 18.5. Without a growth record the base stats come back
    // unchanged, even at level 50.
    EXPECT_EQ(tavrin::data::compute_unit_stats(grown, 2),
              (info::stat_block_t{17.0, 18.5, 20.0, 21.5}));
    EXPECT_EQ(tavrin::data::compute_unit_stats(fixed, 50),
              (info::stat_block_t{0.25, 0.25, 0.25, 0.25}));
}

// A master record for `unit_id` with {skill, from, to} entries.
info::masterinf_t master(std::int32_t unit_id,
                         const std::vector<std::array<std::int32_t, 3>>& entries) {
    info::masterinf_t m{};
    m.set_i32_at(0, unit_id);
    // Entries take 12 bytes from byte 8 on, so the 128-byte record has room for ten and a longer
    // list must not be passed. The last field gets 1000 plus the index, which shows later where a
    // returned entry came from.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        m.set_i32_at(8 + 12 * i, entries[i][0]);
        m.set_i16_at(12 + 12 * i, static_cast<std::int16_t>(entries[i][1]));
        m.set_i16_at(14 + 12 * i, static_cast<std::int16_t>(entries[i][2]));
        m.set_i32_at(16 + 12 * i, 1000 + static_cast<std::int32_t>(i));
    }
    return m;
}

std::vector<std::int32_t> skill_ids(const std::vector<info::skill_entry_t>& entries) {
    std::vector<std::int32_t> ids;
    for (const info::skill_entry_t& e : entries) {
        ids.push_back(e.entry.skill_id());
    }
    return ids;
}

TEST_F(RecordsTest, LearnedSkillsByLevelWindowOrRankBound) {
    // Unit 0 has a skill open at level 1, so its empty answer below comes from the id and not from
    // missing data.
    write("btMaster", std::vector<info::masterinf_t>{
                          master(0, {{9, 0, 100}}),
                          master(10, {{101, 0x7FFF, 3},
                                      {0, 0, 100},  // empty
                                      {102, 5, 0x7FFF},
                                      {103, 1, 5},
                                      {104, -3, -1}}),
                      });
    struct Case {
        std::int32_t level;
        std::int32_t rank;
        std::vector<std::int32_t> ids;
    };
    // A from of 0x7FFF makes an entry depend on rank: 101 is taken at rank 3 or more, at any
    // level. The others need from <= level < to, so 103 is taken at level 4 but not at 5. Their
    // rank bound reads as 0x7FFF, which is why that rank takes 102 and 104 at level 4, outside
    // their windows.
    const Case cases[] = {
        {1, 0, {103}},
        {1, 3, {101, 103}},
        {1000, 3, {101, 102}},
        {4, 2, {103}},
        {5, 2, {102}},
        {5, 100, {101, 102}},
        {0, 0, {}},
        {-2, 0, {104}},
        {40000, 4, {101}},
        {4, 0x7FFF, {101, 102, 103, 104}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " rank " << c.rank);
        EXPECT_EQ(skill_ids(info::learned_skills(10, c.level, c.rank)), c.ids);
    }

    const std::vector<info::skill_entry_t> taken = info::learned_skills(10, 1, 3);
    ASSERT_EQ(taken.size(), 2u);
    const info::masterinf_t* record = info::find_masterinf(10);
    EXPECT_EQ(taken[0], (info::skill_entry_t{record->entry(0), 0, 1}));
    // The second skill taken is entry 3 of the record, because entry 1 is empty and entry 2 starts
    // at level 5.
    EXPECT_EQ(taken[1].entry, record->entry(3));
    EXPECT_EQ(taken[1].entry.carried(), 1003);
    EXPECT_TRUE(taken[0].entry.is_rank_bound());
    EXPECT_EQ(taken[0].entry.rank_bound(), 3);
    EXPECT_EQ(taken[1].entry.rank_bound(), 0x7FFF);

    // Unit id 0 learns nothing even with a record; a unit without one neither.
    EXPECT_TRUE(info::learned_skills(0, 1, 0).empty());
    EXPECT_TRUE(info::learned_skills(20, 1, 100).empty());
}

}  // namespace

}  // namespace gamedata_records_unit_test
