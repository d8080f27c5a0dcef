/*
 * Pins the maps from command ids to slots 0 to 110, with save ids starting at 40400 and load ids
 * at 40200, and the building of such a map from a caller's table.
 */
#include "base/slot_commands.h"

#include <gtest/gtest.h>

TEST(SlotCommands, SaveCommandsNameSlotsZeroTo110) {
    const SlotCommandMap& map = SaveSlotCommandMap();
    EXPECT_EQ(map.size(), 111u);
    EXPECT_EQ(map.at(40400), 0);
    EXPECT_EQ(map.at(40510), 110);
    EXPECT_EQ(map.count(40511), 0u);
    EXPECT_EQ(map.count(40399), 0u);
}

TEST(SlotCommands, LoadCommandsStartAt40200) {
    const SlotCommandMap& map = LoadSlotCommandMap();
    EXPECT_EQ(map.at(40200), 0);
    EXPECT_EQ(map.at(40310), 110);
    EXPECT_EQ(map.count(40400), 0u);
}

TEST(SlotCommands, BuildReplacesTheOutputMap) {
    std::int32_t table[kSlotCommandCount];
    // Ids run downwards, so slot 110 gets 1000 - 110 = 890, and the old key 5 cannot come from the
    // table.
    for (std::int32_t i = 0; i < kSlotCommandCount; ++i)
        table[i] = 1000 - i;
    SlotCommandMap map{{5, 5}};
    BuildSlotCommandMap(map, table);
    EXPECT_EQ(map.size(), 111u);
    EXPECT_EQ(map.count(5), 0u);
    EXPECT_EQ(map.at(1000), 0);
    EXPECT_EQ(map.at(890), 110);
}
