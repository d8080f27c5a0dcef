// Item lists in their saved form, their limits after a reset or a load, the
// storage settings the script gives and the storage upgrades.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "gamedata/item_list_test_util.h"
#include "tlib/tdl_writer.h"

namespace item_list_test {
namespace {

using bytes_t = std::vector<std::uint8_t>;
using tavrin::tdl::writer_t;

class ItemListSaved : public ItemTest {
protected:
    // The blob of `list` written as a list of no particular kind.
    static bytes_t blob_of(const item_list_t& list) {
        // The list is put into a fresh section by way of get_mutable, so blob() has to encode it
        // and cannot hand back older bytes.
        data::item_list_section_t section(u"test", data::item_list_codec);
        section.get_mutable() = list;
        return section.blob();
    }
    // `bytes` read back by the codec of `kind`'s section.
    static item_list_t read_back(const bytes_t& bytes,
                                 const data::section_codec_t<item_list_t>& codec) {
        // The codec matters beyond the bytes: the delivery codec, for one, replaces the limit that
        // was read.
        data::item_list_section_t section(u"test", codec);
        section.set_blob(bytes);
        return section.get();
    }
    static item_list_t read_back(const bytes_t& bytes) {
        return read_back(bytes, data::item_list_codec);
    }
    // Runs a Lua chunk in a fresh engine.
    static void run_lua(const char* chunk) {
        // An engine is made only when there is none. A second chunk in the same test runs in the
        // same state and replaces the functions that the first one defined.
        if (GetScriptEngine() == nullptr) {
            InitScriptEngine();
        }
        lua_State* state = GetScriptEngine()->state;
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(luaL_dostring(state, chunk), 0) << chunk;
        lua_settop(state, 0);
    }
};

void expect_same_entries(const item_list_t& read, const item_list_t& written) {
    // The sizes must agree before the loop, because it indexes both lists by the length of the
    // first.
    ASSERT_EQ(read.entries.size(), written.entries.size());
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        const item_t& a = read.entries[i];
        const item_t& b = written.entries[i];
        EXPECT_TRUE(a == b) << a << " != " << b;
        // Flags and info are compared on their own, so the check does not hang on what the
        // equality of two items covers.
        EXPECT_EQ(a.flags, b.flags) << i;
        EXPECT_EQ(a.info, b.info) << i;
    }
}

TEST_F(ItemListSaved, WritesTheBytesOfEachEntryKind) {
    item_t piece = worn(armour, hero);  // flags 0x11
    piece.level = -2;
    piece.appends = {3, 4};
    // The flags become 0x111 in memory. Saving adds bits 1, 2 and 6, which are 0x46 together,
    // because owner, level and appends are all present; 0x157 is written, low byte first.
    piece.flags |= 0x100;  // an unknown bit, carried
    item_t plain = make(ring);
    plain.flags |= data::item_saved_bits;  // never in memory; recomputed
    item_t rot_half = make(herb, 2);
    rot_half.rot = 0.5f;
    item_t empty;
    // A stack does not save an entry without an id: it is left out of the bytes.
    empty.stack = 4;
    const item_list_t list = list_of({piece, make(potion, 3), empty, rot_half, plain}, -1);
    const bytes_t expected{
        0x08,                          // the list
        0x35, 0xFF, 0xFF, 0xFF, 0xFF,  // limit -1 as a 4-byte unsigned
        0x08,                          // the worn piece
        0x34, 0x01, 0x00, 0x00, 0x04,  // id
        0x25, 0x57, 0x01,              // 0x111 with bits 1, 2 and 6
        0x14, 0x0A,                    // owner 10
        0x14, 0xFE,                    // level -2
        0x14, 0x03, 0x14, 0x04,        // appends
        0x88,                          // close, then the potions
        0x34, 0x01, 0x00, 0x00, 0x02,  // id
        0x15, 0x10,                    // flags
        0x14, 0x03,                    // stack; rot 0 is left out
        0x88,                          // id 0 is left out; the herbs
        0x34, 0x02, 0x00, 0x00, 0x02,  // id
        0x15, 0x10,                    // flags
        0x14, 0x02,                    // stack
        0x36, 0x00, 0x00, 0x00, 0x3F,  // rot 0.5 as a 4-byte real
        0x88,                          // the unworn ring: no owner, level or appends
        0x34, 0x01, 0x00, 0x00, 0x05,  // id
        0x15, 0x11,                    // flags without bits 1, 2 and 6
        0x80, 0x80,                    // close the entry and the list
    };
    const bytes_t written = blob_of(list);
    EXPECT_EQ(written, expected);

    const item_list_t read = read_back(written);
    EXPECT_EQ(read.limit, -1);
    // The reader clears the saved bits, so the ring comes back without those it was given above,
    // and the list comes back without the empty entry.
    plain.flags &= ~data::item_saved_bits;
    expect_same_entries(read, list_of({piece, make(potion, 3), rot_half, plain}));
}

TEST_F(ItemListSaved, ReadsWhatItWroteWithEveryRotAndLimit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A rot of 0 is not written and has to return as the default. The limits include both sides of
    // the one-byte bound, and -2 must come back as itself, not turned into -1.
    for (const float rot : {0.0f, 0.5f, 3.0f, -1.25f, 1e-8f, nan}) {
        for (const std::int32_t limit : {0, 3, 255, 256, 65536, -1, -2}) {
            item_t potions = make(potion, 4);
            potions.rot = rot;
            const item_list_t list = list_of({potions, make(sword)}, limit);
            const item_list_t read = read_back(blob_of(list));
            EXPECT_EQ(read.limit, limit);
            ASSERT_EQ(read.entries.size(), 2u);
            // NaN is unequal to itself, so comparing the whole entry would fail even after a
            // perfect read.
            if (std::isnan(rot)) {
                EXPECT_TRUE(std::isnan(read.entries[0].rot));
            } else {
                EXPECT_EQ(read.entries[0], potions) << read.entries[0];
            }
            EXPECT_EQ(read.entries[1], make(sword)) << read.entries[1];
        }
    }
}

// The documents below are written element by element.
template <class Fill>
bytes_t document(Fill&& fill) {
    // The fill function adds elements to an open root array. Nested arrays must be closed, by
    // their handles going out of scope, before finish() is called.
    writer_t w = writer_t::open_array();
    fill(w);
    return w.finish();
}

// The limit normally stands first. An array in its place is not used up as a bad limit but kept as
// an entry, so both entries survive.
TEST_F(ItemListSaved, AFirstElementThatIsAnArrayIsTheFirstEntryAndTheLimitIs0) {
    const item_list_t read = read_back(document([](writer_t& w) {
        {
            auto entry = w.begin_array();
            w.put_int(potion);
            w.put_uint(0x10);
            w.put_int(2);
        }
        {
            auto entry = w.begin_array();
            w.put_int(ring);
            w.put_uint(0x11);
        }
    }));
    EXPECT_EQ(read.limit, 0);
    expect_same_entries(read, list_of({make(potion, 2), make(ring)}));
}

TEST_F(ItemListSaved, MissingOrOddElementsReadAs0) {
    struct case_t {
        const char* what;
        std::function<void(writer_t&)> entry;
        std::int32_t id;
        std::uint32_t flags;
        std::int32_t owner, level, append1, append2, stack;
        float rot;
    };
    // Bit 0 of the flags decides the layout: when it is clear, stack and rot follow; when it is
    // set, the fields announced by the saved bits do. The flags expected are those left after the
    // saved bits are cleared.
    const case_t cases[] = {
        {"id only", [](writer_t& w) { w.put_int(potion); }, potion, 0, 0, 0, 0, 0, 0, 0.0f},
        {"text id and flags",
         [](writer_t& w) {
             w.put_string("12");
             w.put_string("16");
             w.put_int(3);
         },
         0, 0, 0, 0, 0, 0, 3, 0.0f},
        {"real stack and rot",
         [](writer_t& w) {
             // Reals are accepted where text is not: a stack of 2.75 is cut to 2.
             w.put_int(herb);
             w.put_uint(0x10);
             w.put_double(2.75);
             w.put_double(1.0);
         },
         herb, 0x10, 0, 0, 0, 0, 2, 1.0f},
        {"saved bits on a stackable are cleared",
         [](writer_t& w) {
             // A stackable entry has no owner, level or appends, so the 5 after the flags is its
             // stack even though the bits announce those fields.
             w.put_int(potion);
             w.put_uint(0x10 | 0x46);
             w.put_int(5);
         },
         potion, 0x10, 0, 0, 0, 0, 5, 0.0f},
        {"unique, all bits, fields cut off",
         [](writer_t& w) {
             // The null level reads as 0 but keeps its place, so 7 is the first append; the second
             // is missing and becomes 0.
             w.put_int(armour);
             w.put_uint(0x11 | 0x46);
             w.put_int(20);
             w.put_null();
             w.put_int(7);
         },
         armour, 0x11, 20, 0, 7, 0, 0, 0.0f},
        {"unique, level and appends without an owner",
         [](writer_t& w) {
             // Bit 1 announces the owner. It is clear here, so the first value, -9, is the level
             // and the owner stays 0.
             w.put_int(armour);
             w.put_uint(0x31 | 0x44);
             w.put_int(-9);
             w.put_int(1);
             w.put_string("x");
         },
         armour, 0x31, 0, -9, 1, 0, 0, 0.0f},
        {"unique, nested array as a field",
         [](writer_t& w) {
             // 0x13 is 0x11 with the owner bit. An array is no number, so the owner is 0, and the
             // bit is cleared again to give 0x11.
             w.put_int(armour);
             w.put_uint(0x13);
             { auto inner = w.begin_array(); }
         },
         armour, 0x11, 0, 0, 0, 0, 0, 0.0f},
    };
    for (const case_t& c : cases) {
        const item_list_t read = read_back(document([&](writer_t& w) {
            // A plain limit of 9 comes first in every case, which shows that an odd entry does not
            // disturb it.
            w.put_int(9);
            auto entry = w.begin_array();
            c.entry(w);
        }));
        EXPECT_EQ(read.limit, 9) << c.what;
        ASSERT_EQ(read.entries.size(), 1u) << c.what;
        const item_t& e = read.entries[0];
        EXPECT_EQ(e.id, c.id) << c.what;
        EXPECT_EQ(e.info, tavrin::info::find_unitinf(c.id)) << c.what;
        EXPECT_EQ(e.flags, c.flags) << c.what;
        EXPECT_EQ(e.owner, c.owner) << c.what;
        EXPECT_EQ(e.level, c.level) << c.what;
        EXPECT_EQ(e.appends[0], c.append1) << c.what;
        EXPECT_EQ(e.appends[1], c.append2) << c.what;
        EXPECT_EQ(e.stack, c.stack) << c.what;
        EXPECT_EQ(e.rot, c.rot) << c.what;
    }
}

TEST_F(ItemListSaved, ElementsThatAreNotEntriesAreSkipped) {
    const item_list_t read = read_back(document([](writer_t& w) {
        w.put_string("limit");  // not a number: limit 0
        // A bare id is not an entry, since entries are arrays; it adds nothing, just like the
        // empty array, the null and the object.
        w.put_int(potion);
        { auto empty = w.begin_array(); }
        {
            auto entry = w.begin_array();
            w.put_int(ring);
            w.put_uint(0x11);
        }
        w.put_null();
        { auto object = w.begin_object(); }
    }));
    EXPECT_EQ(read.limit, 0);
    expect_same_entries(read, list_of({make(ring)}));

    // An array root without elements was still read, so its limit is 0. This differs from the
    // object root below, which is not read and keeps the -1 of a reset.
    EXPECT_EQ(read_back(document([](writer_t&) {})).limit, 0);
    // A root of another kind leaves the reset list.
    writer_t object = writer_t::open_object();
    EXPECT_EQ(read_back(object.finish()).limit, -1);
}

TEST_F(ItemListSaved, TheDeliveryBoxIsUnlimitedAfterEveryRead) {
    // The bytes carry a limit of 5. The delivery codec puts -1 in its place after the read, while
    // the bag codec further down keeps the 5.
    const bytes_t saved = blob_of(list_of({make(potion, 1)}, 5));
    const item_list_t delivery = read_back(saved, data::item_delivery_codec);
    EXPECT_EQ(delivery.limit, -1);
    EXPECT_EQ(delivery.entries.size(), 1u);
    data::item_delivery().set_blob(saved);
    EXPECT_EQ(data::item_delivery().get().limit, -1);
    EXPECT_EQ(read_back(saved, data::item_bag_codec).limit, 5);
}

// These are the values without an engine to ask. The storage gets 0 because its limit comes from
// settings that are still at their defaults.
TEST_F(ItemListSaved, WithoutLuaTheBagHolds3AndTheStorage0) {
    EXPECT_EQ(data::item_bag().get().limit, 3);
    EXPECT_EQ(data::item_storage().get().limit, 0);
    EXPECT_EQ(data::item_delivery().get().limit, -1);
    EXPECT_EQ(data::storage_settings(), data::storage_settings_t{});
}

TEST_F(ItemListSaved, TheBagLimitFromItemMaxInit) {
    struct case_t {
        const char* chunk;
        std::int32_t limit;
    };
    // The answer is cut to an integer and raised to at least 3, so 12.9 gives 12 and 1 gives 3.
    // NaN, text, an error and a missing function also end at 3, and 1e300 stops at the largest
    // 32-bit integer.
    const case_t cases[] = {
        {"function ItemMaxInit() return 20 end", 20},
        {"function ItemMaxInit() return 1 end", 3},
        {"function ItemMaxInit() return -7 end", 3},
        {"function ItemMaxInit() return 12.9, 'x' end", 12},
        {"function ItemMaxInit() return 0/0 end", 3},
        {"function ItemMaxInit() return 1e300 end", 2147483647},
        {"function ItemMaxInit() return '30' end", 3},
        {"function ItemMaxInit() error('broken') end", 3},
        {"ItemMaxInit = nil", 3},
    };
    for (const case_t& c : cases) {
        run_lua(c.chunk);
        // The function is asked when the list is reset, so every new chunk needs a reset before
        // the limit is read.
        data::item_bag().reset();
        EXPECT_EQ(data::item_bag().get().limit, c.limit) << c.chunk;
    }
}

TEST_F(ItemListSaved, ASavedLimitWinsOverItemMaxInit) {
    run_lua("function ItemMaxInit() return 20 end");
    // The saved 10 stands although the script would give 20; the script's value is only a starting
    // limit.
    data::item_bag().set_blob(blob_of(list_of({make(potion, 2)}, 10)));
    EXPECT_EQ(data::item_bag().get().limit, 10);
    EXPECT_EQ(data::item_bag().get().entries.size(), 1u);
}

TEST_F(ItemListSaved, StorageSettingsComeFromTheScriptOnce) {
    // No Lua state: nothing asked, the query stays pending.
    EXPECT_FALSE(data::storage_settings().valid);
    run_lua("function DAT_GetStorageSettings() return 4, 12.5, 5 end");
    // The record holds the script's answers in reverse: 4 is the starting limit, 12.5 the maximum,
    // cut to 12, and 5 the gain for each upgrade.
    const data::storage_settings_t asked{5, 12, 4, true};
    EXPECT_EQ(data::storage_settings(), asked);
    data::item_storage().reset();
    EXPECT_EQ(data::item_storage().get().limit, 4);
    // Cached: a changed script is not asked until the next requery.
    run_lua("function DAT_GetStorageSettings() return 8, 20, 2 end");
    EXPECT_EQ(data::storage_settings(), asked);
    // Drops the claim of the cached record, so the next call asks the script again and gets the
    // new numbers.
    data::requery_storage_settings();
    EXPECT_EQ(data::storage_settings(), (data::storage_settings_t{2, 20, 8, true}));
}

TEST_F(ItemListSaved, StorageSettingsKeepTheRecordOnABadAnswer) {
    // All three answers must be numbers. One too few, a text, an error or a missing function
    // leaves the whole record as it was, still not valid.
    const char* const chunks[] = {
        "function DAT_GetStorageSettings() return 4, 12 end",
        "function DAT_GetStorageSettings() return 4, '12', 5 end",
        "function DAT_GetStorageSettings() error('no settings') end",
        "DAT_GetStorageSettings = nil",
    };
    for (const char* chunk : chunks) {
        run_lua(chunk);
        data::requery_storage_settings();
        EXPECT_EQ(data::storage_settings(), data::storage_settings_t{}) << chunk;
    }
    // Numbers out of range are accepted and bounded: NaN becomes 0, and the two huge values become
    // the largest and smallest 32-bit integers. The record then counts as valid.
    run_lua("function DAT_GetStorageSettings() return 0/0, 1e300, -1e300 end");
    data::requery_storage_settings();
    EXPECT_EQ(data::storage_settings(),
              (data::storage_settings_t{std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(), 0, true}));
}

TEST_F(ItemListSaved, StorageUpgradesRaiseTheLimitUpToTheMaximum) {
    // Without settings there is nothing to compute with, so the answer is empty instead of a mask
    // of 0.
    EXPECT_FALSE(data::apply_storage_upgrades(0x7000).has_value());

    run_lua("function DAT_GetStorageSettings() return 4, 12, 5 end");
    data::item_storage().reset();
    ASSERT_EQ(data::item_storage().get().limit, 4);
    struct case_t {
        std::uint32_t mask;
        std::uint32_t counted;
        std::int32_t limit;
    };
    // Bits 12 to 30 each count as one upgrade, and the new limit is the start plus 5 for each, at
    // most 12. The answer is the mask reduced to those bits. The steps build on each other, so the
    // second 0x1000 would give 9 but finds 12 and leaves it.
    const case_t steps[] = {
        {0x80000FFFu, 0, 4},   // bits 0-11 and 31 are not counted
        {0x1000, 0x1000, 9},   // 4 + 5
        {0x7000, 0x7000, 12},  // 4 + 15, capped at 12
        {0x1000, 0x1000, 12},  // never lowered
        {0xFFFFFFFFu, 0x7FFFF000u, 12},
    };
    for (const case_t& c : steps) {
        EXPECT_EQ(data::apply_storage_upgrades(c.mask), c.counted) << std::hex << c.mask;
        EXPECT_EQ(data::item_storage().get().limit, c.limit) << std::hex << c.mask;
    }
    // The limit was changed, so the old blob no longer holds and the section has to be written
    // anew.
    EXPECT_EQ(data::item_storage().parts().blob_valid, 0u);
}

TEST_F(ItemListSaved, StorageUpgradesComputeWithoutOverflow) {
    struct case_t {
        const char* settings;
        std::uint32_t mask;
        std::int32_t limit;
    };
    // In the first case 19 * 1073741824 is 20401094656, far above the cap. In the last, 3 + 2 is
    // 5, but the maximum of -1 counts as 0, and a limit of 3 is not lowered to it.
    const case_t cases[] = {
        // 19 bits times 2^30 overflows 32 bits; the cap holds.
        {"return 0, 2000000000, 1073741824", 0x7FFFF000u, 2000000000},
        {"return 2147483647, 2147483647, 2147483647", 0x7FFFF000u, 2147483647},
        // A negative sum is 0, a negative maximum 0: the limit stays.
        {"return 0, 10, -3", 0x1000, 0},
        {"return 3, -1, 1", 0x3000, 3},
    };
    for (const case_t& c : cases) {
        run_lua((std::string("function DAT_GetStorageSettings() ") + c.settings + " end").c_str());
        // The order matters: the settings of the case before are cached, so they are asked for
        // again first, and only then does the reset start the storage from the new first number.
        data::requery_storage_settings();
        data::item_storage().reset();
        (void)data::apply_storage_upgrades(c.mask);
        EXPECT_EQ(data::item_storage().get().limit, c.limit) << c.settings;
    }
}

TEST_F(ItemListSaved, AStoredListUnchangedByUpgradesKeepsItsBlob) {
    run_lua("function DAT_GetStorageSettings() return 4, 12, 5 end");
    // A limit of -1 means unlimited. The upgrades must not take it for a number below 12 and raise
    // it.
    const bytes_t saved = blob_of(list_of({}, -1));
    data::item_storage().set_blob(saved);
    EXPECT_EQ(data::apply_storage_upgrades(0x7000), 0x7000u);
    EXPECT_EQ(data::item_storage().get().limit, -1);
    // The mask is still answered, but the list was not touched, so the loaded bytes stay valid and
    // are handed back as they were.
    EXPECT_EQ(data::item_storage().parts().blob_valid, 1u);
    EXPECT_EQ(data::item_storage().blob(), saved);
}

}  // namespace
}  // namespace item_list_test
