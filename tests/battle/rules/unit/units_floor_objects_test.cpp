// Floor objects: trap and item names, the saved record of each class, the
// restore records read back from it, and the coloured names of units and
// floor objects in battle messages.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/text_tags.h"
#include "gamedata/items/item_name.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "support/file_tree.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/state/settable_unit.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace unit = tavrin::battle::unit;
namespace data = tavrin::data;
using battle_kit::unit_row;
using file_testing::Utf8;
using tavrin::tdl::writer_t;

// Builds floor objects from hand-made rows and checks their names, what they write when saved,
// what the restore records read back, and how names fill message placeholders. The fixture writes
// a small text table and resets the text cache, so the names come from there. Saved objects go
// through saved(), which serializes into a fresh object and parses the bytes into a document_t,
// whose keys and values the tests compare; the restore test hands such a tree back to the record
// makers.
constexpr std::int32_t spike_id = 0x01000005;
constexpr std::int32_t sword_id = 0x03000001;
constexpr std::int32_t herb_id = 0x02000001;

// A parsed document and its tree.
struct document_t {
    std::vector<std::uint8_t> bytes;
    tavrin::tdl::node_t root;

    explicit document_t(std::vector<std::uint8_t> written) : bytes(std::move(written)) {
        const std::uint8_t* cursor = bytes.data();
        // Parses from the member, since the argument has been moved from by now.
        root = tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    }
    // The keys come in the order the object holds them, which the tests compare too, so a change
    // in that order fails them.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& [key, value] : *root.object()) {
            out.emplace_back(key.c_str());
        }
        return out;
    }
    // The key must be present, as the result of find is dereferenced directly.
    const tavrin::tdl::node_t& at(const char* key) const {
        return root.object()->find(tavrin::tdl::object_t::key_type(key))->second;
    }
    std::int32_t integer(const char* key) const {
        // -999 is not a value the tests expect, so an entry that does not read as a number fails
        // the comparison.
        return tavrin::tdl::value_ref_t(at(key)).get_int(-999);
    }
};

document_t saved(const unit::object_t& object) {
    // The object has to be open already, because serialize writes its keys and values straight
    // into it.
    writer_t w = writer_t::open_object();
    object.serialize(w);
    return document_t(w.finish());
}

class FloorObjects : public testing::Test {
protected:
    void SetUp() override {
        writer_t w = writer_t::open_object();
        // Within an object the writer takes a key and then its value, both through put_string; the
        // group and array guards close at the end of their scopes, so the second group does not
        // land inside the first.
        w.put_string("0");
        {
            auto group = w.begin_object();
            w.put_string("269");  // the word of append 3
            auto words = w.begin_array();
            for (int i = 0; i < 12; ++i) {
                // The number in the word shows which of the twelve forms a name used: A3-5Sword
                // took word 5 of the append, A3-3-Sword took word 3.
                const std::string word = "A3-" + std::to_string(i);
                w.put_string(word.c_str());
            }
        }
        w.put_string("1");
        {
            auto group = w.begin_object();
            const std::pair<std::int32_t, const char*> names[] = {
                {spike_id, "Spike"}, {sword_id, "Sword"}, {herb_id, "Herb"}, {10, "Hero"}};
            for (const auto& [id, name] : names) {
                w.put_string(std::to_string(id).c_str());
                w.put_string(name);
            }
        }
        const std::vector<std::uint8_t> texts = w.finish();
        tree_.Write("data/btText.dat", std::string(texts.begin(), texts.end()));
        // The reset comes after the file is written, so that the next text lookup loads this table
        // and not one cached by an earlier test.
        tavrin::bttext::reset();
    }
    void TearDown() override { tavrin::bttext::reset(); }

    unit::trap_init_record_t trap_record(std::int32_t no, bool ext, std::int32_t rem) {
        unit::trap_init_record_t record;
        record.serial = 0x20000004;
        record.record = &spike_;
        record.x = 3;
        record.y = 8;
        record.no = no;
        record.ext = ext;
        record.rem = rem;
        return record;
    }
    data::item_t cursed_sword() const {
        data::item_t item(&sword_, 2);
        item.appends = {3, 0};
        item.flags |= data::item_cursed;
        return item;
    }

    file_testing::FileTree tree_;
    const tavrin::info::unitinf_t spike_ = unit_row({.id = spike_id, .kind = 12});
    // Two append slots, known by default.
    const tavrin::info::unitinf_t sword_ = unit_row({.id = sword_id, .kind = 7, .flags_68 = 0x09});
    const tavrin::info::unitinf_t herb_ = unit_row({.id = herb_id, .kind = 6, .flags_68 = 0x01});
};

TEST_F(FloorObjects, ATrapShowsItsRemainingUses) {
    struct case_t {
        std::int32_t rem;
        const char* detail;
    };
    // Zero and negative counts are printed as they are. The largest int32 leaves the brackets out,
    // while one less, 2147483646, is still printed as a count.
    const case_t cases[] = {
        {3, "Spike(3)"},       {0, "Spike(0)"},
        {-2, "Spike(-2)"},     {2147483646, "Spike(2147483646)"},
        {2147483647, "Spike"},
    };
    for (const case_t& c : cases) {
        const unit::ltrap_t trap(trap_record(0, false, c.rem));
        EXPECT_EQ(Utf8(trap.detail_name().view()), c.detail);
        EXPECT_EQ(Utf8(trap.name().view()), "Spike");
        EXPECT_EQ(Utf8(trap.display_name().view()), "Spike");
    }
}

TEST_F(FloorObjects, ADefaultTrapWritesOnlyTheFloorObjectKeys) {
    // A no of 0, an ext of false and unlimited uses are left out, and the y of 8 is saved under
    // the key z.
    const document_t doc = saved(unit::ltrap_t(trap_record(0, false, unit::unlimited_uses)));
    EXPECT_EQ(doc.keys(), (std::vector<std::string>{"unit", "race", "x", "z"}));
    EXPECT_EQ(doc.integer("unit"), 0x20000004);
    EXPECT_EQ(doc.integer("race"), spike_id);
    EXPECT_EQ(doc.integer("x"), 3);
    EXPECT_EQ(doc.integer("z"), 8);
}

TEST_F(FloorObjects, ATrapWritesWhatDiffersFromTheDefaults) {
    const document_t doc = saved(unit::ltrap_t(trap_record(7, true, 2)));
    EXPECT_EQ(doc.keys(), (std::vector<std::string>{"unit", "race", "x", "z", "no", "ext", "rem"}));
    EXPECT_EQ(doc.integer("no"), 7);
    EXPECT_TRUE(tavrin::tdl::value_ref_t(doc.at("ext")).get_bool(false));
    EXPECT_EQ(doc.integer("rem"), 2);
}

TEST_F(FloorObjects, TheRestoreRecordsReadTheSavedKeysWithNewSerials) {
    const document_t doc = saved(unit::ltrap_t(trap_record(7, true, 2)));
    // The serial is 0x20000000 plus the counter's low part, here 5, and the counter then goes up
    // by one; the saved unit number 0x20000004 is not used again. The second record below gets
    // 0x20000006 from the same counter.
    std::uint32_t counter = 0x1000005;
    const unit::trap_init_record_t trap =
        unit::make_trap_restore_record(nullptr, counter, &spike_, doc.root);
    EXPECT_EQ(trap.serial, 0x20000005u);
    EXPECT_EQ(counter, 0x1000006u);
    EXPECT_EQ(trap.record, &spike_);
    EXPECT_EQ(trap.actor_attachment, nullptr);
    EXPECT_EQ(trap.x, 3);
    EXPECT_EQ(trap.y, 8);
    EXPECT_EQ(trap.no, 7);
    EXPECT_TRUE(trap.ext);
    EXPECT_EQ(trap.rem, 2);

    const unit::lower_init_record_t plain =
        unit::make_lower_restore_record(nullptr, counter, &spike_, doc.root);
    EXPECT_EQ(plain.serial, 0x20000006u);
    EXPECT_EQ(plain.x, 3);
    EXPECT_EQ(plain.y, 8);
}

TEST_F(FloorObjects, MissingOrOddKeysTakeTheirDefaults) {
    writer_t w = writer_t::open_object();
    w.put_string("x");
    w.put_float(2.75f);  // numbers of any type; floats truncated
    w.put_string("ext");
    w.put_int(1);  // a number reads as a boolean
    w.put_string("rem");
    w.put_string("12");  // text is not a number
    const document_t odd(w.finish());
    std::uint32_t counter = 0;
    const unit::trap_init_record_t trap =
        unit::make_trap_restore_record(nullptr, counter, &spike_, odd.root);
    EXPECT_EQ(trap.x, 2);
    // y is read from the key z, which this document lacks.
    EXPECT_EQ(trap.y, 0);
    EXPECT_EQ(trap.no, 0);
    EXPECT_TRUE(trap.ext);
    EXPECT_EQ(trap.rem, unit::unlimited_uses);

    // A record that is no object reads as all defaults.
    const tavrin::tdl::node_t nothing;
    const unit::trap_init_record_t empty =
        unit::make_trap_restore_record(nullptr, counter, &spike_, nothing);
    // The counter started at 0 and the record above used one serial, so this one gets 1. Even a
    // record read from nothing uses up a serial.
    EXPECT_EQ(empty.serial, 0x20000001u);
    EXPECT_EQ(empty.x, 0);
    EXPECT_EQ(empty.y, 0);
    EXPECT_EQ(empty.no, 0);
    EXPECT_FALSE(empty.ext);
    EXPECT_EQ(empty.rem, unit::unlimited_uses);
}

TEST_F(FloorObjects, AnItemIsNamedInItsThreeForms) {
    unit::item_init_record_t record;
    record.record = &sword_;
    record.item = cursed_sword();
    const unit::litem_t lying(record);
    // Form A: the long name with icon and level; form B: the short name;
    // form C: the true name without icon, whatever the identification.
    EXPECT_EQ(Utf8(lying.name().view()), "{00}[ff8080]A3-5Sword[]");
    EXPECT_EQ(Utf8(lying.detail_name().view()), "{00}[ff8080]A3-3-Sword[]");
    EXPECT_EQ(Utf8(lying.display_name().view()), "A3-5Sword");
    // The direct calls pin the arguments behind the three forms: the 5 or 3 comes out as the
    // append word used, A3-5 or A3-3, and the last three flags set apart the display name, which
    // has neither the icon {00} nor the colour.
    EXPECT_EQ(lying.name().view(),
              data::item_display_name(record.item, 0, 5, 10, 3, 8, true, true, false));
    EXPECT_EQ(lying.detail_name().view(),
              data::item_display_name(record.item, 0, 3, 8, 3, 8, true, true, false));
    EXPECT_EQ(lying.display_name().view(),
              data::item_display_name(record.item, 0, 5, 10, 3, 8, false, false, true));
}

TEST_F(FloorObjects, AnItemWritesItsSavedFormWhenItHasOne) {
    unit::item_init_record_t record;
    record.serial = 0x20000002;
    record.record = &sword_;
    record.x = 1;
    record.y = 2;
    record.item = cursed_sword();
    const document_t doc = saved(unit::litem_t(record));
    EXPECT_EQ(doc.keys(), (std::vector<std::string>{"unit", "race", "x", "z", "item"}));
    const tavrin::tdl::array_t* items = doc.at("item").array();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 1u);
    data::item_t read = data::read_item_entry(items->front());
    // The record pointer is set by hand after reading, so that the comparison is about what went
    // through the save.
    read.info = &sword_;
    EXPECT_EQ(read, record.item);

    // A default item has no saved form, so the key is left out rather than written with an empty
    // array.
    record.item = data::item_t();
    EXPECT_EQ(saved(unit::litem_t(record)).keys(),
              (std::vector<std::string>{"unit", "race", "x", "z"}));
}

TEST_F(FloorObjects, UnitNamesAreColouredBySide) {
    const auto hero = unit_row({.id = 10});
    struct case_t {
        unit::side_t side;
        const char* text;
    };
    // A non-zero first field gives 80ffff and wins over the second, as {2, 1, 0, 0} shows; the
    // second alone gives ff8000. The last two do not count, and with neither of the first two set
    // an empty colour tag is still written in front.
    const case_t cases[] = {
        {{0, 0, 0, 0}, "[]Hero[] waits."},       {{1, 0, 0, 0}, "[80ffff]Hero[] waits."},
        {{0, 1, 0, 0}, "[ff8000]Hero[] waits."}, {{2, 1, 0, 0}, "[80ffff]Hero[] waits."},
        {{0, 0, 5, 5}, "[]Hero[] waits."},
    };
    for (const case_t& c : cases) {
        unit::init_record_t record;
        record.record = &hero;
        record.side = c.side;
        const auto u = battle_kit::make_test_unit(record);
        tavrin::bttext::message_t message(u"<unit> waits.");
        tavrin::battle::replace_unit_tag(message, *u);
        EXPECT_EQ(Utf8(message.text()), c.text);
    }
}

TEST_F(FloorObjects, FloorObjectNamesFillThePlaceholderOfTheirKind) {
    struct case_t {
        std::int32_t kind;
        const char* text;
    };
    const char16_t* const line = u"<unit>|<item>|<item2>|<trap>";
    // Kinds 3, 4, 5 and 12 fill the trap placeholder, 6 and 11 the item one, and 0, 2 and 13 the
    // unit one without colour. The other placeholders have to stay untouched, since one message
    // can be filled by several calls.
    const case_t cases[] = {
        {12, "<unit>|<item>|<item2>|[40ff40]Spike[]"},
        {3, "<unit>|<item>|<item2>|[40ff40]Spike[]"},
        {4, "<unit>|<item>|<item2>|[40ff40]Spike[]"},
        {5, "<unit>|<item>|<item2>|[40ff40]Spike[]"},
        {6, "<unit>|[ffff40]Spike[]|<item2>|<trap>"},
        {11, "<unit>|[ffff40]Spike[]|<item2>|<trap>"},
        {2, "Spike|<item>|<item2>|<trap>"},
        {13, "Spike|<item>|<item2>|<trap>"},
        {0, "Spike|<item>|<item2>|<trap>"},
    };
    for (const case_t& c : cases) {
        const auto row = unit_row({.id = spike_id, .kind = c.kind});
        unit::lower_init_record_t record;
        record.record = &row;
        tavrin::bttext::message_t message(line);
        tavrin::battle::replace_object_tag(message, unit::lower_t(record));
        EXPECT_EQ(Utf8(message.text()), c.text) << c.kind;
    }
}

TEST_F(FloorObjects, ASecondItemFillsTheSecondItemPlaceholder) {
    const auto row = unit_row({.id = spike_id, .kind = 9});
    unit::lower_init_record_t record;
    record.record = &row;
    const unit::lower_t object(record);
    tavrin::bttext::message_t message(u"<item> and <item2>");
    tavrin::battle::replace_object_tag(message, object);
    // The first call used up the item placeholder, so the same object now goes into the second
    // one.
    tavrin::battle::replace_object_tag(message, object);
    EXPECT_EQ(Utf8(message.text()), "[ffff40]Spike[] and [ffff40]Spike[]");
}

TEST_F(FloorObjects, AnItemOnTheFloorNamesItsItem) {
    unit::item_init_record_t record;
    record.record = &herb_;
    record.item = data::item_t(&herb_, 2);
    record.item.stack = 3;
    const unit::litem_t lying(record);
    tavrin::bttext::message_t message(u"Found <item>.");
    tavrin::battle::replace_object_tag(message, lying);
    tavrin::bttext::message_t expected(u"Found <item>.");
    // The item is passed on as a whole and not just as its row's name, which brings in the icon
    // and the stack: 3 gives Herb x3.
    expected.set_item(record.item);
    EXPECT_EQ(Utf8(message.text()), Utf8(expected.text()));
    EXPECT_EQ(Utf8(message.text()), "Found [ffff40]{00}Herb x3[].");
}

}  // namespace
