// The About box (template 128) and the screen-mode failure notice
// (template 130): their texts, the icon's view and its fallback, the
// layout, and the answers the main window gets.

#include <string>

#include "base/files/file_kinds.h"
#include "base/text/localized_text.h"
#include "base/text/product_info.h"
#include "dialog_shell_fixture.h"
#include "platform/format.h"
#include "platform/png_writer.h"
#include "shell/about_box.h"
#include "shell/screen_mode_notice.h"
#include "shell/shell_dialog_port.h"
#include "support/pak_fixture.h"

namespace dialog_about_test {

using namespace shell_dialog_testing;

// The minor number is padded to two digits, so 5 gives "05" and 34 stays. Revision 1 becomes "a",
// 2 "b" and 26 "z", while 0 adds no letter. The notice follows on a new line after one blank, and
// that blank stays even when the notice is empty.
TEST(VersionText, TheRevisionBecomesALetterAfterTheVersion) {
    EXPECT_EQ(shell::FormatVersionText(u"Orbelle", 1, 5, 2, u"(c) Holder"),
              u"Orbelle Ver.1.05b\r\n (c) Holder");
    EXPECT_EQ(shell::FormatVersionText(u"Orbelle", 1, 5, 1, u"L"), u"Orbelle Ver.1.05a\r\n L");
    EXPECT_EQ(shell::FormatVersionText(u"Orbelle", 1, 5, 0, u"L"), u"Orbelle Ver.1.05\r\n L");
    EXPECT_EQ(shell::FormatVersionText(u"N", 12, 34, 26, u""), u"N Ver.12.34z\r\n ");
}

// Equal addresses from two calls show that the text is kept and handed out by reference, not built
// again for each caller.
TEST(VersionText, TheProgramsTextIsMadeOnceFromItsVersion) {
    const LegalNotice notice = GetLegalNotice();
    const std::u16string& text = shell::AboutVersionText();
    EXPECT_EQ(text, shell::FormatVersionText(GetProductInfo(), notice.major, notice.minor,
                                             notice.build, notice.text));
    EXPECT_EQ(&shell::AboutVersionText(), &text);
}

class AboutBox : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
    }
    // There is no dialog system until a dialog runs, so the shell is asked first; System() would
    // dereference null. This lets a script poll Box() from the start.
    dlg::handle Box() { return shell_->system() ? System().find_dialog(128) : nullptr; }

    // What a test wants to know of the box, copied out while it is up, because its windows are
    // gone once AboutVersion returns. The icon's kind starts as a value no test expects.
    struct Seen {
        std::u16string caption;
        std::u16string text;
        dlg::control_kind icon_kind = dlg::control_kind::dialog;
        bool icon_visible = false;
        int icons = 0;  // windows with the id 1201
        dlg::rect client;
        dlg::rect icon;
        dlg::rect version;
        int text_font_pixels = 0;
        std::size_t pictures = 0;
    };
    // Opens the box, reads it and closes it with `key`. AboutVersion blocks until the box ends, so
    // the reading is done by a script step inside its modal loop. The result is expected to be 0
    // for whichever key is used, and a single box is expected to log no nesting warning.
    Seen Open(const char* key = "Escape") {
        Seen seen;
        dialog_testing::Script script;
        script.When(
            "the box", [&] { return Box() != nullptr; },
            [&] {
                // Presents the box before it is read, so that the pictures counted below come from
                // a box that has been shown.
                System().present();
                const dlg::handle box = Box();
                seen.caption = System().text(box);
                seen.text = System().item_text(box, shell::kAboutText);
                const dlg::handle icon = System().item(box, shell::kAboutIcon);
                seen.icon_kind = System().state(icon)->kind;
                seen.icon_visible = System().is_visible(icon);
                // Looking up an item by id gives one handle and would hide a second window with
                // the same id, so the children are counted.
                for (dlg::handle c : System().state(box)->children)
                    seen.icons += System().id_of(c) == shell::kAboutIcon ? 1 : 0;
                seen.client = System().client_rect(box);
                seen.icon = System().state(icon)->bounds;
                const dlg::handle text = System().item(box, shell::kAboutText);
                seen.version = System().state(text)->bounds;
                seen.text_font_pixels = System().font(text)->request().em_pixels;
                seen.pictures = System().state(icon)->pictures.size();
                // The key goes last: it is queued input that ends the box, and the handles above
                // are of use only while the box is up.
                Key(key);
            });
        // The driver has to be in place before the box opens, since nothing after the opening call
        // runs until the box has closed.
        Drive(script);
        EXPECT_EQ(shell::ShellDialogsPort(*shell_).AboutVersion(Shell.MainWindow), 0);
        EXPECT_TRUE(script.finished()) << script.failure;
        EXPECT_EQ(Warnings(), 0);
        return seen;
    }
    // The program folder the box finds its picture in; a test that wants the picture writes it
    // here before calling Open.
    pak_testing::ProgramFolder folder_;
};

TEST_F(AboutBox, ShowsTheNameAndTheVersionInItsCaptionAndText) {
    const Seen seen = Open();
    EXPECT_EQ(seen.caption, u"About " + GetProductInfo());
    EXPECT_EQ(seen.text, shell::AboutVersionText());
    // 13 points at 96 dots per inch are 13 * 96 / 72 = 17.3, so 17 pixels.
    EXPECT_EQ(seen.text_font_pixels, 17) << "13 points";
}

// No picture is written to the folder here, so the template's own label keeps the icon's place.
// Closing with Return instead of Escape shows that both keys give the result 0.
TEST_F(AboutBox, WithoutThePictureTheIconControlStaysAndIsLaidOut) {
    const Seen seen = Open("Return");
    EXPECT_EQ(seen.icon_kind, dlg::control_kind::label);
    EXPECT_EQ(seen.icons, 1);
    // The icon: a square as high as the client area less its top margin
    // above and below; the text from 2 pixels right of it to 2 pixels
    // before the right edge, down to the bottom.
    const int side = seen.client.height() - 2 * seen.icon.top;
    // With a client height of 100 and a top margin of 10, the side would be 100 - 2 * 10 = 80.
    EXPECT_EQ(seen.icon.width(), side);
    EXPECT_EQ(seen.icon.height(), side);
    EXPECT_EQ(seen.version.left, seen.icon.right + 2);
    EXPECT_EQ(seen.version.right, seen.client.width() - 2);
    EXPECT_EQ(seen.version.bottom, seen.client.height());
}

TEST_F(AboutBox, WithThePictureItsViewTakesTheIconsPlaceAndId) {
    // Four pixels for the 2 by 2 picture encoded below; the array's length has to match width
    // times height.
    const std::uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    pak_testing::Bytes png;
    ASSERT_TRUE(platform::encode_png(2, 2, pixels, true, &png));
    folder_.Write("bmp/icon100.png", png);
    const Seen seen = Open();
    EXPECT_EQ(seen.icon_kind, dlg::control_kind::image_view);
    EXPECT_TRUE(seen.icon_visible);
    EXPECT_EQ(seen.icons, 1) << "the plain icon control went";
    EXPECT_EQ(seen.pictures, 1u) << "drawn stretched over the view";
    // The view keeps the square worked out from the client area, whatever the picture's own 2 by 2
    // size.
    EXPECT_EQ(seen.icon.width(), seen.client.height() - 2 * seen.icon.top);
}

// --- The screen-mode notice ---------------------------------------------------------------

class ScreenModeNotice : public ShellDialogTest {
protected:
    // Null until the notice is up, for the same reason as Box() above.
    dlg::handle Notice() { return shell_->system() ? System().find_dialog(130) : nullptr; }
    // Runs the notice for `mode`; `act` acts once it is up.
    std::intptr_t Run(std::int32_t mode, std::function<void()> act) {
        dialog_testing::Script script;
        // `act` has to end the notice. If it does not, the script gives up at last, the notice
        // ends with -2 and the check that the script finished fails.
        script.When(
            "the notice", [&] { return Notice() != nullptr; }, act);
        Drive(script);
        const std::intptr_t result =
            shell::ShellDialogsPort(*shell_).ScreenModeFailure(Shell.MainWindow, mode);
        EXPECT_TRUE(script.finished()) << script.failure;
        return result;
    }
    // For use inside `act` alone: once the notice has closed there is no dialog system to ask.
    bool Has(std::int32_t id) { return System().item(Notice(), id) != nullptr; }
};

// Mode 1 shows the window line and no hint; mode 0 shows the full-screen line with the hint. The
// three variables start as the opposite of what the first run expects, so a step that did not run
// would fail the test.
TEST_F(ScreenModeNotice, TheFailedModeChoosesTheLinesAndTheHint) {
    bool window_line = false;
    bool full_line = true;
    bool hint = true;
    Run(1, [&] {
        window_line = Has(shell::kModeWindowFailed);
        full_line = Has(shell::kModeFullScreenFailed);
        hint = Has(shell::kModeHint);
        Key("Escape");
    });
    EXPECT_TRUE(window_line);
    EXPECT_FALSE(full_line);
    EXPECT_FALSE(hint);

    std::u16string hint_text;
    std::u16string caption;
    // The first run leaves window_line true and full_line false, again the opposite of what is
    // expected here.
    Run(0, [&] {
        window_line = Has(shell::kModeWindowFailed);
        full_line = Has(shell::kModeFullScreenFailed);
        hint_text = System().item_text(Notice(), shell::kModeHint);
        caption = System().text(Notice());
        Key("Escape");
    });
    EXPECT_FALSE(window_line);
    EXPECT_TRUE(full_line);
    EXPECT_EQ(hint_text,
              platform::format(LocalizedTextTable::get(TextTable::system, 157),
                               std::u16string(LocalizedTextTable::get(TextTable::system, 93))));
    // Both sides of the comparison above come from the text tables; this check ties the hint to
    // actual words, with the inserted title in quotes.
    EXPECT_NE(hint_text.find(u"\"Full Screen Not Available\""), std::u16string::npos);
    EXPECT_EQ(caption, GetProductInfo());
}

// The answers are the standard button numbers: Resume and Return give 1 (IDOK), Escape gives 2
// (IDCANCEL) and Exit gives 7 (IDNO). The last two cases skip the buttons and send the command
// itself.
TEST_F(ScreenModeNotice, EachAnswerEndsWithItsNumber) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::intptr_t result;
    };
    // Goes straight to the notice's procedure, without the input queue that clicks and keys pass
    // through.
    const auto command = [this](std::int32_t id) {
        System().send_message(Notice(), WM_COMMAND, static_cast<std::uintptr_t>(id), 0);
    };
    const std::vector<Case> cases = {
        {"resume", [&] { Click(System().item(Notice(), shell::kModeResume)); }, 1},
        {"exit", [&] { Click(System().item(Notice(), shell::kModeExit)); }, 7},
        {"escape", [&] { Key("Escape"); }, 2},
        {"return", [&] { Key("Return"); }, 1},
        {"IDOK", [&] { command(IDOK); }, IDOK},
        {"IDNO", [&] { command(IDNO); }, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(0, c.act), c.result);
    }
    // Checked after six notices, so a refresh timer left behind by one of them would show here.
    EXPECT_EQ(shell_->ModalRefreshTimerCount(), 0u);
}

}  // namespace dialog_about_test
