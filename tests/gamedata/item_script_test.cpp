// The item operations of the script API: the selection, reading and
// changing the selected entry, the item records, adding, erasing, equipping
// and the moves of the whole bag into the storage.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gamedata/items/item_name.h"
#include "gamedata/items/item_script.h"
#include "gamedata/state/item_list.h"
#include "gamedata/state/item_rules.h"
#include "gamedata/state/saved_state.h"
#include "item_generation_test_util.h"

namespace item_script_test {

namespace {

using namespace item_generation_test;
using data::item_list_t;

// SetUp writes a record for each of these ids. Ids such as 0x02FFFFFF, used below as unknown, have
// no record.
enum : std::int32_t {
    hero = 10,
    partner = 20,
    herb = 0x02000001,         // kind 10, stack limit 99, lost by the lose-item operation
    stone = 0x02000002,        // kind 6, storable (flag G2), initial stack 4
    sword = 0x03000001,        // kind 7, two slots, class bit 0x1, storable
    knife = 0x03000002,        // kind 7, one slot, class bit 0x1, erased on leaving
    mail = 0x04000001,         // kind 8, one slot, storable, known by default
    ring = 0x05000001,         // kind 9, not storable, lost by the lose-item operation
    blade_rowed = 0x03000003,  // kind 7 with own rows of kinds 21 and 2 (0x24000014, append 5)
};

// The tests mask an entry's flags with both bits together, so a case can also expect neither, as
// an item made in mode 0 has.
constexpr std::uint32_t identified = data::item_identified;
constexpr std::uint32_t unidentified = data::item_unidentified;

class ItemScript : public ItemGenerationTest {
protected:
    void SetUp() override {
        ItemGenerationTest::SetUp();
        // The third column holds 0x01 for known by default, 0x02 for erased on leaving and 0x08
        // for two slots; 0x01 in the fourth marks what the lose-item operation takes. The last
        // column of hero and partner is the equip mask 0x1, which meets class bit 0x1 of the sword
        // and the knife, so both units can wear them.
        write_units({{hero, 0, 0, 0, 0, 0.0f, 0, 0, {}, 1, 0, 0x1},
                     {partner, 0, 0, 0, 0, 0.0f, 0, 0, {}, 1, 0, 0x1},
                     {herb, 10, 0, 0x01},
                     {stone, 6, 0, 0, 0, 0.0f, 0, 0, {}, 4, 0x04},
                     {sword, 7, 0x08, 0, 0, 0.0f, 0x1, 0, {}, 1, 0x04},
                     {knife, 7, 0x02, 0, 0, 0.0f, 0x1},
                     {mail, 8, 0x01, 0, 0, 0.0f, 0, 0, {}, 1, 0x04},
                     {ring, 9, 0, 0x01},
                     {blade_rowed, 7}});
        // The three rows belong to one weapon and reach the scripts as bits 8, 9 and 12 of its
        // static flags, which RecordReadersTakeAnIdOrTheSelectedRecord checks.
        write_passives({passive(blade_rowed, 1, 21), passive(blade_rowed, 0x24000014, 2),
                        passive(blade_rowed, 0x24000003, 2)});
        // A limit of -1 means no limit, while 0 makes the can-add code answer full. Tests that
        // reset the saved state themselves set the limits again afterwards.
        data::DAT_SetItemLimit(-1);
        data::DAT_SetStorageLimit(-1);
    }

    // Appends an entry to a list: identified, with an owner, level, stack
    // and extra flags.
    static item_t entry(std::int32_t id, std::int32_t owner = 0, std::int32_t count = 1,
                        std::uint32_t flags = 0, std::int32_t level = 0) {
        // The arguments that do not suit the kind are dropped: entry(herb, 0, 3) is a stack of 3,
        // and entry(sword, hero, 1, 0, 3) is a level 3 sword worn by hero whose count goes unused.
        // The identified bit is set in either case, so a test that needs an unidentified entry has
        // to start from make.
        item_t e = make(id);
        e.flags |= identified | flags;
        if (e.is_unique()) {
            e.owner = owner;
            e.level = level;
        } else {
            e.stack = count;
        }
        return e;
    }
    // Tests change the lists through get_mutable and check them through get. The references
    // returned are to the live lists, so a check after an operation sees its result.
    static item_list_t& bag() { return data::item_bag().get_mutable(); }
    static item_list_t& storage() { return data::item_storage().get_mutable(); }
    static const std::vector<item_t>& bag_entries() { return data::item_bag().get().entries; }
    static const std::vector<item_t>& storage_entries() {
        return data::item_storage().get().entries;
    }
};

TEST_F(ItemScript, SelectingByPositionFromOne) {
    bag().push_back(entry(herb, 0, 2));
    bag().push_back(entry(sword));
    data::item_delivery().get_mutable().push_back(entry(mail));
    struct case_t {
        std::string name;
        bool (*select)(std::int32_t);
        std::int32_t n;
        bool answer;
        // The groups are 1 for the bag, 2 for the storage, 3 for the delivery list, 0 for nothing
        // selected and -1 for a made item that is in no list yet.
        std::int32_t group;
        std::int32_t index;
        std::int32_t id;
    };
    const std::vector<case_t> cases = {
        {"bag 1", data::DAT_SelectItem, 1, true, 1, 1, herb},
        {"bag 2", data::DAT_SelectItem, 2, true, 1, 2, sword},
        {"bag 0", data::DAT_SelectItem, 0, false, 0, 0, 0},
        {"bag -1", data::DAT_SelectItem, -1, false, 0, 0, 0},
        {"bag past the end", data::DAT_SelectItem, 3, false, 0, 0, 0},
        {"empty storage", data::DAT_SelectStorage, 1, false, 0, 0, 0},
        {"delivery 1", data::DAT_SelectDelivery, 1, true, 3, 1, mail},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused selection must also clear the earlier one. Without this line the cases
        // expecting group 0 would pass even if a refusal left the old selection alone.
        ASSERT_TRUE(data::DAT_SelectItem(1));  // something selected before
        EXPECT_EQ(c.select(c.n), c.answer);
        EXPECT_EQ(data::DAT_HasSelectItem(), c.answer);
        EXPECT_EQ(data::DAT_GetSelectItemGroup(), c.group);
        EXPECT_EQ(data::DAT_GetSelectItemIndex(), c.index);
        EXPECT_EQ(data::DAT_GetSelectItemID(), c.id);
    }
    data::DAT_SelectItem(2);
    data::DAT_UnselectItem();
    EXPECT_FALSE(data::DAT_HasSelectItem());
}

TEST_F(ItemScript, AnEntryRemovedFromOutsideReadsAsNothingSelected) {
    bag().push_back(entry(herb, 0, 1));
    bag().push_back(entry(sword));
    ASSERT_TRUE(data::DAT_SelectItem(2));
    // One entry is left, so the selected position 2 lies past the end of the bag. Reading it must
    // give the same answers as no selection, and the erase and add calls must leave both lists
    // alone.
    bag().erase_one(1, true);
    EXPECT_EQ(data::DAT_GetSelectItemGroup(), 0);
    EXPECT_FALSE(data::DAT_HasSelectItem());
    EXPECT_EQ(data::DAT_GetSelectItemID(), 0);
    EXPECT_EQ(data::DAT_CanEraseItem(), 2);
    EXPECT_FALSE(data::DAT_EraseItem());
    EXPECT_FALSE(data::DAT_SetSelectItemLevel(3));
    EXPECT_EQ(data::DAT_CanAddStorage(), 2);
    EXPECT_FALSE(data::DAT_AddStorage());
    EXPECT_EQ(bag_entries().size(), 1u);
    EXPECT_TRUE(storage_entries().empty());
    // The equip code of a bag position past the bag is 4.
    bag().push_back(entry(sword));
    // The reads above have already dropped the stale selection, so a new one is made and this time
    // CanEquip is the first call to meet it.
    ASSERT_TRUE(data::DAT_SelectItem(2));
    bag().erase_one(1, true);
    EXPECT_EQ(data::DAT_CanEquip(hero), data::item_code::not_in_list);
    // The same call now answers 2, the code for nothing selected, because the first one dropped
    // the stale selection. The two lines cannot change places.
    EXPECT_EQ(data::DAT_CanEquip(hero), 2);
}

TEST_F(ItemScript, FindSelectsTheFirstInterchangeableEntry) {
    bag().push_back(entry(herb, 0, 2));
    storage().push_back(entry(sword, 0, 1, 0, 3));
    storage().push_back(entry(sword, 0, 1, 0, 0));
    storage().push_back(entry(sword, 0, 1, 0, 0));
    bag().push_back(entry(sword));
    // The selected bag sword has level 0. The first storage sword has level 3 and does not match,
    // so the search stops at position 2 and does not go on to the equal piece at 3.
    ASSERT_TRUE(data::DAT_SelectItem(2));
    EXPECT_TRUE(data::DAT_FindStorage());
    EXPECT_EQ(data::DAT_GetSelectItemGroup(), 2);
    EXPECT_EQ(data::DAT_GetSelectItemIndex(), 2);
    EXPECT_FALSE(data::DAT_FindDelivery());
    // The failed search cleared the selection. The search of the bag that follows then has nothing
    // to compare with and fails too, although the bag holds a sword.
    EXPECT_FALSE(data::DAT_HasSelectItem());
    EXPECT_FALSE(data::DAT_FindItem());
}

TEST_F(ItemScript, MadeItemsTakeTheModeLevelStackAndFlags) {
    bag().push_back(entry(herb, 0, 2));
    ASSERT_TRUE(data::DAT_SelectItem(1));
    // An id without a record makes nothing, and the herb selected before is dropped as well.
    EXPECT_FALSE(data::DAT_MakeItem(0x02FFFFFF, 1, 0, 0));
    EXPECT_FALSE(data::DAT_HasSelectItem());

    struct case_t {
        std::string name;
        std::int32_t id;
        std::int32_t stack;
        std::int32_t level;
        std::uint32_t flags;
        std::uint32_t bits;  // identified and unidentified afterwards
        std::int32_t read_stack;
        std::int32_t read_level;
    };
    // The mode sits in bits 3 and 4 of the flags argument: 0x08 is mode 1, 0x10 is mode 2 and 0x18
    // is mode 3. A sword reads a stack of 1 whatever stack was asked for, and a herb reads level 0
    // although 4 was passed.
    const std::vector<case_t> cases = {
        {"mode 0", sword, 9, 4, 0, 0, 1, 4},
        {"mode 1", sword, 9, 4, 0x08, unidentified, 1, 4},
        {"mode 2", herb, 7, 4, 0x10, identified, 7, 0},
        {"mode 3", herb, 7, 4, 0x18, identified, 7, 0},
        {"a stack of 0", herb, 0, 0, 0x10, identified, 0, 0},
    };
    // The check right after the loop works on the item the last case made, so the stack of 0 has
    // to stay the last case.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(data::DAT_MakeItem(c.id, c.stack, c.level, c.flags));
        EXPECT_EQ(data::DAT_GetSelectItemGroup(), -1);
        EXPECT_EQ(data::DAT_GetSelectItemIndex(), 0);
        EXPECT_EQ(data::selected_item()->flags & (identified | unidentified), c.bits);
        EXPECT_EQ(data::DAT_GetSelectItemStack(), c.read_stack);
        EXPECT_EQ(data::DAT_GetSelectItemLevel(), c.read_level);
    }
    // A made stack of 0 cannot be added; a worn made piece neither.
    EXPECT_EQ(data::DAT_CanAddItem(), data::item_code::invalid);
    ASSERT_TRUE(data::DAT_MakeItem(sword, 1, 0, 0x10));
    // The owner is written straight into the made item, since Equip refuses a piece that is not in
    // the bag.
    data::item_selection().made->owner = hero;
    EXPECT_EQ(data::DAT_CanAddItem(), data::item_code::invalid);
    // Code 3 is the answer for an entry outside the list the operation works on. Here the item is
    // in no list; EquipAndUnequipTheSelectedEntry gets the same code from CanEquip for a storage
    // entry.
    EXPECT_EQ(data::DAT_CanEraseItem(), 3);
    EXPECT_EQ(data::DAT_CanUnequip(), 3);
    EXPECT_EQ(data::DAT_CanEquip(hero), 3);
    EXPECT_FALSE(data::DAT_Equip(hero));
    EXPECT_FALSE(data::DAT_Unequip());
    EXPECT_FALSE(data::DAT_EraseItem());
    // The refused calls do not leave the made item in place: after them nothing is selected.
    EXPECT_FALSE(data::DAT_HasSelectItem());
}

TEST_F(ItemScript, TheFlagWordShowsAppendsAndKeepsTheProtectedBits) {
    ASSERT_TRUE(data::DAT_MakeItem(sword, 1, 0, 0x10));
    item_t& made = *data::item_selection().made;
    // Append k shows as bit k + 7 of the flag word, so 1 gives bit 8 and 9 gives bit 16. Bit 9
    // stands for the extra append, which is not part of the count of 2 below.
    made.appends = {1, 9};
    made.flags |= data::item_extra_append | data::item_cursed | 0x00040000u;
    EXPECT_EQ(data::DAT_GetSelectItemFlags(),
              (made.flags & 0xFFu) | 1u << 8 | 1u << 9 | 1u << 16 | 0x00040000u);
    EXPECT_EQ(data::DAT_GetSelectItemAppends(), 2);

    // Only bits 5, 7, 9 and 17-31 change; the appends come from bits 8 and
    // 10-16.
    bag().push_back(entry(sword, hero));
    ASSERT_TRUE(data::DAT_SelectItem(1));
    const std::uint32_t before = bag_entries()[0].flags;
    set_item_random(31u);
    ASSERT_TRUE(data::DAT_SetSelectItemFlags(0xFFFFFFFFu));
    const item_t& changed = bag_entries()[0];
    // The mask 0x0001FD5F covers bits 0-4, 6, 8 and 10-16, which keep their old values. The other
    // bits are taken from the argument, here all set.
    EXPECT_EQ(changed.flags, (before & 0x0001FD5Fu) | (0xFFFFFFFFu & ~0x0001FD5Fu));
    // All append bits are offered for two slots, so the test asks that both slots are filled and
    // not which appends fill them.
    EXPECT_GT(changed.appends[0], 0);
    EXPECT_GT(changed.appends[1], 0);
    set_item_random(31u);
    // Bit 12 is append 5, as 5 + 7 = 12, and leaves the second slot at 0. Bit 5 is clear in the
    // argument, which lifts the curse the call before had set.
    ASSERT_TRUE(data::DAT_SetSelectItemFlags(1u << 12));  // append 5 alone, curse lifted
    EXPECT_EQ(bag_entries()[0].appends, (std::array<std::int32_t, 2>{5, 0}));
    EXPECT_FALSE(bag_entries()[0].is_cursed());
    // The append bits choose appends and are not stored: the entry's own bits under the mask are
    // still those from before both calls.
    EXPECT_EQ(bag_entries()[0].flags & 0x0001FD5Fu, before & 0x0001FD5Fu);

    // A stackable keeps its bit 5.
    bag().push_back(entry(herb, 0, 3, data::item_cursed));
    ASSERT_TRUE(data::DAT_SelectItem(2));
    ASSERT_TRUE(data::DAT_SetSelectItemFlags(0));
    EXPECT_TRUE(bag_entries()[1].flags & data::item_cursed);
    // Even with all append bits set, a stackable entry gets no appends.
    ASSERT_TRUE(data::DAT_SetSelectItemFlags(0xFFFFFFFFu));
    EXPECT_EQ(bag_entries()[1].appends, (std::array<std::int32_t, 2>{0, 0}));
}

TEST_F(ItemScript, SettersCheckTheKindOfTheEntry) {
    bag().push_back(entry(herb, 0, 3));
    bag().push_back(entry(sword));
    ASSERT_TRUE(data::DAT_SelectItem(1));
    // Too large a stack is cut to the limit and still answers true, while 0 is refused and does
    // not empty the entry.
    EXPECT_TRUE(data::DAT_SetSelectItemStack(500));
    EXPECT_EQ(data::DAT_GetSelectItemStack(), 99);  // the stack limit
    EXPECT_FALSE(data::DAT_SetSelectItemStack(0));
    EXPECT_TRUE(data::DAT_SetSelectItemRot(2.5f));
    EXPECT_EQ(data::DAT_GetSelectItemRot(), 2.5f);
    EXPECT_FALSE(data::DAT_SetSelectItemRot(-1.0f));
    EXPECT_FALSE(data::DAT_SetSelectItemLevel(3));
    EXPECT_EQ(data::DAT_GetSelectItemType(), 10);
    ASSERT_TRUE(data::DAT_SelectItem(2));
    // Stack and rot belong to stackable entries and level to unique ones. The refused calls leave
    // the sword reading a stack of 1 and a rot of 0.
    EXPECT_FALSE(data::DAT_SetSelectItemStack(5));
    EXPECT_FALSE(data::DAT_SetSelectItemRot(1.0f));
    EXPECT_TRUE(data::DAT_SetSelectItemLevel(-3));
    EXPECT_EQ(data::DAT_GetSelectItemLevel(), -3);
    EXPECT_EQ(data::DAT_GetSelectItemStack(), 1);
    EXPECT_EQ(data::DAT_GetSelectItemRot(), 0.0f);
}

// UTF-8 text as std::string, for comparisons and messages.
std::string narrow(std::u8string_view text) {
    // The copy goes code unit by code unit without converting, so characters of several bytes keep
    // their bytes and a search in the result works on the UTF-8 text.
    return std::string(text.begin(), text.end());
}

TEST_F(ItemScript, NamesAreTheDisplayNamesInUtf8) {
    EXPECT_EQ(narrow(data::DAT_GetSelectItemShortName()), "");
    EXPECT_EQ(narrow(data::DAT_GetSelectItemLongName()), "");
    ASSERT_TRUE(data::DAT_MakeItem(sword, 1, -2, 0x10));
    const item_t& made = *data::item_selection().made;
    EXPECT_EQ(
        narrow(data::DAT_GetSelectItemLongName()),
        narrow(data::to_script_string(data::item_display_name(made, data::item_form::long_name))));
    EXPECT_EQ(
        narrow(data::DAT_GetSelectItemShortName()),
        narrow(data::to_script_string(data::item_display_name(made, data::item_form::short_name))));
    // The comparisons above use the same naming function on both sides and would agree even on a
    // wrong name. This one checks for the level itself in the text.
    EXPECT_NE(narrow(data::DAT_GetSelectItemLongName()).find(" -2"), std::string::npos);
}

TEST_F(ItemScript, RecordReadersTakeAnIdOrTheSelectedRecord) {
    struct case_t {
        std::int32_t id;
        std::uint32_t static_flags;
        std::int32_t stack_init;
        std::int32_t stack_limit;
        std::int32_t appends_limit;
    };
    // Bit 0 is set for the equipment kinds 7, 8 and 9 and clear for the stackables. Bit 4 shows on
    // the mail, the one record here that is known by default. Bit 12 of blade_rowed is append 5,
    // placed as in the flag word of an entry.
    const std::vector<case_t> cases = {
        {0, 0, 0, 0, 0},
        {0x02FFFFFF, 0, 0, 0, 0},
        {herb, 0, 1, 99, 0},
        {stone, 0, 4, 99, 0},
        {sword, 1, 1, 1, 2},
        {mail, 1 | 1u << 4, 1, 1, 1},
        {ring, 1, 1, 1, 1},
        // Own rows: kind 21, 0x24000014 and append 5's passive under kind 2.
        {blade_rowed, 1 | 1u << 8 | 1u << 9 | 1u << 12, 1, 1, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        EXPECT_EQ(data::DAT_GetSelectItemStaticFlags(c.id), c.static_flags);
        EXPECT_EQ(data::DAT_GetSelectItemStackInit(c.id), c.stack_init);
        EXPECT_EQ(data::DAT_GetSelectItemStackLimit(c.id), c.stack_limit);
        EXPECT_EQ(data::DAT_GetSelectItemAppendsLimit(c.id), c.appends_limit);
    }
    // With nothing selected, selected_record_id reads as an id without a record. Once the stone is
    // made, the same call reads the stone's record and gives its initial stack of 4.
    EXPECT_EQ(data::DAT_GetSelectItemStackInit(data::selected_record_id), 0);
    ASSERT_TRUE(data::DAT_MakeItem(stone, 1, 0, 0));
    EXPECT_EQ(data::DAT_GetSelectItemStackInit(data::selected_record_id), 4);
    EXPECT_EQ(data::DAT_GetSelectItemStaticFlags(data::selected_record_id), 0u);
}

TEST_F(ItemScript, AddingMovesOnePieceOrTheWholeMadeItem) {
    bag().push_back(entry(sword));
    bag().push_back(entry(herb, 0, 2));
    storage().push_back(entry(herb, 0, 5));
    ASSERT_TRUE(data::DAT_SelectStorage(1));
    EXPECT_EQ(data::DAT_CanAddItem(), 0);
    EXPECT_EQ(data::DAT_CanAddStorage(), data::item_code::same_list);
    // One piece moves: the storage stack goes from 5 to 4 and the bag stack from 2 to 3. The
    // selection follows the piece to the bag entry it joined.
    EXPECT_TRUE(data::DAT_AddItem());
    EXPECT_EQ(storage_entries()[0].stack, 4);
    EXPECT_EQ(bag_entries()[1].stack, 3);
    EXPECT_EQ(data::DAT_GetSelectItemGroup(), 1);
    EXPECT_EQ(data::DAT_GetSelectItemIndex(), 2);

    // A made identified stack of 12 fills the stack of 96 first.
    bag().entries[1].stack = 96;
    ASSERT_TRUE(data::DAT_MakeItem(herb, 12, 0, 0x10));
    // Three of the 12 pieces bring the stack from 96 to its limit of 99, and the other 9 become a
    // new entry. The selection moves to that last entry and the made item is gone.
    EXPECT_TRUE(data::DAT_AddItem());
    ASSERT_EQ(bag_entries().size(), 3u);
    EXPECT_EQ(bag_entries()[1].stack, 99);
    EXPECT_EQ(bag_entries()[2].stack, 9);
    EXPECT_EQ(data::DAT_GetSelectItemGroup(), 1);
    EXPECT_EQ(data::DAT_GetSelectItemIndex(), 3);
    EXPECT_FALSE(data::item_selection().made.has_value());

    // A worn bag piece moves unworn into the delivery list.
    bag().entries[0].owner = hero;
    ASSERT_TRUE(data::DAT_SelectItem(1));
    EXPECT_TRUE(data::DAT_AddDelivery());
    EXPECT_EQ(data::DAT_GetSelectItemGroup(), 3);
    EXPECT_EQ(data::item_delivery().get().entries[0].owner, 0);
    EXPECT_EQ(bag_entries().size(), 2u);

    // The limit is not looked at; the can-add code is.
    data::DAT_SetStorageLimit(0);
    bag().push_back(entry(stone, 0, 5));
    // The sword has left the bag, so the two herb stacks are entries 1 and 2 and the stone is
    // entry 3.
    ASSERT_TRUE(data::DAT_SelectItem(3));
    EXPECT_EQ(data::DAT_CanAddStorage(), data::item_code::full);
    // The piece moves although the code above said full, so a script that wants the limit kept has
    // to ask CanAddStorage first.
    EXPECT_TRUE(data::DAT_AddStorage());
    EXPECT_EQ(storage_entries().back().id, stone);
    EXPECT_EQ(storage_entries().back().stack, 1);
    EXPECT_EQ(bag_entries()[2].stack, 4);
    data::DAT_UnselectItem();
    EXPECT_EQ(data::DAT_CanAddItem(), 2);
    EXPECT_FALSE(data::DAT_AddItem());
}

TEST_F(ItemScript, ErasingOnePieceAtATime) {
    bag().push_back(entry(herb, 0, 3));
    ASSERT_TRUE(data::DAT_SelectItem(1));
    EXPECT_EQ(data::DAT_CanEraseItem(), 0);
    EXPECT_TRUE(data::DAT_EraseItem());
    EXPECT_TRUE(data::DAT_EraseItem());
    // This call does remove the third and last piece. It answers false because the entry is gone
    // and with it the selection, so false here does not mean that nothing was erased.
    EXPECT_FALSE(data::DAT_EraseItem());
    EXPECT_FALSE(data::DAT_HasSelectItem());
    EXPECT_TRUE(bag_entries().empty());
}

TEST_F(ItemScript, EraseByIdTakesUnwornPiecesFirstFromTheBack) {
    struct case_t {
        std::string name;
        std::vector<item_t> bag;
        std::int32_t id;
        std::int32_t n;
        bool answer;
        std::vector<std::int32_t> levels_left;  // the swords' levels, or the stacks left
    };
    // The answer tells whether an entry disappeared, not whether pieces were taken. With stacks 2
    // and 4 and n = 3, the back stack drops to 1, both entries stay and the answer is false. With
    // stacks 0 and 2 and n = 2, the back stack uses up the count and the empty one in front stays.
    // With stacks 2 and 0 and n = 1, the empty one goes without counting and the other drops to 1.
    const std::vector<case_t> cases = {
        {"one from the back",
         {entry(sword, hero, 1, 0, 1), entry(sword, 0, 1, 0, 2), entry(herb),
          entry(sword, 0, 1, 0, 3)},
         sword,
         1,
         true,
         {1, 2}},
        {"both unworn",
         {entry(sword, hero, 1, 0, 1), entry(sword, 0, 1, 0, 2), entry(herb),
          entry(sword, 0, 1, 0, 3)},
         sword,
         2,
         true,
         {1}},
        {"the worn one last",
         {entry(sword, hero, 1, 0, 1), entry(sword, 0, 1, 0, 2), entry(herb),
          entry(sword, 0, 1, 0, 3)},
         sword,
         3,
         true,
         {}},
        {"worn cursed pieces go too",
         {entry(sword, hero, 1, data::item_cursed, 1)},
         sword,
         5,
         true,
         {}},
        // Pieces taken from a stack alone remove no entry: false.
        {"stacks of 2 and 4", {entry(herb, 0, 2), entry(herb, 0, 4)}, herb, 3, false, {2, 1}},
        {"more than there is", {entry(herb, 0, 2), entry(herb, 0, 4)}, herb, 100, true, {}},
        {"a stack of 0 goes with one", {entry(herb, 0, 0), entry(herb, 0, 2)}, herb, 2, true, {0}},
        {"a stack of 0 goes without counting",
         {entry(herb, 0, 2), entry(herb, 0, 0)},
         herb,
         1,
         true,
         {1}},
        {"n = 0", {entry(herb, 0, 2)}, herb, 0, false, {2}},
        {"id 0", {entry(herb, 0, 2)}, 0, 5, false, {}},
        {"absent id", {entry(herb, 0, 2)}, stone, 5, false, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        gamedata_test::ResetSavedState();
        data::DAT_SetItemLimit(-1);
        bag().entries = c.bag;
        // Something is selected so that the check below shows the call clearing it, in the refused
        // cases too.
        data::DAT_SelectItem(1);
        EXPECT_EQ(data::DAT_EraseItem2(c.id, c.n), c.answer);
        EXPECT_FALSE(data::DAT_HasSelectItem());
        std::vector<std::int32_t> left;
        for (const item_t& e : bag_entries()) {
            if (e.id == c.id) {
                left.push_back(e.is_unique() ? e.level : e.stack);
                // The worn sword in the table is the level 1 one. If it survives it must still be
                // worn by hero, and the other entries must have no owner.
                EXPECT_EQ(e.owner, e.is_unique() && e.level == 1 ? hero : 0);
            }
        }
        EXPECT_EQ(left, c.levels_left);
        // Refused requests (and an absent id) leave the bag as it was.
        if (c.id == 0 || c.n < 1 || c.id == stone) {
            // For id 0 and the absent id the loop above collects nothing, so comparing the levels
            // proves little. The whole bag is compared instead.
            EXPECT_EQ(bag_entries(), c.bag);
        }
    }
}

TEST_F(ItemScript, DungeonAndLostErasure) {
    bag().push_back(entry(knife, hero));
    bag().push_back(entry(herb, 0, 3));
    bag().push_back(entry(knife));
    bag().push_back(entry(ring, hero));
    bag().push_back(entry(ring));
    // Both knives go, the worn one included, and the herb and the two rings stay: five entries
    // become three.
    data::DAT_EraseItemDungeon();
    ASSERT_EQ(bag_entries().size(), 3u);

    // The sacrifice flag: nothing lost, the selection kept.
    data::latest_result_for_change().flags = 1u << 9;
    ASSERT_TRUE(data::DAT_SelectItem(1));
    data::DAT_LostItem(true);
    EXPECT_EQ(bag_entries().size(), 3u);
    EXPECT_EQ(data::DAT_GetSelectItemIndex(), 1);
    data::latest_result_for_change().flags = 0;
    // With false, the herb stack goes whole and so does the unworn ring, while worn pieces are
    // spared. With true the worn ring goes as well. Unlike the call under the sacrifice flag, this
    // one clears the selection.
    data::DAT_LostItem(false);
    ASSERT_EQ(bag_entries().size(), 1u);  // the worn ring stays
    EXPECT_EQ(bag_entries()[0].id, ring);
    EXPECT_FALSE(data::DAT_HasSelectItem());
    data::DAT_LostItem(true);
    EXPECT_TRUE(bag_entries().empty());
}

TEST_F(ItemScript, EquipAndUnequipTheSelectedEntry) {
    bag().push_back(entry(sword));
    storage().push_back(entry(mail, hero));
    ASSERT_TRUE(data::DAT_SelectItem(1));
    EXPECT_EQ(data::DAT_CanEquip(hero), 0);
    EXPECT_EQ(data::DAT_CanEquip(0), data::item_code::no_unit);
    EXPECT_TRUE(data::DAT_Equip(hero));
    EXPECT_EQ(data::DAT_GetSelectItemOwner(), hero);
    EXPECT_EQ(data::DAT_CanUnequip(), 0);
    EXPECT_TRUE(data::DAT_Unequip());
    EXPECT_EQ(data::DAT_GetSelectItemOwner(), 0);
    ASSERT_TRUE(data::DAT_SelectStorage(1));
    EXPECT_EQ(data::DAT_CanEquip(hero), 3);
    EXPECT_FALSE(data::DAT_Equip(hero));
    // Taking a piece off works in the storage too, although putting one on is refused there with
    // code 3.
    EXPECT_TRUE(data::DAT_Unequip());
    EXPECT_EQ(storage_entries()[0].owner, 0);
    data::DAT_UnselectItem();
    EXPECT_EQ(data::DAT_CanEquip(hero), 2);
    EXPECT_EQ(data::DAT_CanUnequip(), 2);
}

TEST_F(ItemScript, CountsLimitsAndPresence) {
    bag().push_back(entry(stone, 0, 2));
    bag().push_back(entry(sword, hero));
    bag().push_back(entry(mail, hero, 1, data::item_cursed));
    bag().push_back(entry(herb));
    storage().push_back(entry(herb));
    EXPECT_EQ(data::DAT_GetItemCount(0), 0);
    // Entries are counted, not pieces, so the stone stack of 2 is one. Stone, sword and mail make
    // 3 here, and the herb has no storable flag.
    EXPECT_EQ(data::DAT_GetItemCount(1), 3);  // flag G2
    // Stone, herb and the worn mail: its curse makes it count although it is worn.
    EXPECT_EQ(data::DAT_GetItemCount(2), 3);  // all but the worn uncursed sword
    EXPECT_EQ(data::DAT_GetItemCount(7), 4);
    EXPECT_EQ(data::DAT_GetStorageCount(), 1);
    EXPECT_EQ(data::DAT_GetDeliveryCount(), 0);
    EXPECT_TRUE(data::DAT_HasItem(sword));
    EXPECT_FALSE(data::DAT_HasItem(0));
    EXPECT_TRUE(data::DAT_HasStorage(herb));
    EXPECT_FALSE(data::DAT_HasDelivery(herb));
    data::DAT_SetItemLimit(12);
    // Called without an argument, the setter puts the limit at 0, not at -1 for no limit.
    data::DAT_SetStorageLimit();
    EXPECT_EQ(data::DAT_GetItemLimit(), 12);
    EXPECT_EQ(data::DAT_GetStorageLimit(), 0);
}

TEST_F(ItemScript, AllStorageByMode) {
    // Mode 2: a worn sword stays worn by its unit; a worn cursed mail
    // reaches the storage unworn.
    bag().push_back(entry(sword, partner, 1, 0, 2));
    bag().push_back(entry(herb, 0, 3));
    bag().push_back(entry(mail, hero, 1, data::item_cursed));
    bag().push_back(entry(sword, 0, 1, 0, 2));
    // The dry run asks for every piece: the worn cursed mail cannot move.
    EXPECT_EQ(data::DAT_CanAllStorage(2), data::item_code::cursed);
    EXPECT_EQ(bag_entries().size(), 4u);  // the dry run changes nothing
    ASSERT_TRUE(data::DAT_SelectItem(1));
    // The bag is empty after the walk, before the set-aside sword returns.
    EXPECT_TRUE(data::DAT_AllStorage(2));
    ASSERT_EQ(bag_entries().size(), 1u);
    EXPECT_EQ(bag_entries()[0].id, sword);
    EXPECT_EQ(bag_entries()[0].owner, partner);
    EXPECT_EQ(bag_entries()[0].level, 2);
    // The herb stack, the mail and one sword. Both swords are of level 2 without appends, so it
    // makes no difference which of them goes back to partner.
    ASSERT_EQ(storage_entries().size(), 3u);
    for (const item_t& e : storage_entries()) {
        EXPECT_EQ(e.owner, 0);
    }
    EXPECT_FALSE(data::DAT_HasSelectItem());

    // Mode 1: an unstorable worn cursed ring comes back unworn.
    gamedata_test::ResetSavedState();
    data::DAT_SetItemLimit(-1);
    data::DAT_SetStorageLimit(-1);
    bag().push_back(entry(ring, hero, 1, data::item_cursed));
    bag().push_back(entry(stone, 0, 2));
    EXPECT_EQ(data::DAT_CanAllStorage(1), data::item_code::cursed);
    // The dry run answered cursed, yet the real move succeeds: the stone goes over with its whole
    // stack of 2 and the ring, which is not storable, returns to the bag.
    EXPECT_TRUE(data::DAT_AllStorage(1));
    ASSERT_EQ(bag_entries().size(), 1u);
    EXPECT_EQ(bag_entries()[0].id, ring);
    EXPECT_EQ(bag_entries()[0].owner, 0);
    EXPECT_EQ(storage_entries()[0].stack, 2);

    // Mode 1 dry run: a storage that refuses a storable entry answers 5.
    gamedata_test::ResetSavedState();
    data::DAT_SetItemLimit(-1);
    data::DAT_SetStorageLimit(0);
    bag().push_back(entry(stone, 0, 2));
    bag().push_back(entry(herb, 0, 2));
    EXPECT_EQ(data::DAT_CanAllStorage(1), data::item_code::full);
    data::DAT_SetStorageLimit(-1);
    EXPECT_EQ(data::DAT_CanAllStorage(1), 0);  // the herb is set aside
    EXPECT_EQ(data::DAT_CanAllStorage(3), 0);
    // Without a limit check everything moves.
    data::DAT_SetStorageLimit(0);
    // The limit of 0 does not stop the move, and in mode 3 the herb goes too although it has no
    // storable flag. The calls after it show that an empty bag counts as success, even with a
    // limit of 0.
    EXPECT_TRUE(data::DAT_AllStorage(3));
    EXPECT_TRUE(bag_entries().empty());
    EXPECT_EQ(data::DAT_CanAllStorage(3), 0);
    EXPECT_TRUE(data::DAT_AllStorage(0));
}

TEST_F(ItemScript, AllStorageWearsRecordedPiecesByLevelAndAppends) {
    // Two worn swords differ in level and appends; the bag holds two more
    // unworn ones; each unit gets the piece that matches best.
    item_t a = entry(sword, hero, 1, 0, 3);
    a.appends = {4, 0};
    item_t b = entry(sword, partner, 1, 0, 5);
    b.appends = {6, 0};
    bag().push_back(a);
    bag().push_back(b);
    // Both swords are worn and free of curses, so mode 2 gives both back. A mix-up would show,
    // since level 3 with append 4 belongs to hero and level 5 with append 6 to partner.
    EXPECT_TRUE(data::DAT_AllStorage(2));
    ASSERT_EQ(bag_entries().size(), 2u);
    for (const item_t& e : bag_entries()) {
        // The level picks the expected wearer, so the order in which the swords return does not
        // matter.
        EXPECT_EQ(e.owner, e.level == 3 ? hero : partner);
        EXPECT_EQ(e.appends[0], e.level == 3 ? 4 : 6);
    }
}

TEST_F(ItemScript, AllStorageMovesPastEntriesWithoutPieces) {
    bag().push_back(entry(herb, 0, 0));
    bag().push_back(entry(stone, 0, -2));
    bag().push_back(entry(stone, 0, 2));
    EXPECT_EQ(data::DAT_CanAllStorage(3), -1);
    // False means the bag was not emptied, not that nothing moved. The stacks of 0 and -2 stay
    // behind, and the walk still reaches the third entry and stores its 2 pieces.
    EXPECT_FALSE(data::DAT_AllStorage(3));
    EXPECT_EQ(bag_entries().size(), 2u);
    ASSERT_EQ(storage_entries().size(), 1u);
    EXPECT_EQ(storage_entries()[0].stack, 2);
    EXPECT_EQ(data::DAT_CanAllStorage(1), -1);
    EXPECT_FALSE(data::DAT_AllStorage(1));
    EXPECT_EQ(bag_entries().size(), 2u);
}

TEST_F(ItemScript, ResetItemIdentifiesUncursesAndTakesOffStrangersPieces) {
    // Hero is entered among the existing units and partner is not, which is why partner's sword is
    // taken off below while hero keeps his.
    data::saved_state().exist.get_for_change().insert(hero);
    bag().push_back(entry(sword, hero, 1, data::item_cursed));
    bag().push_back(entry(sword, partner));
    // Built with make because the entry helper would set the identified bit. After the reset the
    // unidentified bit must be gone and the identified one set.
    item_t unknown = make(herb);
    unknown.flags |= unidentified;
    bag().push_back(unknown);
    data::dungeon_state_for_change().claim_map.get_for_change()[herb] = {1, 0};
    EXPECT_TRUE(data::BTL_ResetItem());
    EXPECT_EQ(bag_entries()[0].owner, hero);
    EXPECT_FALSE(bag_entries()[0].is_cursed());
    EXPECT_EQ(bag_entries()[1].owner, 0);
    EXPECT_EQ(bag_entries()[2].flags & (identified | unidentified), identified);
    EXPECT_EQ(data::dungeon_state().claim_state(herb), data::claim_state_t{});
}

TEST_F(ItemScript, AutoRollUsesTheBattleSetOrItsOwn) {
    info::floorinf_t f = floor(10, 0x25000002, 3, 3);
    gamedata_test::write_table(tree_, "btFloorOrbelle", std::vector<info::floorinf_t>{f});
    write_drops({});
    // The tables have to be dropped after the files are written, or a table loaded earlier could
    // still be used.
    info::invalidate_tables();
    // Clearing the script's own generators makes the next roll start a new set, whose first state
    // is worked out below.
    data::process_data().script_roll_generators.reset();

    FakeBattleLink battle;
    ASSERT_TRUE(data::DAT_MakeItem(sword, 1, 9, 0));
    item_t& made = *data::item_selection().made;
    // Level, appends and the extra flag start with values the roll must replace. No drop rows
    // exist, so both slots and the flag end up empty, and the floor's range of 3 to 3 leaves 3 as
    // the one possible level.
    made.appends = {3, 4};
    made.flags |= data::item_extra_append;
    EXPECT_FALSE(data::DAT_SetSelectEquopmentAutoLF(battle, 2002));  // no such floor
    EXPECT_TRUE(data::DAT_SetSelectEquopmentAutoLF(battle, 1001));
    EXPECT_EQ(made.appends, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(made.flags & data::item_extra_append, 0u);
    EXPECT_EQ(made.level, 3);
    // Member 0 of the own set started at {k-th source output, 0x0139408D}.
    xorshift_t<64> source(88172645463325252ull);
    generator_set_t expected;
    for (auto& member : expected.members) {
        // The members are seeded in order from one source, so each gets a different first word
        // next to the same constant.
        member = xorshift_t<64>(source.next(), 0x0139408Du);
    }
    EXPECT_EQ(expected[0].state(), 0x0139408DFBDE15B0ull);
    ASSERT_TRUE(data::process_data().script_roll_generators.has_value());
    // Exactly one step: the refused call for floor 2002 did not advance the generator.
    EXPECT_EQ((*data::process_data().script_roll_generators)[0], stepped(expected[0], 1));

    // In a battle: the battle's set.
    battle.running = true;
    battle.generators = seeded_set(5);
    // A copy taken before the battle roll, to show that a roll in a battle steps the battle's set
    // and leaves the script's own set untouched.
    const generator_set_t own = *data::process_data().script_roll_generators;
    EXPECT_TRUE(data::DAT_SetSelectEquopmentAutoLF(battle, 1001));
    EXPECT_EQ(battle.generators[0], stepped(seeded_set(5)[0], 1));
    EXPECT_EQ(*data::process_data().script_roll_generators, own);

    // Other types refuse.
    ASSERT_TRUE(data::DAT_MakeItem(ring, 1, 0, 0));
    // Floor 1001 was accepted for the sword, so the refusal comes from the ring's kind 9.
    EXPECT_FALSE(data::DAT_SetSelectEquopmentAutoLF(battle, 1001));
}

}  // namespace

}  // namespace item_script_test
