// The update check against a loopback update server: the question, the
// answers that ask nothing, the download dialog (template 147) with its
// worker, its cancel and its errors, the start of the installer, and
// start-up's check.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell_hooks.h"
#include "app/startup.h"
#include "app/window_menu.h"
#include "base/store/registry.h"
#include "online_fixture.h"
#include "platform/path.h"
#include "shell/update_check.h"

namespace update_check_test {

using namespace online_testing;

// The download folder lies in a temporary folder of this program's own.
class TemporaryFolder : public ::testing::Environment {
public:
    // Redirects TMPDIR for the whole process to a freshly made directory, so whatever resolves its
    // temporary path through TMPDIR afterwards lands there. If mkdtemp fails, path_ stays empty,
    // TMPDIR keeps its old value and the destructor removes nothing.
    TemporaryFolder() {
        const char* base = std::getenv("TMPDIR");
        // An unset, empty or relative TMPDIR falls back to /tmp. mkdtemp rewrites the six X
        // characters in place, so the pattern has to be a mutable string.
        std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/updXXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            setenv("TMPDIR", path_.c_str(), 1);
        }
    }
    ~TemporaryFolder() override {
        // The error_code overload reports a failed removal through its argument, where the plain
        // one would throw out of a destructor.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};
// Initialising this constant runs the constructor before main, so TMPDIR is already changed when
// the first test starts. GoogleTest takes ownership of the environment, so nothing here deletes
// it.
const auto* const kTemporaryFolder = ::testing::AddGlobalTestEnvironment(new TemporaryFolder);

// Runs a real UpdateChecker against the loopback server. The base SetUp has to come first because
// it fills config_ and the server addresses that the checker is built from; idle_ is driven from
// SetUp on, and tests add their steps to it afterwards.
class UpdateCheck : public OnlineDialogTest {
protected:
    void SetUp() override {
        OnlineDialogTest::SetUp();
        checker_ = std::make_unique<shell::UpdateChecker>(*shell_, config_);
        Turning();
    }
    void TearDown() override {
        // The checker was built on *shell_, so it goes before the base class tears the shell
        // fixture down.
        checker_.reset();
        OnlineDialogTest::TearDown();
    }

    void AnswerUpdate(const std::string& body) { server_.Answer("/update.php", body); }

    // Without the trailing separator the path can also name a plain file, which the create-error
    // test relies on.
    std::filesystem::path Downloads() const {
        // The folder ends with a separator: its parent path is the folder.
        return std::filesystem::path(platform::to_native(shell::UpdateDownloadFolder()))
            .parent_path();
    }

    // An update of two files, a.exe (100 KiB) and b.dat (50 KiB), starting
    // a.exe.
    void TwoFiles() {
        // The answer is a status line, 101, followed by key=value lines in which file may repeat.
        // The exec URL equals one of the file URLs, and b.dat carries a query that must not end up
        // in its saved name.
        AnswerUpdate("101\nname=Update\nmajor=1\nminor=5\nrevision=2\nfile=" + server_.Base() +
                     "f/a.exe\nfile=" + server_.Base() + "f/b.dat?v=2\nexec=" + server_.Base() +
                     "f/a.exe\n");
        server_.Answer("/f/a.exe", std::string(100 * 1024, 'a'));
        server_.Answer("/f/b.dat", std::string(50 * 1024, 'b'));
    }

    // The texts the label of 147 showed, and the dialog's title.
    void Watch() {
        // Title and range are captured while the dialog is open, because it is gone once
        // CheckForUpdate returns. shell_->system() is tested before System() is used.
        idle_.When(
            "the download dialog", [this] { return shell_->system() && System().find_dialog(147); },
            [this] {
                const dlg::handle d = System().find_dialog(147);
                title_ = System().text(d);
                range_ =
                    System().state(System().item(d, shell::kDownloadProgress))->progress.maximum;
            });
    }

    std::unique_ptr<shell::UpdateChecker> checker_;
    std::u16string title_;
    int range_ = 0;
};

TEST_F(UpdateCheck, NoUpdateAsksNothing) {
    // The last case shows that the status is not matched by prefix: 1010 begins with 101 and still
    // counts as no update.
    for (const char* answer : {"100", "", "  \r\n", "1010"}) {
        AnswerUpdate(answer);
        EXPECT_FALSE(checker_->CheckForUpdate(nullptr)) << answer;
    }
    EXPECT_TRUE(boxes_.empty());
    // Proves the server was really asked, so the false results did not come from a skipped
    // request.
    EXPECT_EQ(server_.Requests().back().path, "/update.php");
}

TEST_F(UpdateCheck, TheQuestionNamesTheUpdateAndItsVersion) {
    struct Case {
        std::string lines;
        std::u16string first_line;
    };
    // The minor number is padded to two digits and the revision becomes a letter: 1, 5, 2 gives
    // 1.05b. Revision 0 or a missing one gives a space, hence the two spaces before "was". For
    // repeated keys the first name wins (One) but the last major does (3).
    const std::vector<Case> cases = {
        {"name=Update\nmajor=1\nminor=5\nrevision=2\n", u"Update ver.1.05b was found."},
        {"name=Update\nmajor=1\nminor=5\nrevision=0\n", u"Update ver.1.05  was found."},
        {"name=One\nname=Two\nmajor=1\nmajor=3\nminor=12\n", u"One ver.3.12  was found."},
    };
    for (const Case& c : cases) {
        AnswerUpdate("101\n" + c.lines);
        boxes_.clear();
        // One answer is enough: the notice that follows the refusal is an MB_OK box, which the
        // fixture answers with IDOK once the queue is empty.
        answers_ = {IDNO};
        EXPECT_FALSE(checker_->CheckForUpdate(nullptr));
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[0].text, c.first_line + u"\nWould you like to update?");
        EXPECT_EQ(boxes_[0].caption, GetConfirmationCaption());
        EXPECT_EQ(boxes_[0].flags, static_cast<std::uint32_t>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(boxes_[1].text, Text(151));
        EXPECT_EQ(boxes_[1].caption, GetInformationCaption());
        EXPECT_EQ(boxes_[1].flags, static_cast<std::uint32_t>(MB_OK | MB_ICONINFORMATION));
    }
    EXPECT_TRUE(launched_.empty());
}

TEST_F(UpdateCheck, ADeclinedCheckLeavesNothingForTheNext) {
    AnswerUpdate("101\nname=Old\nmajor=1\nfile=http://127.0.0.1:1/old.exe\n");
    answers_ = {IDNO};
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr));
    AnswerUpdate("101\nname=New\nmajor=2\n");
    answers_ = {IDNO};
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr));
    // boxes_ is not cleared between the checks, so 0 and 1 are the first check's question and
    // notice, and 2 is the second question. The missing minor prints as 00.
    EXPECT_EQ(boxes_[2].text.substr(0, 15), u"New ver.2.00  w");
    // After a refusal Info() still holds the latest answer, so a file count of 0 and a name count
    // of 1 show that the old entries were replaced, not added to.
    EXPECT_EQ(checker_->Info().Count(UpdateField::kFile), 0u);
    EXPECT_EQ(checker_->Info().Count(UpdateField::kName), 1u);
}

TEST_F(UpdateCheck, YesDownloadsEveryFileAndStartsTheInstaller) {
    TwoFiles();
    std::filesystem::create_directories(Downloads());
    // Planted before the check to show that the folder is emptied ahead of the download.
    std::ofstream(Downloads() / "stale.tmp") << "old";
    Watch();
    // No answer is queued: the fixture says IDYES to a yes/no box without MB_DEFBUTTON2.
    EXPECT_TRUE(checker_->CheckForUpdate(nullptr)) << idle_.failure;
    EXPECT_EQ(title_, u"Downloading Update ver.1.05b ...");
    // The two files total 153600 bytes, so the bar's range is not a byte count.
    EXPECT_EQ(range_, 1000);
    ASSERT_EQ(boxes_.size(), 1u) << "the question only";
    ASSERT_EQ(launched_.size(), 1u);
    EXPECT_EQ(platform::to_native(launched_[0]), (Downloads() / "a.exe").string());
    EXPECT_EQ(launch_folder_, shell::UpdateDownloadFolder());
    EXPECT_EQ(std::filesystem::file_size(Downloads() / "a.exe"), 100u * 1024);
    EXPECT_EQ(std::filesystem::file_size(Downloads() / "b.dat"), 50u * 1024) << "query dropped";
    EXPECT_FALSE(std::filesystem::exists(Downloads() / "stale.tmp")) << "old files go first";
    EXPECT_TRUE(checker_->Info().Empty()) << "emptied when the download ends";
    EXPECT_FALSE(shell_->system() && System().find_dialog(147));
}

TEST_F(UpdateCheck, TheProgramsLauncherStartsNothing) {
    TwoFiles();
    config_.launch = shell::DefaultOnlineDialogs().launch;
    // SetUp built the checker with the recording launcher, so it is rebuilt after the launcher is
    // swapped.
    checker_ = std::make_unique<shell::UpdateChecker>(*shell_, config_);
    // A launcher that starts nothing makes the whole check return false, although the download
    // succeeded and its files stay in place.
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr));
    bool logged = false;
    for (const std::u16string& line : LogLines())
        logged = logged || line.find(u"not started on this system") != std::u16string::npos;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(std::filesystem::exists(Downloads() / "a.exe"));
}

TEST_F(UpdateCheck, AnExecThatWasNotDownloadedIsNotStarted) {
    // The exec URL names other.exe, which is in no file line. The download of a.dat can succeed,
    // yet there is nothing valid to start and the result is false.
    AnswerUpdate("101\nname=U\nfile=" + server_.Base() + "f/a.dat\nexec=" + server_.Base() +
                 "f/other.exe\n");
    server_.Answer("/f/a.dat", "data");
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr));
    EXPECT_TRUE(launched_.empty());
}

TEST_F(UpdateCheck, CancelThenNoGoesOnAndCancelThenYesStops) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Yes" : "No");
        AnswerUpdate("101\nname=U\nfile=" + server_.Base() + "f/slow.exe\nexec=" + server_.Base() +
                     "f/slow.exe\n");
        // Fifteen chunks of 1000 bytes, 20 ms apart, keep the transfer running for roughly 300 ms,
        // long enough for the cancel to arrive midway. They add up to the 15000 bytes expected
        // when it goes on.
        server_.Chunks("/f/slow.exe", std::vector<std::string>(15, std::string(1000, 's')),
                       std::chrono::milliseconds(20));
        boxes_.clear();
        launched_.clear();
        // The first answer accepts the update, the second replies to the question that the cancel
        // raises.
        answers_ = {IDYES, stop ? IDYES : IDNO};
        idle_.When(
            "the first text",
            [this] {
                const dlg::handle d = shell_->system() ? System().find_dialog(147) : nullptr;
                // A non-empty label is the sign that the download has begun reporting, so the
                // cancel does not come before there is anything to interrupt.
                return d && !System().item_text(d, shell::kDownloadLabel).empty();
            },
            [this] { System().send_message(System().find_dialog(147), WM_COMMAND, IDCANCEL, 0); });
        // Answering No lets the download finish and the installer start, so the result is true;
        // Yes makes it false.
        EXPECT_EQ(checker_->CheckForUpdate(nullptr), !stop) << idle_.failure;
        ASSERT_GE(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[1].text, Text(153));
        EXPECT_EQ(boxes_[1].flags,
                  static_cast<std::uint32_t>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        if (stop) {
            ASSERT_EQ(boxes_.size(), 3u);
            EXPECT_EQ(boxes_[2].text, Text(151));
            EXPECT_FALSE(std::filesystem::exists(Downloads() / "slow.exe")) << "deleted";
            EXPECT_TRUE(launched_.empty());
        } else {
            EXPECT_EQ(boxes_.size(), 2u);
            EXPECT_EQ(std::filesystem::file_size(Downloads() / "slow.exe"), 15000u);
        }
        EXPECT_TRUE(checker_->Info().Empty());
    }
}

TEST_F(UpdateCheck, ATruncatedFileIsReportedAndEndsTheDialog) {
    AnswerUpdate("101\nname=U\nfile=" + server_.Base() + "f/cut.exe\nexec=" + server_.Base() +
                 "f/cut.exe\n");
    // The body holds 500 bytes against a stated length of 1000, so the transfer ends short.
    server_.Truncated("/f/cut.exe", std::string(500, 'c'), 1000);
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr));
    // The question and the error only: a failed download does not add the notice 151 that a
    // refusal or a confirmed cancel shows.
    ASSERT_EQ(boxes_.size(), 2u);
    const std::string narrow = server_.Base() + "f/cut.exe";
    // Widening char by char is enough because the URL is plain ASCII.
    const std::u16string url(narrow.begin(), narrow.end());
    EXPECT_EQ(boxes_[1].text, u"An error occurred while downloading " + url +
                                  u".\nThe update will be interrupted.");
    EXPECT_EQ(boxes_[1].caption, GetErrorCaption());
    EXPECT_EQ(boxes_[1].flags, static_cast<std::uint32_t>(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(launched_.empty());
    bool logged = false;
    for (const std::u16string& line : LogLines())
        logged = logged || line.starts_with(u"An error occurred while downloading " + url + u".");
    EXPECT_TRUE(logged) << "the error is logged";
}

TEST_F(UpdateCheck, AnUnwritableFolderIsACreateError) {
    AnswerUpdate("101\nname=U\nfile=" + server_.Base() + "f/x.exe\n");
    server_.Answer("/f/x.exe", "x");
    std::filesystem::remove_all(Downloads());
    // A regular file at the folder's path blocks creation even for a privileged user, whom
    // permission bits would not stop.
    std::ofstream(Downloads()) << "a file in the folder's place";
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr));
    // Removed ahead of the ASSERT, which would leave the test early and keep the obstacle in place
    // for later tests.
    std::filesystem::remove(Downloads());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_TRUE(boxes_[1].text.starts_with(u"Failed to create ")) << "text 155";
    EXPECT_TRUE(boxes_[1].text.ends_with(u"x.exe.\nThe update will be interrupted."));
}

TEST_F(UpdateCheck, NoFileLineOrAFailedListingEndsTheDialogWith3) {
    AnswerUpdate("101\nname=U\nexec=" + server_.Base() + "f/x.exe\n");
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr)) << "no file line";
    // Nothing is expected to listen on port 1, so the connection fails at once, without using the
    // loopback server.
    AnswerUpdate("101\nname=U\nfile=http://127.0.0.1:1/x.exe\n");
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr)) << "a failed listing";
    bool logged = false;
    for (const std::u16string& line : LogLines()) {
        // Only the two ends are compared, since the error code between the parentheses depends on
        // the system.
        logged = logged || (line.starts_with(u"Connect failed(") &&
                            line.ends_with(u") : http://127.0.0.1:1/x.exe"));
    }
    EXPECT_TRUE(logged);
    EXPECT_TRUE(launched_.empty());
}

TEST_F(UpdateCheck, NamesThatAreNoPlainFileNamesAreRefused) {
    // Used as file names, both would lead out of the download folder, one of them through a
    // backslash.
    for (const char* name : {"..\\x.exe", ".."}) {
        AnswerUpdate("101\nname=U\nfile=" + server_.Base() + name + "\nexec=" + server_.Base() +
                     name + "\n");
        const std::size_t before = server_.RequestCount();
        EXPECT_FALSE(checker_->CheckForUpdate(nullptr)) << name;
        // The single extra request is the one for update.php, so the name is refused before its
        // URL is fetched.
        EXPECT_EQ(server_.RequestCount(), before + 1) << "only the question: " << name;
    }
    EXPECT_TRUE(launched_.empty());
}

TEST_F(UpdateCheck, ClosingTheDialogMidReadStopsAndJoinsTheWorker) {
    AnswerUpdate("101\nname=U\nfile=" + server_.Base() + "f/slow.exe\nexec=" + server_.Base() +
                 "f/slow.exe\n");
    // Fifty chunks at 20 ms take about a second, so the worker is still reading when the dialog is
    // ended.
    server_.Chunks("/f/slow.exe", std::vector<std::string>(50, std::string(100, 's')),
                   std::chrono::milliseconds(20));
    idle_.When(
        "the first text",
        [this] {
            const dlg::handle d = shell_->system() ? System().find_dialog(147) : nullptr;
            return d && !System().item_text(d, shell::kDownloadLabel).empty();
        },
        [this] { System().end_dialog(System().find_dialog(147), 2); });
    EXPECT_FALSE(checker_->CheckForUpdate(nullptr)) << idle_.failure;
    // Checked right after the return, so the worker must have finished and cleaned up by then; one
    // still running could leave the partial file behind.
    EXPECT_FALSE(std::filesystem::exists(Downloads() / "slow.exe")) << "a stopped download goes";
    EXPECT_TRUE(launched_.empty());
}

TEST_F(UpdateCheck, StartUpChecksWhenBothSwitchesAreOnAndEndsWhenTheUpdateStarted) {
    ASSERT_TRUE(RegWriteDword(1, u"main", u"ConnectNetwork"));
    ASSERT_TRUE(RegWriteDword(1, u"main", u"AutoUpdate"));
    // The base SetUp has already set Settings.ConnectNetwork to 1, so this turns on the second
    // switch.
    Settings.AutoUpdate = 1;
    // Start-up reaches the checker through this hook. The sense flips on the way: true from
    // CheckForUpdate, an installer started, becomes false from SettleNetworkConsent.
    ShellHooks().dialogs.check_update.Set([this] { return checker_->CheckForUpdate(nullptr); });
    AnswerUpdate("100");
    EXPECT_TRUE(SettleNetworkConsent()) << "no update: start-up goes on";
    EXPECT_EQ(server_.RequestCount(), 1u);
    TwoFiles();
    answers_ = {IDYES};
    EXPECT_FALSE(SettleNetworkConsent()) << "started: start-up ends";
    Settings.AutoUpdate = 0;
    // The downloads above added requests of their own, so the count is compared with a fresh
    // reading.
    const std::size_t before = server_.RequestCount();
    EXPECT_TRUE(SettleNetworkConsent());
    EXPECT_EQ(server_.RequestCount(), before) << "one switch off: no check";
}

}  // namespace update_check_test
