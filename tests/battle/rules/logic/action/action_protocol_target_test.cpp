// The act's record of one unit: what it reads at construction, its HP and
// flag queries and the cached safe-trap test.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "tools/battle_kit/state/test_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace battle_action_protocol_target {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;

// Places units and traps on a small floor battle and checks which values a target_t copies when it
// is made and which it works out on a query. SetUp registers the unit rows first, because unit_at
// and trap_at look them up by id. The tests then change the unit or the floor's traps behind an
// existing record, which tells a stored answer from a fresh one.
constexpr std::int32_t safe_trap_id = 600;
constexpr std::int32_t other_trap_id = 601;

class TargetRecord : public testing::Test {
protected:
    void SetUp() override {
        // Both trap rows have kind 4. Apart from their ids they differ in the word at offset 20,
        // where the row expected to count as safe holds 5 and the other holds 3.
        tavrin::info::unitinf_t safe = battle_kit::unit_row({.id = safe_trap_id, .kind = 4});
        safe.set_i32_at(20, 5);
        tavrin::info::unitinf_t other = battle_kit::unit_row({.id = other_trap_id, .kind = 4});
        other.set_i32_at(20, 3);
        battle_.unit_records({battle_kit::unit_row({.id = 10, .bases = {50, 5, 5, 5}}),
                              battle_kit::unit_row({.id = 500, .bases = {20, 1, 1, 1}}), safe,
                              other});
    }
    std::shared_ptr<battle_kit::test_unit_t> unit_at(std::int32_t x, std::int32_t y,
                                                     std::uint8_t foe) {
        unit::init_record_t init;
        init.system = &battle_.system();
        init.serial = 0x20000001;
        init.record = tavrin::info::find_unitinf(500);
        init.side.foe = foe;
        init.x = x;
        init.y = y;
        return battle_kit::make_test_unit(init);
    }
    // ASSERT_TRUE ends this helper alone when the add fails. The calling test is marked as failed
    // but runs on without the trap.
    void trap_at(std::int32_t id, std::int32_t x, std::int32_t y, std::uint32_t serial) {
        unit::trap_init_record_t record;
        record.system = &battle_.system();
        record.serial = serial;
        record.record = tavrin::info::find_unitinf(id);
        record.x = x;
        record.y = y;
        ASSERT_TRUE(battle_.system().lowers->add(std::make_shared<unit::ltrap_t>(record)));
    }
    battle_kit::floor_battle_t battle_;
};

TEST_F(TargetRecord, ReadsTheUnitsSidesAndStatsWhenMade) {
    struct case_t {
        std::uint8_t foe;
        std::int32_t hostile;
        std::int32_t hostile_class;
    };
    // The foe byte gives both fields: 0x02 gives class 2, while 0x05, which is bit 0 plus bit 2,
    // gives class 1 just as 0x01 does.
    for (const case_t c :
         {case_t{0x00, 0, 0}, case_t{0x01, 1, 1}, case_t{0x02, 1, 2}, case_t{0x05, 1, 1}}) {
        auto made = unit_at(2, 2, c.foe);
        // The maximum has to be on the unit before the record is made, since the record takes its
        // own copy.
        made->max_hp_value = 30.0;
        const logic::target_t target(made);
        EXPECT_EQ(target.hostile, c.hostile) << int(c.foe);
        EXPECT_EQ(target.hostile_class, c.hostile_class) << int(c.foe);
        EXPECT_EQ(target.max_hp, 30.0);
        EXPECT_EQ(target.unit, made.get());
        // No passive or equipment bonus: the stats are the base stats.
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(target.base_stats[i], made->base_stats()[i]);
            EXPECT_EQ(target.stats[i], target.base_stats[i]);
            EXPECT_EQ(target.extra_stats[i], 0.0);
        }
        // NaN stands for no endure value and decision 0 for not yet decided, so 0 must stay
        // distinct from a refusal.
        EXPECT_TRUE(std::isnan(target.endure_state.value));
        EXPECT_EQ(target.endure_state.decision, 0);
        EXPECT_FALSE(target.any_flag());
    }
}

TEST_F(TargetRecord, HpIsLimitedToTheRecordsMaximumAndZeroBelowOne) {
    auto made = unit_at(2, 2, 1);
    made->max_hp_value = 30.0;
    logic::target_t target(made);
    // Raw HP changes after the record was made, so the answers show that hp() reads the unit at
    // the call: 45 is cut to 30, 12.5 passes unchanged and 0.9 becomes 0.
    made->raw_hp_value = 45.0;
    EXPECT_EQ(target.hp(), 30.0);
    made->raw_hp_value = 12.5;
    EXPECT_EQ(target.hp(), 12.5);
    EXPECT_FALSE(target.is_down());
    made->raw_hp_value = 0.9;
    EXPECT_EQ(target.hp(), 0.0);
    EXPECT_TRUE(target.is_down());
    target.evaded = 1;
    EXPECT_TRUE(target.any_flag());
    // A record over no unit is allowed, and it answers as a unit that is down.
    const logic::target_t empty(nullptr);
    EXPECT_EQ(empty.hp(), 0.0);
    EXPECT_TRUE(empty.is_down());
}

TEST_F(TargetRecord, TheSafeTrapTestIsCachedForTheCellItWasMadeAt) {
    trap_at(safe_trap_id, 3, 2, 0x20000010);
    trap_at(other_trap_id, 4, 2, 0x20000011);
    auto made = unit_at(3, 2, 1);
    logic::target_t target(made);
    // The first query searches the floor and stores its answer together with the unit's cell.
    EXPECT_TRUE(target.on_safe_trap());
    EXPECT_EQ(target.on_trap.valid, 1);
    EXPECT_EQ(target.on_trap.x, 3);
    // The cache answers for the same cell even when the floor changed.
    battle_.system().lowers->erase_by_serial(0x20000010);
    EXPECT_TRUE(target.on_safe_trap());
    // A new origin computes again.
    made->footprint = {4, 2, 5, 3};
    EXPECT_FALSE(target.on_safe_trap()) << "a trap of another kind";
    // The record remembers a single cell. The query at (4, 2) replaced the entry for (3, 2), so
    // coming back searches the floor again instead of returning the old true.
    made->footprint = {3, 2, 4, 3};
    EXPECT_FALSE(target.on_safe_trap()) << "the trap is gone";
}

TEST_F(TargetRecord, ALargeUnitIsNeverOnASafeTrap) {
    trap_at(safe_trap_id, 3, 2, 0x20000010);
    auto made = unit_at(3, 2, 1);
    // Size and footprint change together, to a two by two square whose end coordinates are
    // exclusive. The safe trap still lies under its origin, so the refusal comes from the size.
    made->size = 2;
    made->footprint = {3, 2, 5, 4};
    logic::target_t target(made);
    EXPECT_FALSE(target.on_safe_trap());
}

}  // namespace battle_action_protocol_target
