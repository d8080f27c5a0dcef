// What the script's floor-object functions do with a battle: the selected
// item on a free cell (the selection kept), the initial traps whatever the
// ignored numbers, and the initial stops of empty ranges.

#include <cstdint>
#include <map>

#include <gtest/gtest.h>

#include "battle/api/battle_script.h"
#include "battle/rules/rewards/rewards.h"
#include "gamedata/items/item_script.h"
#include "rewards_fixture.h"

namespace bindings_test {

using namespace rewards_kit;

constexpr std::int32_t herb = 0x03000001;
constexpr std::int32_t plain = 0x01000004;
constexpr std::int32_t unset = -2147483647 - 1;

class FloorBindings : public RewardsBattle {
protected:
    FloorBindings() {
        records({{.id = herb, .kind = 6, .word_28 = 1}, {.id = plain, .kind = 3}});
        tavrin::data::clear_item_selection();
    }
    ~FloorBindings() override { tavrin::data::clear_item_selection(); }
};

TEST_F(FloorBindings, TheSelectedItemGoesOnAFreeCellAndStaysSelected) {
    drops({}, {});
    EXPECT_FALSE(battle::add_selected_item(&system(), unset, unset));
    ASSERT_TRUE(tavrin::data::DAT_MakeItem(herb, 2, 0, 0));
    // QuietNaN converts to the unset coordinate.
    EXPECT_TRUE(battle::add_selected_item(&system(), unset, unset));
    EXPECT_EQ(object_counts(), (std::map<std::int32_t, int>{{herb, 1}}));
    ASSERT_NE(tavrin::data::selected_item(), nullptr);
    EXPECT_EQ(tavrin::data::selected_item()->id, herb);
    // A given script cell {0, 1} is grid cell {2, 3}.
    EXPECT_TRUE(battle::add_selected_item(&system(), 0, 1));
    bool found = false;
    for (const auto& object : objects()) {
        found = found || (object->x == 2 && object->y == 3);
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(battle::add_selected_item(nullptr, unset, unset));
}

TEST_F(FloorBindings, TheInitialTrapsAreTheSameWhateverTheIgnoredNumbers) {
    drops({}, {weighted_row(plain, 100)});
    floor.set_u8_at(70, 1);
    floor.set_u8_at(71, 3);
    store_floor();
    const auto trap = system().state().trap_generator;
    const auto place = system().state().placement_generator;
    EXPECT_TRUE(battle::add_initial_traps(&system(), false));
    const auto first = object_counts();
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
    for (const auto& object : objects()) {
        cells.emplace_back(object->x, object->y);
    }
    // The same generators again on an emptied floor: the same traps on
    // the same cells.
    for (const auto& object : objects()) {
        system().lowers->erase_by_serial(object->serial);
    }
    system().state().trap_generator = trap;
    system().state().placement_generator = place;
    EXPECT_TRUE(battle::add_initial_traps(&system(), false));
    EXPECT_EQ(object_counts(), first);
    std::vector<std::pair<std::int32_t, std::int32_t>> again;
    for (const auto& object : objects()) {
        again.emplace_back(object->x, object->y);
    }
    EXPECT_EQ(again, cells);
    EXPECT_FALSE(battle::add_initial_traps(nullptr, false));
}

TEST_F(FloorBindings, StopRangesOfZeroToZeroPlaceNothing) {
    drops({}, {});
    EXPECT_FALSE(battle::add_initial_stops(&system()));
    EXPECT_TRUE(objects().empty());
    EXPECT_FALSE(battle::add_initial_stops(nullptr));
    EXPECT_FALSE(battle::add_initial_items(nullptr));
    EXPECT_EQ(battle::add_reward_items(nullptr, 0, 0, 4, 1.0f, 0, false), 0);
}

}  // namespace bindings_test
