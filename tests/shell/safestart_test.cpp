// The safe-start notice (template 134) and the support mail: the notice's
// answers and what they leave in "SafetyQuit", its help text, the mailto
// escaping, the clipboard's text and the mail program's address, and the
// notice in the program's start-up.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/files/file_kinds.h"
#include "base/store/registry.h"
#include "base/text/product_info.h"
#include "dialog_shell_fixture.h"
#include "platform/path.h"
#include "platform/shell_open.h"
#include "shell/safe_start.h"
#include "shell/shell_install.h"
#include "shell/support_mail.h"
#include "support/pak_fixture.h"

namespace safestart_test {

using namespace shell_dialog_testing;

// Gives the stored number, or -1 when the read fails. The tests here store only 0 and 1, so -1
// can't be taken for either of them.
std::int32_t Stored(const char16_t* name) {
    std::int32_t value = -1;
    std::uint32_t size = 0;
    if (!RegReadValue(u"main", name, &value, 4, &size))
        return -1;
    return value;
}

// Builds a log or help file as UTF-16 with the low byte first. The mark FF FE goes in front, and
// each unit is split in two, so U+3042 becomes 42 30.
pak_testing::Bytes Utf16File(std::u16string_view text) {
    pak_testing::Bytes bytes{0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// The bytes of `text` go in as they are, so the caller supplies valid UTF-8. `mark` decides
// whether EF BB BF stands in front, which lets a test try the decoder with and without it.
pak_testing::Bytes Utf8File(std::string_view text, bool mark) {
    const std::string all =
        (mark ? std::string("\xEF\xBB\xBF") : std::string()) + std::string(text);
    return pak_testing::Bytes(all.begin(), all.end());
}

// --- UrlEscapeMailto ------------------------------------------------------------------

struct EscapeCase {
    std::u16string source;
    // Counted in characters and including the closing zero, so a result of nine needs a capacity
    // of ten.
    int capacity;
    // The number of characters written without the closing zero, or -1 when the text doesn't fit.
    int result;
    std::u16string written;  // when the result is not -1
};

// Each escaped character grows from one to three: "a b&c" keeps three and turns two into "%20" and
// "%26", which makes 3 + 6 = 9. In the control character row four are escaped and 0x7F stays, so 4
// * 3 + 1 = 13. The punctuation row has fifteen characters, all escaped, hence 45. The hex digits
// are lower case.
TEST(UrlEscapeMailto, EscapesWhatAnAddressCannotCarryAndCountsTheCharacters) {
    const std::vector<EscapeCase> cases = {
        {u"a b&c", 64, 9, u"a%20b%26c"},
        {u"a b&c", 10, 9, u"a%20b%26c"},  // exact fit: nine and the zero
        {u"a b&c", 9, -1, u""},           // one short
        {u" ", 3, -1, u""},               // "%20" and the zero need four
        {u" ", 4, 3, u"%20"},
        {u"", 1, 0, u""},
        {u"x", 1, -1, u""},
        {u"caf\u00e9\u3042", 16, 5, u"caf\u00e9\u3042"},  // above 0x7F: as it is
        {u"\t\r\n\x01\x7f", 32, 13, u"%09%0d%0a%01\x7f"},
        {u"\"#%&/;<=>?[]`{}", 64, 45, u"%22%23%25%26%2f%3b%3c%3d%3e%3f%5b%5d%60%7b%7d"},
        {u"AZaz09!$'()*+,-.:@\\^_|~", 64, 23, u"AZaz09!$'()*+,-.:@\\^_|~"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(std::string(c.source.begin(), c.source.end()));
        // The '#' filling shows a missing zero: in the exact fit the tenth place would still hold
        // '#', and the comparison below would read one character too many.
        std::u16string buffer(static_cast<std::size_t>(std::max(c.capacity, 1)), u'#');
        const int result = shell::UrlEscapeMailto(buffer.data(), c.capacity, c.source.c_str());
        EXPECT_EQ(result, c.result);
        // After -1 the buffer's content is left open, so it isn't compared.
        if (c.result >= 0) {
            EXPECT_EQ(std::u16string(buffer.c_str()), c.written);
        }
    }
}

TEST(UrlEscapeMailto, ANullDestinationOrSourceGivesMinusOne) {
    char16_t buffer[8] = {};
    EXPECT_EQ(shell::UrlEscapeMailto(nullptr, 8, u"a"), -1);
    EXPECT_EQ(shell::UrlEscapeMailto(buffer, 8, nullptr), -1);
}

TEST(UrlEscapeMailto, AnEmptyDestinationIsNeverWritten) {
    // An empty source still needs room for its zero.
    for (const int capacity : {0, -1}) {
        // The buffer really has two places although the call is told 0 or -1, so a stray write
        // lands in it and shows as a changed '#'.
        char16_t buffer[2] = {u'#', u'#'};
        EXPECT_EQ(shell::UrlEscapeMailto(buffer, capacity, u""), -1);
        EXPECT_EQ(buffer[0], u'#');
    }
}

// --- The clipboard's text and the mail ---------------------------------------------------

TEST(SupportText, AMarkDecidesTheEncodingAndGoes) {
    const std::u16string expected = u"Line \u00e9\u3042";
    // The three mark bytes must not turn up in the text, or the comparison would find an extra
    // character in front.
    EXPECT_EQ(shell::DecodeSupportText("\xEF\xBB\xBFLine \xC3\xA9\xE3\x81\x82"), expected);
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // The last two bytes, 42 30, are read low byte first and give U+3042.
    EXPECT_EQ(shell::DecodeSupportText(std::string("\xFF\xFEL\0i\0n\0e\0 \0\xE9\0B\x30", 16)),
              expected.substr(0, 6) + u"\u3042");
    // With FE FF the high byte comes first, so 00 4C is "L".
    EXPECT_EQ(shell::DecodeSupportText(std::string("\xFE\xFF\0L\0i", 6)), u"Li");
    EXPECT_EQ(shell::DecodeSupportText("plain \xC3\xA9"), u"plain \u00e9") << "UTF-8";
    // E9 announces further bytes in UTF-8 and none follow, so the text isn't valid UTF-8 and is
    // read by the code page instead.
    EXPECT_EQ(shell::DecodeSupportText("caf\xE9"), u"caf\u00e9") << "the language's code page";
    // One byte follows the mark, too few for a UTF-16 unit, and it is dropped rather than read as
    // a character.
    EXPECT_EQ(shell::DecodeSupportText(std::string("\xFF\xFEx", 3)), u"") << "half a unit";
    EXPECT_EQ(shell::DecodeSupportText(""), u"");
}

// Catches what would be handed to the system's opener, so no mail program starts. Each target is
// noted in `opened_` for the test to inspect.
class SupportMail : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        InitFileKindTables(u"VelmarchWorks\\orbelle_4_trial");
        platform::testing::set_shell_open([this](const std::u16string& target) {
            opened_.push_back(target);
            // The shell's open call reports success by a number above 32, so 42 stands for a
            // program that started.
            return 42;
        });
    }
    void TearDown() override {
        // The hook holds `this`, so it is taken out before the fixture goes away.
        platform::testing::set_shell_open({});
        ShellDialogTest::TearDown();
    }
    // The program's log file (GetLogFilePath names it, and the log follows).
    std::filesystem::path LogFile() const {
        return std::filesystem::path(platform::to_native(GetLogFilePath()));
    }
    // Replaces the log file's bytes.
    void WriteLog(const pak_testing::Bytes& bytes) {
        const std::filesystem::path path = LogFile();
        // The log's folder need not exist yet, and opening the stream would not create it.
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps "\r\n" and the UTF-16 bytes unchanged, and truncating leaves no tail
        // of a longer earlier log.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    pak_testing::ProgramFolder folder_;
    std::vector<std::u16string> opened_;
};

TEST_F(SupportMail, TheLogAndTheSupportTextBecomeOneText) {
    // The two files use different encodings on purpose: each is decoded by its own mark, and
    // neither mark is left in the middle of the joined text. Nothing is put between them; the line
    // break comes from the log's own end.
    WriteLog(Utf16File(u"[Information]\r\nrun \u3042\r\n"));
    folder_.Write("doc/support.txt", Utf8File("Support \xC3\xA9\r\n", true));
    EXPECT_EQ(shell::SupportClipboardText(), u"[Information]\r\nrun \u3042\r\nSupport \u00e9\r\n");
}

TEST_F(SupportMail, AMissingFileAddsNothing) {
    WriteLog(Utf16File(u"log only"));
    EXPECT_EQ(shell::SupportClipboardText(), u"log only");
    // Now the other half is missing: the log goes and the support text appears, so both files are
    // tried as the absent one.
    std::filesystem::remove(LogFile());
    folder_.Write("doc/support.txt", Utf8File("support only", false));
    EXPECT_EQ(shell::SupportClipboardText(), u"support only");
}

TEST_F(SupportMail, TheMailProgramOpensWithTheSubjectAndThePastingAdvice) {
    EXPECT_GT(shell::SendSupportMail(Shell.MainWindow), 32);
    ASSERT_EQ(opened_.size(), 1u);
    const std::u16string& address = opened_[0];
    // No recipient stands between "mailto:" and the question mark here.
    const std::u16string subject = u"mailto:?subject=";
    EXPECT_TRUE(address.starts_with(subject)) << std::string(address.begin(), address.end());
    // Searched for rather than compared as a whole, because the name in front of the colon is not
    // fixed by this test. The line breaks of the body arrive as "%0d%0a".
    EXPECT_NE(address.find(u":Support%20request&body=%0d%0aPress%20the%20Ctrl%20key%20and%20then"
                           u"%20press%20V.%0d%0aThe%20report%20from%20the%20previous%20operation"
                           u"%20will%20be%20pasted.%0d%0a"),
              std::u16string::npos)
        << std::string(address.begin(), address.end());
}

TEST_F(SupportMail, ASubjectTooLongToEscapeGoesUnescaped) {
    // The letter n needs no escaping, so it is the length alone that makes the escaping fail. The
    // whole subject then goes in raw, with the space in "Support request", while the body keeps
    // its escapes.
    const std::u16string name(2000, u'n');
    const std::u16string address = shell::SupportMailAddress(u"help@example.org", name);
    EXPECT_TRUE(address.starts_with(u"mailto:help@example.org?subject=" + name +
                                    u":Support request&body=%0d%0aPress"));
    const std::u16string fits = shell::SupportMailAddress(u"", u"A B");
    EXPECT_TRUE(fits.starts_with(u"mailto:?subject=A%20B:Support%20request&body="));
}

// --- The notice ----------------------------------------------------------------------------

class SafeStartNotice : public SupportMail {
protected:
    void SetUp() override {
        SupportMail::SetUp();
        // Each test begins with the value at 1. A 0 afterwards shows that the notice cleared it,
        // and a 1 that it was left alone.
        ASSERT_TRUE(RegWriteDword(1, u"main", u"SafetyQuit"));
    }
    // Null while the shell has no system yet as well as while the notice isn't open, so a waiting
    // script may ask at either time.
    dlg::handle Notice() { return shell_->system() ? System().find_dialog(134) : nullptr; }
    dlg::handle Item(std::int32_t id) { return System().item(Notice(), id); }

    // Runs the notice; `act` acts on it once it is up.
    std::intptr_t Run(std::function<void()> act) {
        dialog_testing::Script script;
        script.When(
            "the notice", [&] { return Notice() != nullptr; }, act);
        // The script has to be in place before RunSafeStart, which returns only with the notice's
        // answer. `act` must therefore end the notice itself, by a button or a key.
        Drive(script);
        const std::intptr_t result = shell::RunSafeStart(*shell_);
        EXPECT_TRUE(script.finished()) << script.failure;
        return result;
    }
};

TEST_F(SafeStartNotice, StartClearsSafetyQuitBeforeItEnds) {
    // Neither a stored value nor the -1 of a failed read, so a notice that never reported its
    // WM_DESTROY would be noticed.
    std::int32_t during = -2;
    shell_->SetTrace([&](const dlg::trace_entry& e) {
        if (e.dialog == 134 && e.message == WM_DESTROY)
            during = Stored(u"SafetyQuit");
    });
    const std::intptr_t result = Run([&] { Click(Item(shell::kNoticeStart)); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(during, 0) << "written while the notice is still up";
    EXPECT_EQ(Stored(u"SafetyQuit"), 0);
}

TEST_F(SafeStartNotice, ExitEscapeAndTheCloseBoxQuitAndLeaveSafetyQuit) {
    // The notice runs four times on the same stored value, which is not set again in between. A
    // way that cleared it would fail its own round and those after it.
    for (const char* way : {"exit", "escape", "close box", "return on exit"}) {
        SCOPED_TRACE(way);
        const std::string how = way;
        const std::intptr_t result = Run([&] {
            if (how == "exit") {
                Click(Item(shell::kNoticeExit));
            } else if (how == "escape") {
                Key("Escape");
            } else if (how == "close box") {
                const dlg::rect box = System().close_box_rect(Notice());
                ClickAt({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
            } else {
                // Return presses the button that has the focus. Without this line it would press
                // the default button, Start, and the result would be 1.
                System().set_focus(Item(shell::kNoticeExit));
                Key("Return");
            }
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(Stored(u"SafetyQuit"), 1);
    }
}

TEST_F(SafeStartNotice, ShowsTheHelpTextTheNameAndNoManualButton) {
    folder_.Write("doc/emergency.txt", Utf16File(u"The last run ended early.\r\nStart again?"));
    std::u16string text;
    std::u16string caption;
    // Both flags start as the opposite of what is expected, so they fail the test if the script
    // never reads them.
    bool manual_shown = true;
    bool cancel_inside = true;
    std::u16string default_button;
    Run([&] {
        // Read while the notice is up and compared after the run, when its window no longer
        // exists.
        text = System().item_text(Notice(), shell::kNoticeText);
        caption = System().text(Notice());
        manual_shown = System().is_visible(Item(shell::kNoticeManual));
        const dlg::rect client = System().screen_rect(Notice());
        const dlg::rect cancel = System().screen_rect(Item(IDCANCEL));
        cancel_inside = client.contains({cancel.left, cancel.top});
        Key("Return");
    });
    EXPECT_EQ(text, u"The last run ended early.\r\nStart again?");
    EXPECT_EQ(caption, GetProductInfo());
    EXPECT_FALSE(manual_shown);
    EXPECT_FALSE(cancel_inside) << "Cancel lies outside the notice";
    EXPECT_EQ(Stored(u"SafetyQuit"), 0) << "Return is the default button, Start";
    // The notice's modal run must leave no refresh timer behind once it has ended.
    EXPECT_EQ(shell_->ModalRefreshTimerCount(), 0u);
}

TEST_F(SafeStartNotice, WithoutTheHelpFileTheTextIsEmpty) {
    // Starts with a text the notice never shows, so the empty result must come from the field
    // itself.
    std::u16string text = u"unset";
    EXPECT_EQ(Run([&] {
                  text = System().item_text(Notice(), shell::kNoticeText);
                  Key("Escape");
              }),
              2);
    EXPECT_EQ(text, u"");
}

TEST_F(SafeStartNotice, TheMailButtonOpensTheMailAndTheManualCommandTheManual) {
    folder_.Write("doc/manual.pdf", Utf8File("%PDF", false));
    Run([&] {
        Click(Item(shell::kNoticeMail));
        // The manual button is hidden, as the test above shows, so it can't be clicked and its
        // command is sent directly.
        System().send_message(Notice(), WM_COMMAND, shell::kNoticeManual, 0);
        Key("Escape");
    });
    // The command is sent at once, the click comes through the queue.
    ASSERT_EQ(opened_.size(), 2u);
    // Only the end is compared, since the program folder in front of it belongs to the fixture.
    EXPECT_TRUE(opened_[0].ends_with(u"/doc/manual.pdf"))
        << std::string(opened_[0].begin(), opened_[0].end());
    EXPECT_TRUE(opened_[1].starts_with(u"mailto:?subject="));
}

// --- The notice in start-up ---------------------------------------------------------------

class SafeStartRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Graphics calls go to the recorder, so a test can tell from an empty list that start-up
        // ended before it touched the device.
        gfx::UseEntryPoints(&recorder_);
        platform::set_program_folder(platform::from_native(program_.path().string()));
    }
    // The entry points, folder, hooks, ports and shell state are global and would reach the next
    // test. The recorder is a member, so its pointer has to go before the object does.
    void TearDown() override {
        gfx::UseEntryPoints(nullptr);
        platform::set_program_folder(u"");
        ShellHooks() = ShellHookSet{};
        ResetPortsForTesting();
        ResetShellState();
    }
    shell_testing::UserFolders folders_;
    testing_support::temp_dir program_;
    gfx::RecordingBackend recorder_;
};

TEST_F(SafeStartRun, NobodyToAnswerQuitsBeforeTheLogExists) {
    ASSERT_TRUE(RegWriteDword(1, u"main", u"SafetyQuit"));
    // Installs the real dialogs, so the notice is part of this start-up, but no script is there to
    // press a button.
    shell::InstallShellDialogs();
    EXPECT_EQ(RunApplication(LaunchOptions{}), 0);
    const std::filesystem::path log =
        folders_.dir().path() / "documents" / "VelmarchWorks" / "orbelle_4_trial" / "orbelle_4.log";
    EXPECT_FALSE(std::filesystem::exists(log));
    // The value survives a start that nobody answered, so the next start finds it unchanged.
    EXPECT_EQ(Stored(u"SafetyQuit"), 1);
    EXPECT_TRUE(recorder_.Calls().empty()) << "no device was made";
}

}  // namespace safestart_test
