// List views in report view and scrolled read-only texts: rows and
// columns, the selection by pointer and keys, the wheel, and the text's
// lines; driven through the input window's queue as a modeless dialog's
// loop hands it its input.

#include "dialog_fixture.h"

namespace dialog_list_view_test {

using namespace dialog_fixture;

// Gives each test a new modeless dialog with a report-style list (id 10) above a read-only
// multiline text (id 11). SetUp fills the list so that row i reads "row" plus i in column 0 and i
// * 10 in column 1; the tests' expected numbers rest on these thirty rows.
class ListView : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dlg::dialog_template t;
        t.number = 950;
        t.caption = u"Rows";
        t.units = dlg::units(0, 0, 200, 100);
        t.controls = {
            dlg::control_template{10, dlg::control_kind::list_view, dlg::units(0, 0, 200, 70),
                                  dlg::style::visible | dlg::style::tab_stop | dlg::style::report,
                                  u""},
            dlg::control_template{11, dlg::control_kind::edit, dlg::units(0, 72, 200, 28),
                                  dlg::style::visible | dlg::style::tab_stop |
                                      dlg::style::multiline | dlg::style::read_only,
                                  u""},
        };
        dialog_ = system_->create_dialog(t, nullptr, {}, 0);
        ASSERT_NE(dialog_, nullptr);
        list_ = system_->item(dialog_, 10);
        edit_ = system_->item(dialog_, 11);
        // The columns go in before the rows, because list_set_text refuses a column that does not
        // exist yet.
        system_->list_insert_column(list_, 0, u"Name", 80);
        system_->list_insert_column(list_, 1, u"Value", 40);
        for (int i = 0; i < 30; ++i) {
            const int row = system_->list_insert_row(list_, i, u"row" + Number(i));
            system_->list_set_text(list_, row, 1, Number(i * 10));
        }
    }
    // Widening char by char is enough here, since decimal digits and the minus sign have the same
    // values in UTF-16.
    static std::u16string Number(int n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    // What a modeless dialog's loop does with the queue.
    void Pump() {
        platform::window::message m;
        while (platform::window::peek_message(&m, true)) {
            // translate_input gets each message first, and only what it declines is dispatched, so
            // no message is handled twice. The loop ends once the queue is empty and does not wait
            // for more.
            if (!system_->translate_input(m))
                platform::window::dispatch_message(m);
        }
    }
    // Gives the middle of a row in screen coordinates. shown_row counts from the first row in
    // view, so it equals the row's index only while the list is unscrolled. With a header of 18
    // and rows of 16 pixels, row 2 lies 18 + 1 + 32 + 8 = 59 pixels below the list's top.
    dlg::point RowPoint(int shown_row) {
        const dlg::rect r = system_->screen_rect(list_);
        return {r.left + 20, r.top + system_->list_header_height(list_) + 1 +
                                 shown_row * system_->list_row_height(list_) +
                                 system_->list_row_height(list_) / 2};
    }
    dlg::handle dialog_ = nullptr;
    dlg::handle list_ = nullptr;
    dlg::handle edit_ = nullptr;
};

TEST_F(ListView, RowsHoldOneTextPerColumn) {
    EXPECT_EQ(system_->list_row_count(list_), 30);
    EXPECT_EQ(system_->list_text(list_, 3, 0), u"row3");
    EXPECT_EQ(system_->list_text(list_, 3, 1), u"30");
    EXPECT_EQ(system_->list_text(list_, 3, 2), u"") << "no such column";
    EXPECT_FALSE(system_->list_set_text(list_, 3, 2, u"x"));
    EXPECT_FALSE(system_->list_set_text(list_, 30, 0, u"x"));
    // Inserting at 0 pushes the old columns right, so column 1 now holds what column 0 held; the
    // call returns the new column's index.
    EXPECT_EQ(system_->list_insert_column(list_, 0, u"No.", 0), 0);
    EXPECT_EQ(system_->list_text(list_, 3, 1), u"row3") << "the texts moved with their columns";
    // An index past the end appends: rows 0 to 29 exist, so 99 becomes 30.
    EXPECT_EQ(system_->list_insert_row(list_, 99, u"last"), 30);
    // Clearing drops the rows but keeps the columns, the two from SetUp and the one inserted
    // above.
    system_->list_clear(list_);
    EXPECT_EQ(system_->list_row_count(list_), 0);
    EXPECT_EQ(system_->list_column_count(list_), 3);
}

TEST_F(ListView, APointerClickSelectsTheRowUnderIt) {
    ClickAt(RowPoint(2));
    Pump();
    EXPECT_EQ(system_->list_selection(list_), 2);
    EXPECT_EQ(system_->focus(), list_);
    const dlg::rect r = system_->screen_rect(list_);
    ClickAt({r.left + 20, r.top + 2});  // the header
    Pump();
    EXPECT_EQ(system_->list_selection(list_), 2);
}

TEST_F(ListView, KeysMoveTheSelectionAndKeepItInView) {
    system_->set_focus(list_);
    // With nothing selected, Down picks the first row and not the second.
    Key("Down");
    Pump();
    EXPECT_EQ(system_->list_selection(list_), 0);
    Key("End");
    Pump();
    EXPECT_EQ(system_->list_selection(list_), 29);
    const int shown = system_->list_visible_rows(list_);
    EXPECT_LT(shown, 30);
    // End scrolls until the last row is the bottom one in view: if 10 rows fit, the top row is 20.
    EXPECT_EQ(system_->list_top(list_), 30 - shown);
    // Home already reaches row 0, so the Up after it shows that the selection neither wraps nor
    // clears.
    Key("Home");
    Key("Up");
    Pump();
    EXPECT_EQ(system_->list_selection(list_), 0);
    EXPECT_EQ(system_->list_top(list_), 0);
}

TEST_F(ListView, TheWheelScrollsTheListUnderThePointerWithinItsRows) {
    MoveTo(RowPoint(1));
    platform::input::testing::push_mouse_wheel(input_, -1.0f);
    Pump();
    EXPECT_EQ(system_->list_top(list_), 3);
    // Twenty more notches of three rows ask for row 63, so the list must stop at its last full
    // view.
    for (int i = 0; i < 20; ++i)
        platform::input::testing::push_mouse_wheel(input_, -1.0f);
    Pump();
    EXPECT_EQ(system_->list_top(list_), 30 - system_->list_visible_rows(list_));
    // Forty notches back are 120 rows, far more than there are, and the top stops at 0.
    platform::input::testing::push_mouse_wheel(input_, 40.0f);
    Pump();
    EXPECT_EQ(system_->list_top(list_), 0);
}

TEST_F(ListView, AReadOnlyTextScrollsByLine) {
    std::u16string text;
    for (int i = 0; i < 12; ++i)
        text += u"line " + Number(i) + u"\r\n";
    system_->set_text(edit_, text);
    EXPECT_EQ(system_->edit_lines(edit_).size(), 13u) << "twelve lines and the empty last";
    system_->set_focus(edit_);
    Key("Down");
    Pump();
    EXPECT_EQ(system_->edit_first_line(edit_), 1);
    for (int i = 0; i < 8; ++i)
        Key("PageDown");
    Pump();
    const int shown = (system_->client_rect(edit_).height() - 4) / system_->font(edit_)->height();
    EXPECT_EQ(system_->edit_first_line(edit_), 13 - shown);
    for (int i = 0; i < 8; ++i)
        Key("PageUp");
    Key("Up");
    Pump();
    EXPECT_EQ(system_->edit_first_line(edit_), 0);
    EXPECT_EQ(system_->text(edit_), text) << "read-only: the keys changed nothing";
}

TEST_F(ListView, AControlMadeLaterLiesBelowTheOneNamed) {
    // The last argument names the sibling to be placed under. Children are kept from the top down,
    // so the new control lands between the list and the text.
    const dlg::handle made = system_->create_control(dialog_, dlg::control_kind::image_view, 0, 0,
                                                     {1, 2, 30, 40}, u"", list_);
    ASSERT_NE(made, nullptr);
    const std::vector<dlg::handle>& children = system_->state(dialog_)->children;
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], list_);
    EXPECT_EQ(children[1], made);
    // The style passed was 0, without the visible flag.
    EXPECT_FALSE(system_->is_visible(made));
    system_->set_id(made, 77);
    EXPECT_EQ(system_->item(dialog_, 77), made);
    // A control needs a parent, so the call yields null without one.
    EXPECT_EQ(system_->create_control(nullptr, dlg::control_kind::label, 1, 0, {}, u"", nullptr),
              nullptr);
}

}  // namespace dialog_list_view_test
