// Item names and descriptions: the display name in its forms, the unknown
// item, the append words, levels and colours, the special description, the
// equipment name with its effect words, the battle-message form and the
// removal of icon codes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "gamedata/gamedata_test_util.h"
#include "gamedata/items/item_name.h"
#include "gamedata/saved_state_reset.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/tables.h"
#include "script/host/script_engine.h"
#include "support/file_tree.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"

namespace item_name_test {

namespace {

namespace data = tavrin::data;
namespace info = tavrin::info;
using data::item_t;
using file_testing::Utf8;
using tavrin::tdl::writer_t;

enum : std::int32_t {
    hero = 10,
    sword = 0x03000001,       // kind 7, two slots, known by default, icon 0x1b
    spear = 0x03000002,       // kind 7, one slot, known by default
    armour = 0x04000001,      // kind 8, two slots, known by default
    odd_ring = 0x05000001,    // kind 9, looks like plain_ring
    plain_ring = 0x05000002,  // kind 9, icon 0x0a
    no_look = 0x05000003,     // kind 9, appearance "none"
    potion = 0x02000001,      // kind 6, known by default
    pouch = 0x02000002,       // kind 6, a storage extension
    bad_pouch = 0x02000003,   // kind 6, a storage extension with a wrong template
    target = 0x00000055,      // the unit a kind-57 passive names
};

info::unitinf_t record(std::int32_t id, std::int32_t kind, std::uint8_t flags_a,
                       std::int32_t appearance = 0) {
    info::unitinf_t u{};
    u.set_i32_at(0, id);
    u.set_i32_at(8, appearance);
    u.set_i32_at(12, kind);
    u.bytes[68] = flags_a;
    return u;
}

std::vector<info::unitinf_t> units() {
    info::unitinf_t pouch_record = record(pouch, 6, 0x01);
    pouch_record.set_i32_at(24, 5);
    pouch_record.set_i32_at(32, info::unitinf_t::use_storage_extension);
    info::unitinf_t bad_record = pouch_record;
    bad_record.set_i32_at(0, bad_pouch);
    info::unitinf_t potion_record = record(potion, 6, 0x01);
    potion_record.set_i32_at(24, 9);
    return {record(hero, 0, 0),
            record(sword, 7, 0x09),
            record(spear, 7, 0x01),
            record(armour, 8, 0x09),
            record(odd_ring, 9, 0x00, plain_ring),
            record(plain_ring, 9, 0x01),
            record(no_look, 9, 0x00, info::unitinf_t::no_appearance),
            potion_record,
            pouch_record,
            bad_record};
}

tavrin::imageinf_t image(std::int32_t id, std::int32_t icon) {
    tavrin::imageinf_t r{};
    r.set_i32_at(0, id);
    r.set_i32_at(4, icon);
    return r;
}

info::passiveinf_t passive(std::int32_t carrier, std::int32_t word_1, std::int32_t kind,
                           std::int32_t parameter = 0, float value_1 = 0.0f) {
    info::passiveinf_t row{};
    row.set_i32_at(0, carrier);
    row.set_i32_at(4, word_1);
    row.set_i32_at(12, kind);
    row.set_i32_at(16, parameter);
    row.set_f32_at(32, value_1);
    return row;
}

// {key, strings}: one string is a single text, several a list (whose first
// is also the single text); "<null>" leaves a hole in a list.
using entries_t = std::vector<std::pair<std::int32_t, std::vector<std::string>>>;

// "A-0" ... "A-11": the strings of an append word entry.
std::vector<std::string> word_strings(const std::string& stem) {
    std::vector<std::string> out;
    for (int i = 0; i < 12; ++i) {
        out.push_back(stem + "-" + std::to_string(i));
    }
    return out;
}

std::vector<std::uint8_t> text_document(const entries_t& general, const entries_t& items) {
    writer_t w = writer_t::open_object();
    const auto group = [&w](const char* number, const entries_t& entries) {
        w.put_string(number);
        auto members = w.begin_object();
        for (const auto& [key, strings] : entries) {
            w.put_string(std::to_string(key).c_str());
            if (strings.size() == 1) {
                w.put_string(strings[0].c_str(), static_cast<int>(strings[0].size()));
                continue;
            }
            auto list = w.begin_array();
            for (const std::string& s : strings) {
                if (s == "<null>") {
                    w.put_null();
                } else {
                    w.put_string(s.c_str(), static_cast<int>(s.size()));
                }
            }
        }
    };
    group("0", general);
    group("1", items);
    return w.finish();
}

// UTF-8 text as std::string, for comparisons and messages.
std::string narrow(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

class ItemNames : public testing::Test {
protected:
    void SetUp() override {
        ShutdownScriptEngine();
        reset();
        gamedata_test::write_table(tree_, "btUnit", units());
        gamedata_test::write_table(
            tree_, "btImage",
            std::vector<tavrin::imageinf_t>{image(sword, 0x1b), image(plain_ring, 0x0a)});
        gamedata_test::write_table(
            tree_, "btPassive",
            std::vector<info::passiveinf_t>{
                passive(sword, 0, 21), passive(sword, 0, 19), passive(sword, 0, 57, target, 0.5f),
                passive(sword, 0, 57, target, 0.0f),  // no positive rate: no word
                passive(0x24800001, 0, 2),            // the weapon passive of append 3
                passive(0x24800003, 0, 3),            // the weapon passive of append 5
                passive(armour, 0x24000014, 3),
                passive(0x24400002, 0, 2),  // the armour passive of append 4
            });
        write_texts(target_name_);
    }
    void TearDown() override {
        ShutdownScriptEngine();
        reset();
    }
    static void reset() {
        gamedata_test::ResetSavedState();
        info::invalidate_tables();
        tavrin::bttext::reset();
    }
    void write_texts(const std::string& target_name, const std::string& unknown_format = "%s?",
                     const std::string& target_format = "(%s)") {
        const entries_t general{
            {105, {"Unknown item", "<null>", "<null>", "<null>", unknown_format}},
            {268, word_strings("X")},
            {269, word_strings("A3")},
            {270, word_strings("A4")},
            {231, {"<null>", "sharp"}},
            {281, {"guarded", "cursed-guard"}},
            {282, {"<null>", "keen"}},
            {284, {"<null>", "<null>"}},  // append 5's effect word is missing
            {229, {"<null>", target_format}},
        };
        const entries_t items{
            {sword,
             {"Sword", "A sword.", "Sword heading", "Sword special heading", "<null>",
              "Extra power.", "Append three."}},
            {spear, {"Spear"}},
            {armour, {"Mail", "A mail."}},
            {odd_ring, {"Odd Ring"}},
            {plain_ring, {"Plain Ring"}},
            {no_look, {"Blank Ring"}},
            {potion, {"Potion", "Heals."}},
            {pouch, {"Pouch", "Adds %d places."}},
            {bad_pouch, {"Bad Pouch", "%s %s"}},
            {target, {target_name}},
        };
        gamedata_test::write_data(tree_, "btText", text_document(general, items));
        tavrin::bttext::reset();
    }
    static void run_lua(const char* chunk) {
        if (GetScriptEngine() == nullptr) {
            InitScriptEngine();
        }
        lua_State* state = GetScriptEngine()->state;
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(luaL_dostring(state, chunk), 0) << chunk;
        lua_settop(state, 0);
    }

    static item_t make(std::int32_t id, std::int32_t mode = 2) {
        return item_t(info::find_unitinf(id), mode);
    }
    static item_t weapon(std::int32_t id, std::int32_t a0, std::int32_t a1, std::int32_t level = 0,
                         std::uint32_t extra_flags = 0) {
        item_t entry = make(id);
        entry.appends = {a0, a1};
        entry.level = level;
        entry.flags |= extra_flags;
        return entry;
    }
    static std::string name(const item_t& entry, const data::item_name_form_t& form) {
        return Utf8(data::item_display_name(entry, form));
    }

    file_testing::FileTree tree_;
    std::string target_name_ = "Dragon";
};

TEST_F(ItemNames, TheUnknownItemShowsOnlyTheAppearanceInTheUnknownFormat) {
    item_t ring = make(odd_ring, 1);
    ring.flags |= data::item_cursed;
    ring.owner = hero;
    ring.level = 4;
    ring.appends = {3, 4};
    EXPECT_EQ(name(ring, data::item_form::long_name), "{0a}[ff8080]Plain Ring?[]");
    EXPECT_EQ(name(ring, data::item_form::short_name), "{0a}[ff8080]Plain Ring?[]");
    EXPECT_EQ(name(ring, data::item_form::equipment_long), "Plain Ring?");
    // The true name ignores identification; the cursed piece is only
    // coloured where the icon is shown.
    EXPECT_EQ(Utf8(data::item_true_name(ring)), "Odd Ring");
    // Not worn and not identified: no curse colour.
    ring.owner = 0;
    EXPECT_EQ(name(ring, data::item_form::long_name), "{0a}Plain Ring?");
    // Appearance "none": the single text, and no image for the icon.
    const item_t blank = make(no_look, 1);
    EXPECT_EQ(name(blank, data::item_form::long_name), "{00}Unknown item");
}

TEST_F(ItemNames, TheUnknownFormatIsFilledByTheTypedFormatter) {
    write_texts(target_name_, "%s of %s");
    const item_t ring = make(odd_ring, 1);
    EXPECT_EQ(name(ring, data::item_form::equipment_short), "Plain Ring of <missing>");
    write_texts(target_name_, "%d?");
    EXPECT_EQ(name(ring, data::item_form::equipment_short), "<bad argument>?");
}

TEST_F(ItemNames, AppendWordsLevelsAndColoursByForm) {
    struct case_t {
        item_t entry;
        const data::item_name_form_t* form;
        const char* expected;
    };
    item_t cursed = weapon(sword, 3, 0, 0);
    cursed.flags |= data::item_cursed;
    const case_t cases[] = {
        {weapon(sword, 3, 4), &data::item_form::long_name, "{1b}A3-5Sword-A4-3"},
        {weapon(sword, 3, 4), &data::item_form::short_name, "{1b}A3-3-Sword-A4-3"},
        {weapon(sword, 3, 4), &data::item_form::equipment_long, "A3-5Sword-A4-3"},
        // The heading form as such names string 2 (item_heading_name picks 3).
        {weapon(sword, 3, 4), &data::item_form::heading, "A3-6Sword heading-A4-4"},
        {weapon(armour, 3, 4), &data::item_form::long_name, "{00}A3-10Mail-A4-8"},
        {weapon(armour, 3, 4), &data::item_form::short_name, "{00}A3-8-Mail-A4-8"},
        // One slot holding append 2 and the extra bit: the extra word only.
        {weapon(spear, 2, 0, 0, data::item_extra_append), &data::item_form::long_name,
         "{00}X-5Spear"},
        // Two slots, one word: the extra word goes in front.
        {weapon(sword, 4, 0, 0, data::item_extra_append), &data::item_form::short_name,
         "{1b}X-3-Sword-A4-3"},
        // Two words for two slots: the extra bit adds no word.
        {weapon(sword, 3, 4, 0, data::item_extra_append), &data::item_form::equipment_short,
         "A3-3-Sword-A4-3"},
        // A word that does not exist is left out with its "-".
        {weapon(sword, 5, 3), &data::item_form::short_name, "{1b}Sword-A3-3"},
        // A one-slot weapon shows only its first slot.
        {weapon(spear, 3, 4), &data::item_form::equipment_long, "A3-5Spear"},
        {weapon(sword, 0, 0, -2), &data::item_form::long_name, "{1b}Sword -2"},
        {weapon(sword, 0, 0, 7), &data::item_form::short_name, "{1b}Sword +7"},
        {weapon(sword, 0, 0, 0), &data::item_form::long_name, "{1b}Sword"},
        {weapon(sword, 0, 0, 7), &data::item_form::equipment_long, "Sword"},
        {cursed, &data::item_form::long_name, "{1b}[ff8080]A3-5Sword[]"},
        {cursed, &data::item_form::true_name, "A3-5Sword"},
        {item_t(), &data::item_form::long_name, ""},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(name(c.entry, *c.form), c.expected) << c.entry;
    }
}

TEST_F(ItemNames, TheLowestLevelIsWrittenWithoutOverflow) {
    const item_t low = weapon(sword, 0, 0, INT32_MIN);
    EXPECT_EQ(name(low, data::item_form::long_name), "{1b}Sword -2147483648");
}

TEST_F(ItemNames, SpecialDescriptionsAndDescriptions) {
    run_lua("function DAT_GetStorageSettings() return 2, 30, 5 end");
    struct case_t {
        item_t entry;
        const char* special;
        const char* description;
        const char* heading;
    };
    const case_t cases[] = {
        {weapon(sword, 0, 0, 0, data::item_extra_append), "Extra power.", "Extra power.",
         "X-6Sword special heading"},
        {weapon(sword, 4, 3), "Append three.", "Append three.", "A4-6Sword special heading-A3-4"},
        {weapon(sword, 4, 0), "", "A sword.", "A4-6Sword heading"},
        // Without a heading string the heading is empty.
        {weapon(armour, 0, 0), "", "A mail.", ""},
        {make(pouch), "Adds 5 places.", "Adds 5 places.", ""},
        {make(bad_pouch), "<bad argument> <missing>", "<bad argument> <missing>", ""},
        {make(potion), "", "Heals.", ""},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(Utf8(data::item_special_description(c.entry)), c.special) << c.entry;
        EXPECT_EQ(Utf8(data::item_description(c.entry)), c.description) << c.entry;
        EXPECT_EQ(Utf8(data::item_heading_name(c.entry)), c.heading) << c.entry;
    }
}

TEST_F(ItemNames, EquipmentNamesOfTheWornPieceWithItsEffectWords) {
    std::vector<item_t>& bag = data::item_bag().get_mutable().entries;
    // An unworn sword first: the worn one is the answer.
    bag.push_back(weapon(sword, 0, 0, 9));
    item_t worn_sword = weapon(sword, 3, 3, 3);
    worn_sword.owner = hero;
    bag.push_back(worn_sword);
    item_t worn_mail = weapon(armour, 4, 0, 0);
    worn_mail.owner = hero;
    bag.push_back(worn_mail);

    EXPECT_EQ(narrow(data::equipment_name(hero, 7, false, false)), "A3-5Sword-A3-3");
    EXPECT_EQ(narrow(data::equipment_name(hero, 7, true, false)), "A3-3-Sword-A3-3");
    // Level, then kind 21, the append passive once per piece, no word for
    // the missing kind-19 text, the first cluster of the kind-57 target.
    EXPECT_EQ(narrow(data::equipment_name(hero, 7, true, true)),
              "A3-3-Sword-A3-3+3,sharp,keen,keen,(D)");
    // Armour: 0x24000014 under kind 3 gives the single text; level 0 adds
    // nothing; the append-4 passive has no word text of its own kind here.
    EXPECT_EQ(narrow(data::equipment_name(hero, 8, false, true)), "A4-10Mail,guarded");
    // Nothing worn of the kind, or by the unit.
    EXPECT_EQ(narrow(data::equipment_name(hero, 9, false, true)), "");
    EXPECT_EQ(narrow(data::equipment_name(20, 7, false, true)), "");
    EXPECT_EQ(narrow(data::equipment_name(0, 7, false, true)), "");
}

TEST_F(ItemNames, TheKind57WordTakesTheFirstGraphemeCluster) {
    struct case_t {
        const char* target;
        const char* word;
    };
    const case_t cases[] = {
        {"e\xCC\x81lan", ",(e\xCC\x81)"},                              // e + combining acute
        {"\xE3\x81\x8B\xE3\x82\x99x", ",(\xE3\x81\x8B\xE3\x82\x99)"},  // ka + voiced mark
        {"\xF0\x9F\x90\x89!", ",(\xF0\x9F\x90\x89)"},                  // a surrogate pair
        {"", ",()"},                                                   // no cluster: the whole name
    };
    item_t worn_sword = weapon(sword, 0, 0, 0);
    worn_sword.owner = hero;
    data::item_bag().get_mutable().entries.push_back(worn_sword);
    for (const case_t& c : cases) {
        write_texts(c.target);
        EXPECT_EQ(narrow(data::equipment_name(hero, 7, false, true)),
                  std::string("Sword,sharp") + c.word)
            << c.target;
    }
}

TEST_F(ItemNames, TheKind57FormatIsFilledByTheTypedFormatter) {
    item_t worn_sword = weapon(sword, 0, 0, 0);
    worn_sword.owner = hero;
    data::item_bag().get_mutable().entries.push_back(worn_sword);
    write_texts("Dragon", "%s?", "(%s|%s)");
    EXPECT_EQ(narrow(data::equipment_name(hero, 7, false, true)), "Sword,sharp,(D|<missing>)");
    write_texts("Dragon", "%s?", "(%d)");
    EXPECT_EQ(narrow(data::equipment_name(hero, 7, false, true)), "Sword,sharp,(<bad argument>)");
}

TEST_F(ItemNames, SetItemFillsTheItemPlaceholdersInTheItemColour) {
    item_t potions = make(potion);
    potions.stack = 3;
    tavrin::bttext::message_t message(u"Got <item> and <item2>.");
    message.set_item(potions);
    EXPECT_EQ(Utf8(message.text()), "Got [ffff40]{00}Potion x3[] and <item2>.");
    message.set_item(weapon(sword, 0, 0, 2));
    EXPECT_EQ(Utf8(message.text()), "Got [ffff40]{00}Potion x3[] and [ffff40]{1b}Sword +2[].");

    tavrin::bttext::message_t single(u"<item>");
    single.set_item(make(potion));
    EXPECT_EQ(Utf8(single.text()), "[ffff40]{00}Potion[]");
}

TEST_F(ItemNames, StripIconsRemovesBraceGroupsOfHexDigits) {
    struct case_t {
        const char16_t* text;
        const char16_t* expected;
    };
    const case_t cases[] = {
        {u"{0a}Sword{zz}{}", u"Sword{zz}"},
        {u"{0A}{Ff}x{123456789}", u"x"},
        {u"{0g}{ 1}{", u"{0g}{ 1}{"},
        {u"", u""},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(data::strip_icons(c.text), c.expected) << Utf8(c.text);
    }
}

TEST_F(ItemNames, ScriptStringsAreUtf8) {
    EXPECT_EQ(narrow(data::to_script_string(u"")), "");
    EXPECT_EQ(narrow(data::to_script_string(u"Sw\u00f6rd")), "Sw\xC3\xB6rd");
}

}  // namespace

}  // namespace item_name_test
