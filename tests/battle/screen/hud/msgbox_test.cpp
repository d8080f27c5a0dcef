// The message boxes on a battle core: the notice's rows, place and closing,
// the query's rows, answers and keys, their sounds and on-close calls, the
// core's click acknowledgement, and the facade's entries through the HUD
// port.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/any.h"
#include "base/driver/suicider.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/screen/hud/msgbox.h"
#include "core/core_globals.h"
#include "device/input/input_devices.h"
#include "log_fixture.h"
#include "menu/menu2/grid_menu.h"
#include "widget/menu.h"

namespace {

using namespace hud_testing;
using text16 = tavrin::basic_string_t<char16_t>;
using tavrin::widget::menu::menu_t;

// Each test opens a box on the harness's core and keeps only a weak pointer to it. The core holds
// the owning reference, so expired() tells whether the box has closed. The callbacks given to the
// boxes record into `closed` and `answers`, and the sounds land in the fixture's list, so a test
// can check all three after it runs a handler from the box's menu.
class Msgbox : public SoundingHudFixture {
protected:
    std::weak_ptr<notice_msgbox_t> Notice(const char16_t* message, float shift = 0.0f) {
        return make_notice_msgbox(
            &harness.state(), text16(message), [this] { ++closed; }, shift);
    }
    // The empty default label leaves the wording of the first row to the box. Each answer is
    // appended rather than stored, so a callback that ran twice would show up as two entries.
    std::weak_ptr<query_msgbox_t> Query(bool yes_default, const char16_t* label = u"") {
        return make_query_msgbox(
            &harness.state(), text16(u"Go down?"), text16(label),
            [this](bool yes) { answers.push_back(yes); }, yes_default);
    }
    // Reads the cells of the first column only. A query's heading lives in the column's header, so
    // it does not appear among these rows.
    static std::vector<std::u16string> Rows(const menu_t& menu) {
        std::vector<std::u16string> out;
        for (const auto& cell : menu.list->columns[0]->cells)
            out.push_back(cell->text);
        return out;
    }
    // Runs a handler as the menu's input step does.
    static void Run(const menu_t::handler_t& handler, const any::CAny* data = nullptr) {
        // A failed ASSERT returns from this helper only, so the calling test carries on with its
        // own checks.
        ASSERT_TRUE(handler);
        // The handler is a member of the menu, and running it can close the box and destroy that
        // menu. The copy keeps the callable alive until the call returns.
        const menu_t::handler_t copy = handler;
        copy(tavrin::inputter::state_t{}, nullptr, data, false);
    }
    // The menu's first prepare: the cursor on `row`, no request left.
    static void Place(menu_t& menu, std::int32_t row) {
        // The pending request is cleared before the cursor is set, so that it cannot move the
        // cursor off `row` at a later step.
        menu.cursor_row_request = tavrin::widget::menu::no_row;
        menu.list->SetCursor(0, row, false);
    }

    int closed = 0;
    std::vector<bool> answers;
};

TEST_F(Msgbox, AnEmptyNoticeShowsNothingPlaysNothingAndNeverCloses) {
    // The count is taken before the call, so the check below shows that the core was given no node
    // for an empty message.
    const std::size_t owned = Core().owned_nodes.size();
    const std::weak_ptr<notice_msgbox_t> box = Notice(u"");
    EXPECT_TRUE(box.expired());
    EXPECT_EQ(Core().owned_nodes.size(), owned);
    // Clearing the core's list here would destroy a box that had been left behind; the zero count
    // afterwards shows that no on-close call was waiting.
    tavrin::suicider::release_all(Core().owned_nodes);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(Msgbox, ANoticeHasOneRowPerLine) {
    // A line feed ends a row, and a carriage return just before it is dropped, so "a\r\nb\n" gives
    // "a" and "b". A final line feed opens no further row, but an empty line in the middle keeps
    // its own. A carriage return without a line feed stays in the text, and a lone "\n" still
    // gives one empty row.
    const struct {
        const char16_t* message;
        std::vector<std::u16string> rows;
    } cases[] = {
        {u"a\r\nb\n", {u"a", u"b"}},    {u"one line", {u"one line"}},
        {u"a\n\nb", {u"a", u"", u"b"}}, {u"tail\nend", {u"tail", u"end"}},
        {u"cr\rkept\n", {u"cr\rkept"}}, {u"\n", {u""}},
    };
    for (const auto& c : cases) {
        const std::weak_ptr<notice_msgbox_t> box = Notice(c.message);
        ASSERT_FALSE(box.expired());
        EXPECT_EQ(Rows(*box.lock()->menu()), c.rows);
    }
}

TEST_F(Msgbox, APlusLineIsAnItemOfTheWordAlone) {
    const std::weak_ptr<notice_msgbox_t> box = Notice(u"You found\n+word");
    // The temporary from lock() is gone after this statement. The reference stays valid because
    // the core still owns the box.
    const menu_t& menu = *box.lock()->menu();
    ASSERT_EQ(Rows(menu), (std::vector<std::u16string>{u"You found", u"word"}));
    // The plain line and the plus line differ in the single bit 0x400, on top of the label flags
    // that both carry.
    EXPECT_EQ(menu.list->columns[0]->cells[0]->itemFlags, 0x1A + tavrin::widget::menu::label_flags);
    EXPECT_EQ(menu.list->columns[0]->cells[1]->itemFlags,
              0x41A + tavrin::widget::menu::label_flags);
    EXPECT_EQ(menu.list->columns[0]->cells[1]->focusedColor, 0xFFFFFFFFu);
    EXPECT_EQ(menu.row_data(1), nullptr);
}

TEST_F(Msgbox, TheNoticeIsACentredScrollViewWithoutCursorOnItsLastRow) {
    const std::weak_ptr<notice_msgbox_t> box = Notice(u"a\nb");
    const menu_t& menu = *box.lock()->menu();
    EXPECT_EQ(menu.position.x, 640.0f);
    EXPECT_EQ(menu.position.y, 360.0f);
    // The menu is both a draw node and an input node, and each base has its own priority(). The
    // cast picks which of the two is read.
    EXPECT_EQ(static_cast<const tavrin::draw::node_t&>(menu).priority(), 0x7FFFFF83);
    EXPECT_EQ(menu.depth(), 1.0f);
    EXPECT_EQ(static_cast<const tavrin::inputter::node_t&>(menu).priority(),
              static_cast<std::int32_t>(0x80000003u));
    EXPECT_EQ(menu.size, 25);
    // NaN is unequal even to itself, so the unset width has to be tested with isnan() and not with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(menu.width));
    EXPECT_EQ(menu.rows_shown, -1);
    EXPECT_EQ(menu.icon_sheet, u"battle\\bt_icons16");
    EXPECT_EQ(menu.cursor_row_request, -1);
    EXPECT_FALSE(menu.first_prepare);
    EXPECT_TRUE(menu.list->scrollMode);
    EXPECT_EQ(menu.list->cursorSkin, nullptr);
    EXPECT_NE(menu.open_token, nullptr);
    EXPECT_FALSE(box.lock()->decided());
}

TEST_F(Msgbox, AShiftMovesTheBoxByHalfScreenWidths) {
    // The shift is counted in units of 640, half the screen's width, and added to the centre: 640
    // - 0.5 * 640 = 320 and 640 + 0.25 * 640 = 800. The vertical place stays at 360.
    EXPECT_EQ(Notice(u"left", -0.5f).lock()->menu()->position.x, 320.0f);
    EXPECT_EQ(Notice(u"right", 0.25f).lock()->menu()->position.x, 800.0f);
    EXPECT_EQ(Notice(u"left", -0.5f).lock()->menu()->position.y, 360.0f);
}

TEST_F(Msgbox, DecideClosesTheNoticeWithSe001AcknowledgingTheClick) {
    // The result is held in a local so that the requested shape lasts through the click; the
    // acknowledgement depends on the cursor being shown.
    const std::shared_ptr<tavrin::core::CSRTYPE> shape =
        tavrin::core::globals().cursor_arbiter.request_shape(1);
    Core().pointer_hover = true;
    const std::weak_ptr<notice_msgbox_t> box = Notice(u"hello");
    Run(box.lock()->menu()->decide_handler);
    EXPECT_TRUE(box.expired());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"se001"}));
    // 0.25 is exact in binary, so plain equality is enough. The acknowledgement also clears the
    // hover flag that was set above.
    EXPECT_EQ(Core().click_reaction, 0.25);
    EXPECT_FALSE(Core().pointer_hover);
}

TEST_F(Msgbox, CancelClosesTheNoticeWithSe002) {
    const std::weak_ptr<notice_msgbox_t> box = Notice(u"hello");
    Run(box.lock()->menu()->cancel_handler);
    EXPECT_TRUE(box.expired());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"se002"}));
}

TEST_F(Msgbox, TheClickIsAcknowledgedOnlyWhileTheCursorIsShown) {
    tavrin::core::globals().cursor_arbiter.request_shape(0);
    // With shape 0 requested, the acknowledgement must return without touching either field: the
    // reaction stays at 0 and the hover flag stays set.
    Core().pointer_hover = true;
    Core().acknowledge_click();
    EXPECT_EQ(Core().click_reaction, 0.0);
    EXPECT_TRUE(Core().pointer_hover);
}

TEST_F(Msgbox, AWholesaleClearClosesBoxesWithoutSoundOrOnClose) {
    const std::weak_ptr<notice_msgbox_t> notice = Notice(u"hello");
    const std::weak_ptr<query_msgbox_t> query = Query(true);
    // This destroys the boxes without going through their decide or cancel handlers, and those are
    // the paths that play a sound and make the callback.
    tavrin::suicider::release_all(Core().owned_nodes);
    EXPECT_TRUE(notice.expired());
    EXPECT_TRUE(query.expired());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(Msgbox, TheQueryStartsOnYesWhenYesIsTheDefaultElseOnNo) {
    // Row 0 is yes and row 1 is no. The start row is left as a request on the menu, to be taken up
    // when the menu is first prepared.
    EXPECT_EQ(Query(true).lock()->menu()->cursor_row_request, 0);
    EXPECT_EQ(Query(false).lock()->menu()->cursor_row_request, 1);
}

TEST_F(Msgbox, TheQueryHasItsHeadingAYesRowWithUserDataAndANoRow) {
    const std::weak_ptr<query_msgbox_t> box = Query(false, u"Descend");
    const menu_t& menu = *box.lock()->menu();
    EXPECT_EQ(menu.list->columns[0]->header.text, u"Go down?");
    EXPECT_EQ(menu.list->columns[0]->header.focusedColor, 0xFF00FFFFu);
    ASSERT_EQ(menu.rows.size(), 2u);
    EXPECT_EQ(menu.list->columns[0]->cells[0]->text, u"Descend");
    // The yes row is told apart by its data, a kScalar2 of 1, and not by its text, so a custom
    // label cannot change the answer. The no row carries no data at all.
    const any::CAny* yes = menu.row_data(0);
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->kind(), any::CAny::kScalar2);
    EXPECT_EQ(yes->scalar_bits(), 1u);
    EXPECT_EQ(menu.row_data(1), nullptr);
    EXPECT_EQ(static_cast<const tavrin::draw::node_t&>(menu).priority(), 0x7FFFFF83);
    EXPECT_EQ(menu.icon_sheet, u"battle\\bt_icons16");
    EXPECT_FALSE(menu.list->scrollMode);
}

// Yes needs a non-zero value of kind kScalar2 or kScalar3, which is why 5 counts as well as 1. A
// zero, a value of kind kScalar1 or a null pointer answers no. The sound follows the answer, so
// deciding on the no row plays the same sound as cancelling.
TEST_F(Msgbox, TheQueryAnswersByTheChosenRowsUserData) {
    const any::CAny yes2 = any::CAny::Scalar(any::CAny::kScalar2, 1);
    const any::CAny yes3 = any::CAny::Scalar(any::CAny::kScalar3, 5);
    const any::CAny zero = any::CAny::Scalar(any::CAny::kScalar2, 0);
    const any::CAny other = any::CAny::Scalar(any::CAny::kScalar1, 1);
    const struct {
        const any::CAny* data;
        bool yes;
    } cases[] = {{&yes2, true}, {&yes3, true}, {&zero, false}, {&other, false}, {nullptr, false}};
    for (const auto& c : cases) {
        sounds.clear();
        answers.clear();
        const std::weak_ptr<query_msgbox_t> box = Query(true);
        Run(box.lock()->menu()->decide_handler, c.data);
        EXPECT_TRUE(box.expired());
        EXPECT_EQ(answers, std::vector<bool>{c.yes});
        EXPECT_EQ(sounds, std::vector<std::u16string>{c.yes ? u"se001" : u"se002"});
    }
}

TEST_F(Msgbox, CancellingAQueryAnswersNoWithSe002) {
    const std::weak_ptr<query_msgbox_t> box = Query(true);
    Run(box.lock()->menu()->cancel_handler);
    EXPECT_TRUE(box.expired());
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(sounds, std::vector<std::u16string>{u"se002"});
}

// Puts a keyboard state of its own behind the global input device pointer for the length of a
// test. The destructor restores the old pointer before the base fixture, and with it the harness,
// is torn down.
class QueryKeys : public Msgbox {
protected:
    QueryKeys() : saved_(g_DIApplication) { g_DIApplication = &keys_; }
    ~QueryKeys() override { g_DIApplication = saved_; }

    // The key pressed at this step, then the grid menu's update.
    void Press(const std::shared_ptr<query_msgbox_t>& box, std::uint32_t vk) {
        // The key is down now and was up in the previous snapshot, and that pair is what makes it
        // read as newly pressed rather than held.
        keys_.keys[vk] = 0x80;
        keys_.previous_keys[vk] = 0;
        menu2::CMenu2& list = *box->menu()->list;
        ASSERT_TRUE(list.onAdvance);
        const menu2::CMenu2::OnAdvance update = list.onAdvance;
        update(list, 1.0 / 64.0);
    }

    DIApplication keys_;
    DIApplication* saved_;
};

TEST_F(QueryKeys, YOnTheYesRowAnswersYesAndNOnItAnswersNo) {
    const struct {
        // 0x59 is the Y key and 0x4E the N key. Y decides the row under the cursor, so on the no
        // row it still answers no; N cancels whatever the row.
        std::uint32_t key;
        std::int32_t row;
        bool yes;
    } cases[] = {{0x59, 0, true}, {0x59, 1, false}, {0x4E, 0, false}, {0x4E, 1, false}};
    for (const auto& c : cases) {
        sounds.clear();
        answers.clear();
        std::shared_ptr<query_msgbox_t> box = Query(true).lock();
        ASSERT_TRUE(box->menu()->list->IsActive());
        // The menu has not been prepared by a step of its own here, so the cursor must be placed
        // by hand before the key is read.
        Place(*box->menu(), c.row);
        Press(box, c.key);
        // The key press only queues a command, 19 for Y and 20 for N. The box stays open until the
        // input steps below carry the command out.
        ASSERT_EQ(box->menu()->commands.size(), 1u);
        EXPECT_EQ(box->menu()->commands.front().id, c.key == 0x59 ? 19 : 20);
        // The snapshot was read again: the key is not seen a second time.
        EXPECT_FALSE(DIApplication::IsKeyTriggered(c.key));
        const std::weak_ptr<query_msgbox_t> weak = box;
        // The strong pointer must go before the steps, or it would keep the box alive and `weak`
        // could never expire.
        box.reset();
        InputStep();
        InputStep();
        EXPECT_TRUE(weak.expired()) << c.key << " " << c.row;
        EXPECT_EQ(answers, std::vector<bool>{c.yes}) << c.key << " " << c.row;
        EXPECT_EQ(sounds, std::vector<std::u16string>{c.yes ? u"se001" : u"se002"});
    }
}

TEST_F(QueryKeys, KeysDoNothingWhileAnotherMenuIsInFront) {
    const std::shared_ptr<query_msgbox_t> below = Query(true).lock();
    const std::weak_ptr<notice_msgbox_t> above = Notice(u"on top");
    ASSERT_FALSE(below->menu()->list->IsActive());
    // The update is called directly on the covered menu, so it is the update's own check for an
    // active list that has to ignore the key.
    Press(below, 0x59);
    EXPECT_TRUE(below->menu()->commands.empty());
}

TEST_F(Msgbox, TheFacadesEntriesOpenTheBoxesOnTheBattlesCore) {
    const std::weak_ptr<notice_msgbox_t> plain = make_notice_msgbox(&harness.state(), text16(u"x"));
    ASSERT_FALSE(plain.expired());
    EXPECT_EQ(plain.lock()->menu()->position.x, 640.0f);
    // The text-key form shows the battle text; without texts it is empty,
    // and so nothing opens.
    EXPECT_TRUE(make_notice_msgbox(&harness.state(), 0x7FFFFFF0, [] {}).expired());
    const std::weak_ptr<query_msgbox_t> question =
        make_query_msgbox(&harness.state(), text16(u"q"), text16(u""), [](bool) {});
    ASSERT_FALSE(question.expired());
    // With the last argument left out the default answer is no; the shorter form below passes true
    // explicitly.
    EXPECT_FALSE(question.lock()->yes_default());
    const std::weak_ptr<query_msgbox_t> short_form = make_query_msgbox(
        &harness.state(), text16(u"q"), [](bool) {}, true);
    EXPECT_TRUE(short_form.lock()->yes_default());
}

}  // namespace
