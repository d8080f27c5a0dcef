// The menu widget: layout of its list, rows and their data, the input step
// that hands held-back inputs to the list, and registration on open.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/widget/menu.h"
#include "menu/widgets.h"
#include "widget_fixture.h"

namespace {

using tavrin::widget::menu::menu_t;
using widget_testing::WidgetTest;
// As a position this asks create to centre the menu; as a scale it drives prepare into its
// fallback for a size that cannot be computed.
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

// The tests drive the menu in the order a frame would: prepare applies the scale, the layout and
// any cursor request, Press hands an event to the list, and input then acts on what the menu has
// held back. They look at the menu and its list between those steps, so moving a call changes what
// a test proves.
class MenuWidget : public WidgetTest {
protected:
    // With rows at -1 the list grows with the rows added to it, while a count of zero or more here
    // fixes how many rows it shows. The size is 20, and both alignments are 0, which centres the
    // list on its position.
    static std::shared_ptr<menu_t> Make(bool two, float width = 300.0f, std::int32_t rows = -1,
                                        D3DXVECTOR2 at = D3DXVECTOR2(nanf, nanf)) {
        return menu_t::create(0, 20, two, at, width, rows, 0, 0);
    }
    // Only x and y are scaled. The matrix is a new object owned by the returned context, so no two
    // contexts made here share one.
    static tavrin::draw::context_t Scaled(float s) {
        tavrin::draw::context_t c = Plain();
        auto m = std::make_shared<D3DXMATRIXA16>();
        D3DXMatrixScaling(m.get(), s, s, 1.0f);
        c.matrix = m;
        return c;
    }
    // The value comes back through scalar_bits(), which is how the tests tell one row's data from
    // another's.
    static any::CAny Int(std::uint32_t v) { return any::CAny::Scalar(1, v); }
    // Row i carries 100 + i, so row 2 is recognised by 102. No row carries 0, which leaves 0 free
    // to mean that a handler was given no data.
    static void Fill(menu_t& m, int n) {
        for (int i = 0; i < n; ++i)
            m.add_item_with_value(u"label", 0, u"value", 0, 0xFFFFFFFFu, Int(100 + i));
    }
    // Input starts enabled because a step with it disabled empties the menu's queues instead of
    // acting on them. The tests read the flag again afterwards to see whether the menu claimed the
    // input.
    static tavrin::inputter::state_t Step() {
        tavrin::inputter::state_t s;
        s.input_enabled = true;
        return s;
    }
    // The event goes straight to the list, but the menu catches it and puts it in input_queue. The
    // cursor and the handlers stay as they are until the next call of input.
    static void Press(menu2::CMenu2& list, menu2::Input_ID id) {
        menu2::EventRecord e;
        e.id = id;
        e.flags = menu2::kEventPress;
        list.HandleInput(e, 0);
    }
    // IndexOf gives a negative number for an item that is not registered. The cast only serves its
    // parameter type, since the list is looked up by address.
    static bool Registered(const menu2::CMenu2& list) {
        return menu2::CWidgets::GetInstance().IndexOf(const_cast<menu2::CMenu2*>(&list)) >= 0;
    }
};

// A NaN position becomes the middle of a 1280 by 720 area as soon as the menu is created, before
// any scale is known. The scale is applied later by prepare, to the position as well as to the
// sizes.
TEST_F(MenuWidget, NanPositionIsCentredAndHeightCountsRows) {
    struct Case {
        bool two;
        bool heading;
        std::int32_t rows_shown;
        float want_height;  // at scale 1.5: p 30, h 36
    };
    // The size 20 becomes 30 at scale 1.5 and a row 36 high. With -1 the three filled rows count;
    // a fixed count wins over them, so 5 gives 180 with only three rows present. A heading adds
    // one row in both modes, so 2 shown rows and a heading give 108.
    const Case cases[] = {
        {true, false, -1, 3 * 36.0f},
        {true, true, -1, 4 * 36.0f},
        {false, false, 5, 5 * 36.0f},
        {false, true, 2, 3 * 36.0f},
    };
    for (const Case& c : cases) {
        auto m = Make(c.two, 300.0f, c.rows_shown);
        EXPECT_EQ(m->position.x, 640.0f);
        EXPECT_EQ(m->position.y, 360.0f);
        Fill(*m, 3);
        if (c.heading)
            m->set_heading(u"Heading", 0xFFFFFFFFu);
        m->prepare(Scaled(1.5f));
        menu2::CMenu2& list = *m->list;
        EXPECT_EQ(list.width, 450.0f);
        EXPECT_EQ(list.height, c.want_height) << c.two << c.heading << c.rows_shown;
        // Two columns share the scaled width of 450 equally.
        EXPECT_EQ(list.fixedCellWidth, c.two ? 225.0f : 450.0f);
        EXPECT_EQ(list.fixedCellHeight, 36.0f);
        // The centre lies at 960, 540 after scaling, so x is 960 - 225 = 735. For a height of 108,
        // y is 540 - 54 = 486.
        EXPECT_EQ(list.x, std::nearbyint(640.0f * 1.5f - 225.0f));
        EXPECT_EQ(list.y, std::nearbyint(360.0f * 1.5f - c.want_height / 2.0f));
        EXPECT_TRUE(list.ready);
    }
}

TEST_F(MenuWidget, AlignmentPlacesTheListAroundThePosition) {
    struct Case {
        std::int32_t h, v;
        float x, y;
    };
    // 200 wide, 2 rows of 24 (size 20 at scale 1).
    const Case cases[] = {{-1, -1, 100, 50}, {0, 0, 0, 26}, {1, 1, -100, 2}, {1, 2, -100, 2}};
    // The list is 200 by 48. Alignment -1 puts its left or top edge on the position, 0 its middle
    // and 1 its right or bottom edge: for 0 that is 100 - 100 = 0 and 50 - 24 = 26. A vertical
    // alignment of 2 places the list just as 1 does.
    for (const Case& c : cases) {
        auto m = menu_t::create(0, 20, false, D3DXVECTOR2(100, 50), 200.0f, 2, c.h, c.v);
        m->prepare(Plain());
        EXPECT_EQ(m->list->x, c.x) << c.h << "," << c.v;
        EXPECT_EQ(m->list->y, c.y) << c.h << "," << c.v;
        EXPECT_EQ(m->actual_width, 200.0f);
    }
}

// A NaN scale must not reach the font size, so the size falls back to 1, and the list gets no
// width instead of a NaN one.
TEST_F(MenuWidget, NanScaleGivesPixelSizeOne) {
    auto m = Make(false, 300.0f, 2);
    m->prepare(Scaled(nanf));
    EXPECT_EQ(m->applied_pixel_size, 1);
    EXPECT_EQ(m->list->width, 0.0f);
}

TEST_F(MenuWidget, RowsCarryFlagsStampsAndData) {
    auto m = Make(true);
    // The stamp has to be set before the rows are added, because each cell takes it over when it
    // is made.
    m->style_stamp = 7;
    m->add_item(u"plain", 0x4, 0xFF00FF00u, Int(1));
    m->add_item_ex(1, u"right", 0, 0xFFFFFFFFu, Int(2));
    m->add_item_with_value(u"a`b`c", 0x1, u"v", 0x2, 0xFFFFFFFFu, Int(3));
    m->add_numbered_item(u"n", 0xFFFFFFFFu, any::CAny());
    const auto& labels = m->list->columns[0]->cells;
    const auto& values = m->list->columns[1]->cells;
    ASSERT_EQ(labels.size(), 4u);
    ASSERT_EQ(values.size(), 4u);
    // The caller's flags are kept and the menu adds its own bits: 0x4 becomes 0x10004 here, and
    // the value flag 0x2 becomes 0x20002 below.
    EXPECT_EQ(labels[0]->itemFlags, 0x10004u);
    EXPECT_EQ(labels[1]->itemFlags, 0x30000u);
    EXPECT_EQ(labels[2]->itemFlags, 0x40000001u);
    EXPECT_EQ(values[2]->itemFlags, 0x20002u);
    EXPECT_EQ(labels[3]->itemFlags, 0x20000u);
    EXPECT_EQ(labels[3]->text, u"-1  ");
    EXPECT_EQ(values[3]->text, u"n");
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(labels[i]->stamp, 7u);
        EXPECT_EQ(values[i]->stamp, 7u);
        // A label's userData holds the row number counted from one and not the row's data. The
        // last row shows the difference: it was added with empty data and still carries 4.
        EXPECT_EQ(labels[i]->userData.scalar_bits(), i + 1);
    }
    ASSERT_NE(m->row_data(*labels[2]), nullptr);
    EXPECT_EQ(m->row_data(*labels[2])->scalar_bits(), 3u);
    // A value cell leads to the same data as the label beside it, so either cell of a row can be
    // used for the lookup.
    EXPECT_EQ(m->row_data(*values[0])->scalar_bits(), 1u);
    EXPECT_EQ(m->row_data(*labels[3]), nullptr);  // a row without data
    EXPECT_EQ(m->row_data(-1), nullptr);
    // Rows are addressed from zero, so with four rows 3 is the last valid index and 4 is already
    // outside.
    EXPECT_EQ(m->row_data(4), nullptr);
}

TEST_F(MenuWidget, ForeignItemsAndTheHeadingHaveNoRowData) {
    auto m = Make(true);
    Fill(*m, 2);
    m->set_heading(u"Heading", 0xFFFFFFFFu);
    EXPECT_EQ(m->list->columns[0]->header.itemFlags, 0x1001Au);
    // The heading belongs to the list's own column, yet it is no row, and the lookup has to tell
    // the two apart.
    EXPECT_EQ(m->row_data(m->list->columns[0]->header), nullptr);
    // Row numbers in userData run from 1 to 2 here. 99 lies past the end and 0 below the start,
    // and both must be refused before they are used as an index.
    menu2::CMenu2Item foreign(0, u"x", 0xFFFFFFFFu, any::CAny::Scalar(1, 99));
    EXPECT_EQ(m->row_data(foreign), nullptr);
    menu2::CMenu2Item zero(0, u"x", 0xFFFFFFFFu, any::CAny::Scalar(1, 0));
    EXPECT_EQ(m->row_data(zero), nullptr);
}

TEST_F(MenuWidget, ForEachRowSkipsEmptyRowsAndStopsAtFalse) {
    auto m = Make(true);
    m->add_item(u"a", 0, 0xFFFFFFFFu, Int(1));
    m->add_item(u"b", 0, 0xFFFFFFFFu, any::CAny());
    m->add_item(u"c", 0, 0xFFFFFFFFu, Int(3));
    m->add_item(u"d", 0, 0xFFFFFFFFu, Int(4));
    std::vector<std::uint64_t> seen;
    m->for_each_row([&](const any::CAny& d, menu2::CMenu2Item& label, menu2::CMenu2Item* value) {
        EXPECT_NE(value, nullptr);
        EXPECT_FALSE(label.text.empty());
        seen.push_back(d.scalar_bits());
        // Returning false ends the walk after the current row. Row b is passed over for its empty
        // data, c is seen and stops the walk, and d is never reached, which leaves 1 and 3.
        return d.scalar_bits() != 3;
    });
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 3}));
}

// The revision rises only when a cell's stamp really changes. The second restamp finds the stamp
// already in place and must leave the revision alone.
TEST_F(MenuWidget, RestampBumpsRevisionsOnce) {
    auto m = Make(true);
    Fill(*m, 2);
    const std::uint32_t before = m->list->columns[0]->cells[0]->revision;
    m->restamp();
    EXPECT_EQ(m->list->columns[0]->cells[0]->stamp, 0xFF000000u);
    EXPECT_EQ(m->list->columns[1]->cells[1]->stamp, 0xFF000000u);
    EXPECT_EQ(m->list->columns[0]->cells[0]->revision, before + 1);
    m->restamp();
    EXPECT_EQ(m->list->columns[0]->cells[0]->revision, before + 1);
}

TEST_F(MenuWidget, DecideReachesItsHandlerInTheInputStepOnly) {
    auto m = Make(true, 300.0f, 3);
    Fill(*m, 5);
    m->prepare(Plain());
    std::vector<std::uint64_t> decided;
    m->decide_handler = [&](const tavrin::inputter::state_t&, menu2::CMenu2Item* label,
                            const any::CAny* data, bool) {
        EXPECT_NE(label, nullptr);
        // Fill's data starts at 100, so a 0 in the list would show that the handler was called
        // without data.
        decided.push_back(data ? data->scalar_bits() : 0);
        return true;
    };
    m->request_cursor_row(2);
    // request_cursor_row only notes the row. The cursor moves in this second prepare, and without
    // it Decide would not act on row 2.
    m->prepare(Plain());
    Press(*m->list, menu2::Input_Decide);
    // The press has only been queued: the list has not seen it yet, so there is no cursor event
    // either.
    EXPECT_TRUE(decided.empty());
    EXPECT_TRUE(m->cursor_events.empty());
    ASSERT_EQ(m->input_queue.size(), 1u);
    auto s = Step();
    m->input(s);
    EXPECT_EQ(decided, (std::vector<std::uint64_t>{102}));
    // The handler returned true, which marks the input as used and hides it from whatever reads
    // the same state later.
    EXPECT_FALSE(s.input_enabled);
    EXPECT_TRUE(m->input_queue.empty());
}

// Left is turned into PageUp when it is pressed, so the queue already holds the new id. With three
// rows shown a page up leads from row 8 to row 5.
TEST_F(MenuWidget, LeftInATwoColumnMenuPagesUp) {
    auto m = Make(true, 300.0f, 3);
    Fill(*m, 10);
    m->prepare(Plain());
    m->request_cursor_row(8);
    m->prepare(Plain());
    ASSERT_EQ(m->list->GetCursorCell().y, 8);
    Press(*m->list, menu2::Input_Left);
    ASSERT_EQ(m->input_queue.size(), 1u);
    EXPECT_EQ(m->input_queue.front().id, menu2::Input_PageUp);
    EXPECT_EQ(m->list->GetCursorCell().y, 8);  // nothing moved yet
    auto s = Step();
    m->input(s);
    EXPECT_EQ(m->list->GetCursorCell().y, 5);
    EXPECT_EQ(m->list->GetCursorCell().x, 1);
}

TEST_F(MenuWidget, InputHookUseHidesInputAndDisabledInputEmptiesQueues) {
    auto m = Make(false, 300.0f, 3);
    Fill(*m, 5);
    m->prepare(Plain());
    int hooked = 0;
    m->input_hook = [&](const tavrin::inputter::state_t&, menu2::CMenu2&, menu2::Input_ID& id,
                        bool&, bool&) {
        ++hooked;
        // The id is passed by reference, so the hook can replace an input before the list acts on
        // it. Up would not lead to row 1, so the cursor shows that the replacement was used.
        id = menu2::Input_Down;
        return true;
    };
    Press(*m->list, menu2::Input_Up);
    auto s = Step();
    m->input(s);
    EXPECT_EQ(hooked, 1);
    EXPECT_FALSE(s.input_enabled);
    EXPECT_EQ(m->list->GetCursorCell().y, 1);  // the hook turned Up into Down

    Press(*m->list, menu2::Input_Down);
    // An event is added by hand so that both queues have something to lose. A step with disabled
    // input drops them without calling the hook or moving the cursor, so stale input cannot act
    // later.
    m->cursor_events.push_back({true, 0, 0, false});
    auto off = Step();
    off.input_enabled = false;
    m->input(off);
    EXPECT_TRUE(m->input_queue.empty());
    EXPECT_TRUE(m->cursor_events.empty());
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(m->list->GetCursorCell().y, 1);
}

// The hook's false lets the input through without claiming it: the cursor still moves down, and
// the state stays enabled for others.
TEST_F(MenuWidget, UnusedInputLeavesTheStepInputEnabled) {
    auto m = Make(false, 300.0f, 3);
    Fill(*m, 2);
    m->prepare(Plain());
    m->input_hook = [](const tavrin::inputter::state_t&, menu2::CMenu2&, menu2::Input_ID&, bool&,
                       bool&) { return false; };
    Press(*m->list, menu2::Input_Down);
    auto s = Step();
    m->input(s);
    EXPECT_TRUE(s.input_enabled);
    EXPECT_EQ(m->list->GetCursorCell().y, 1);
}

// The request needs three input steps with a prepare after the first. Starting from row 3 makes
// the move to row 0 visible.
TEST_F(MenuWidget, RequestDecideFirstMovesToRowZeroThenDecides) {
    auto m = Make(true, 300.0f, 3);
    Fill(*m, 5);
    m->prepare(Plain());
    m->request_cursor_row(3);
    m->prepare(Plain());
    std::vector<std::uint64_t> decided;
    m->decide_handler = [&](const tavrin::inputter::state_t&, menu2::CMenu2Item*,
                            const any::CAny* data, bool) {
        decided.push_back(data ? data->scalar_bits() : 0);
        return true;
    };
    m->request_decide_first();
    // One state serves all three steps. That works because the first two leave input enabled, as a
    // disabled step would empty the queue.
    auto s = Step();
    m->input(s);  // the row becomes the cursor request
    EXPECT_EQ(m->cursor_row_request, 0);
    m->prepare(Plain());
    EXPECT_EQ(m->list->GetCursorCell().y, 0);
    m->input(s);  // the command moves to the input queue
    EXPECT_TRUE(decided.empty());
    EXPECT_TRUE(m->commands.empty());
    // Only now does the list act on the queued command, and the cursor is already on row 0, whose
    // data is 100.
    m->input(s);
    EXPECT_EQ(decided, (std::vector<std::uint64_t>{100}));
}

TEST_F(MenuWidget, RequestCancelKeepsTheCursor) {
    auto m = Make(true, 300.0f, 3);
    Fill(*m, 5);
    m->prepare(Plain());
    m->request_cursor_row(3);
    m->prepare(Plain());
    int cancels = 0;
    m->cancel_handler = [&](const tavrin::inputter::state_t&, menu2::CMenu2Item*, const any::CAny*,
                            bool) {
        ++cancels;
        return true;
    };
    m->request_cancel();
    auto s = Step();
    m->input(s);
    // Cancel moves no cursor, so no prepare is needed between the steps: the first passes the
    // command on and the second delivers it, exactly once.
    m->input(s);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(m->list->GetCursorCell().y, 3);
}

// An event nobody handles must not stay queued, or it would still be waiting in later steps.
TEST_F(MenuWidget, EventsWithoutHandlersAreDiscarded) {
    auto m = Make(false, 300.0f, 3);
    Fill(*m, 2);
    m->prepare(Plain());
    Press(*m->list, menu2::Input_Decide);
    auto s = Step();
    m->input(s);
    EXPECT_TRUE(m->cursor_events.empty());
}

TEST_F(MenuWidget, FirstOpenRegistersOnceAndTakesFocus) {
    // Other menus may be alive in the process, so the count is compared with its value before this
    // menu was made.
    const std::int32_t live = tavrin::widget::menu::menu_count();
    auto m = Make(true);
    EXPECT_EQ(tavrin::widget::menu::menu_count(), live + 1);
    EXPECT_FALSE(Registered(*m->list));
    EXPECT_FALSE(menu_t::any_open());
    m->open();
    EXPECT_TRUE(Registered(*m->list));
    EXPECT_TRUE(menu_t::any_open());
    EXPECT_TRUE(m->list->IsFront());
    m->open();
    std::size_t count = 0;
    // IndexOf tells whether the list is registered but not how often, so the entries are counted
    // to show that the second open added none.
    for (const auto& e : menu2::CWidgets::GetInstance().entries)
        count += e.item == m->list.get() ? 1 : 0;
    EXPECT_EQ(count, 1u);
    // This drops the only owner. Destroying the menu must also end its open state, although
    // nothing closed it first.
    m.reset();
    EXPECT_EQ(tavrin::widget::menu::menu_count(), live);
    EXPECT_FALSE(menu_t::any_open());
}

}  // namespace
