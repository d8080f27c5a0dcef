/*
 * Writes through the stream from get_logstream(), then reads the UTF-16 log file back and compares
 * its text. The fixture points the log at a file in a temporary directory and resets the code
 * page, the LogEnabled flag and leftover text, because these outlive a single test. Inserted text
 * gathers in the stream until endl or flush() passes it on, so a test must end its line before it
 * reads the file.
 */
#include "base/logstream.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/log.h"
#include "base/string.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace {

using tavrin::LOG::endl;
using tavrin::LOG::get_logstream;

class LogStream : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_ansi_code_page(1252);
        TRANS_CODE::ClearThreadAnsiCodePage();
        LogEnabled = 1;
        SetLogFilePath(u"");
        // Must run before the path below is set, or leftover text would land in this test's file.
        get_logstream().flush();  // drops what another test left pending
        path_ = dir_.path() / "game.log";
        SetLogFilePath(path_.u16string());
    }
    void TearDown() override {
        SetLogFilePath(u"");
        get_logstream().flush();
        LogEnabled = 1;
    }

    bool FileExists() const { return std::filesystem::exists(path_); }
    std::u16string Text() const {
        const testing_support::utf16_log log = testing_support::read_utf16_log(path_);
        // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
        EXPECT_TRUE(log.valid) << log.problem;
        return log.text;
    }

    testing_support::temp_dir dir_;
    std::filesystem::path path_;
};

TEST_F(LogStream, TextWaitsForTheFlush) {
    get_logstream() << u"pending";
    EXPECT_FALSE(FileExists());
    get_logstream() << u" line" << endl;
    EXPECT_EQ(Text(), u"pending line\r\n");
}

TEST_F(LogStream, InsertsEveryKindOfValue) {
    const std::u16string standard = u"std";
    const tavrin::basic_string_t<char16_t> own(u"own");
    const tavrin::basic_string_t<char> narrow_own("n\xE9");
    get_logstream() << u"table " << standard << u' ' << own << u' ' << std::u16string_view(u"view")
                    << u' ' << "caf\xE9" << u' ' << std::string("narrow") << u' ' << narrow_own
                    << endl;
    get_logstream() << -12 << u' ' << 34u << u' ' << std::numeric_limits<std::int64_t>::min()
                    << u' ' << std::numeric_limits<std::uint64_t>::max() << u' ' << true << endl;
    // Six significant digits at most: 1234567.0 becomes 1.23457e+06, and 1.0f loses its fraction.
    get_logstream() << 1.5 << u' ' << 0.1 << u' ' << 1e6 << u' ' << 1234567.0 << u' ' << 1.0f
                    << endl;
    EXPECT_EQ(Text(),
              u"table std own view caf\u00E9 narrow n\u00E9\r\n"
              u"-12 34 -9223372036854775808 18446744073709551615 1\r\n"
              u"1.5 0.1 1e+06 1.23457e+06 1\r\n");
}

TEST_F(LogStream, NarrowTextFollowsTheThreadCodePage) {
    platform::set_ansi_code_page(932);
    TRANS_CODE::ClearThreadAnsiCodePage();
    // Bytes 82 A0 form one character in code page 932. The last insertion ends in a lone lead
    // byte, and the whole piece is dropped, "bad " included.
    get_logstream() << "\x82\xA0" << u'|' << "bad \x82" << endl;
    platform::set_ansi_code_page(1252);
    TRANS_CODE::ClearThreadAnsiCodePage();
    EXPECT_EQ(Text(), u"\u3042|\r\n");
}

TEST_F(LogStream, NulCharactersAreDropped) {
    // The explicit length 3 carries the NUL into the stream; a plain literal would end at it.
    get_logstream() << std::u16string_view(u"a\0b", 3) << u'\0' << u"c" << endl;
    EXPECT_EQ(Text(), u"abc\r\n");
}

TEST_F(LogStream, FlushWithoutTextWritesNothing) {
    get_logstream().flush();
    get_logstream() << std::u16string_view(u"\0", 1);
    get_logstream().flush();
    EXPECT_FALSE(FileExists());
}

TEST_F(LogStream, DisabledLogDropsTheFlushedLine) {
    LogEnabled = 0;
    // A line ended while the flag is 0 is lost, not held back until logging resumes.
    get_logstream() << u"dropped" << endl;
    LogEnabled = 1;
    get_logstream() << u"kept" << endl;
    EXPECT_EQ(Text(), u"kept\r\n");
}

TEST_F(LogStream, FlushIsOnePieceWithoutAddedBreak) {
    get_logstream() << u"no break";
    get_logstream().flush();
    get_logstream() << u", then more" << endl;
    EXPECT_EQ(Text(), u"no break, then more\r\n");
}

TEST_F(LogStream, InsertionsFromTwoThreadsStayWhole) {
    constexpr int kLines = 500;
    auto writer = [](const char16_t* word) {
        for (int i = 0; i < kLines; ++i)
            get_logstream() << word;
    };
    std::thread a(writer, u"[alpha]");
    std::thread b(writer, u"[beta]");
    a.join();
    b.join();
    get_logstream() << endl;
    const std::u16string text = Text();
    std::size_t alpha = 0;
    std::size_t beta = 0;
    // Threads may interleave in any order, but only between words. A torn word matches neither
    // branch and fails the assertion, which accepts nothing but the final line break.
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 7, u"[alpha]") == 0) {
            ++alpha;
            at += 7;
        } else if (text.compare(at, 6, u"[beta]") == 0) {
            ++beta;
            at += 6;
        } else {
            ASSERT_EQ(text.substr(at), u"\r\n");
            break;
        }
    }
    EXPECT_EQ(alpha, static_cast<std::size_t>(kLines));
    EXPECT_EQ(beta, static_cast<std::size_t>(kLines));
}

}  // namespace
