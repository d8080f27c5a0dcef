// The item-list rows called from Lua: limits, counts by mode, selecting by
// position, testing for an id and finding the selected item in a list, with
// the saved sections each call leaves to be written anew.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "data_api_fixture.h"
#include "gamedata/items/item_script.h"

namespace data_api_test {
namespace {

using DataApiLists = DataApiTest;

// Ids are pasted into the Lua source as decimal text: potion, 0x02000001, becomes 33554433.
std::string id(std::int32_t value) {
    return std::to_string(value);
}

// No range is enforced on a limit. The value is brought to 32 bits by wrapping and not by
// clamping, so 2147483648, one above the largest signed value, reads back as -2147483648.
TEST_F(DataApiLists, LimitsAreSetWithoutBounds) {
    const struct {
        const char* call;
        const char* stale;
    } cases[] = {
        {"DAT_SetItemLimit(-1)", "items"},
        {"DAT_SetStorageLimit(2147483648)", "strage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Each row must show just the section its own call dropped, not the one from the row
        // before.
        freshen();
        ASSERT_EQ(run(c.call), "");
        EXPECT_EQ(stale(), c.stale);
    }
    EXPECT_EQ(eval("DAT_GetItemLimit(), DAT_GetStorageLimit()"), "-1,-2147483648");
    freshen();
    ASSERT_EQ(run("DAT_SetItemLimit(-1)"), "");
    EXPECT_EQ(stale(), "items");  // the blob goes even for the same limit
}

// The rows count entries and not pieces: the potions of 3 and 4 make two. Mode 1 includes the
// sword although it is worn, and mode 2 leaves out just that sword, since the worn ring is cursed,
// which gives 5 - 1 = 4. A mode of -1 counts like 3.
TEST_F(DataApiLists, CountsByMode) {
    bag().push_back(entry(sword, hero));
    bag().push_back(entry(ring, hero, 1, data::item_cursed));
    bag().push_back(entry(potion, 0, 3));
    bag().push_back(entry(potion, 0, 4));
    bag().push_back(entry(stone, 0, 2));
    storage().push_back(entry(mail));
    data::item_delivery().get_mutable().push_back(entry(mail));
    data::item_delivery().get_mutable().push_back(entry(stone));
    // Filling the lists went through their mutable access, so the sections are written here; the
    // check at the end then speaks for the counting rows alone.
    freshen();
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        {"_DAT_GetItemCount(0)", "0"},
        {"_DAT_GetItemCount(1)", "2"},  // the storable sword and stone
        {"_DAT_GetItemCount(2)", "4"},  // all but the worn uncursed sword
        {"_DAT_GetItemCount(3)", "5"},
        {"_DAT_GetItemCount(-1)", "5"},
        {"DAT_GetStorageCount()", "1"},
        {"DAT_GetDeliveryCount()", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(c.call), c.answer);
    }
    EXPECT_EQ(stale(), "");
}

// Positions run from 1 to the number of entries. A failed selection is not without effect: it
// clears what was selected before and deletes a made item, as the first call on an empty bag
// shows.
TEST_F(DataApiLists, SelectingByPositionFromOne) {
    EXPECT_EQ(eval("_DAT_MakeItem(" + id(potion) + ", 1, 0, 0), DAT_SelectItem(1)"),
              "true,false");  // an empty bag
    EXPECT_EQ(eval("DAT_HasSelectItem(), DAT_GetSelectItemGroup()"), "false,0");
    EXPECT_FALSE(data::item_selection().made.has_value());

    bag().push_back(entry(potion, 0, 2));
    bag().push_back(entry(stone, 0, 2));
    bag().push_back(entry(sword));
    freshen();
    const struct {
        const char* position;
        const char* answer;
        const char* index;
    } cases[] = {
        {"0", "false", "0"},          {"-1", "false", "0"}, {"4", "false", "0"},
        {"3", "true", "3"},           {"1.9", "true", "1"}, {"QuietNaN", "false", "0"},
        {"4294967297", "false", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // Without an earlier selection, the rows that answer false could not show that it gets
        // cleared.
        ASSERT_EQ(eval("DAT_SelectItem(2)"), "true");  // something selected before
        // Fractions are cut, so 1.9 selects entry 1. 4294967297 is 2^32 + 1 and would become 1 if
        // it were wrapped to 32 bits, but it is refused, unlike an oversized limit, which does
        // wrap. QuietNaN is refused too.
        EXPECT_EQ(eval(std::string("DAT_SelectItem(") + c.position + ")"), c.answer);
        EXPECT_EQ(eval("DAT_HasSelectItem(), DAT_GetSelectItemIndex()"),
                  std::string(c.answer) + "," + c.index);
    }
    EXPECT_EQ(eval("DAT_SelectItem(3), DAT_GetSelectItemID() == " + id(sword)), "true,true");
    // Selecting a list entry deletes the made item.
    ASSERT_EQ(eval("_DAT_MakeItem(" + id(potion) + ", 1, 0, 0)"), "true");
    EXPECT_EQ(eval("DAT_SelectItem(1), DAT_GetSelectItemGroup()"), "true,1");
    EXPECT_FALSE(data::item_selection().made.has_value());
    // Both lists are empty, so each call fails, and the bag entry selected just above is no longer
    // selected either.
    EXPECT_EQ(eval("DAT_SelectStorage(1), DAT_SelectDelivery(1), DAT_HasSelectItem()"),
              "false,false,false");
    EXPECT_EQ(stale(), "");
}

// Each row looks in its own list: the mail in the storage does not count for the bag, nor the
// bag's potion for the storage.
TEST_F(DataApiLists, HavingAnIdInAList) {
    bag().push_back(entry(potion, 0, 2));
    bag().push_back(entry(sword, hero));
    storage().push_back(entry(mail));
    data::item_delivery().get_mutable().push_back(entry(ring));
    item_t zero = entry(stone);
    // An entry with id 0 is put into the bag on purpose, so that the false for DAT_HasItem(0)
    // cannot come from a mere lack of a match.
    zero.id = 0;
    bag().push_back(zero);
    const struct {
        std::string call;
        const char* answer;
    } cases[] = {
        {"DAT_HasItem(" + id(potion) + ")", "true"},
        {"DAT_HasItem(" + id(sword) + ")", "true"},  // worn
        {"DAT_HasItem(" + id(mail) + ")", "false"},
        {"DAT_HasItem(0)", "false"},  // even with an entry of id 0
        {"DAT_HasStorage(" + id(mail) + ")", "true"},
        {"DAT_HasStorage(" + id(potion) + ")", "false"},
        {"DAT_HasDelivery(" + id(ring) + ")", "true"},
        {"DAT_HasDelivery(0)", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(c.call), c.answer);
    }
}

TEST_F(DataApiLists, FindingTheStandaloneItemSelectsTheFirstMatchingStack) {
    bag().push_back(entry(sword));
    bag().push_back(entry(stone, 0, 2));
    bag().push_back(entry(potion, 0, 5));
    bag().push_back(entry(potion, 0, 9));
    freshen();
    // Stack sizes play no part in the match: the made potion of 3 finds the stack of 5 at position
    // 3, and the equal id at position 4 is passed over because the first match wins.
    EXPECT_EQ(eval("_DAT_MakeItem(" + id(potion) +
                   ", 3, 0, 16), DAT_FindItem(), "
                   "DAT_GetSelectItemGroup(), DAT_GetSelectItemIndex(), DAT_GetSelectItemStack()"),
              "true,true,1,3,5");
    EXPECT_FALSE(data::item_selection().made.has_value());
    // No match: false, and the made potion is gone.
    EXPECT_EQ(eval("_DAT_MakeItem(" + id(potion) +
                   ", 3, 0, 16), DAT_FindStorage(), "
                   "DAT_HasSelectItem()"),
              "true,false,false");
    EXPECT_FALSE(data::item_selection().made.has_value());
    // Nothing selected: false.
    EXPECT_EQ(eval("DAT_FindItem(), DAT_HasSelectItem()"), "false,false");
    EXPECT_EQ(stale(), "");
}

// The selected entry serves as the pattern, and the selection moves to its match in the other
// list: the bag's 2 stones find the delivery's 7.
TEST_F(DataApiLists, FindingABagEntryInTheStorageMovesTheSelection) {
    bag().push_back(entry(stone, 0, 2));
    bag().push_back(entry(mail));
    storage().push_back(entry(potion, 0, 1));
    storage().push_back(entry(mail));
    data::item_delivery().get_mutable().push_back(entry(stone, 0, 7));
    freshen();
    EXPECT_EQ(eval("DAT_SelectItem(2), DAT_FindStorage(), DAT_GetSelectItemGroup(), "
                   "DAT_GetSelectItemIndex()"),
              "true,true,2,2");
    EXPECT_EQ(eval("DAT_SelectItem(1), DAT_FindDelivery(), DAT_GetSelectItemGroup(), "
                   "DAT_GetSelectItemIndex()"),
              "true,true,3,1");
    // A search without a match also gives up the bag entry it started from, so a script has to
    // select it again.
    EXPECT_EQ(eval("DAT_SelectItem(1), DAT_FindStorage(), DAT_HasSelectItem()"),
              "true,false,false");
    // Finding moves the selection and no entries, so no list needs writing.
    EXPECT_EQ(stale(), "");
}

}  // namespace
}  // namespace data_api_test
