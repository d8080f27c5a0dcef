// The selected-item rows called from Lua: making and reading the selection,
// the record queries, the flag word as it crosses the script boundary, the
// setters and the blob they drop, and the re-roll of a weapon or armour.

#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/ports.h"
#include "data_api_fixture.h"
#include "gamedata/common/battle_port.h"
#include "gamedata/items/item_script.h"

namespace data_api_test {
namespace {

// The battle as the party operations see it, with a running battle's link.
class FakeBattlePort final : public data::battle_port_t {
public:
    // Holds the running flag and the generators in one object, which tests set up directly and
    // read back after a call.
    FakeBattleLink battle;
    // Taken from the link, so the port and its link cannot disagree about whether a battle is
    // running.
    bool battle_running() override { return battle.running; }
    bool set_active_player(std::int32_t) override { return false; }
    // Returns the member by reference, so generators advanced through the link are the ones a test
    // sees in battle.
    data::battle_link_t& link() override { return battle; }
};

using DataApiSelection = DataApiTest;

// A failed make does not fall back to the earlier selection. It is tried once over a selected bag
// entry and once over a made item, and both times nothing is selected afterwards. The lists
// themselves stay untouched, so no blob is dropped.
TEST_F(DataApiSelection, MakingAnItemWithoutRecordLeavesNothingSelected) {
    bag().push_back(entry(potion, 0, 2));
    freshen();
    ASSERT_EQ(eval("DAT_SelectItem(1)"), "true");
    EXPECT_EQ(eval("_DAT_MakeItem(" + std::to_string(no_record) + ", 1, 0, 0)"), "false");
    EXPECT_EQ(eval("DAT_HasSelectItem(), DAT_GetSelectItemGroup(), DAT_GetSelectItemID()"),
              "false,0,0");
    EXPECT_EQ(eval("_DAT_MakeItem(" + std::to_string(potion) + ", 1, 0, 0)"), "true");
    EXPECT_EQ(eval("_DAT_MakeItem(" + std::to_string(no_record) + ", 1, 0, 0)"), "false");
    EXPECT_EQ(eval("DAT_HasSelectItem()"), "false");
    EXPECT_EQ(stale(), "");
}

TEST_F(DataApiSelection, NothingSelectedReadsAsZerosAndRefusesChanges) {
    // The two names come back empty, which leaves nothing between their commas in the expected
    // line. Group 0 stands for no selection, unlike the -1 of a made item.
    EXPECT_EQ(eval("DAT_HasSelectItem(), DAT_GetSelectItemID(), DAT_GetSelectItemGroup(), "
                   "DAT_GetSelectItemIndex(), _DAT_GetSelectItemShortName(), "
                   "_DAT_GetSelectItemLongName(), DAT_GetSelectItemFlags(), "
                   "DAT_GetSelectItemType(), DAT_GetSelectItemStack(), DAT_GetSelectItemRot(), "
                   "DAT_GetSelectItemLevel(), DAT_GetSelectItemOwner(), "
                   "DAT_GetSelectItemAppends()"),
              "false,0,0,0,,,0,0,0,0,0,0,0");
    EXPECT_EQ(eval("DAT_SetSelectItemStack(3), DAT_SetSelectItemRot(1), "
                   "DAT_SetSelectItemLevel(1), DAT_SetSelectItemFlags(0), "
                   "DAT_SetSelectEquopmentAutoLF(" +
                   std::to_string(floor_serial) + ")"),
              "false,false,false,false,false");
    // Both -2147483648 and NaN ask about the selection instead of a given id, and without a
    // selection the answer is 0.
    EXPECT_EQ(eval("_DAT_GetSelectItemStackLimit(-2147483648), "
                   "_DAT_GetSelectItemStaticFlags(QuietNaN)"),
              "0,0");
}

// Making takes the stack as given, so 500 potions stay 500, while the setter cuts the same 500 to
// the potion's limit of 99. A stack of 0 or less is refused and the old one kept, and 7.9 is
// stored as 7.
TEST_F(DataApiSelection, MadeStacksAreUncheckedButTheSetterCapsThem) {
    ASSERT_EQ(eval("_DAT_MakeItem(" + std::to_string(potion) + ", 500, 0, 16)"), "true");
    EXPECT_EQ(eval("DAT_GetSelectItemStack(), DAT_GetSelectItemGroup(), DAT_GetSelectItemIndex()"),
              "500,-1,0");
    EXPECT_EQ(eval("DAT_SetSelectItemStack(500), DAT_GetSelectItemStack()"), "true,99");
    EXPECT_EQ(eval("DAT_SetSelectItemStack(0), DAT_SetSelectItemStack(-3), "
                   "DAT_GetSelectItemStack()"),
              "false,false,99");
    EXPECT_EQ(eval("DAT_SetSelectItemStack(7.9), DAT_GetSelectItemStack()"), "true,7");
    // A unique item takes the level, unbounded.
    ASSERT_EQ(eval("_DAT_MakeItem(" + std::to_string(sword) + ", 500, -40, 16)"), "true");
    EXPECT_EQ(eval("DAT_GetSelectItemStack(), DAT_GetSelectItemLevel()"), "1,-40");
    // A made item belongs to no list, so changing it leaves the saved sections alone.
    EXPECT_EQ(stale(), "");
}

// Flag 8 is bit 3 and makes the item unidentified, 16 is bit 4 and makes it identified. With both
// set, as in 24, bit 4 wins.
TEST_F(DataApiSelection, TheIdentificationModeComesFromFlagBitsThreeAndFour) {
    const struct {
        const char* flags;
        std::uint32_t identification;
    } cases[] = {
        {"8", data::item_unidentified},
        {"16", data::item_identified},
        {"24", data::item_identified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(eval("_DAT_MakeItem(" + std::to_string(ring) + ", 1, 0, " + c.flags + ")"),
                  "true");
        // Both state bits are compared together, so an item carrying the two at once would fail as
        // well.
        EXPECT_EQ(
            data::item_selection().made->flags & (data::item_identified | data::item_unidentified),
            c.identification);
    }
}

// The setters ask for the entry in a changeable form before they test whether it can take the
// change, so the blob is dropped even when the answer is false. A value that is bad in itself,
// such as a stack of 0, is turned down earlier and leaves the blob valid. Position 1 is the sword
// and position 2 the potion.
TEST_F(DataApiSelection, ARefusedChangeStillDropsTheListsBlob) {
    bag().push_back(entry(sword));
    bag().push_back(entry(potion, 0, 3));
    const struct {
        int position;
        const char* call;
        const char* answer;
        const char* stale;
    } cases[] = {
        {1, "DAT_SetSelectItemStack(5)", "false", "items"},
        {1, "DAT_SetSelectItemRot(1)", "false", "items"},
        {2, "DAT_SetSelectItemLevel(3)", "false", "items"},
        {1, "DAT_SetSelectItemLevel(3)", "true", "items"},
        {2, "DAT_SetSelectItemStack(5)", "true", "items"},
        {2, "DAT_SetSelectItemRot(0)", "true", "items"},
        {2, "DAT_SetSelectItemFlags(0)", "true", "items"},
        // Refused for the value before the entry is looked at.
        {2, "DAT_SetSelectItemStack(0)", "false", ""},
        {2, "DAT_SetSelectItemRot(-0.5)", "false", ""},
        // A re-roll that is refused leaves the entry untouched.
        {2, "DAT_SetSelectEquopmentAutoLF(1001)", "false", ""},
        {1, "DAT_SetSelectEquopmentAutoLF(2002)", "false", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(eval("DAT_SelectItem(" + std::to_string(c.position) + ")"), "true");
        // Done after selecting, so that a stale blob can come from the setter call alone.
        freshen();
        EXPECT_EQ(eval(c.call), c.answer);
        EXPECT_EQ(stale(), c.stale);
    }
    // The values of the accepted calls are in place, and the refused ones that came later, such as
    // the stack of 0, did not overwrite them.
    EXPECT_EQ(bag_entries()[0].level, 3);
    EXPECT_EQ(bag_entries()[1].stack, 5);
    EXPECT_EQ(bag_entries()[1].rot, 0.0f);
}

TEST_F(DataApiSelection, RotMustNotBeNegative) {
    bag().push_back(entry(potion, 0, 3));
    ASSERT_EQ(eval("DAT_SelectItem(1)"), "true");
    EXPECT_EQ(eval("DAT_SetSelectItemRot(2.5), DAT_GetSelectItemRot()"), "true,2.5");
    // The value is checked before any rounding, since -0.5 cut to a whole number would pass as 0.
    // A NaN is refused too, although a plain test for less than zero would let it through.
    EXPECT_EQ(eval("DAT_SetSelectItemRot(-0.5), DAT_GetSelectItemRot()"), "false,2.5");
    EXPECT_EQ(eval("DAT_SetSelectItemRot(QuietNaN), DAT_GetSelectItemRot()"), "false,2.5");
    EXPECT_EQ(eval("DAT_SetSelectItemRot(0), DAT_GetSelectItemRot()"), "true,0");
}

TEST_F(DataApiSelection, IndexAndGroupOfListEntriesAndTheStandaloneItem) {
    bag().push_back(entry(potion, 0, 2));
    bag().push_back(entry(stone, 0, 2));
    bag().push_back(entry(sword));
    data::item_delivery().get_mutable().push_back(entry(mail));
    // Positions count from 1. The bag is group 1, the delivery list group 3, and a made item has
    // group -1 with index 0.
    EXPECT_EQ(eval("DAT_SelectItem(3), DAT_GetSelectItemIndex(), DAT_GetSelectItemGroup(), "
                   "DAT_GetSelectItemID() == " +
                   std::to_string(sword)),
              "true,3,1,true");
    EXPECT_EQ(eval("DAT_SelectDelivery(1), DAT_GetSelectItemIndex(), DAT_GetSelectItemGroup()"),
              "true,1,3");
    EXPECT_EQ(eval("_DAT_MakeItem(" + std::to_string(stone) +
                   ", 1, 0, 0), "
                   "DAT_GetSelectItemIndex(), DAT_GetSelectItemGroup()"),
              "true,0,-1");
    // select('#', ...) counts the values the call returns, so the 0 means that unselecting returns
    // nothing at all, not even nil.
    EXPECT_EQ(eval("select('#', DAT_UnselectItem()), DAT_HasSelectItem()"), "0,false");
    EXPECT_FALSE(data::item_selection().made.has_value());
}

TEST_F(DataApiSelection, FlagsSetAppendsOnUniqueItemsOnly) {
    bag().push_back(entry(sword));
    bag().push_back(entry(potion, 0, 3));
    ASSERT_EQ(eval("DAT_SelectItem(1)"), "true");
    std::int32_t revision = data::saved_state().passives.revision;
    // Bit 8 (0x100) turns on the first append, which is stored as 1 in the entry and read back as
    // 1.
    EXPECT_EQ(eval("DAT_SetSelectItemFlags(0x100), DAT_GetSelectItemAppends()"), "true,1");
    EXPECT_EQ(data::saved_state().passives.revision - revision, 1);  // a unique bag entry
    EXPECT_EQ(bag_entries()[0].appends[0], 1);
    // Dividing by 256 and taking the remainder by 2 picks out bit 8 with plain arithmetic, which
    // also works when the flag word is a negative number.
    EXPECT_EQ(eval("math.floor(DAT_GetSelectItemFlags() / 256) % 2"), "1");

    ASSERT_EQ(eval("DAT_SelectItem(2)"), "true");
    revision = data::saved_state().passives.revision;
    // 0x120 asks for the curse (0x20) and the first append (0x100). The call answers true for the
    // potion but stores neither, and the passives' revision stays the same.
    EXPECT_EQ(eval("DAT_SetSelectItemFlags(0x120), DAT_GetSelectItemAppends()"), "true,0");
    EXPECT_EQ(data::saved_state().passives.revision, revision);
    EXPECT_EQ(bag_entries()[1].appends, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_FALSE(bag_entries()[1].is_cursed());
    // The cast to unsigned brings back the bit pattern, whichever sign the number had in the
    // script.
    const auto flags = static_cast<std::uint32_t>(std::stol(eval("DAT_GetSelectItemFlags()")));
    EXPECT_EQ(flags & 0x1FF20u, 0u);  // no curse, no append bits
}

TEST_F(DataApiSelection, FlagWordsCrossAsSignedNumbers) {
    bag().push_back(entry(sword, 0, 1, data::item_unidentified | 0x40));
    ASSERT_EQ(eval("DAT_SelectItem(1)"), "true");
    // The mask 0x0001FD5F covers bits 0 to 4, 6, 8 and 10 to 16. Its complement 0xFFFE02A0 is what
    // -1 can set, which leaves bits 5, 7, 9 and 17 to 31.
    const std::uint32_t kept = bag_entries()[0].flags & 0x0001FD5Fu;
    const std::uint32_t kept_low = kept & 0x5Fu;  // bits 0-4, 6: never change
    // The protected bits have to be set at the start, or the case that writes 0 could not show
    // that they survive.
    ASSERT_EQ(kept_low & 0x59u, 0x59u);           // unique, 3, 4 and 6 all set
    const struct {
        const char* flags;
        std::uint32_t outside_mask;
    } cases[] = {
        {"-1", 0xFFFE02A0u},          // every settable bit
        {"4294967295", 0x80000000u},  // beyond the signed range: bit 31 alone
        {"0", 0u},
        {"0x20", 0x20u},
        {"QuietNaN", 0x80000000u},
    };
    // Values outside the signed 32-bit range do not wrap: 4294967295 does not act like -1 but
    // leaves bit 31 alone, and so does NaN. The cases share one entry, so the 0 case also shows
    // that the settable bits are cleared again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(eval(std::string("DAT_SetSelectItemFlags(") + c.flags + ")"), "true");
        const std::uint32_t stored = bag_entries()[0].flags;
        EXPECT_EQ(stored & ~0x0001FD5Fu, c.outside_mask);
        EXPECT_EQ(stored & 0x5Fu, kept_low);
    }
    ASSERT_EQ(run("DAT_SetSelectItemFlags(-1)"), "");
    // After -1 the top bit is set, so the word reads back in Lua as a negative number.
    EXPECT_LT(std::stod(eval("DAT_GetSelectItemFlags()")), 0.0);
}

TEST_F(DataApiSelection, RecordQueriesOfAnIdOrOfTheSelection) {
    // The made potion is what the calls with -2147483648 or NaN answer for; the others look up the
    // given id and ignore the selection.
    ASSERT_EQ(eval("_DAT_MakeItem(" + std::to_string(potion) + ", 3, 0, 0)"), "true");
    const struct {
        std::string call;
        const char* answer;
    } cases[] = {
        {"_DAT_GetSelectItemStackLimit(-2147483648)", "99"},
        {"_DAT_GetSelectItemStackLimit(QuietNaN)", "99"},
        {"_DAT_GetSelectItemStackLimit(" + std::to_string(sword) + ")", "1"},
        {"_DAT_GetSelectItemStackLimit(" + std::to_string(no_record) + ")", "0"},
        {"_DAT_GetSelectItemStackInit(" + std::to_string(stone) + ")", "4"},
        {"_DAT_GetSelectItemStackInit(" + std::to_string(mail) + ")", "1"},
        {"_DAT_GetSelectItemStackInit(" + std::to_string(no_record) + ")", "0"},
        {"_DAT_GetSelectItemAppendsLimit(" + std::to_string(ring) + ")", "1"},
        {"_DAT_GetSelectItemAppendsLimit(" + std::to_string(sword) + ")", "2"},
        {"_DAT_GetSelectItemAppendsLimit(-2147483648)", "0"},
        {"_DAT_GetSelectItemAppendsLimit(" + std::to_string(no_record) + ")", "0"},
        {"_DAT_GetSelectItemStaticFlags(" + std::to_string(ring) + ")", "1"},
        {"_DAT_GetSelectItemStaticFlags(" + std::to_string(mail) + ")", "17"},
        {"_DAT_GetSelectItemStaticFlags(-2147483648)", "0"},
        {"DAT_GetSelectItemType()", "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(c.call), c.answer);
    }
    // A list entry without record: type 11, no record for the selection.
    item_t loose = entry(potion, 0, 2);
    // Takes the record away from an otherwise normal entry. It can still be selected, but its type
    // reads 11 instead of the potion's 10 and its stack limit 0 instead of 99.
    loose.info = nullptr;
    bag().push_back(loose);
    EXPECT_EQ(eval("DAT_SelectItem(1), DAT_GetSelectItemType(), "
                   "_DAT_GetSelectItemStackLimit(-2147483648)"),
              "true,11,0");
}

TEST_F(DataApiSelection, NamesBeginWithTheIconAndACursedWornEntryIsColoured) {
    bag().push_back(entry(sword));
    bag().push_back(entry(ring, hero, 1, data::item_cursed));
    ASSERT_EQ(eval("DAT_SelectItem(1)"), "true");
    EXPECT_EQ(eval("_DAT_GetSelectItemShortName():sub(1, 4), "
                   "_DAT_GetSelectItemLongName():sub(1, 4)"),
              "{1b},{1b}");
    ASSERT_EQ(eval("DAT_SelectItem(2)"), "true");
    // Twelve characters cover the icon code of four and the colour code of eight that follows it.
    // The names are cut there so that the rest of the text does not matter.
    EXPECT_EQ(eval("_DAT_GetSelectItemShortName():sub(1, 12), "
                   "_DAT_GetSelectItemLongName():sub(1, 12), DAT_GetSelectItemOwner()"),
              "{0a}[ff8080],{0a}[ff8080],10");
}

TEST_F(DataApiSelection, TheRerollUsesTheBattlesLinkOrTheProgramsOwnState) {
    bag().push_back(entry(sword));
    // Sets a level the roll below does not give, so the 3 read afterwards must come from the
    // re-roll and not from the old value.
    ASSERT_EQ(eval("DAT_SelectItem(1), DAT_SetSelectItemLevel(9)"), "true,true");
    freshen();
    // Without a battle: the program's own generators.
    EXPECT_EQ(eval("DAT_SetSelectEquopmentAutoLF(1001), DAT_GetSelectItemLevel()"), "true,3");
    EXPECT_EQ(stale(), "items");
    // The first roll without a battle has filled this in; it must hold a value before the next
    // line reads it.
    ASSERT_TRUE(data::process_data().script_roll_generators.has_value());
    const generator_set_t own = *data::process_data().script_roll_generators;

    // A running battle's generators through the battle port's link.
    FakeBattlePort port;
    port.battle.running = true;
    port.battle.generators = seeded_set(5);
    PortInstallation<data::battle_port_t> installed(port);
    EXPECT_EQ(eval("DAT_SetSelectEquopmentAutoLF(1001)"), "true");
    // The roll advanced the battle's first generator by one step, counted from the state it was
    // seeded with.
    EXPECT_EQ(port.battle.generators[0], stepped(seeded_set(5)[0], 1));
    // The program's own generators stand where the first roll left them, so a roll during a battle
    // draws from one source and not from both.
    EXPECT_EQ(*data::process_data().script_roll_generators, own);
}

}  // namespace
}  // namespace data_api_test
