// The dialog utilities: the dialog font through changes of resolution, the
// scaled font's edge cases, a control fitted to its text, the combo box's
// drop-down width, the repaint subclass, a control moved down, the reset
// question, and the scripts' text input over template 136.

#include <cmath>
#include <limits>

#include "app/shell_hooks.h"
#include "app/text_input.h"
#include "base/files/file_kinds.h"
#include "dialog_shell_fixture.h"
#include "platform/png_writer.h"
#include "shell/dialog_utilities.h"
#include "shell/text_input_window.h"
#include "support/pak_fixture.h"

namespace dialog_utilities_test {

using namespace shell_dialog_testing;

// Calls the shell's dialog helpers directly and reads the outcome back from the dialog system:
// fonts, bounds, procedures, erase counts and drawn pictures. Begin opens a session for a
// template, create_dialog makes the window in it, and System() then reaches that same session, so
// a dialog has to be opened before System() is used. Tests that need just any dialog take
// OpenPlain, while the combo box and image view tests build small templates of their own. The
// scripted text input goes the long way, from a request through the main window's message to the
// answer.
class DialogUtilities : public ShellDialogTest {
protected:
    // A modeless text input dialog (template 136) in a session of its own.
    dlg::handle OpenPlain() {
        const dlg::dialog_template* t = shell_->templates().find(136);
        dlg::dialog_system* s = shell_->Begin(*t);
        // The empty third argument is the place where the image view test passes its message
        // handler, so this dialog has none of its own.
        return s->create_dialog(*t, nullptr, {}, 0);
    }
    static FontSpec Description(std::int32_t height) {
        FontSpec f{};
        // As in a Windows LOGFONT, a negative height is the em size and not the cell height, so
        // -12 asks for an em of 12 pixels.
        f.logfont.lfHeight = height;
        f.logfont.lfWeight = 400;
        f.logfont.lfQuality = 4;
        return f;
    }
};

TEST_F(DialogUtilities, TheDialogFontFollowsTheResolutionAndComesBack) {
    const dlg::handle d = OpenPlain();
    shell::DialogFontHolder holder(System());
    holder.apply(d, Description(-12), false, true);
    ASSERT_NE(holder.record(), nullptr);
    EXPECT_EQ(holder.record()->description.logfont.lfQuality, 5) << "ClearType for antialiased";
    EXPECT_EQ(System().font(d)->request().em_pixels, 12);
    // The two font pointers are compared, not the sizes, so the button must share the dialog's
    // font object.
    EXPECT_EQ(System().font(System().item(d, IDOK)), System().font(d)) << "children too";

    // The DPI is in the high word, as in the message for a DPI change. 144 / 96 = 1.5, and 12 *
    // 1.5 = 18 pixels.
    EXPECT_TRUE(holder.apply_size(144u << 16, true, false));
    EXPECT_EQ(System().font(d)->request().em_pixels, 18);
    EXPECT_FLOAT_EQ(holder.record()->scale, 1.5f);
    // The size is worked out from the description each time, not from the font in use, so going
    // back to 96 gives exactly 12 and changes do not add up.
    EXPECT_TRUE(holder.apply_size(96u << 16, true, false));
    EXPECT_EQ(System().font(d)->request().em_pixels, 12);

    // A font made again at the same size would have equal numbers, so only the pointer can show
    // that nothing happened.
    const dlg::font_ptr same = System().font(d);
    EXPECT_FALSE(holder.apply_size(96u << 16, true, false)) << "the same scale does nothing";
    EXPECT_EQ(System().font(d), same);
    EXPECT_TRUE(holder.apply_size(96u << 16, true, true)) << "unless forced";
    // A control that put another font on the dialog: the same scale makes
    // the font again.
    System().set_font(d, shell::MakeDialogFontOf(Description(-20)), false);
    EXPECT_TRUE(holder.apply_size(96u << 16, true, false));
    EXPECT_EQ(System().font(d)->request().em_pixels, 12);
    // Without a DPI in the message, the screen's scale.
    dpi_scale_ = 2.0f;
    // The high word is 0, so dpi_scale_ counts instead: 12 * 2.0 = 24.
    EXPECT_TRUE(holder.apply_size(0, true, false));
    EXPECT_EQ(System().font(d)->request().em_pixels, 24);

    // The holder is reset while the dialog still exists, so that the removal of the font can be
    // seen on it.
    holder.reset();
    EXPECT_EQ(holder.record(), nullptr);
    EXPECT_EQ(System().font(d), nullptr) << "the font is taken off the dialog";
    System().destroy_window(d);
}

TEST_F(DialogUtilities, AScaleThatIsNoUsableNumberCountsAsOne) {
    // A simple test for values of zero or less would catch only the last two: NaN fails every
    // ordered comparison, and infinity is greater than zero.
    const float cases[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), -2.0f, 0.0f};
    for (float scale : cases) {
        // A new record for each scale, so that a font from the pass before cannot hide a failure.
        shell::DialogFontRecord record;
        record.description = Description(-12);
        ASSERT_TRUE(shell::CreateScaledDialogFont(record, scale)) << scale;
        EXPECT_EQ(record.font->request().em_pixels, 12) << scale;
        EXPECT_FLOAT_EQ(record.scale, 1.0f) << scale;
    }
}

TEST_F(DialogUtilities, TheSizeFactorMultipliesAndTheHeightIsTruncated) {
    shell::DialogFontRecord record;
    // -13 * 1.5 = -19.5, and dropping the fraction gives -19, an em of 19; rounding away from zero
    // would give 20. The record keeps the product of both factors, 1.5 * 1.0.
    record.description = Description(-13);
    record.description.scale = 1.5f;
    ASSERT_TRUE(shell::CreateScaledDialogFont(record, 1.0f));
    EXPECT_EQ(record.font->request().em_pixels, 19) << "-19.5 truncated";
    EXPECT_FLOAT_EQ(record.scale, 1.5f);
}

TEST_F(DialogUtilities, AFontThatCannotBeMadeKeepsTheRecord) {
    shell::DialogFontRecord record;
    record.description = Description(-12);
    ASSERT_TRUE(shell::CreateScaledDialogFont(record, 1.0f));
    const dlg::font_ptr kept = record.font;
    // Far beyond any font size: the height saturates and no font comes.
    EXPECT_FALSE(shell::CreateScaledDialogFont(record, 1e30f));
    // Font and scale change together or not at all: after the failure the record still pairs the
    // old font with 1.0.
    EXPECT_EQ(record.font, kept);
    EXPECT_FLOAT_EQ(record.scale, 1.0f);
}

TEST_F(DialogUtilities, FitControlToTextTakesItsHeightPlusTheTextWidth) {
    const dlg::handle d = OpenPlain();
    const dlg::handle ok = System().item(d, IDOK);
    const dlg::rect before = System().state(ok)->bounds;
    ASSERT_TRUE(shell::FitControlToText(System(), ok));
    const dlg::rect after = System().state(ok)->bounds;
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.height(), before.height());
    // The control's height serves as the margin around the text: a button 20 high with a text 16
    // wide becomes 36 wide. Left and top stay, so it grows to the right.
    EXPECT_EQ(after.width(), before.height() + System().font(ok)->text_width(u"OK"));
    const dlg::handle prompt = System().item(d, kTextInputPromptControl);
    const dlg::rect empty_before = System().state(prompt)->bounds;
    // The prompt of template 136 is empty until a request fills it. The call then reports false
    // and leaves the bounds alone, rather than shrinking the control to its height.
    EXPECT_FALSE(shell::FitControlToText(System(), prompt)) << "an empty text";
    EXPECT_EQ(System().state(prompt)->bounds, empty_before);
    EXPECT_FALSE(shell::FitControlToText(System(), d)) << "no parent";
    System().destroy_window(d);
}

TEST_F(DialogUtilities, TheDropDownListWidensToItsWidestItem) {
    dlg::dialog_template t;
    t.number = 950;
    t.units = dlg::units(0, 0, 100, 60);
    t.controls = {dlg::control_template{5, dlg::control_kind::combo_box, dlg::units(4, 4, 40, 60),
                                        dlg::style::visible, u""}};
    shell_->templates().add(t);
    dlg::dialog_system* s = shell_->Begin(t);
    const dlg::handle d = s->create_dialog(t, nullptr, {}, 0);
    const dlg::handle combo = s->item(d, 5);
    const int narrow = s->combo_dropped_width(combo);
    shell::FitComboDropWidth(*shell_, combo);
    EXPECT_EQ(s->combo_dropped_width(combo), narrow) << "an empty combo box";
    s->combo_add(combo, u"A");
    s->combo_add(combo, u"A much, much longer item than the box");
    shell::FitComboDropWidth(*shell_, combo);
    // The room for the scroll bar is added even though two items hardly need one.
    EXPECT_EQ(s->combo_dropped_width(combo),
              s->font(combo)->text_width(u"A much, much longer item than the box") +
                  shell::kVerticalScrollWidth);
    s->destroy_window(d);
}

TEST_F(DialogUtilities, TheRepaintSubclassErasesEveryPaintUntilItIsRemoved) {
    const dlg::handle d = OpenPlain();
    shell::SetRepaintSubclass(*shell_, d);
    const dlg::window_procedure installed = System().procedure(d);
    shell::SetRepaintSubclass(*shell_, d);
    // The tags identify the installed procedure. A second layer on top of the first could erase
    // twice for one paint, where the count below allows one.
    EXPECT_EQ(System().procedure(d).tag, installed.tag) << "installing twice changes nothing";
    // Only the difference counts, because the dialog may have been erased before this point.
    const int erases = System().state(d)->erases;
    System().send_message(d, WM_PAINT, 0, 0);
    EXPECT_EQ(System().state(d)->erases, erases + 1);
    EXPECT_FALSE(System().state(d)->needs_paint) << "the dialog still paints";
    // Null removes the subclass without naming the dialog, so the helper itself must remember
    // where it was installed. The window's user data is cleared as well.
    shell::SetRepaintSubclass(*shell_, nullptr);
    EXPECT_EQ(System().user_data(d), nullptr);
    System().send_message(d, WM_PAINT, 0, 0);
    EXPECT_EQ(System().state(d)->erases, erases + 1);
    System().destroy_window(d);
}

TEST_F(DialogUtilities, MoveDialogControlMovesDownKeepingTheSize) {
    const dlg::handle d = OpenPlain();
    const dlg::rect before = System().state(System().item(d, IDOK))->bounds;
    shell::MoveDialogControl(*shell_, d, IDOK, 9);
    // The 9 is added to the bounds as it is, with no conversion from dialog units. Comparing the
    // whole rectangle also shows that width and height stay.
    EXPECT_EQ(System().state(System().item(d, IDOK))->bounds, before.offset(0, 9));
    System().destroy_window(d);
}

TEST_F(DialogUtilities, TheResetQuestionIsAskedWithNoAsItsDefault) {
    // The answers are used up in order: Yes for the first question, No for the second. The third
    // finds none left.
    platform::window::script_message_box_answers({IDYES, IDNO});
    EXPECT_TRUE(shell::AskResetPage(Shell.MainWindow));
    EXPECT_FALSE(shell::AskResetPage(Shell.MainWindow));
    // Nobody answers: the default button, No.
    EXPECT_FALSE(shell::AskResetPage(Shell.MainWindow));
}

TEST_F(DialogUtilities, AScriptsTextInputOpensTemplate136AndReturnsItsText) {
    ShellHooks().window.text_input_dialog.Set([this](void* owner, TextInputDialog& dialog) {
        return shell::RunTextInputDialog(*shell_, owner, dialog);
    });
    std::u16string prompt;
    // Each step waits until its condition holds and then acts. The first condition tests system()
    // before using it, since there is no session until the dialog opens.
    dialog_testing::Script script;
    script
        .When(
            "the dialog", [&] { return shell_->system() && System().find_dialog(136); },
            [&] {
                // The prompt is copied while the dialog is open, because its controls are gone by
                // the time the test checks it.
                prompt = System().item_text(System().find_dialog(136), kTextInputPromptControl);
                Type(" Lee");
            })
        .When(
            "typed",
            [&] {
                // Return is pressed only after the typed text has arrived. "Ann Lee" also shows
                // that typing adds to the given text: had "Ann" been replaced, this condition
                // would never hold.
                return System().item_text(System().find_dialog(136), kTextInputEditControl) ==
                       u"Ann Lee";
            },
            [&] { Key("Return"); });
    // The script must be in place before the messages are dispatched, because the dialog opens and
    // is answered inside that loop.
    Drive(script);
    const auto request = RequestTextInput(u"Your name?", u"Ann");
    // The main window opens it on its message 1047.
    platform::window::message m;
    while (platform::window::peek_message(&m, true))
        platform::window::dispatch_message(m);
    EXPECT_TRUE(script.finished()) << script.failure;
    EXPECT_EQ(prompt, u"Your name?");
    EXPECT_EQ(request->state, 3);
    EXPECT_EQ(request->confirmed, 1);
    EXPECT_EQ(request->text, u"Ann Lee");
    // The request is kept outside the fixture, so it is cleared here and not left for the next
    // test.
    ClearTextInputRequest();
}

TEST_F(DialogUtilities, TheImageViewDrawsTheIconOverItsWholeControl) {
    pak_testing::ProgramFolder folder;
    InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    // Four different colours, so that one pixel can stand for its position: (1, 1) is index 1 * 2
    // + 1 = 3, the white one checked below.
    const std::uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    pak_testing::Bytes png;
    ASSERT_TRUE(platform::encode_png(2, 2, pixels, true, &png));
    folder.Write("bmp/icon100.png", png);

    dlg::dialog_template t;
    t.number = 951;
    t.units = dlg::units(0, 0, 80, 60);
    t.controls = {dlg::control_template{1200, dlg::control_kind::image_view,
                                        dlg::units(4, 4, 32, 32), dlg::style::visible, u""}};
    // Declared before the dialog because the handler holds a reference to it and can be called as
    // long as the dialog lives.
    shell::ImageView view;
    dlg::dialog_system* s = shell_->Begin(t);
    const dlg::handle d = s->create_dialog(
        t, nullptr,
        [&](dlg::handle, std::uint32_t m, std::uintptr_t, std::intptr_t lp) -> std::intptr_t {
            // For this message lp carries the address of the drawing details. The view's own
            // result is passed back, and other messages get 0, not handled.
            if (m == WM_DRAWITEM)
                return view.DrawImageStretched(*reinterpret_cast<const dlg::draw_item_info*>(lp));
            return 0;
        },
        0);
    ASSERT_TRUE(view.Attach(*s, d, 1200));
    EXPECT_EQ(view.control_id(), 1200);
    // Presenting paints the dialog, which sends WM_DRAWITEM to the handler, and the view's drawing
    // then appears among the control's pictures.
    s->present();
    const dlg::handle control = s->item(d, 1200);
    // A reference into the control's state, so it may be used only until ReleaseImageView destroys
    // the control.
    const auto& drawn = s->state(control)->pictures;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].destination, s->client_rect(control));
    EXPECT_TRUE(drawn[0].linear);
    ASSERT_NE(drawn[0].pixels, nullptr);
    EXPECT_EQ(drawn[0].pixels->width, 2u);
    EXPECT_EQ(drawn[0].pixels->at(1, 1), 0xFFFFFFFFu);
    // Releasing removes the control's window as well as the picture, and the number goes back to
    // 0. The dialog itself stays and is destroyed separately.
    view.ReleaseImageView();
    EXPECT_FALSE(s->is_window(control));
    EXPECT_EQ(view.control_id(), 0);
    s->destroy_window(d);
}

TEST_F(DialogUtilities, AMissingIconLeavesTheViewEmpty) {
    pak_testing::ProgramFolder folder;
    InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    const dlg::handle d = OpenPlain();
    shell::ImageView view;
    // The control exists in template 136 and no icon was written to the folder, so the picture is
    // what makes Attach fail. The log line confirms that cause.
    EXPECT_FALSE(view.Attach(System(), d, IDOK));
    EXPECT_TRUE(Logged(u"ImageView: the icon picture is missing"));
    System().destroy_window(d);
}

}  // namespace dialog_utilities_test
