// The pick-up of the items in a unit's footprint while the rules move it:
// into the bag and off the floor, once per cell, nothing with the skip key
// held or beside a blocking object.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "gamedata/state/item_entry.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;

// The id alone does not sort the item: the fixture gives this record kind 6, and that kind sends
// it through the item branch of lay().
constexpr std::int32_t herb = 0x03000001;
constexpr std::int32_t stone = 0x01000002;  // a floor object that blocks

class AutoPickUp : public testing::Test {
protected:
    AutoPickUp() {
        tavrin::info::unitinf_t herb_row = battle_kit::unit_row({.id = herb, .kind = 6});
        herb_row.set_i32_at(24, 9);  // the stack limit
        // The rows are handed over before anything is laid, because lay() looks each id up with
        // find_unitinf and stops on a null record.
        battle_.unit_records({battle_kit::unit_row({.id = 10}), herb_row,
                              battle_kit::unit_row({.id = stone, .kind = 3})});
        player_ = battle_.player(2, 2);
        // -1 matches no cell, so the first pick-up on (2, 2) is not taken for a repeat on the cell
        // the player already stood on.
        system().player_cell = -1;
    }
    battle::system_t& system() { return battle_.system(); }
    // Puts a record on the floor by its kind: kind 6 becomes a floor item, everything else a floor
    // object. A failed ASSERT here leaves only this helper, and the calling test runs on.
    void lay(std::int32_t id, std::int32_t x, std::int32_t y) {
        const tavrin::info::unitinf_t* record = tavrin::info::find_unitinf(id);
        ASSERT_NE(record, nullptr);
        if (record->kind() == 6) {
            tavrin::data::item_t item(record, 2);
            ASSERT_NE(system().add_floor_item(record, {x, y}, 0, item, nullptr).object, nullptr);
        } else {
            ASSERT_NE(system().add_floor_object(record, {x, y}, 0, 0, nullptr, false).object,
                      nullptr);
        }
    }
    // Counts items and plain objects alike, so a blocking stone adds one to the number.
    std::size_t on_floor() { return system().lowers->objects_in_rect({0, 0, 64, 64}).size(); }

    battle_kit::floor_battle_t battle_;
    std::shared_ptr<battle::unit::player_unit_t> player_;
};

TEST_F(AutoPickUp, AnItemUnderTheUnitGoesIntoTheBagOncePerCell) {
    lay(herb, 2, 2);
    const battle::pick_up_result_t result = tavrin::battle::auto_pick_up(system(), *player_, false);
    ASSERT_EQ(result.picked.size(), 1u);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ(on_floor(), 0u);
    ASSERT_EQ(battle_.rig.game.bag_list.entries.size(), 1u);
    EXPECT_EQ(battle_.rig.game.bag_list.entries[0].id, herb);
    // The same cell again: the last player cell stops a second pick-up.
    lay(herb, 2, 2);
    // The player has not moved since the first call, so the new herb is reported as refused and
    // stays on the floor.
    const battle::pick_up_result_t again = tavrin::battle::auto_pick_up(system(), *player_, false);
    EXPECT_TRUE(again.picked.empty());
    EXPECT_EQ(again.refused.size(), 1u);
    EXPECT_EQ(on_floor(), 1u);
}

TEST_F(AutoPickUp, TheSkipKeyLeavesTheItemLying) {
    lay(herb, 2, 2);
    // The last argument stands for the held skip key; the herb is then listed as refused instead
    // of vanishing from the result.
    const battle::pick_up_result_t result = tavrin::battle::auto_pick_up(system(), *player_, true);
    EXPECT_TRUE(result.picked.empty());
    EXPECT_EQ(result.refused.size(), 1u);
    EXPECT_EQ(on_floor(), 1u);
    EXPECT_TRUE(battle_.rig.game.bag_list.entries.empty());
}

TEST_F(AutoPickUp, ABlockingObjectKeepsEveryItemOnTheFloor) {
    lay(herb, 2, 2);
    lay(stone, 2, 2);
    const battle::pick_up_result_t result = tavrin::battle::auto_pick_up(system(), *player_, false);
    EXPECT_TRUE(result.picked.empty());
    // Two is the herb plus the stone itself.
    EXPECT_EQ(on_floor(), 2u);
}

TEST_F(AutoPickUp, TheHookPicksUpForThePlayer) {
    lay(herb, 2, 2);
    battle::battle_hooks_t hooks;
    tavrin::battle::install_pick_up_hook(hooks);
    // The hook takes no skip argument, unlike the direct calls above, and the herb is still
    // picked.
    EXPECT_EQ(hooks.pick_up(system(), *player_).picked.size(), 1u);
}

}  // namespace
