// The menu widget: layout of its list, rows and their data, the input step
// that hands held-back inputs to the list, and registration on open.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/input/input_devices.h"
#include "device/input/input_state.h"
#include "device/text/d3d_font.h"
#include "device/texture/file_texture.h"
#include "gamedata/tables/image_tables.h"
#include "menu/menu2/widgets.h"
#include "widget/menu.h"
#include "widget_fixture.h"

namespace menu_test {

namespace {

using tavrin::widget::menu::menu_t;
using widget_testing::WidgetTest;
// Passed as a position it asks for centring, and passed as a width it asks for a measured one. It
// stays inside the namespace so that it hides the C library function of the same name.
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

class MenuWidget : public WidgetTest {
protected:
    // The defaults give a menu centred on the screen that shows as many rows as it has, since -1
    // sets no fixed row count. Alignment is 0, 0, so the position is the middle of the list.
    static std::shared_ptr<menu_t> Make(bool two, float width = 300.0f, std::int32_t rows = -1,
                                        D3DXVECTOR2 at = D3DXVECTOR2(nanf, nanf)) {
        return menu_t::create(0, 20, two, at, width, rows, 0, 0);
    }
    static tavrin::draw::context_t Scaled(float s) {
        tavrin::draw::context_t c = Plain();
        // The matrix is held by a shared pointer in the context, so it stays valid after this
        // function returns.
        auto m = std::make_shared<D3DXMATRIXA16>();
        D3DXMatrixScaling(m.get(), s, s, 1.0f);
        c.matrix = m;
        return c;
    }
    static any::CAny Int(std::uint32_t v) { return any::CAny::Scalar(1, v); }
    // Row i carries the number 100 + i, so a handler that reports 102 was given row 2. No row
    // carries 0, which leaves 0 free to mean that no data arrived.
    static void Fill(menu_t& m, int n) {
        for (int i = 0; i < n; ++i)
            m.add_item_with_value(u"label", 0, u"value", 0, 0xFFFFFFFFu, Int(100 + i));
    }
    // The flag starts out true. input clears it when the menu has used something, so tests read it
    // back to see whether that happened.
    static tavrin::inputter::state_t Step() {
        tavrin::inputter::state_t s;
        s.input_enabled = true;
        return s;
    }
    // Sends the event through the list's own entry point. The menu holds it back in input_queue,
    // so nothing takes effect until input runs.
    static void Press(menu2::CMenu2& list, menu2::Input_ID id) {
        menu2::EventRecord e;
        e.id = id;
        e.flags = menu2::kEventPress;
        list.HandleInput(e, 0);
    }
    static bool Registered(const menu2::CMenu2& list) {
        // IndexOf takes a pointer to a non-const list, hence the cast; a negative index means the
        // list is not registered.
        return menu2::CWidgets::GetInstance().IndexOf(const_cast<menu2::CMenu2*>(&list)) >= 0;
    }
};

TEST_F(MenuWidget, NanPositionIsCentredAndHeightCountsRows) {
    struct Case {
        bool two;
        bool heading;
        std::int32_t rows_shown;
        float want_height;  // at scale 1.5: p 30, h 36
    };
    // A fixed row count holds even when the menu has fewer rows: five rows are reserved for three
    // items. A heading adds one row on top of either count, so two rows and a heading take 3 x 36
    // = 108.
    const Case cases[] = {
        {true, false, -1, 3 * 36.0f},
        {true, true, -1, 4 * 36.0f},
        {false, false, 5, 5 * 36.0f},
        {false, true, 2, 3 * 36.0f},
    };
    for (const Case& c : cases) {
        auto m = Make(c.two, 300.0f, c.rows_shown);
        // The centre is filled in at creation, before any layout, in unscaled coordinates.
        EXPECT_EQ(m->position.x, 640.0f);
        EXPECT_EQ(m->position.y, 360.0f);
        Fill(*m, 3);
        if (c.heading)
            m->set_heading(u"Heading", 0xFFFFFFFFu);
        m->prepare(Scaled(1.5f));
        menu2::CMenu2& list = *m->list;
        EXPECT_EQ(list.width, 450.0f);
        EXPECT_EQ(list.height, c.want_height) << c.two << c.heading << c.rows_shown;
        EXPECT_EQ(list.fixedCellWidth, c.two ? 225.0f : 450.0f);
        EXPECT_EQ(list.fixedCellHeight, 36.0f);
        // The scaled centre less half the list: 960 - 225 = 735. For a height of 108, y is 540 -
        // 54 = 486. Both are rounded to whole pixels.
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
    for (const Case& c : cases) {
        auto m = menu_t::create(0, 20, false, D3DXVECTOR2(100, 50), 200.0f, 2, c.h, c.v);
        m->prepare(Plain());
        EXPECT_EQ(m->list->x, c.x) << c.h << "," << c.v;
        EXPECT_EQ(m->list->y, c.y) << c.h << "," << c.v;
        EXPECT_EQ(m->actual_width, 200.0f);
    }
}

TEST_F(MenuWidget, NanScaleGivesPixelSizeOne) {
    auto m = Make(false, 300.0f, 2);
    m->prepare(Scaled(nanf));
    // A font cannot be made at a size of NaN, so the pixel size falls back to 1 and the width to 0
    // instead of spreading NaN through the layout.
    EXPECT_EQ(m->applied_pixel_size, 1);
    EXPECT_EQ(m->list->width, 0.0f);
}

TEST_F(MenuWidget, RowsCarryFlagsStampsAndData) {
    auto m = Make(true);
    // Set before any row is added, because the rows take the stamp as they are created.
    m->style_stamp = 7;
    m->add_item(u"plain", 0x4, 0xFF00FF00u, Int(1));
    m->add_item_ex(1, u"right", 0, 0xFFFFFFFFu, Int(2));
    m->add_item_with_value(u"a`b`c", 0x1, u"v", 0x2, 0xFFFFFFFFu, Int(3));
    m->add_numbered_item(u"n", 0xFFFFFFFFu, any::CAny());
    const auto& labels = m->list->columns[0]->cells;
    const auto& values = m->list->columns[1]->cells;
    ASSERT_EQ(labels.size(), 4u);
    ASSERT_EQ(values.size(), 4u);
    // The caller's own flags are kept and the menu adds bits of its own: 0x4 becomes 0x10004, and
    // the value cell's 0x2 becomes 0x20002.
    EXPECT_EQ(labels[0]->itemFlags, 0x10004u);
    EXPECT_EQ(labels[1]->itemFlags, 0x30000u);
    EXPECT_EQ(labels[2]->itemFlags, 0x40000001u);
    EXPECT_EQ(values[2]->itemFlags, 0x20002u);
    EXPECT_EQ(labels[3]->itemFlags, 0x20000u);
    // A numbered row puts the number into the label column and its text into the value column.
    EXPECT_EQ(labels[3]->text, u"-1  ");
    EXPECT_EQ(values[3]->text, u"n");
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(labels[i]->stamp, 7u);
        EXPECT_EQ(values[i]->stamp, 7u);
        // The cells hold the row number counted from 1, not the caller's data. The fourth row
        // shows it: it was added with empty data, yet its label holds 4. row_data turns the number
        // back into a row, from either the label or the value cell.
        EXPECT_EQ(labels[i]->userData.scalar_bits(), i + 1);
    }
    ASSERT_NE(m->row_data(*labels[2]), nullptr);
    EXPECT_EQ(m->row_data(*labels[2])->scalar_bits(), 3u);
    EXPECT_EQ(m->row_data(*values[0])->scalar_bits(), 1u);
    EXPECT_EQ(m->row_data(*labels[3]), nullptr);  // a row without data
    // The overload that takes a row index accepts any integer and answers null outside 0 to 3.
    EXPECT_EQ(m->row_data(-1), nullptr);
    EXPECT_EQ(m->row_data(4), nullptr);
}

TEST_F(MenuWidget, ForeignItemsAndTheHeadingHaveNoRowData) {
    auto m = Make(true);
    Fill(*m, 2);
    m->set_heading(u"Heading", 0xFFFFFFFFu);
    EXPECT_EQ(m->list->columns[0]->header.itemFlags, 0x1001Au);
    EXPECT_EQ(m->row_data(m->list->columns[0]->header), nullptr);
    // A cell made elsewhere can hold any number. 99 is beyond the two rows, and 0 lies below the
    // first row number, so neither may be used as an index.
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
    // Row b has no data and is passed over without a call. Returning false at 3 ends the walk, so
    // row d is never visited.
    m->for_each_row([&](const any::CAny& d, menu2::CMenu2Item& label, menu2::CMenu2Item* value) {
        EXPECT_NE(value, nullptr);
        EXPECT_FALSE(label.text.empty());
        seen.push_back(d.scalar_bits());
        return d.scalar_bits() != 3;
    });
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 3}));
}

TEST_F(MenuWidget, RestampBumpsRevisionsOnce) {
    auto m = Make(true);
    Fill(*m, 2);
    // Revisions are compared with their starting value, so the test does not depend on how many
    // changes the setup made.
    const std::uint32_t before = m->list->columns[0]->cells[0]->revision;
    m->restamp();
    EXPECT_EQ(m->list->columns[0]->cells[0]->stamp, 0xFF000000u);
    EXPECT_EQ(m->list->columns[1]->cells[1]->stamp, 0xFF000000u);
    EXPECT_EQ(m->list->columns[0]->cells[0]->revision, before + 1);
    // The cells already carry the current stamp, so a second pass has to leave the revision alone
    // and not mark unchanged rows as changed.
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
        decided.push_back(data ? data->scalar_bits() : 0);
        return true;
    };
    // A cursor request only records the row. The next prepare moves the cursor, which is why it is
    // called before the press.
    m->request_cursor_row(2);
    m->prepare(Plain());
    Press(*m->list, menu2::Input_Decide);
    // The press must reach neither the handler nor the event list yet; one held-back input is all
    // it may leave behind.
    EXPECT_TRUE(decided.empty());
    EXPECT_TRUE(m->cursor_events.empty());
    ASSERT_EQ(m->input_queue.size(), 1u);
    auto s = Step();
    m->input(s);
    EXPECT_EQ(decided, (std::vector<std::uint64_t>{102}));
    // The handler returned true, so the step counts as used and later readers of the same state
    // see input switched off.
    EXPECT_FALSE(s.input_enabled);
    EXPECT_TRUE(m->input_queue.empty());
}

TEST_F(MenuWidget, LeftInATwoColumnMenuPagesUp) {
    auto m = Make(true, 300.0f, 3);
    // Ten rows with three in view, so that a page up from row 8 has a full page to move.
    Fill(*m, 10);
    m->prepare(Plain());
    m->request_cursor_row(8);
    m->prepare(Plain());
    ASSERT_EQ(m->list->GetCursorCell().y, 8);
    Press(*m->list, menu2::Input_Left);
    ASSERT_EQ(m->input_queue.size(), 1u);
    // Left is replaced as it enters the queue, not when it is handled.
    EXPECT_EQ(m->input_queue.front().id, menu2::Input_PageUp);
    EXPECT_EQ(m->list->GetCursorCell().y, 8);  // nothing moved yet
    auto s = Step();
    m->input(s);
    // One page is the three rows in view, 8 - 3 = 5. The cursor stays in the value column.
    EXPECT_EQ(m->list->GetCursorCell().y, 5);
    EXPECT_EQ(m->list->GetCursorCell().x, 1);
}

TEST_F(MenuWidget, InputHookUseHidesInputAndDisabledInputEmptiesQueues) {
    auto m = Make(false, 300.0f, 3);
    Fill(*m, 5);
    m->prepare(Plain());
    int hooked = 0;
    // The id is passed by reference, so the hook can replace the input before the list handles it,
    // and its return value says whether the step was used.
    m->input_hook = [&](const tavrin::inputter::state_t&, menu2::CMenu2&, menu2::Input_ID& id,
                        bool&, bool&) {
        ++hooked;
        id = menu2::Input_Down;
        return true;
    };
    Press(*m->list, menu2::Input_Up);
    auto s = Step();
    m->input(s);
    EXPECT_EQ(hooked, 1);
    EXPECT_FALSE(s.input_enabled);
    // Up could not have moved the cursor off row 0, so reaching row 1 shows that the list was
    // given the replaced id.
    EXPECT_EQ(m->list->GetCursorCell().y, 1);  // the hook turned Up into Down

    Press(*m->list, menu2::Input_Down);
    // An event is added by hand so that both queues hold something when input is switched off.
    // They are emptied without running, or stale presses would act once input came back.
    m->cursor_events.push_back({true, 0, 0, false});
    auto off = Step();
    off.input_enabled = false;
    m->input(off);
    EXPECT_TRUE(m->input_queue.empty());
    EXPECT_TRUE(m->cursor_events.empty());
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(m->list->GetCursorCell().y, 1);
}

TEST_F(MenuWidget, UnusedInputLeavesTheStepInputEnabled) {
    auto m = Make(false, 300.0f, 3);
    Fill(*m, 2);
    m->prepare(Plain());
    m->input_hook = [](const tavrin::inputter::state_t&, menu2::CMenu2&, menu2::Input_ID&, bool&,
                       bool&) { return false; };
    Press(*m->list, menu2::Input_Down);
    auto s = Step();
    m->input(s);
    // The cursor does move, so handling an input in the list is not enough to clear the flag; here
    // the hook returned false and no handler claimed the step.
    EXPECT_TRUE(s.input_enabled);
    EXPECT_EQ(m->list->GetCursorCell().y, 1);
}

TEST_F(MenuWidget, RequestDecideFirstMovesToRowZeroThenDecides) {
    auto m = Make(true, 300.0f, 3);
    Fill(*m, 5);
    m->prepare(Plain());
    // Starts away from row 0, so that the final 100 can only come from the move.
    m->request_cursor_row(3);
    m->prepare(Plain());
    std::vector<std::uint64_t> decided;
    m->decide_handler = [&](const tavrin::inputter::state_t&, menu2::CMenu2Item*,
                            const any::CAny* data, bool) {
        decided.push_back(data ? data->scalar_bits() : 0);
        return true;
    };
    // The request takes three input steps with a prepare in between: the row request, the
    // hand-over of the command to the input queue, then the decision. The order makes sure that
    // the decision falls on row 0 and not on the row the cursor was leaving.
    m->request_decide_first();
    auto s = Step();
    m->input(s);  // the row becomes the cursor request
    EXPECT_EQ(m->cursor_row_request, 0);
    m->prepare(Plain());
    EXPECT_EQ(m->list->GetCursorCell().y, 0);
    m->input(s);  // the command moves to the input queue
    EXPECT_TRUE(decided.empty());
    EXPECT_TRUE(m->commands.empty());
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
    // A cancel has no row to wait for, so two steps are enough: one queues the command and the
    // next runs the handler.
    m->request_cancel();
    auto s = Step();
    m->input(s);
    m->input(s);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(m->list->GetCursorCell().y, 3);
}

TEST_F(MenuWidget, EventsWithoutHandlersAreDiscarded) {
    auto m = Make(false, 300.0f, 3);
    Fill(*m, 2);
    m->prepare(Plain());
    Press(*m->list, menu2::Input_Decide);
    auto s = Step();
    m->input(s);
    // An event nobody handles has to be dropped in the same step. If it were kept, it would reach
    // a handler installed later.
    EXPECT_TRUE(m->cursor_events.empty());
}

TEST_F(MenuWidget, FirstOpenRegistersOnceAndTakesFocus) {
    // Counts are compared with the value at the start, so menus that already exist do not disturb
    // the test.
    const std::int32_t live = tavrin::widget::menu::menu_count();
    auto m = Make(true);
    EXPECT_EQ(tavrin::widget::menu::menu_count(), live + 1);
    // Creating a menu counts it as live but neither registers its list nor makes it open.
    EXPECT_FALSE(Registered(*m->list));
    EXPECT_FALSE(menu_t::any_open());
    m->open();
    EXPECT_TRUE(Registered(*m->list));
    EXPECT_TRUE(menu_t::any_open());
    EXPECT_TRUE(m->list->IsFront());
    // Opening again must not add a second entry, so the entries that point to this list are
    // counted by address.
    m->open();
    std::size_t count = 0;
    for (const auto& e : menu2::CWidgets::GetInstance().entries)
        count += e.item == m->list.get() ? 1 : 0;
    EXPECT_EQ(count, 1u);
    // Nothing closes the menu first: destroying it has to end its open state as well as lower the
    // live count.
    m.reset();
    EXPECT_EQ(tavrin::widget::menu::menu_count(), live);
    EXPECT_FALSE(menu_t::any_open());
}

}  // namespace

namespace {

TEST_F(MenuWidget, TabbedLabelsAreDrawnInIndentedParts) {
    auto m = Make(false);
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    // Each backquote becomes a line break followed by the indent, two spaces by default. Empty
    // parts are kept, so a leading or trailing backquote still produces its break.
    const Case cases[] = {
        {u"plain", u"plain"},
        {u"a`b", u"a\n  b"},
        {u"a`b`c", u"a\n  b\n  c"},
        {u"`x`", u"\n  x\n  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m->tabbed_text(c.in), c.out);
    m->indent = std::u16string(1, u'>');
    EXPECT_EQ(m->tabbed_text(u"a`b"), u"a\n>b");
}

TEST_F(MenuWidget, HeaderCellsKeepTheFontFlagsAfterDrawing) {
    auto m = Make(true);
    Fill(*m, 2);
    m->set_heading(u"Heading", 0xFFFFFFFFu);
    m->prepare(Plain());
    D3DFont* font = m->list->font.get();
    if (!font)
        GTEST_SKIP() << "no interface font on this machine";
    // These bits are switched on first, so that drawing code which changes them for a cell and
    // does not put them back shows up as a difference.
    font->flags |= 0x807u;
    const std::uint32_t before = font->flags;
    menu2::CMenu2Item::SDrawParam p;
    p.font = font;
    p.item = &m->list->columns[0]->header;
    p.column = 0;
    // Row -1 addresses the heading cell; the rows below it count from 0.
    p.row = -1;
    p.width = 200.0f;
    p.height = 24.0f;
    m->draw_item(p);
    EXPECT_EQ(font->flags, before);
    p.item = m->list->columns[0]->cells[0].get();
    p.row = 0;
    m->draw_item(p);
    EXPECT_EQ(font->flags, before);
}

}  // namespace

namespace {

// A held pad trigger with a pad button drops the matching page, decide or
// cancel input before the list sees it.
TEST_F(MenuWidget, TriggerWithPadButtonDropsItsInput) {
    // The global does not own the application. It has to be put back before app is destroyed at
    // the end of the test. The loop uses only checks that continue after a failure; one that
    // returned early would skip the restore.
    DIApplication* saved = g_DIApplication;
    auto app = std::make_unique<DIApplication>();
    app->xinput = std::make_unique<DIXInputBlock>();
    g_DIApplication = app.get();
    struct Case {
        std::uint32_t triggers;  // bits of the button word above 16
        int button;              // pad button held, -1 none
        menu2::Input_ID id;
        bool dropped;
    };
    // Trigger bit 1 pairs with button 4 for page up, and bit 2 with button 5 for page down.
    // Buttons 0 and 3 block decide, and 1 and 2 block cancel. The last four cases break one part
    // of a pair each, so the input has to pass.
    const Case cases[] = {
        {1, 4, menu2::Input_PageUp, true},   {2, 5, menu2::Input_PageDown, true},
        {1, 0, menu2::Input_Decide, true},   {1, 3, menu2::Input_Decide, true},
        {1, 1, menu2::Input_Cancel, true},   {1, 2, menu2::Input_Cancel, true},
        {0, 4, menu2::Input_PageUp, false},  {1, 5, menu2::Input_PageUp, false},
        {1, -1, menu2::Input_Decide, false}, {1, 4, menu2::Input_Down, false},
    };
    for (const Case& c : cases) {
        auto m = Make(false, 300.0f, 3);
        Fill(*m, 3);
        m->prepare(Plain());
        // The trigger bits sit above the lower 16 bits of the button word, so 1 becomes 0x10000.
        app->xinput->current.buttons = c.triggers << 16;
        std::fill(std::begin(app->pad.joy.rgbButtons), std::end(app->pad.joy.rgbButtons), 0);
        if (c.button >= 0)
            app->pad.joy.rgbButtons[c.button] = 0x80;
        const menu2::Input_ID r = m->list->onInput(*m->list, c.id, false, false, false);
        // The answer is -1 whether the input was dropped or queued: the list must not act on it in
        // either case. Only the queue length tells the two apart.
        EXPECT_EQ(r, static_cast<menu2::Input_ID>(-1)) << c.id;
        EXPECT_EQ(m->input_queue.size(), c.dropped ? 0u : 1u) << c.id << " " << c.button;
        // Pointer inputs are never dropped this way.
        m->input_queue.clear();
        m->list->onInput(*m->list, c.id, false, true, false);
        EXPECT_EQ(m->input_queue.size(), 1u);
    }
    g_DIApplication = saved;
}

}  // namespace

namespace {

TEST_F(MenuWidget, BackgroundTilesThePatternInScreenPixels) {
    WritePicture("bmp/pattern.png", 8, 4);
    auto m = Make(false, 200.0f, 2, D3DXVECTOR2(100, 50));
    m->set_align(-1, -1);
    Fill(*m, 2);
    m->prepare(Plain());
    // No pattern alive: nothing drawn.
    recorder_.ClearCalls();
    // The callback returns true even when it draws nothing.
    EXPECT_TRUE(m->list->onDraw(*m->list, false));
    EXPECT_TRUE(Draws().empty());

    auto pattern = std::make_shared<tavrin::widget::menu::background_pattern_t>();
    pattern->texture = tavrin::make_image_texture(tavrin::image_file_path("pattern"));
    pattern->width = 8;
    pattern->height = 4;
    pattern->has_blend = true;
    pattern->source_blend = 2;
    pattern->destination_blend = 6;
    pattern->blend_op = 1;
    // The menu code must not keep the pattern alive through this assignment: the local pointer is
    // the owner, and releasing it further down has to stop the drawing.
    tavrin::widget::menu::background_pattern() = pattern;
    m->list->frameSkin.reset();  // the union of the view and the cells
    recorder_.ClearCalls();
    EXPECT_TRUE(m->list->onDraw(*m->list, true));  // the stencil pass: nothing
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(m->list->onDraw(*m->list, false));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].fvf, 0x144u);
    const auto v = OnlyDraw();
    ASSERT_EQ(v.size(), 4u);
    const menu2::SGridLayout& l = m->list->GetLayout();
    EXPECT_EQ(v[0].x, l.view.left - 0.5f);
    EXPECT_EQ(v[0].y, l.view.top - 0.5f);
    // The coordinates come from the screen position, not from the list's own corner, so the tiles
    // stay fixed to the screen. With an 8-pixel pattern, a view starting at pixel 100 would have u
    // = 12.5.
    EXPECT_FLOAT_EQ(v[0].u, l.view.left / 8.0f);
    // Adding back the half-pixel shift recovers the screen edge before it is divided by the
    // pattern height of 4.
    EXPECT_FLOAT_EQ(v[2].v, (v[2].y + 0.5f) / 4.0f);
    EXPECT_EQ(v[1].diffuse, 0xFFFFFFFFu);
    bool src = false, dest = false, op = false;
    // The states may be set more than once, so the loop looks for each pair anywhere in the
    // record: 19, 20 and 171 have to receive the pattern's 2, 6 and 1 at some point.
    for (const auto& c : recorder_.Calls("SetRenderState")) {
        src |= c.args[0] == 19 && c.args[1] == 2;
        dest |= c.args[0] == 20 && c.args[1] == 6;
        op |= c.args[0] == 171 && c.args[1] == 1;
    }
    EXPECT_TRUE(src && dest && op);
    pattern.reset();
    recorder_.ClearCalls();
    m->list->onDraw(*m->list, false);
    EXPECT_TRUE(Draws().empty());
}

}  // namespace

namespace {

using tavrin::widget::menu::aux_button_t;

class MenuButtons : public MenuWidget {
protected:
    void SetUp() override {
        MenuWidget::SetUp();
        saved_ = g_DIApplication;
        app_ = std::make_unique<DIApplication>();
        app_->repeat_delay = 0.4;
        app_->repeat_interval = 0.1;
        g_DIApplication = app_.get();
    }
    void TearDown() override {
        // The global is put back before the application it points to is destroyed, so it never
        // refers to a dead object.
        g_DIApplication = saved_;
        app_.reset();
        MenuWidget::TearDown();
    }
    // A repeatable button gets the page-right traits and a single one the close traits.
    static std::unique_ptr<aux_button_t> Button(bool repeatable) {
        std::unique_ptr<aux_button_t::traits_t> traits;
        if (repeatable)
            traits = std::make_unique<aux_button_t::right_traits_t>();
        else
            traits = std::make_unique<aux_button_t::close_traits_t>();
        auto b = std::make_unique<aux_button_t>(std::move(traits),
                                                std::array<aux_button_t::image_t, 3>{},
                                                std::array<float, 4>{0, 0, 10, 10});
        // The quad is the area the pointer is tested against. A menu places it during its input
        // step; a button on its own needs it set by hand.
        b->quad = menu2::SRectF{0, 0, 10, 10};
        return b;
    }
    // Borrowed, not owned: the pointer that was in the global before the test.
    DIApplication* saved_ = nullptr;
    std::unique_ptr<DIApplication> app_;
};

TEST_F(MenuButtons, HeldPageButtonRepeatsAfterTheDelayThenEachInterval) {
    auto b = Button(true);
    const D3DXVECTOR2 in(5, 5);
    struct Step {
        double now;
        bool down;
        bool fires;
    };
    // The press at 0.0 fires first at 0.41, once 0.4 has passed. 0.45 is too early for a repeat,
    // while 0.51 and 0.61 each come an interval later. The release at 0.62 does not fire, because
    // the hold has already done so.
    const Step steps[] = {
        {0.0, true, false},  {0.2, true, false}, {0.39, true, false}, {0.41, true, true},
        {0.45, true, false}, {0.51, true, true}, {0.61, true, true},  {0.62, false, false},
    };
    for (const Step& s : steps)
        EXPECT_EQ(b->handle_pointer(in, s.down, s.now), s.fires) << s.now;
    EXPECT_EQ(b->state(), aux_button_t::hover);
}

TEST_F(MenuButtons, AClickFiresOnceOnReleaseInside) {
    struct Case {
        bool repeatable;
        D3DXVECTOR2 release_at;
        bool fires;
    };
    // Every release comes at 0.2, before the repeat delay of 0.4, so repeatable and single buttons
    // have to behave alike here.
    const Case cases[] = {
        {true, D3DXVECTOR2(5, 5), true},
        {false, D3DXVECTOR2(5, 5), true},
        {true, D3DXVECTOR2(50, 5), false},
        {false, D3DXVECTOR2(50, 5), false},
    };
    for (const Case& c : cases) {
        auto b = Button(c.repeatable);
        EXPECT_FALSE(b->handle_pointer(D3DXVECTOR2(5, 5), true, 0.0));
        EXPECT_EQ(b->state(), aux_button_t::pressed);
        EXPECT_FALSE(b->handle_pointer(c.release_at, true, 0.1));
        EXPECT_EQ(b->state(),
                  c.release_at.x < 10 ? aux_button_t::pressed : aux_button_t::pressed_outside);
        EXPECT_EQ(b->handle_pointer(c.release_at, false, 0.2), c.fires);
        // The button is already up, so a second report of it must not fire again.
        EXPECT_FALSE(b->handle_pointer(c.release_at, false, 0.3));
    }
    // A press that starts outside never fires.
    auto b = Button(false);
    // The button was down before the pointer came in, so releasing it over the button is not a
    // click.
    EXPECT_FALSE(b->handle_pointer(D3DXVECTOR2(50, 5), true, 0.0));
    EXPECT_FALSE(b->handle_pointer(D3DXVECTOR2(5, 5), false, 0.1));
}

TEST_F(MenuButtons, PointerShapeIsHeldOnlyWhileHoveredOrPressed) {
    auto b = Button(false);
    const std::pair<std::int32_t, bool> cases[] = {
        {aux_button_t::normal, false},
        {aux_button_t::hover, true},
        {aux_button_t::pressed, true},
        {aux_button_t::pressed_outside, false},
    };
    for (const auto& [state, held] : cases) {
        b->set_state(state);
        // The pointer shape is requested while drawing, so draw has to follow the state change
        // before it is checked.
        b->draw();
        EXPECT_EQ(b->shape_requested(), held) << state;
        EXPECT_EQ(b->traits->stored(), -1);  // single buttons store nothing
    }
    auto r = Button(true);
    r->set_state(aux_button_t::hover);
    // No draw is needed here: setting the state alone has to pass it to the traits of a repeatable
    // button.
    EXPECT_EQ(r->traits->stored(), aux_button_t::hover);
}

TEST_F(MenuButtons, StateImagesFallBack) {
    // Static, because the images refer to the record by address and it has to outlive the button.
    static tavrin::imageinf_t record{};
    aux_button_t::image_t normal{1, &record, tavrin::make_image_texture(u"a.png")};
    aux_button_t::image_t hover{2, &record, tavrin::make_image_texture(u"b.png")};
    auto b = std::make_unique<aux_button_t>(std::make_unique<aux_button_t::close_traits_t>(),
                                            std::array<aux_button_t::image_t, 3>{normal, {}, {}},
                                            std::array<float, 4>{0, 0, 10, 10});
    // With only the normal image present, all four states use it.
    for (std::int32_t s : {0, 1, 2, 3}) {
        b->set_state(s);
        ASSERT_NE(b->current_image(), nullptr);
        EXPECT_EQ(b->current_image()->id, 1) << s;
    }
    b->images[1] = hover;
    b->set_state(aux_button_t::pressed);
    // Pressed has no image of its own and takes the hover one before it would take the normal one.
    EXPECT_EQ(b->current_image()->id, 2);
    b->set_state(aux_button_t::hover);
    EXPECT_EQ(b->current_image()->id, 2);
    b->images[0] = {};
    b->set_state(aux_button_t::normal);
    // The hover image is still there, so the fallback runs only towards the normal image and never
    // away from it.
    EXPECT_EQ(b->current_image(), nullptr);
}

TEST_F(MenuButtons, PageButtonsRunInTheInputStepWhenNothingIsQueued) {
    auto m = Make(false, 200.0f, 3, D3DXVECTOR2(100, 50));
    m->set_align(-1, -1);
    Fill(*m, 3);
    m->add_page_buttons({-1, -1, -1}, {-10, -5, 0, 5}, {-1, -1, -1}, {0, -5, 10, 5});
    m->prepare(Plain());
    int lefts = 0;
    int rights = 0;
    m->page_left_handler = [&](const tavrin::inputter::state_t&, menu2::CMenu2Item*,
                               const any::CAny*, bool) { return ++lefts > 0; };
    m->page_right_handler = [&](const tavrin::inputter::state_t&, menu2::CMenu2Item*,
                                const any::CAny*, bool) { return ++rights > 0; };
    tavrin::input_info::input_inf_t info;
    auto s = Step();
    // The state only points to the cursor data, so info has to live as long as s is used.
    s.info = &info;
    m->input(s);  // places the buttons
    // Read only after the first input step, since that step gives the button its place.
    const menu2::SRectF q = m->page_right_button->quad;
    info.cursor.x = (q.left + q.right) / 2;
    info.cursor.y = (q.top + q.bottom) / 2;
    // A click takes two steps: one with the button down over the quad and one with it up. Only the
    // second may run the handler.
    app_->mouse_state.buttons[0] = 0x80;
    m->input(s);
    app_->mouse_state.buttons[0] = 0;
    m->input(s);
    EXPECT_EQ(rights, 1);
    EXPECT_EQ(lefts, 0);
    EXPECT_EQ(m->page_right_button->state(), aux_button_t::hover);
    // Queued input resets the buttons and keeps them from running.
    Press(*m->list, menu2::Input_Down);
    m->input(s);
    EXPECT_EQ(m->page_right_button->state(), aux_button_t::normal);
}

}  // namespace

namespace {

TEST_F(MenuWidget, AutomaticTwoColumnWidthIsTheWidestMeasuredRow) {
    // NaN asks for a width measured from the rows, and -1 shows them all.
    auto m = Make(true, nanf, -1);
    m->add_item_with_value(u"a", 0, u"b", 0, 0xFFFFFFFFu, Int(1));
    m->add_item_with_value(u"a much longer label", 0, u"value", 0, 0xFFFFFFFFu, Int(2));
    m->prepare(Plain());
    if (!m->list->font)
        GTEST_SKIP() << "no interface font on this machine";
    const float w = m->list->width;
    EXPECT_GT(w, 0.0f);
    // Each column takes half of the width, rounded down to a whole pixel.
    EXPECT_EQ(m->list->fixedCellWidth, std::floor(w * 0.5f));
    EXPECT_EQ(m->actual_width, w);
    // A longer row widens the menu at the next layout.
    m->add_item_with_value(u"a much longer label with more words", 0, u"value", 0, 0xFFFFFFFFu,
                           Int(3));
    // Raised by hand so that prepare lays the menu out again and measures the new row.
    ++m->geometry_revision;
    m->prepare(Plain());
    EXPECT_GT(m->list->width, w);
}

TEST_F(MenuWidget, CursorStaysInTheValueColumn) {
    auto m = Make(true, 300.0f, 3);
    Fill(*m, 4);
    m->prepare(Plain());
    EXPECT_EQ(m->list->GetCursorCell().x, 1);
    // Column 0 holds the labels. A cursor sent there is moved to column 1 in the same row, so a
    // selection always lands on a value cell.
    m->list->SetCursor(menu2::Cell{0, 2}, false);
    EXPECT_EQ(m->list->GetCursorCell(), (menu2::Cell{1, 2}));
    EXPECT_EQ(m->selected_row(), 2);
}

TEST_F(MenuWidget, ScrollAndTopRowRequests) {
    auto m = Make(false, 300.0f, 3);
    Fill(*m, 10);
    m->prepare(Plain());
    // Rows of 24 pixels, three in view.
    m->request_scroll(48.0f);
    // Until prepare applies it, the pending request is reported as the position: 48 pixels, or two
    // rows of 24.
    EXPECT_EQ(m->scroll_position(), 48.0f);
    m->prepare(Plain());
    // NaN marks that no request is pending; from then on the position comes from the list's own
    // scroll target.
    EXPECT_TRUE(std::isnan(m->scroll_request));
    EXPECT_EQ(m->scroll_position(), m->list->ScrollTarget().y);
    struct Case {
        std::int32_t request;
        std::int32_t want;
    };
    // The answer is the row less the three in view: 7 gives 4. A request of -1 counts as the row
    // count plus one, 11 - 3 = 8. With no request the cursor row counts, 0 - 3 = -3. The result is
    // not limited here.
    const Case cases[] = {{7, 4}, {-1, 8}, {tavrin::widget::menu::no_row, -3}};
    for (const Case& c : cases) {
        // Put back to row 0 for each case, because the case without a request depends on it.
        m->list->SetCursor(menu2::Cell{0, 0}, false);
        m->cursor_row_request = c.request;
        EXPECT_EQ(m->top_row_for(), c.want) << c.request;
    }
    m->cursor_row_request = -1;  // the row count + 1: clamped by the list
    m->prepare(Plain());
    EXPECT_EQ(m->selected_row(), 9);
}

TEST_F(MenuWidget, DrawsItselfOnlyWhileNoMenuIsOpen) {
    auto m = Make(false, 200.0f, 2);
    Fill(*m, 2);
    m->prepare(Plain());
    recorder_.ClearCalls();
    m->draw(Plain());
    EXPECT_FALSE(Draws().empty());
    auto other = Make(false, 200.0f, 2);
    // Any open menu, not just this one, keeps a closed menu from drawing itself.
    other->open();
    recorder_.ClearCalls();
    m->draw(Plain());
    EXPECT_TRUE(Draws().empty());
    // The other menu has to be gone before visibility is tested; otherwise the empty result would
    // prove nothing.
    other.reset();
    m->list->visible = false;
    recorder_.ClearCalls();
    m->draw(Plain());
    EXPECT_TRUE(Draws().empty());
}

TEST_F(MenuWidget, NotifyLayoutCallsTheCursorMovedCallback) {
    auto m = Make(false, 300.0f, 3);
    Fill(*m, 3);
    std::vector<menu2::Cell> seen;
    m->list->onCursorChanged = [&](menu2::CMenu2&, const menu2::Cell& c) { seen.push_back(c); };
    // The cursor has not moved. The callback is called all the same, with the current cell, so a
    // listener can catch up after a layout.
    m->notify_layout();
    EXPECT_EQ(seen, (std::vector<menu2::Cell>{{0, 0}}));
    // An empty std::function would throw if it were called, so the notification has to test for it
    // first.
    m->list->onCursorChanged = nullptr;
    m->notify_layout();
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace

namespace {

TEST_F(MenuWidget, FontsTakeTheSharedIconSheetOfTheirHeight) {
    auto a = Make(true, 300.0f, 2);
    auto b = Make(false, 300.0f, 2);
    a->prepare(Plain());
    b->prepare(Plain());
    // Font creation depends on the machine, and a two-column menu needs a second font for its
    // values, so all three are tested.
    if (!a->list->font || !b->list->font || !a->value_font)
        GTEST_SKIP() << "no interface font on this machine";
    EXPECT_EQ(a->applied_pixel_size, 20);
    // Sheets are shared by pixel height: both menus and the value font get the same object for 20,
    // while 30 gives a different one.
    EXPECT_EQ(a->list->font->user_icon, tavrin::widget::menu::default_icon_sheet(20));
    EXPECT_EQ(a->value_font->user_icon, a->list->font->user_icon);
    EXPECT_EQ(b->list->font->user_icon, a->list->font->user_icon);
    EXPECT_NE(tavrin::widget::menu::default_icon_sheet(30), a->list->font->user_icon);
    EXPECT_EQ(a->list->font->flags & 0x10C00u, 0x10C00u);
    EXPECT_EQ(a->list->font->flags & 0x2000000u, 0u);
    // The format switch marks the fonts at the next layout.
    a->format_switch = true;
    // Changing the switch alone is not enough for the test; the new revision makes prepare lay out
    // again and mark both fonts.
    ++a->geometry_revision;
    a->prepare(Plain());
    EXPECT_EQ(a->list->font->flags & 0x2000000u, 0x2000000u);
    EXPECT_EQ(a->value_font->flags & 0x2000000u, 0x2000000u);
    // An icon sheet rebuilds the fonts with a sheet of their own.
    a->set_icons(u"icons");
    EXPECT_EQ(a->icon_cell_size, 20);
    // No revision is raised here, so set_icons itself has to make the next prepare rebuild the
    // fonts.
    a->prepare(Plain());
    ASSERT_NE(a->list->font, nullptr);
    EXPECT_NE(a->list->font->user_icon, tavrin::widget::menu::default_icon_sheet(20));
}

}  // namespace

namespace {

TEST_F(MenuWidget, ValueCellsDrawWithTheValueFont) {
    auto m = Make(true);
    Fill(*m, 1);
    m->prepare(Plain());
    if (!m->list->font || !m->value_font)
        GTEST_SKIP() << "no interface font on this machine";
    struct Case {
        std::int32_t column;
        const D3DFont* want;
    };
    const Case cases[] = {{0, m->list->font.get()}, {1, m->value_font.get()}};
    for (const Case& c : cases) {
        menu2::CMenu2Item* item = m->list->GetItem(menu2::Cell{c.column, 0});
        ASSERT_NE(item, nullptr);
        menu2::CMenu2Item::SDrawParam p;
        // Both columns are handed the list's font. For column 1 draw_item has to replace it with
        // the value font.
        p.font = m->list->font.get();
        p.item = item;
        p.column = c.column;
        p.row = 0;
        p.width = 150.0f;
        p.height = 24.0f;
        m->draw_item(p);
        ASSERT_NE(item->labelCache, nullptr);
        // The cached label records the font it was made with, which shows the choice without
        // looking at any pixels.
        EXPECT_EQ(item->labelCache->font, c.want) << c.column;
    }
}

}  // namespace

}  // namespace menu_test
