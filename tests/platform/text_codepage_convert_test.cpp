/*
 * Tests conversion between byte code pages and UTF-16 under the calling rules of the Windows
 * functions: a call without a buffer measures, a second call fills, and 0 means failure with the
 * reason in the last error. Two helpers wrap the measure-and-fill pair so that the table tests can
 * compare whole strings in both directions. The ANSI code page is shared state that the pseudo
 * code pages resolve through, so the fixture sets it around each test.
 */
#include "platform/codepage_convert.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win32_types.h"

namespace {

using platform::multi_byte_to_wide;
using platform::wide_to_multi_byte;

// The first call returns the number of UTF-16 units needed and the second writes exactly that
// many. A failed conversion measures as 0 and comes back as an empty string, so a comparison with
// the expected text fails without a separate check. Empty input ends the same way, because a
// length of 0 is itself an error.
std::u16string ToWide(unsigned cp, const std::string& bytes) {
    const int n = multi_byte_to_wide(cp, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    if (n > 0)
        multi_byte_to_wide(cp, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

// The same two steps in the other direction, where the measured size is in bytes rather than
// units.
std::string ToBytes(unsigned cp, const std::u16string& text) {
    const int n = wide_to_multi_byte(cp, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::string out(static_cast<std::size_t>(n), '\0');
    if (n > 0)
        wide_to_multi_byte(cp, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

class CodePageConvert : public ::testing::Test {
protected:
    void SetUp() override { platform::set_ansi_code_page(1252); }
    // One test switches to 932; without this reset the setting would carry over to code that runs
    // after the fixture.
    void TearDown() override { platform::set_ansi_code_page(1252); }
};

TEST_F(CodePageConvert, MeasuresThenFillsExactly) {
    // The filler makes a write past the third unit visible: had a terminator been stored, the
    // fourth unit would be 0 and not '#'.
    char16_t buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(multi_byte_to_wide(1252, "abc", 3, nullptr, 0), 3);
    EXPECT_EQ(multi_byte_to_wide(1252, "abc", 3, buffer, 3), 3);
    EXPECT_EQ(std::u16string(buffer, 4), u"abc#");  // no terminator for a counted text
}

TEST_F(CodePageConvert, MinusOneLengthConvertsAndCountsTheTerminator) {
    char16_t buffer[8];
    // With -1 the source is read up to its terminator, which is converted too: three letters plus
    // one gives 4.
    EXPECT_EQ(multi_byte_to_wide(1252, "abc", -1, buffer, 8), 4);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    char narrow[8];
    EXPECT_EQ(wide_to_multi_byte(1252, u"xy", -1, narrow, 8), 3);
    EXPECT_STREQ(narrow, "xy");
}

TEST_F(CodePageConvert, ReportsFailuresThroughTheLastError) {
    char16_t buffer[4];
    struct Case {
        const char* name;
        unsigned cp;
        const char* text;
        int length;
        char16_t* buffer;
        int capacity;
        std::uint32_t error;
    };
    // The rows fall into three groups: bad arguments, a buffer too small for the result (5 units
    // into 4), and bytes that do not form characters. In the malformed UTF-8 row, C3 opens a
    // two-byte character but "(" is no continuation byte.
    const Case cases[] = {
        {"null text", 1252, nullptr, 3, buffer, 4, ERROR_INVALID_PARAMETER},
        {"zero length", 1252, "abc", 0, buffer, 4, ERROR_INVALID_PARAMETER},
        {"length below -1", 1252, "abc", -2, buffer, 4, ERROR_INVALID_PARAMETER},
        {"capacity without buffer", 1252, "abc", 3, nullptr, 4, ERROR_INVALID_PARAMETER},
        {"negative capacity", 1252, "abc", 3, buffer, -1, ERROR_INVALID_PARAMETER},
        {"UTF-16 is no byte code page", 1200, "ab", 2, buffer, 4, ERROR_INVALID_PARAMETER},
        {"unknown code page", 12345, "abc", 3, buffer, 4, ERROR_INVALID_PARAMETER},
        {"too small", 1252, "abcde", 5, buffer, 4, ERROR_INSUFFICIENT_BUFFER},
        {"malformed UTF-8", 65001, "a\xC3(", 3, buffer, 4, ERROR_NO_UNICODE_TRANSLATION},
        {"UTF-8 cut inside a character", 65001, "a\xE3\x81", 3, buffer, 4,
         ERROR_NO_UNICODE_TRANSLATION},
        {"lead byte without trail in 932", 932, "a\x82", 2, buffer, 4,
         ERROR_NO_UNICODE_TRANSLATION},
        {"high byte in ASCII", 20127, "a\x80", 2, buffer, 4, ERROR_NO_UNICODE_TRANSLATION},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so an error left by the row before cannot pass for this one's.
        platform::set_last_error(0);
        EXPECT_EQ(multi_byte_to_wide(c.cp, c.text, c.length, c.buffer, c.capacity), 0) << c.name;
        EXPECT_EQ(platform::last_error(), c.error) << c.name;
    }
}

TEST_F(CodePageConvert, CharactersTheTargetLacksFailTheWholeText) {
    char buffer[8];
    platform::set_last_error(0);
    // The "a" could be converted, yet the result is 0: one character missing from 1252 fails the
    // call instead of being replaced.
    EXPECT_EQ(wide_to_multi_byte(1252, u"a\u3042", 2, buffer, 8), 0);
    EXPECT_EQ(platform::last_error(), ERROR_NO_UNICODE_TRANSLATION);
    // A high surrogate followed by "b" instead of a low surrogate has no UTF-8 form.
    const char16_t lone_surrogate[] = {u'a', 0xD800, u'b'};
    platform::set_last_error(0);
    EXPECT_EQ(wide_to_multi_byte(65001, lone_surrogate, 3, buffer, 8), 0);
    EXPECT_EQ(platform::last_error(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(CodePageConvert, ConvertsEveryCodePageOfTheTable) {
    struct Case {
        unsigned cp;
        std::string bytes;
        std::u16string text;
    };
    // Each row must hold in both directions, so the bytes have to be the form the encoder itself
    // produces. In the UTF-7 row "+" opens a base64 run, ImIDkQ carries the units 2262 and 0391,
    // and "." ends the run. In the UTF-8 row 3 + 4 bytes become 3 units, as the second character
    // needs a surrogate pair.
    const Case cases[] = {
        {1252, "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
        {1252, "\x81\x8D", u"\u0081\u008D"},  // undefined bytes keep their value
        {932, "\x82\xA0\x93\xFA", u"\u3042\u65E5"},
        {936, "\xC4\xE3", u"\u4F60"},
        {949, "\xC7\xD1", u"\uD55C"},
        {950, "\xA4\xA4", u"\u4E2D"},
        {20127, "plain", u"plain"},
        {65000, "A+ImIDkQ.", u"A\u2262\u0391."},
        {65001, "\xE3\x81\x82\xF0\x9F\x98\x80", u"\u3042\U0001F600"},
        {platform::CP_MACCP, "\x80", u"\u00C4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(c.cp, c.bytes), c.text) << "code page " << c.cp;
        EXPECT_EQ(ToBytes(c.cp, c.text), c.bytes) << "code page " << c.cp;
    }
}

TEST_F(CodePageConvert, PseudoCodePagesFollowTheAnsiCodePage) {
    EXPECT_EQ(platform::resolve_windows_code_page(platform::CP_ACP), 1252u);
    EXPECT_EQ(platform::resolve_windows_code_page(platform::CP_THREAD_ACP), 1252u);
    EXPECT_EQ(platform::resolve_windows_code_page(platform::CP_OEMCP), 437u);
    EXPECT_EQ(platform::resolve_windows_code_page(platform::CP_MACCP), 10000u);
    EXPECT_EQ(platform::resolve_windows_code_page(platform::CP_SYMBOL), 42u);
    platform::set_ansi_code_page(932);
    // The OEM page is derived from the ANSI page: 1252 gave 437 above, while 932 serves as both.
    EXPECT_EQ(platform::resolve_windows_code_page(platform::CP_OEMCP), 932u);
    // Shows that the conversion itself follows the setting: under 1252 these two bytes would be
    // two characters.
    EXPECT_EQ(ToWide(platform::CP_ACP, "\x82\xA0"), u"\u3042");
    EXPECT_TRUE(platform::is_supported_code_page(platform::CP_THREAD_ACP));
    EXPECT_FALSE(platform::is_supported_code_page(1200));
}

}  // namespace
