// The item-list change rows called from Lua: the result codes of the test
// rows (which change nothing), erasing the selected entry, by id, with the
// dungeon and on defeat, equipping and unequipping, adding the selection to
// a list and moving the whole bag into the storage, with the saved sections
// each call leaves to be written anew and a save read back.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data_api_changes_fixture.h"
#include "gamedata/saves/save_document.h"
#include "gamedata/state/saved_state.h"

namespace data_api_test {
namespace data_api_changes {

using DataApiChanges = DataApiChangesTest;

// The table pairs a selection and a test row with the expected code. The bag holds exactly as many
// entries as its limit of 5, so adding to it from the storage answers 5, while an entry that is
// already in the bag answers 6 before the full bag matters.
TEST_F(DataApiChanges, TestRowsAnswerTheirCodesAndChangeNothing) {
    // Kept beside the bag so that the whole list can be compared after all the calls. The numbers
    // are the positions, counted from 1, that DAT_SelectItem takes.
    const std::vector<item_t> bag_entries_before = {
        entry(potion, 0, 3),                      // 1
        entry(sword),                             // 2
        entry(ring, hero, 1, data::item_cursed),  // 3
        entry(shield),                            // 4
        entry(mail, hero),                        // 5
    };
    fill_bag(bag_entries_before);
    // Setting a limit drops the bag's blob, one reason why the loop calls freshen() before each
    // probed call.
    ASSERT_EQ(run("DAT_SetItemLimit(5)"), "");
    fill_storage({entry(mail)});
    const struct {
        const char* select;
        const char* call;
        const char* code;
    } cases[] = {
        {"DAT_UnselectItem()", "DAT_CanEquip(10)", "2"},
        {"DAT_UnselectItem()", "DAT_CanEraseItem()", "2"},
        {"DAT_UnselectItem()", "DAT_CanUnequip()", "2"},
        {"DAT_UnselectItem()", "DAT_CanAddItem()", "2"},
        {"DAT_UnselectItem()", "DAT_CanAddDelivery()", "2"},
        {"DAT_SelectStorage(1)", "DAT_CanEquip(10)", "3"},
        {"DAT_SelectItem(1)", "DAT_CanEquip(10)", "1"},   // a potion
        {"DAT_SelectItem(4)", "DAT_CanEquip(10)", "7"},   // outside the mask
        {"DAT_SelectItem(2)", "DAT_CanEquip(0)", "8"},    // no unit
        {"DAT_SelectItem(2)", "DAT_CanEquip(2.9)", "8"},  // unit 2 has no record
        {"DAT_SelectItem(2)", "DAT_CanEquip(10)", "0"},
        {"DAT_SelectItem(3)", "DAT_CanEquip(20)", "9"},  // cursed and worn
        {"DAT_SelectItem(3)", "DAT_CanEraseItem()", "9"},
        {"DAT_SelectItem(3)", "DAT_CanUnequip()", "9"},
        {"DAT_SelectItem(3)", "DAT_CanAddStorage()", "9"},
        {"DAT_SelectItem(1)", "DAT_CanUnequip()", "7"},  // not equipment
        {"DAT_SelectItem(5)", "DAT_CanUnequip()", "0"},
        {"DAT_SelectItem(5)", "DAT_CanEraseItem()", "0"},
        {"DAT_SelectItem(1)", "DAT_CanAddItem()", "6"},  // already in the bag
        {"DAT_SelectItem(1)", "DAT_CanAddStorage()", "0"},
        {"DAT_SelectItem(5)", "DAT_CanAddDelivery()", "0"},
        {"DAT_SelectStorage(1)", "DAT_CanAddItem()", "5"},  // the bag is full
        {"DAT_SelectStorage(1)", "DAT_CanAddStorage()", "6"},
        {"DAT_SelectStorage(1)", "DAT_CanEraseItem()", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.select) + "; " + c.call);
        ASSERT_EQ(run(c.select), "");
        // Read after the select call and before the test row, because a test row must leave
        // selected just what it was asked about.
        const std::string selected = selection();
        freshen();
        EXPECT_EQ(eval(c.call), c.code);
        EXPECT_EQ(selection(), selected);
        EXPECT_EQ(stale(), "");
    }
    EXPECT_EQ(describe(bag_entries()), describe(bag_entries_before));
    EXPECT_EQ(storage_text(), "mail");

    // A made item is no list entry; a worn one cannot be added.
    ASSERT_EQ(eval("_DAT_MakeItem(" + lua_id(sword) + ", 1, 0, 16)"), "true");
    EXPECT_EQ(eval("DAT_CanEraseItem(), DAT_CanUnequip(), DAT_CanEquip(10), DAT_CanAddStorage()"),
              "3,3,3,0");
    // The owner is written straight into the made item, past the script rows. Once worn it answers
    // 1 even for the bag, which is still full with 5 of 5 entries, so this refusal comes before
    // the 5. Group -1 stands for the made item.
    data::item_selection().made->owner = hero;
    EXPECT_EQ(eval("DAT_CanAddStorage(), DAT_CanAddItem(), DAT_GetSelectItemGroup()"), "1,1,-1");
    ASSERT_EQ(eval("_DAT_MakeItem(" + lua_id(potion) + ", 0, 0, 16)"), "true");
    EXPECT_EQ(eval("DAT_CanAddStorage()"), "1");  // an empty stack
    EXPECT_EQ(stale(), "");
}

// A bag selection behaves as a position, not as a hold on the entry, so shortening the bag leaves
// position 2 past its end. DAT_CanEquip reports that as 4, the three other rows tested here as 2.
TEST_F(DataApiChanges, AStaleBagIndexAnswersFourOnlyWhereTheCodeIsListed) {
    fill_bag({entry(sword), entry(mail)});
    ASSERT_EQ(run("DAT_SelectItem(2)"), "");
    bag().entries.pop_back();  // removed behind the selection's back
    // The test itself changed the list through the mutable access, so the sections are written
    // again before the row is probed.
    freshen();
    EXPECT_EQ(eval("DAT_CanEquip(10)"), "4");
    EXPECT_EQ(eval("DAT_HasSelectItem()"), "false");
    // The mail comes back because the loop selects position 2 again; each pass removes it and puts
    // it back in the same way.
    bag().entries.push_back(entry(mail));
    freshen();
    const char* others[] = {"DAT_CanEraseItem()", "DAT_CanUnequip()", "DAT_CanAddStorage()"};
    for (const char* call : others) {
        SCOPED_TRACE(call);
        ASSERT_EQ(run("DAT_SelectItem(2)"), "");
        bag().entries.pop_back();
        freshen();
        EXPECT_EQ(eval(call), "2");  // as with nothing selected
        bag().entries.push_back(entry(mail));
        freshen();
    }
    EXPECT_EQ(stale(), "");
    EXPECT_EQ(bag_text(), "sword, mail");
}

// DAT_EraseItem answers whether the entry is still there afterwards, not whether a piece was
// erased: a stack of 3 goes to 2 and 1 with true, and the call that takes the last piece answers
// false and clears the selection.
TEST_F(DataApiChanges, ErasingTheSelectedEntryOnePieceAtATime) {
    fill_bag({entry(sword), entry(potion, 0, 3)});
    ASSERT_EQ(run("DAT_SelectItem(2)"), "");
    EXPECT_EQ(eval("DAT_EraseItem(), DAT_GetSelectItemStack(), DAT_GetSelectItemIndex()"),
              "true,2,2");
    EXPECT_EQ(stale(), "items");
    EXPECT_EQ(eval("DAT_EraseItem(), DAT_GetSelectItemStack()"), "true,1");
    EXPECT_EQ(eval("DAT_EraseItem(), DAT_HasSelectItem()"), "false,false");
    EXPECT_EQ(bag_text(), "sword");

    // A cursed worn ring that the test refuses goes anyway, still worn.
    fill_bag({entry(ring, hero, 1, data::item_cursed), entry(sword)});
    ASSERT_EQ(run("DAT_SelectItem(1)"), "");
    // DAT_EraseItem does not hold back for its own test row: a script that wants to respect the 9
    // has to call DAT_CanEraseItem first.
    EXPECT_EQ(eval("DAT_CanEraseItem()"), "9");
    EXPECT_EQ(eval("DAT_EraseItem(), DAT_HasSelectItem()"), "false,false");
    EXPECT_EQ(bag_text(), "sword");
    EXPECT_EQ(stale(), "items");

    // A made item is deleted; nothing selected answers false.
    freshen();
    // Two pieces, yet a single call deletes the made item whole, while a stack in the bag loses
    // one piece a call.
    ASSERT_EQ(eval("_DAT_MakeItem(" + lua_id(potion) + ", 2, 0, 16)"), "true");
    EXPECT_EQ(eval("DAT_EraseItem(), DAT_HasSelectItem()"), "false,false");
    EXPECT_FALSE(data::item_selection().made.has_value());
    // The same false as after erasing a last piece, so a script cannot tell the two cases apart by
    // the answer.
    EXPECT_EQ(eval("DAT_EraseItem()"), "false");
    EXPECT_EQ(stale(), "");
    EXPECT_EQ(bag_text(), "sword");
}

// The answer is true when at least one entry left the list, whatever count was asked for: 5 of 2 +
// 2 is true although a piece was lacking, and 3 of 5 is false although 3 pieces went.
TEST_F(DataApiChanges, ErasingByIdTakesUnwornPiecesFirstAndAnswersForRemovedEntries) {
    // Pieces are taken from the back of the bag. A count of 3.9 works as 3 and turns 2 + 4 into 2
    // + 1. In the row with an empty stack, that stack is removed without using up the count of 1,
    // so the front stack still drops from 2 to 1, and the true comes from the empty one. Worn
    // pieces wait until the unworn ones are gone, even when they stand further forward or back.
    const struct {
        const char* name;
        std::vector<item_t> bag;
        std::string call;
        const char* answer;
        const char* left;
        const char* stale;
    } cases[] = {
        {"3 of 5",
         {entry(potion, 0, 5)},
         "DAT_EraseItem2(" + lua_id(potion) + ", 3)",
         "false",
         "potion x2",
         "items"},
        {"5 of 2 + 2",
         {entry(potion, 0, 2), entry(sword), entry(potion, 0, 2)},
         "DAT_EraseItem2(" + lua_id(potion) + ", 5)",
         "true",
         "sword",
         "items"},
        {"3 of 2 + 4 from the later stack",
         {entry(potion, 0, 2), entry(potion, 0, 4)},
         "DAT_EraseItem2(" + lua_id(potion) + ", 3.9)",
         "false",
         "potion x2, potion x1",
         "items"},
        {"a stack without pieces goes without counting",
         {entry(potion, 0, 2), entry(potion, 0, 0)},
         "DAT_EraseItem2(" + lua_id(potion) + ", 1)",
         "true",
         "potion x1",
         "items"},
        {"the later unworn sword first",
         {piece(sword, hero, 1), piece(sword, 0, 2), piece(sword, 0, 3)},
         "DAT_EraseItem2(" + lua_id(sword) + ", 1)",
         "true",
         "sword L1 @10, sword L2",
         "items"},
        {"then the other unworn one",
         {piece(sword, hero, 1), piece(sword, 0, 2), piece(sword, 0, 3)},
         "DAT_EraseItem2(" + lua_id(sword) + ", 2)",
         "true",
         "sword L1 @10",
         "items"},
        {"the worn one last",
         {piece(sword, hero, 1), piece(sword, 0, 2), piece(sword, 0, 3)},
         "DAT_EraseItem2(" + lua_id(sword) + ", 3)",
         "true",
         "",
         "items"},
        {"a worn cursed ring goes too",
         {entry(ring, hero, 1, data::item_cursed)},
         "DAT_EraseItem2(" + lua_id(ring) + ", 1)",
         "true",
         "",
         "items"},
        {"an absent id",
         {entry(potion, 0, 2)},
         "DAT_EraseItem2(" + lua_id(stone) + ", 1)",
         "false",
         "potion x2",
         "items"},
        {"count 0",
         {entry(potion, 0, 2)},
         "DAT_EraseItem2(" + lua_id(potion) + ", 0)",
         "false",
         "potion x2",
         ""},
        {"id 0", {entry(potion, 0, 2)}, "DAT_EraseItem2(0, 5)", "false", "potion x2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill_bag(c.bag);
        ASSERT_EQ(run("DAT_SelectItem(1)"), "");
        // Something is selected beforehand so that the clearing shows. It happens in every row,
        // also for count 0 and id 0, where the bag stays untouched.
        EXPECT_EQ(eval(c.call + ", DAT_HasSelectItem()"), std::string(c.answer) + ",false");
        EXPECT_EQ(bag_text(), c.left);
        // An id that the bag lacks still drops the blob, while count 0 and id 0 keep it. No
        // freshen() stands in this loop, so the rows that expect no stale section rely on fill_bag
        // leaving none behind.
        EXPECT_EQ(stale(), c.stale);
    }
}

TEST_F(DataApiChanges, TheDungeonTakesItsItemsAndDefeatTakesTheMarkedOnes) {
    fill_bag({entry(relic, 0, 3), entry(sword), entry(relic, 0, 2), entry(potion, 0, 2)});
    ASSERT_EQ(run("DAT_SelectItem(2)"), "");
    // select('#', ...) counts the values a call returns, so the 0 says that DAT_EraseItemDungeon
    // returns nothing, not even nil. Both relic stacks go whole, from either side of the sword.
    EXPECT_EQ(eval("select('#', DAT_EraseItemDungeon()), DAT_HasSelectItem()"), "0,false");
    EXPECT_EQ(bag_text(), "sword, potion x2");
    // Nothing to take: the selection still ends cleared.
    ASSERT_EQ(run("DAT_SelectItem(1)"), "");
    EXPECT_EQ(eval("select('#', DAT_EraseItemDungeon()), DAT_HasSelectItem()"), "0,false");
    EXPECT_EQ(bag_text(), "sword, potion x2");

    fill_bag({entry(marked, hero), entry(marked), entry(potion, 0, 2)});
    // After a sacrifice nothing is lost and the selection stays.
    data::latest_result_for_change().flags = 1u << 9;
    ASSERT_EQ(run("DAT_SelectItem(3)"), "");
    freshen();
    EXPECT_EQ(eval("select('#', DAT_LostItem(true)), DAT_GetSelectItemIndex()"), "0,3");
    EXPECT_EQ(bag_text(), "marked @10, marked, potion x2");
    EXPECT_EQ(stale(), "");
    // The flag has to be cleared first, for while it is set the calls below would take nothing.
    data::latest_result_for_change().flags = 0;
    freshen();
    // A nil that is passed counts as false, but leaving the argument out raises an error, as the
    // test of missing arguments shows.
    ASSERT_EQ(run("DAT_LostItem(nil)"), "");  // nil is false: the worn one stays
    EXPECT_EQ(bag_text(), "marked @10, potion x2");
    EXPECT_EQ(eval("DAT_HasSelectItem()"), "false");
    EXPECT_EQ(stale(), "items");
    // With the unworn marked entry already gone, a second false finds nothing to take; true then
    // takes the worn one as well.
    ASSERT_EQ(run("DAT_LostItem(false)"), "");
    EXPECT_EQ(bag_text(), "marked @10, potion x2");
    ASSERT_EQ(run("DAT_LostItem(true)"), "");
    EXPECT_EQ(bag_text(), "potion x2");
}

// Wearing is an owner number on the entry and not a move. Positions stay as they are while the
// hero's mail changes from the second entry to the third.
TEST_F(DataApiChanges, EquippingAndUnequippingTheSelectedEntry) {
    fill_bag({entry(sword), entry(mail, hero), entry(mail), entry(potion, 0, 2)});
    fill_storage({entry(mail, partner)});
    // Copied before equipping, so that the later comparison shows that the passives were touched
    // along with the bag entry. The test asks for a different value, not for a certain step.
    const std::int32_t revision = data::saved_state().passives.revision;
    ASSERT_EQ(run("DAT_SelectItem(1)"), "");
    EXPECT_EQ(eval("DAT_Equip(10), DAT_GetSelectItemOwner()"), "true,10");
    EXPECT_EQ(stale(), "items");
    EXPECT_NE(data::saved_state().passives.revision, revision);
    // The hero's other mail comes off.
    ASSERT_EQ(eval("DAT_SelectItem(3), DAT_Equip(10)"), "true,true");
    EXPECT_EQ(bag_text(), "sword @10, mail, mail @10, potion x2");

    freshen();
    // Equipping needs a bag entry, so one in the storage answers false. Unequipping does work
    // there: it frees the partner's mail and leaves the storage as the one section to write.
    EXPECT_EQ(eval("DAT_SelectStorage(1), DAT_Equip(10)"), "true,false");
    EXPECT_EQ(eval("DAT_Unequip(), DAT_GetSelectItemOwner()"), "true,0");
    EXPECT_EQ(stale(), "strage");
    // A stack: true, nothing changes but the list is written anew.
    freshen();
    EXPECT_EQ(eval("DAT_SelectItem(4), DAT_Unequip(), DAT_GetSelectItemStack()"), "true,true,2");
    EXPECT_EQ(stale(), "items");
    EXPECT_EQ(bag_text(), "sword @10, mail, mail @10, potion x2");
    // No list entry: false.
    freshen();
    ASSERT_EQ(run("DAT_UnselectItem()"), "");
    // Asked with nothing selected and, below, with a made sword: the answers are the same,
    // although the sword could be worn if it lay in the bag.
    EXPECT_EQ(eval("DAT_Unequip(), DAT_Equip(10)"), "false,false");
    ASSERT_EQ(eval("_DAT_MakeItem(" + lua_id(sword) + ", 1, 0, 16)"), "true");
    EXPECT_EQ(eval("DAT_Unequip(), DAT_Equip(10)"), "false,false");
    EXPECT_EQ(stale(), "");
    EXPECT_EQ(storage_text(), "mail");
}

// A list entry gives up one piece a call, and the selection follows that piece to its new list.
// The group numbers are 1 for the bag, 2 for the storage and 3 for the delivery.
TEST_F(DataApiChanges, AddingMovesOnePieceAndSelectsTheReceivingEntry) {
    fill_bag({entry(sword), entry(potion, 0, 4)});
    fill_storage({entry(mail)});
    ASSERT_EQ(run("DAT_SelectItem(2)"), "");
    EXPECT_EQ(eval("DAT_AddStorage(), DAT_GetSelectItemGroup(), DAT_GetSelectItemIndex(), "
                   "DAT_GetSelectItemStack()"),
              "true,2,2,1");
    EXPECT_EQ(bag_text(), "sword, potion x3");
    EXPECT_EQ(storage_text(), "mail, potion x1");
    // Both ends of the move must be written anew. If one old blob were kept, the save would hold
    // the moved potion twice or not at all.
    EXPECT_EQ(stale(), "items strage");

    // Into a full list without a limit test; a worn sword comes off.
    ASSERT_EQ(run("DAT_SetItemLimit(2)"), "");
    fill_bag({entry(sword, hero), entry(potion, 0, 4)});
    ASSERT_EQ(run("DAT_SelectStorage(1)"), "");
    // Two entries meet the limit of 2, hence the 5, yet DAT_AddItem still appends the mail as the
    // third entry. The limit holds just for scripts that ask the test row first.
    EXPECT_EQ(eval("DAT_CanAddItem(), DAT_AddItem(), DAT_GetSelectItemGroup(), "
                   "DAT_GetSelectItemIndex()"),
              "5,true,1,3");
    EXPECT_EQ(bag_text(), "sword @10, potion x4, mail");
    EXPECT_EQ(eval("DAT_SelectItem(1), DAT_AddDelivery(), DAT_GetSelectItemGroup()"),
              "true,true,3");
    // The sword arrives without its owner, otherwise the text would read "sword @10".
    EXPECT_EQ(delivery_text(), "sword");
    EXPECT_EQ(bag_text(), "potion x4, mail");
    EXPECT_EQ(stale(), "items strage delivery");

    // A made identified potion of 12 fills the stacks first.
    ASSERT_EQ(run("DAT_SetItemLimit(-1)"), "");
    // Stacks are filled from the front up to the cap of 99: the first takes 4 of the 12 pieces (95
    // to 99), the third entry the other 8 (90 to 98), and the last is full already. Unlike a list
    // entry, a made item goes in with all its pieces. The entry that received the last of them,
    // position 3, ends up selected.
    fill_bag({entry(potion, 0, 95), entry(sword), entry(potion, 0, 90), entry(potion, 0, 99)});
    EXPECT_EQ(eval("_DAT_MakeItem(" + lua_id(potion) +
                   ", 12, 0, 16), DAT_AddItem(), DAT_GetSelectItemGroup(), "
                   "DAT_GetSelectItemIndex()"),
              "true,true,1,3");
    EXPECT_EQ(bag_text(), "potion x99, sword, potion x98, potion x99");
    EXPECT_FALSE(data::item_selection().made.has_value());
    EXPECT_EQ(stale(), "items");
    // Nothing selected: false, nothing written.
    ASSERT_EQ(run("DAT_UnselectItem()"), "");
    // The additions above dropped the bag's blob, which must not be counted against the refused
    // calls.
    freshen();
    EXPECT_EQ(eval("DAT_AddDelivery(), DAT_AddStorage(), DAT_HasSelectItem()"),
              "false,false,false");
    EXPECT_EQ(stale(), "");
}

// The mode picks what leaves the bag: 1 the storable entries, 2 all but worn uncursed gear, 3
// everything that has a piece. Mode 0 answers true and even keeps the selection, which the moving
// modes clear.
TEST_F(DataApiChanges, MovingTheWholeBagIntoTheStorageByMode) {
    // Mode 0 changes nothing.
    fill_bag({entry(sword, hero), entry(potion, 0, 3)});
    ASSERT_EQ(run("DAT_SelectItem(2)"), "");
    EXPECT_EQ(eval("DAT_CanAllStorage(0), DAT_AllStorage(0), DAT_GetSelectItemIndex()"),
              "0,true,2");
    EXPECT_EQ(bag_text(), "sword @10, potion x3");
    EXPECT_EQ(stale(), "");

    // Mode 2 keeps the worn uncursed gear on its units.
    fill_bag({piece(sword, hero, 2), entry(potion, 0, 3), entry(mail, partner), entry(ring)});
    EXPECT_EQ(eval("DAT_CanAllStorage(2)"), "0");
    EXPECT_EQ(stale(), "");
    EXPECT_EQ(eval("DAT_AllStorage(2), DAT_HasSelectItem()"), "true,false");
    EXPECT_EQ(bag_text(), "sword L2 @10, mail @20");
    // The bag is walked from its end, so the ring lands before the potion. The potion goes along
    // here although mode 1 would leave it, because mode 2 does not ask whether an entry is
    // storable.
    EXPECT_EQ(storage_text(), "ring, potion x3");
    EXPECT_EQ(delivery_text(), "");
    EXPECT_EQ(stale(), "items strage");

    // Mode 1: the storage refusing a storable entry answers 5; the
    // unstorable potion is set aside and comes back.
    fill_storage({});
    ASSERT_EQ(run("DAT_SetStorageLimit(0)"), "");
    fill_bag({entry(stone, 0, 2), entry(potion, 0, 2)});
    // A limit of 0 leaves no room even in an empty storage, so the stone is refused in both modes.
    EXPECT_EQ(eval("DAT_CanAllStorage(1), DAT_CanAllStorage(3)"), "5,5");
    ASSERT_EQ(run("DAT_SetStorageLimit(-1)"), "");
    // With the limit lifted by -1 the same bag passes. A mode of -7, outside 0 to 3, is answered
    // like a listed one and raises no error.
    EXPECT_EQ(eval("DAT_CanAllStorage(1), DAT_CanAllStorage(-7)"), "0,0");
    // The walk emptied the bag before the set-aside potion came back.
    EXPECT_EQ(eval("DAT_AllStorage(1)"), "true");
    EXPECT_EQ(bag_text(), "potion x2");
    EXPECT_EQ(storage_text(), "stone x2");

    // A full storage takes the walk's pieces all the same: scripts ask
    // first. The delivery takes only what neither list takes back.
    ASSERT_EQ(run("DAT_SetStorageLimit(1)"), "");
    fill_bag({entry(sword), entry(mail)});
    // The stones from the step before already fill the limit of 1. DAT_AllStorage goes on
    // regardless and ends with three entries, again taking the last bag entry first.
    EXPECT_EQ(eval("DAT_CanAllStorage(3)"), "5");
    EXPECT_EQ(eval("DAT_AllStorage(3)"), "true");
    EXPECT_EQ(storage_text(), "stone x2, mail, sword");
    EXPECT_EQ(delivery_text(), "");

    // An entry without a piece stops nothing but stays: -1 and false.
    ASSERT_EQ(run("DAT_SetStorageLimit(-1)"), "");
    fill_bag({entry(potion, 0, 0), entry(sword)});
    // Both answers tell of the entry left behind, but the sword has gone from the bag all the
    // same: false does not mean that nothing was moved.
    EXPECT_EQ(eval("DAT_CanAllStorage(3), DAT_AllStorage(3)"), "-1,false");
    EXPECT_EQ(bag_text(), "potion x0");
}

// The whole message is compared, including its line break and the blanks before "argument". An
// argument too many fails like a missing one, which is why DAT_EraseItem(1) names '[no object]' as
// the expected type.
TEST_F(DataApiChanges, MissingArgumentsRaiseTheFrameError) {
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"DAT_EraseItem2(1)",
         "error in function 'DAT_EraseItem2'.\n     argument #2 is '[no object]'; 'number' "
         "expected.\n"},
        {"DAT_LostItem()",
         "error in function 'DAT_LostItem'.\n     argument #1 is '[no object]'; 'boolean' "
         "expected.\n"},
        {"DAT_CanEquip()",
         "error in function 'DAT_CanEquip'.\n     argument #1 is '[no object]'; 'number' "
         "expected.\n"},
        {"DAT_AllStorage('x')",
         "error in function 'DAT_AllStorage'.\n     argument #1 is 'string'; 'number' "
         "expected.\n"},
        {"DAT_EraseItem(1)",
         "error in function 'DAT_EraseItem'.\n     argument #1 is 'number'; '[no object]' "
         "expected.\n"},
    };
    fill_bag({entry(potion, 0, 3)});
    // A stack is selected so that a row acting before it checks its arguments would be noticed, by
    // a changed bag or a stale section.
    ASSERT_EQ(run("DAT_SelectItem(1)"), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(c.call), std::string("error: ") + c.error);
    }
    EXPECT_EQ(bag_text(), "potion x3");
    EXPECT_EQ(stale(), "");
}

// The script touches all three lists. One of 3 potions goes to the delivery, then the other 2 and
// the ring to the storage. That leaves the sword and the mail, so the second DAT_SelectItem(2)
// picks the mail, which then loses its owner.
TEST_F(DataApiChanges, ChangedListsAreSavedAndReadBackEqual) {
    fill_bag({piece(sword, hero, 2), entry(potion, 0, 3), entry(mail, partner), entry(ring)});
    fill_storage({entry(stone, 0, 4)});
    ASSERT_EQ(run("DAT_SelectItem(2); DAT_AddDelivery(); DAT_AllStorage(2); "
                  "DAT_SelectItem(2); DAT_Unequip()"),
              "");
    EXPECT_EQ(stale(), "items strage delivery");
    // Taken before the load, which puts the saved lists in place of the current ones.
    const std::string bag_before = bag_text();
    const std::string storage_before = storage_text();
    const std::string delivery_before = delivery_text();
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(data::save_game_data(saved));
    ASSERT_TRUE(data::load_game_data(saved.data(), saved.size()));
    EXPECT_EQ(bag_text(), bag_before);
    // The literal text backs up the comparison, which would also hold if the calls had changed the
    // bag wrongly before the save.
    EXPECT_EQ(bag_text(), "sword L2 @10, mail");
    EXPECT_EQ(storage_text(), storage_before);
    EXPECT_EQ(delivery_text(), delivery_before);
    EXPECT_EQ(delivery_text(), "potion x1");
}

}  // namespace data_api_changes
}  // namespace data_api_test
