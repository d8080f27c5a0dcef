// The base answers of a unit: record code and traits of its records, HP,
// pinch and life, the record switch with its cache drop, the command lock,
// and the defaults the unit classes build on.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "gamedata/tables/config.h"
#include "support/file_tree.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace unit = tavrin::battle::unit;
using battle_kit::unit_row;

// Units are built straight from rows local to each test; the tests then set raw fields or switch
// the current record and read the derived answers back. A unit keeps pointers to its current and
// its origin row, so a row has to outlive the units made from it. Config cells are kept outside
// the fixture, so they are dropped before and after each test and read as defaults from the empty
// folder, which the pinch cases rely on.
class UnitQueries : public testing::Test {
protected:
    void SetUp() override { tavrin::config::reset(); }
    void TearDown() override { tavrin::config::reset(); }

    static std::shared_ptr<battle_kit::test_unit_t> make(const tavrin::info::unitinf_t& row) {
        return battle_kit::make_test_unit(&row);
    }

    // An empty program folder: btConfig has no cells, so every cell reads
    // its default.
    file_testing::FileTree tree_;
};

TEST_F(UnitQueries, RecordCodeAndTraitsOfTheRecords) {
    // Id and code differ in each of the first two rows, so an answer taken from the wrong field
    // shows up.
    const auto plain = unit_row({.id = 5, .code = 0x2100ABCD});
    const auto flagged = unit_row({.id = 6, .code = 7, .flags_70 = 0x02});
    const auto kept = unit_row({.id = 7, .flags_69 = 0x40});
    const auto u = make(plain);
    EXPECT_EQ(u->record_id(), 5);
    EXPECT_EQ(u->record_code(), 0x2100ABCD);
    EXPECT_EQ(u->shown_code(), 0x2100ABCD);
    EXPECT_FALSE(u->is_record_flagged());
    EXPECT_FALSE(u->trait_d());

    u->set_record(&flagged, 0, false, 0);
    EXPECT_EQ(u->record_id(), 6);
    EXPECT_EQ(u->record_code(), 7);
    EXPECT_TRUE(u->is_record_flagged());
    EXPECT_TRUE(u->is_record_flagged_alt());
    EXPECT_TRUE(u->trait_d());

    // trait_d also needs an origin record without bit 0x40 of byte 69.
    const auto other = make(kept);
    other->set_record(&flagged, 0, false, 0);
    EXPECT_TRUE(other->is_record_flagged());
    // The current record is the same as in the case above; only the origin differs, and that alone
    // turns the answer to false.
    EXPECT_FALSE(other->trait_d());
}

TEST_F(UnitQueries, TheDefaultsOfTheBase) {
    const auto row = unit_row({.id = 5});
    const auto u = make(row);
    // A value set by hand shows that learn_level passes best_level_value on, while learn_rank
    // stays 0 whatever the level.
    u->best_level_value = 12;
    EXPECT_FALSE(u->trait_b());
    EXPECT_FALSE(u->is_in_special_state());
    EXPECT_FALSE(u->in_group_24000019(u.get()));
    EXPECT_FALSE(u->has_fixed_skill());
    EXPECT_TRUE(u->logic_list().empty());
    EXPECT_EQ(u->learn_level(), 12);
    EXPECT_EQ(u->learn_rank(), 0);
    EXPECT_TRUE(u->is_targetable());
    EXPECT_EQ(u->effective_max_hp(), 100.0);
}

TEST_F(UnitQueries, HpPinchAndLife) {
    struct case_t {
        double raw;
        double max;
        double hp;
        // What remains of an amount of 100: 20 for a unit with 20 HP, and 1, not 0.5, in the last
        // case.
        double clamp_100;
        bool pinch;
        bool alive;
    };
    // Raw HP below 1 reads as 0, so 0.999 is down; raw HP above the maximum is cut to it, so 150
    // reads as 100. A unit that is down also counts as in a pinch, so is_pinch alone does not mean
    // alive. The last unit is alive with an hp() of 0.5, so comparing hp() with 1 is no test of
    // life.
    const case_t cases[] = {
        {0.5, 100, 0, 0, true, false},
        {0.999, 100, 0, 0, true, false},
        {1.0, 100, 1, 1, true, true},
        // 20 / 100 = 0.2 is at most cell 26's default 0.2.
        {20, 100, 20, 20, true, true},
        {21, 100, 21, 21, false, true},
        {150, 100, 100, 100, false, true},
        // A maximum below 1 counts as 1.
        {1.0, 0.5, 0.5, 1, false, true},
    };
    const auto row = unit_row({.id = 5});
    for (const case_t& c : cases) {
        const auto u = make(row);
        u->raw_hp_value = c.raw;
        u->max_hp_value = c.max;
        EXPECT_EQ(u->hp(), c.hp) << c.raw << "/" << c.max;
        EXPECT_EQ(u->clamp_to_hp(100), c.clamp_100) << c.raw << "/" << c.max;
        EXPECT_EQ(u->is_pinch(), c.pinch) << c.raw << "/" << c.max;
        EXPECT_EQ(u->is_alive(), c.alive) << c.raw << "/" << c.max;
    }
}

TEST_F(UnitQueries, SwitchingTheRecordOrTheFlagDropsTheCaches) {
    const auto first = unit_row({.id = 5});
    const auto second = unit_row({.id = 6});
    const auto u = make(first);
    // Puts something into each cache so that a drop can be seen. The 9 is a marker for the base
    // stats key, which dropped() leaves out.
    const auto fill = [&u] {
        u->skill_cache.table = std::make_unique<unit::skill_table_t>();
        u->skill_cache_nested.table = std::make_unique<unit::skill_table_t>();
        u->basic_attack_record = std::make_unique<unit::basic_attack_t>();
        u->common_set = std::make_shared<const tavrin::data::extra_passives_t>();
        u->stats_key_level = 9;
    };
    const auto dropped = [&u] {
        // True only when all four are empty; false means that at least one is still filled.
        return u->skill_cache.table == nullptr && u->skill_cache_nested.table == nullptr &&
               u->basic_attack_record == nullptr && u->common_set == nullptr;
    };

    fill();
    // Same record and same flag: the differing second argument, 1, does not count as a switch, so
    // the answer is false and the caches stay.
    EXPECT_FALSE(u->set_record(&first, 1, false, 0));
    EXPECT_FALSE(dropped());

    EXPECT_TRUE(u->set_record(&second, 0, false, 0));
    EXPECT_EQ(u->record, &second);
    EXPECT_EQ(u->origin_record, &first);
    EXPECT_TRUE(dropped());
    // The base stats are keyed, not dropped.
    EXPECT_EQ(u->stats_key_level, 9);

    // The switch above emptied the caches, so without a refill the last check would hold whatever
    // the next call did.
    fill();
    // The record stays the same; turning the third argument from false to true is enough to count
    // as a switch.
    EXPECT_TRUE(u->set_record(&second, 0, true, 0));
    EXPECT_TRUE(u->special_state);
    EXPECT_TRUE(dropped());
}

TEST_F(UnitQueries, FreeForCommandInTheSpecialStateWhileNobodyHoldsTheLock) {
    const auto row = unit_row({.id = 5});
    const auto u = make(row);
    EXPECT_FALSE(u->is_free_for_command());
    u->special_state = true;
    EXPECT_TRUE(u->is_free_for_command());
    {
        const auto token = std::make_shared<std::int32_t>(1);
        // The unit holds the token weakly, so this does not keep it alive. The lock ends when the
        // block destroys the last owner, with no unlock call.
        u->lock_token = token;
        EXPECT_FALSE(u->is_free_for_command());
    }
    EXPECT_TRUE(u->is_free_for_command());
}

}  // namespace
