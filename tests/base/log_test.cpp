/*
 * Writes through the log functions into a file in a temporary folder and reads it back as UTF-16LE
 * text with CRLF line ends. The fixture resets the state the tests share through the module: the
 * path, the enabled flag, the queue of waiting lines and the ANSI code page. The tests cover the
 * byte-order mark, wide, narrow and UTF-8 formatting, the length limit and lines queued before a
 * path is set. The last two cover logging during program exit and from several threads at once.
 */
#include "base/log.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/trans_code.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace {

using testing_support::read_utf16_log;
using testing_support::split_crlf_lines;

// A line made of `n` copies of `c` (checked without printing a huge text).
void ExpectRun(const std::u16string& line, char16_t c, std::size_t n) {
    EXPECT_EQ(line.size(), n);
    EXPECT_EQ(line.find_first_not_of(c), std::u16string::npos);
}

class Log : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_ansi_code_page(1252);
        TRANS_CODE::ClearThreadAnsiCodePage();
        LogEnabled = 1;
        // The path must be emptied before the flush; with a path set, lines left in the queue
        // would be written to that file instead of being dropped.
        SetLogFilePath(u"");
        FlushPendingLog();  // drops lines left queued by another test
        path_ = dir_.path() / "game.log";
        SetLogFilePath(path_.u16string());
    }
    void TearDown() override {
        // Runs before dir_ is destroyed, so that later lines do not go to a file in the removed
        // folder.
        SetLogFilePath(u"");
        FlushPendingLog();
        LogEnabled = 1;
        platform::set_ansi_code_page(1252);
        TRANS_CODE::ClearThreadAnsiCodePage();
    }

    // The log's text after the byte-order mark; fails the test when the file
    // is not well-formed UTF-16LE.
    std::u16string Text() const {
        const testing_support::utf16_log log = read_utf16_log(path_);
        EXPECT_TRUE(log.exists);
        EXPECT_TRUE(log.valid) << log.problem;
        return log.text;
    }

    testing_support::temp_dir dir_;
    std::filesystem::path path_;
};

TEST_F(Log, FileStartsWithOneByteOrderMark) {
    WriteLogText(u"first", true);
    WriteLogText(u"second", false);
    // A null text writes no characters but still adds the line break asked for, which ends the
    // "second" line.
    WriteLogText(nullptr, true);
    EXPECT_EQ(Text(), u"first\r\nsecond\r\n");
    // The mark takes 2 bytes, "first" with its break 7 units and "second" with its break 8: 2 + 2
    // * 15 = 32 bytes.
    EXPECT_EQ(std::filesystem::file_size(path_), 2u + 2u * 15u);
}

TEST_F(Log, EmptiedFileGetsTheMarkAgain) {
    WriteLogText(u"old", true);
    // Whether a mark is needed must depend on the file as it is now; a flag remembered from the
    // first write would leave the new text without one.
    std::filesystem::resize_file(path_, 0);
    WriteLogText(u"new", true);
    EXPECT_EQ(Text(), u"new\r\n");
}

TEST_F(Log, DisabledLogWritesNothingButTheBasicWritersStillDo) {
    LogEnabled = 0;
    LogPrintfW(u"%d", 1);
    LogPrintf("%d", 2);
    LogPrintfU8(u8"%d", 3);
    LogLineA("line");
    LogTextA("text");
    LogOrQueueLine(u"queued");
    EXPECT_FALSE(std::filesystem::exists(path_));
    // WriteLogText and WriteLogTextA do not look at LogEnabled; the functions called above do.
    WriteLogText(u"direct", true);
    WriteLogTextA(1252, "narrow", true);
    EXPECT_EQ(Text(), u"direct\r\nnarrow\r\n");
}

TEST_F(Log, FormattedLinesInEveryWidth) {
    // The wide formatter accepts a narrow argument for %s as well as a wide one.
    LogPrintfW(u"%s: %s", u"D3DApplication::Present", "D3DERR_DEVICELOST");
    LogPrintf("%s=%d", "caf\xE9", 7);
    LogPrintfU8(u8"%s \u2192 %d", u8"\u3042", 8);
    LogLineA("plain");
    LogTextA("no break ");
    LogTextA("");
    // Supplies just the break that ends "no break "; the empty LogTextA before it adds nothing.
    LogLineA(nullptr);
    EXPECT_EQ(Text(),
              u"D3DApplication::Present: D3DERR_DEVICELOST\r\n"
              u"caf\u00E9=7\r\n"
              u"\u3042 \u2192 8\r\n"
              u"plain\r\n"
              u"no break \r\n");
}

TEST_F(Log, EmptyFormatWritesABareLineBreak) {
    LogPrintf("");
    LogPrintfW(u"");
    LogPrintfU8(nullptr);
    EXPECT_EQ(Text(), u"\r\n\r\n\r\n");
}

TEST_F(Log, NarrowTextUsesTheThreadCodePage) {
    platform::set_ansi_code_page(932);
    TRANS_CODE::ClearThreadAnsiCodePage();
    LogPrintf("%s", "\x82\xA0");
    LogLineA("\x93\xFA");
    // An explicit code page takes precedence over the thread's: these bytes are read as UTF-8
    // although 932 is in force.
    WriteLogTextA(65001, "\xE2\x82\xAC", true);
    EXPECT_EQ(Text(), u"\u3042\r\n\u65E5\r\n\u20AC\r\n");
}

TEST_F(Log, UnconvertibleTextLeavesOnlyTheLineBreak) {
    // One bad sequence discards the whole text, including the readable "bad " before it. Four
    // calls give three breaks, because the last one asks for none.
    WriteLogTextA(65001, "bad \xC3(", true);
    WriteLogTextA(12345, "unknown code page", true);
    WriteLogTextA(1252, nullptr, true);
    WriteLogTextA(65001, "\xC3", false);
    EXPECT_EQ(Text(), u"\r\n\r\n\r\n");
}

TEST_F(Log, LongOutputIsCutAt262143Characters) {
    const std::u16string wide(300000, u'w');
    LogPrintfW(u"%s", wide);
    const std::string narrow(300000, 'n');
    LogPrintf("%s", narrow);
    const std::vector<std::u16string> lines = split_crlf_lines(Text());
    // The limit applies to the text and not to the break after it; if the break were cut off too,
    // the two outputs would run together into one line.
    ASSERT_EQ(lines.size(), 2u);
    ExpectRun(lines[0], u'w', 262143);
    ExpectRun(lines[1], u'n', 262143);
}

TEST_F(Log, CutNeverSplitsACharacter) {
    // The 262,143rd unit would be the first half of a surrogate pair, or the
    // lead byte of a UTF-8 sequence.
    std::u16string wide(262142, u'w');
    const std::u16string_view wide_tail = u"\U0001F600tail";
    wide.insert(wide.end(), wide_tail.begin(), wide_tail.end());
    LogPrintfW(u"%s", wide);
    // For UTF-8 the limit counts bytes: after 262,142 there is room for one more, but U+3042 needs
    // three, so it is left out whole.
    std::u8string utf8(262142, u8'u');
    const std::u8string_view utf8_tail = u8"\u3042tail";
    utf8.insert(utf8.end(), utf8_tail.begin(), utf8_tail.end());
    LogPrintfU8(u8"%s", utf8);
    const std::vector<std::u16string> lines = split_crlf_lines(Text());
    ASSERT_EQ(lines.size(), 2u);
    ExpectRun(lines[0], u'w', 262142);
    ExpectRun(lines[1], u'u', 262142);
}

TEST_F(Log, QueuedLinesComeOutFirstAndInOrder) {
    SetLogFilePath(u"");
    LogOrQueueLine(u"one");
    LogPrintfWQueued(u"two %d", 2);
    LogPrintfU8Queued(u8"three \u3042");
    // An empty line is queued like the others and comes out as a bare break.
    LogOrQueueLine(u"");
    EXPECT_FALSE(std::filesystem::exists(path_));

    SetLogFilePath(path_.u16string());
    LogOrQueueLine(u"five");
    LogPrintfW(u"six");
    // Nothing may be written twice: the earlier lines are already in the file, ahead of "five" and
    // "six".
    FlushPendingLog();
    EXPECT_EQ(Text(), u"one\r\ntwo 2\r\nthree \u3042\r\n\r\nfive\r\nsix\r\n");
}

TEST_F(Log, QueuedLinesWaitForAnEnabledLog) {
    SetLogFilePath(u"");
    LogOrQueueLine(u"dropped");
    SetLogFilePath(path_.u16string());
    LogEnabled = 0;
    FlushPendingLog();  // the lines leave the queue, but nothing is written
    LogEnabled = 1;
    LogOrQueueLine(u"kept");
    EXPECT_EQ(Text(), u"kept\r\n");
}

TEST_F(Log, MissingFolderLosesTheLineQuietly) {
    // The log does not create missing folders. The line is lost without an error, and the path
    // stays set as it was given.
    const std::filesystem::path missing = dir_.path() / "no" / "such" / "game.log";
    SetLogFilePath(missing.u16string());
    LogPrintfW(u"lost");
    WriteLogText(u"lost", true);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(GetLogFilePathText(), missing.u16string());
}

// A program object whose destructor logs in every width, as a device torn
// down by a static owner does.
struct LogsWhenDestroyed {
    ~LogsWhenDestroyed() {
        LogPrintfW(u"wide %s", u"at exit");
        LogPrintf("narrow %s", "at exit");
        LogPrintfU8(u8"utf-8 %s", u8"at exit");
    }
};

// The static destructors run after the main thread's own thread-locals are
// gone: the lines they log are still written whole, and the program ends
// normally.
TEST_F(Log, LinesFromStaticDestructorsAreWritten) {
    // The block runs in a child process, which writes to the same file that is read below.
    // std::exit, unlike _exit, runs the static destructors, and that is what makes the object log.
    EXPECT_EXIT(
        {
            LogPrintfW(u"before exit");  // the thread's buffers in use
            static LogsWhenDestroyed late;
            (void)late;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(split_crlf_lines(Text()),
              (std::vector<std::u16string>{u"before exit", u"wide at exit", u"narrow at exit",
                                           u"utf-8 at exit"}));
}

TEST_F(Log, ConcurrentWritersLoseNoLine) {
    constexpr int kLinesPerThread = 1500;
    auto writer = [](char16_t tag) {
        for (int i = 0; i < kLinesPerThread; ++i)
            LogPrintfW(u"%c line %d", tag, i);
    };
    std::thread a(writer, u'a');
    std::thread b(writer, u'b');
    std::thread c([] {
        for (int i = 0; i < kLinesPerThread; ++i)
            LogPrintf("c line %d", i);
    });
    a.join();
    b.join();
    c.join();
    const std::vector<std::u16string> lines = split_crlf_lines(Text());
    ASSERT_EQ(lines.size(), 3u * kLinesPerThread);
    // Each thread's lines are whole and in its own order.
    int next[3] = {0, 0, 0};
    for (const std::u16string& line : lines) {
        const int t = line[0] - u'a';
        ASSERT_TRUE(t >= 0 && t < 3) << std::string(line.begin(), line.end());
        const std::u16string expected = std::u16string(1, line[0]) + u" line " + [](int n) {
            const std::string s = std::to_string(n);
            return std::u16string(s.begin(), s.end());
        }(next[t]);
        ASSERT_EQ(line, expected);
        ++next[t];
    }
}

}  // namespace
