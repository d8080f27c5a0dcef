// The screenshot upload (template 142) against a loopback information
// server: the rules shown whole, the server's refusals, the title's checks,
// the question, the form sent and the answers.

#include <filesystem>
#include <fstream>
#include <string>

#include "app/window_menu.h"
#include "app/window_ports.h"
#include "base/ports.h"
#include "online_fixture.h"
#include "platform/path.h"
#include "shell/shell_dialog_port.h"
#include "shell/upload_dialog.h"
#include "support/temp_dir.h"

namespace upload_dialog_test {

using namespace online_testing;

// The dialog asks for the rules page first and posts the form to the second page, so a complete
// run leaves two requests. Both keys carry the `..` unresolved.
constexpr const char* kRules = "/orbelle_4/../ss_regulation.php";
constexpr const char* kUpload = "/orbelle_4/../ss_upload.php";

// The content of the form part `name`; "(none)" when it was not sent.
std::string Part(const net_testing::ServedRequest& request, const std::string& name) {
    for (const auto& part : request.parts) {
        if (part.name == name)
            return part.content;
    }
    // Differs from an empty string, so a part that was not sent cannot pass for one sent without
    // content.
    return "(none)";
}

// Runs the dialog over a small file standing in a temporary folder. What is to happen inside the
// dialog is queued on `idle_` before Run is called, because the call returns only after the dialog
// has ended. What the steps saw is kept in members and checked afterwards.
class UploadScreenshot : public OnlineDialogTest {
protected:
    void SetUp() override {
        OnlineDialogTest::SetUp();
        // The bytes are the ones the first test expects back in the form's "ss" part.
        shot_ = dir_.write("ss/shot.png", "PNGDATA");
        path_ = platform::from_native(shot_.string());
    }

    // The wait conditions call this before the dialog is up, so a shell without a window system
    // counts as no dialog.
    dlg::handle Dialog() { return shell_->system() ? System().find_dialog(142) : nullptr; }

    // When the dialog is up: types `title`, sets the spoiler box and presses
    // Upload.
    void Fill(const std::string& title, bool spoiler) {
        // `title` and `spoiler` are captured by value, since the step runs later, inside Run, when
        // the arguments of Fill are gone.
        idle_.When(
            "the dialog", [this] { return Dialog() != nullptr; },
            [this, title, spoiler] {
                // The rules and the focus are read before the button is pressed: the press can end
                // the dialog, and its controls with it.
                rules_ = System().item_text(Dialog(), shell::kUploadRules);
                focused_ = System().focus() == System().item(Dialog(), shell::kUploadTitle);
                System().set_item_text(Dialog(), shell::kUploadTitle, platform::from_native(title));
                System().check_button(Dialog(), shell::kUploadSpoiler,
                                      spoiler ? BST_CHECKED : BST_UNCHECKED);
                System().send_message(Dialog(), WM_COMMAND, shell::kUploadButton, 0);
            });
    }

    std::intptr_t Run() {
        Turning();
        return shell::RunUploadScreenshot(*shell_, config_, Shell.MainWindow, path_);
    }

    testing_support::temp_dir dir_;
    std::filesystem::path shot_;
    std::u16string path_;
    std::u16string rules_;
    bool focused_ = false;
};

TEST_F(UploadScreenshot, TheRulesAreShownWholeAndTheFormCarriesTitleSpoilerAndFile) {
    server_.Answer(kRules, "*Rules\r\nBe kind.");
    server_.Answer(kUpload, "100 Thanks\r\n");
    // One answer is enough for two boxes: Yes goes to the question, and the box with the server's
    // reply needs none.
    answers_ = {IDYES};
    Fill("My shot", true);
    // A successful upload gives -1 as well, just like a cancel or a failure in the tests below, so
    // only the boxes tell the outcomes apart.
    EXPECT_EQ(Run(), -1) << idle_.failure;
    // The leading asterisk stays in the text shown. Without it the page's answer is taken as a
    // refusal.
    EXPECT_EQ(rules_, u"*Rules\r\nBe kind.");
    EXPECT_TRUE(focused_) << "the title has the focus";
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, u"My shot\r\n" + Text(179) + u"\r\n" + Text(177));
    EXPECT_EQ(boxes_[0].caption, GetConfirmationCaption());
    // MB_DEFBUTTON2 makes No the default, so a stray Enter does not send the picture.
    EXPECT_EQ(boxes_[0].flags,
              static_cast<std::uint32_t>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    // From "100 Thanks\r\n" the number, the space and the line end are removed.
    EXPECT_EQ(boxes_[1].text, u"Thanks");
    EXPECT_EQ(boxes_[1].caption, GetInformationCaption());

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    const net_testing::ServedRequest& post = requests[1];
    ASSERT_EQ(post.parts.size(), 3u);
    EXPECT_EQ(Part(post, "ss"), "PNGDATA");
    EXPECT_EQ(Part(post, "comment"), "My shot");
    EXPECT_EQ(Part(post, "secret"), "1");
    for (const auto& part : post.parts) {
        if (part.name == "ss") {
            // Each UTF-16 unit is narrowed to one char, which gives the same text for an ASCII
            // path.
            EXPECT_EQ(part.filename, std::string(path_.begin(), path_.end())) << "by its path";
        }
    }
}

TEST_F(UploadScreenshot, TheServersAnswersChooseTheBox) {
    struct Case {
        const char* answer;
        std::u16string text;  // empty: text 167
        bool error;
    };
    // The leading number picks the box. 100 shows the server's words as information and 403 shows
    // them as an error; "42 x" is an error whose words are dropped for text 167. An answer with
    // nothing in it shows "Error".
    const std::vector<Case> cases = {
        {"100 Thanks\r\n", u"Thanks", false},
        {"403 Denied\n", u"Denied", true},
        {"42 x\n", u"", true},
        {"", u"Error", true},
        {"100 \x82\xa0\n", u"\u3042", false},  // code page 932
    };
    // Set once for five runs of the dialog, while the upload's answer is replaced on each pass.
    server_.Answer(kRules, "*Rules");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        server_.Answer(kUpload, c.answer);
        // The boxes are checked by index, so those of the previous pass must go first.
        boxes_.clear();
        answers_ = {IDYES};
        Fill("A title", false);
        EXPECT_EQ(Run(), -1) << idle_.failure;
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[1].text, c.text.empty() ? Text(167) : c.text);
        EXPECT_EQ(boxes_[1].caption, c.error ? GetErrorCaption() : GetInformationCaption());
        EXPECT_EQ(boxes_[1].flags, static_cast<std::uint32_t>(MB_OK));
        // The server's log grows over the passes, which makes the last request this pass's form.
        EXPECT_EQ(Part(server_.Requests().back(), "secret"), "0") << "no spoiler";
    }
}

TEST_F(UploadScreenshot, AnEmptyTitleIsAskedForAndAnswerNoKeepsTheDialog) {
    server_.Answer(kRules, "*Rules");
    server_.Answer(kUpload, "100 ok");
    // Used up in order: OK for the notice about the empty title, No for the first question, Yes
    // for the second. The fourth box shows the server's reply.
    answers_ = {IDOK, IDNO, IDYES};
    Fill("", false);
    idle_
        .Then("still open: answer No",
              [this] {
                  EXPECT_NE(Dialog(), nullptr);
                  // Three spaces are not an empty title. They pass the check and are sent
                  // untrimmed, as the last line of the test shows.
                  System().set_item_text(Dialog(), shell::kUploadTitle, u"   ");
                  System().send_message(Dialog(), WM_COMMAND, shell::kUploadButton, 0);
              })
        .Then("still open: a title of spaces uploads", [this] {
            EXPECT_NE(Dialog(), nullptr);
            // IDOK is the command a dialog gets for Enter, and it leads to the question just as
            // the button does.
            System().send_message(Dialog(), WM_COMMAND, IDOK, 0);
        });
    EXPECT_EQ(Run(), -1) << idle_.failure;
    ASSERT_EQ(boxes_.size(), 4u);
    EXPECT_EQ(boxes_[0].text, Text(176));
    EXPECT_EQ(boxes_[0].caption, GetInformationCaption());
    EXPECT_EQ(boxes_[1].text.substr(0, 5), u"   \r\n");
    EXPECT_EQ(boxes_[3].text, u"ok");
    // The rules and one form: neither the empty title nor the No sent anything.
    ASSERT_EQ(server_.RequestCount(), 2u);
    EXPECT_EQ(Part(server_.Requests()[1], "comment"), "   ");
}

TEST_F(UploadScreenshot, ARefusalOrAFailedRequestEndsTheDialogAtOnce) {
    // A refusal in code page 932.
    server_.Answer(kRules, "\x82\xa0 closed");
    // No step is queued, because no dialog has to be worked: the text lacks the leading asterisk
    // and goes straight into an error box.
    EXPECT_EQ(Run(), -1) << idle_.failure;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, u"\u3042 closed");
    EXPECT_EQ(boxes_[0].caption, GetErrorCaption());

    // Network use switched off: the request fails at once.
    boxes_.clear();
    Settings.ConnectNetwork = 0;
    EXPECT_EQ(Run(), -1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, Text(167));
    // Switched on again so that the next failure comes from the stopped server and not from this
    // setting.
    Settings.ConnectNetwork = 1;

    // No server.
    boxes_.clear();
    server_.Stop();
    EXPECT_EQ(Run(), -1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, Text(167));
    EXPECT_EQ(boxes_[0].caption, GetErrorCaption());
}

TEST_F(UploadScreenshot, CancelEndsWithMinusOneAndAFailedUploadShows167) {
    server_.Answer(kRules, "*Rules");
    idle_.When(
        "the dialog", [this] { return Dialog() != nullptr; },
        [this] { System().send_message(Dialog(), WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(Run(), -1) << idle_.failure;
    EXPECT_TRUE(boxes_.empty());
    // Just the rules were fetched; a cancel asks no question and posts nothing.
    EXPECT_EQ(server_.RequestCount(), 1u);

    // The upload page is gone by the time of the upload.
    answers_ = {IDYES};
    Fill("x", false);
    const std::u16string missing = path_ + u".gone";
    Turning();
    // A missing file does not keep the dialog from opening. It comes out after the Yes, as the
    // second box. `boxes_` was still empty from the cancelled run, so both boxes belong to this
    // one.
    EXPECT_EQ(shell::RunUploadScreenshot(*shell_, config_, Shell.MainWindow, missing), -1);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, Text(167)) << "the file cannot be sent";
}

TEST_F(UploadScreenshot, TheWindowsCommandReachesTheDialogThroughThePort) {
    server_.Answer(kRules, "*Rules");
    shell::ShellDialogsPort port(*shell_, config_);
    idle_.When(
        "the dialog", [this] { return Dialog() != nullptr; },
        [this] { System().send_message(Dialog(), WM_COMMAND, IDCANCEL, 0); });
    Turning();
    // The port gives back the dialog's own result, and the single request shows that the rules
    // were loaded on this way too.
    EXPECT_EQ(port.UploadScreenshot(Shell.MainWindow, path_), -1) << idle_.failure;
    EXPECT_EQ(server_.RequestCount(), 1u);
}

}  // namespace upload_dialog_test
