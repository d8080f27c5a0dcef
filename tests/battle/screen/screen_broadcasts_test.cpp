// The item use's log follow-ups and the game-data interface's nearest cell.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/act/suborder.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/screen/screen_broadcasts.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/bttext.h"
#include "support/file_tree.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace battle = tavrin::battle;
namespace data = tavrin::data;
using tavrin::horizontal_t;
using tavrin::tdl::writer_t;

// Writes a small text table where the text lookup finds it, then calls a follow-up on an empty
// suborder list and reads back the log lines it appended. The table has to be written before the
// call, because the follow-up takes its wording from it, and its boolean result tells whether
// anything was appended. The nearest-cell test shares none of this: it hands cells and a point to
// a plain function.
constexpr std::int32_t sword_id = 0x03000001;
constexpr std::int32_t herb_id = 0x02000001;

// The rows are members so that the entries built from their addresses stay valid for the whole
// test.
class ItemFollowUps : public ::testing::Test {
protected:
    // Group 1 names the two items; group 2 holds the two-item line (106)
    // and the identification line (102) unless `with_lines` is clear.
    void write_texts(bool with_lines) {
        writer_t w = writer_t::open_object();
        w.put_string("1");
        {
            // The inner braces end `group` before the key "2" is written, so the second group
            // stands beside the first instead of inside it.
            auto group = w.begin_object();
            // Keys are the ids in decimal text: 0x03000001 is written as "50331649".
            w.put_string(std::to_string(sword_id).c_str());
            w.put_string("Sword");
            w.put_string(std::to_string(herb_id).c_str());
            w.put_string("Herb");
        }
        if (with_lines) {
            w.put_string("2");
            auto group = w.begin_object();
            w.put_string("106");
            w.put_string("<item> into <item2>!<d>");
            w.put_string("102");
            w.put_string("It was <item>.");
        }
        const std::vector<std::uint8_t> texts = w.finish();
        tree_.Write("data/btText.dat", std::string(texts.begin(), texts.end()));
        // Drops any table held from before, so the next lookup sees the file just written.
        tavrin::bttext::reset();
    }
    void TearDown() override { tavrin::bttext::reset(); }

    // A null suborder or one of another type gives the marker text, which holds no item name, so
    // the searches fail instead of reading through a null pointer.
    static std::u16string line_of(const battle::suborder_list_t& list, std::size_t i) {
        const auto* line = dynamic_cast<const battle::act::show_log_t<4>*>(list.at(i).get());
        return line != nullptr ? std::u16string(line->text.c_str()) : u"<not a line>";
    }
    // Where `name` starts in `text`; npos when it is missing.
    static std::size_t at(const std::u16string& text, std::u16string_view name) {
        return text.find(name);
    }

    file_testing::FileTree tree_;
    const tavrin::info::unitinf_t sword_ =
        battle_kit::unit_row({.id = sword_id, .kind = 7, .flags_68 = 0x09});
    const tavrin::info::unitinf_t herb_ =
        battle_kit::unit_row({.id = herb_id, .kind = 6, .flags_68 = 0x01});
};

TEST_F(ItemFollowUps, TheTwoItemLineNamesTheFirstEntryThenTheSecondWithoutMarkup) {
    write_texts(true);
    data::item_t herbs(&herb_, 2);
    // Three herbs must show up as " x3" in the finished line.
    herbs.stack = 3;
    const battle::item_pair_log_follow_up_t follow_up{nullptr, data::item_t(&sword_, 2), herbs};
    battle::suborder_list_t list;
    EXPECT_TRUE(follow_up(list));
    // Stops the test here if nothing was appended, since list[0] is read next.
    ASSERT_EQ(list.size(), 1u);
    const auto* line = dynamic_cast<const battle::act::show_log_t<4>*>(list[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->moment, 4);
    const std::u16string text = line_of(list, 0);
    EXPECT_EQ(text.find(u'<'), std::u16string::npos) << "markup or a tag left";
    ASSERT_NE(at(text, u"Sword"), std::u16string::npos);
    ASSERT_NE(at(text, u"Herb"), std::u16string::npos);
    EXPECT_LT(at(text, u"Sword"), at(text, u" into "));
    // If " into " were missing, npos, the largest value, would pass the comparison above but fail
    // this one.
    EXPECT_LT(at(text, u" into "), at(text, u"Herb"));
    EXPECT_NE(at(text, u" x3"), std::u16string::npos);
}

// Without group 2 the text for 106 is empty, so the follow-up returns false and leaves the list
// alone.
TEST_F(ItemFollowUps, AnEmptyTwoItemTextAppendsNothing) {
    write_texts(false);
    const battle::item_pair_log_follow_up_t follow_up{nullptr, data::item_t(&sword_, 2),
                                                      data::item_t(&herb_, 2)};
    battle::suborder_list_t list;
    EXPECT_FALSE(follow_up(list));
    EXPECT_TRUE(list.empty());
}

TEST_F(ItemFollowUps, TheItemListAppendsOneLinePerEntryInOrder) {
    write_texts(true);
    const battle::item_list_log_follow_up_t follow_up{
        nullptr, {data::item_t(&herb_, 2), data::item_t(&sword_, 2)}};
    battle::suborder_list_t list;
    EXPECT_TRUE(follow_up(list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(at(line_of(list, 0), u"Herb"), std::u16string::npos);
    EXPECT_NE(at(line_of(list, 1), u"Sword"), std::u16string::npos);
    EXPECT_EQ(at(line_of(list, 0), u"It was "), 0u);
    // An empty item list returns false and keeps the two lines already there: a follow-up appends
    // and does not clear.
    const battle::item_list_log_follow_up_t empty{nullptr, {}};
    EXPECT_FALSE(empty(list));
    EXPECT_EQ(list.size(), 2u);
}

struct nearest_case_t {
    std::vector<horizontal_t<std::int32_t>> cells;
    horizontal_t<float> point;
    horizontal_t<std::int32_t> nearest;
};

TEST(NearestCell, TheFirstOfTheNearestWinsAndASingleCellIsTaken) {
    // In squared distance, (1,1) wins with 2 against 9 and 9. From (2.5,2.5) the cell (4,4) wins
    // with 4.5 against 12.5, while from (2,2) both are at 8 and the first stays.
    const std::vector<nearest_case_t> cases{
        {{{5, 5}}, {0.0f, 0.0f}, {5, 5}},
        {{{3, 0}, {0, 3}, {1, 1}}, {0.0f, 0.0f}, {1, 1}},
        // Equal distances: the earlier cell stays.
        {{{2, 0}, {0, 2}, {-2, 0}}, {0.0f, 0.0f}, {2, 0}},
        {{{0, 0}, {4, 4}}, {2.5f, 2.5f}, {4, 4}},
        {{{0, 0}, {4, 4}}, {2.0f, 2.0f}, {0, 0}},
    };
    for (const nearest_case_t& c : cases) {
        const horizontal_t<std::int32_t> found = battle::nearest_cell(c.cells, c.point);
        EXPECT_EQ(found.x, c.nearest.x);
        EXPECT_EQ(found.y, c.nearest.y);
    }
}

}  // namespace
