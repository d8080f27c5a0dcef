/*
 * Checks a printf-style formatter that takes typed arguments and writes UTF-16, ANSI or UTF-8
 * text. The wide tests are mostly tables that expect_wide runs through vformat; narrow and UTF-8
 * output and the bounded format_to calls are checked directly. Results for narrow text depend on
 * the ANSI code page, which is state shared between tests. The wide tests count on 1252, so a test
 * that changes the page must use the FormatAnsiCodePage fixture, which puts 1252 back even after a
 * failed check.
 */
#include "platform/format.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

using platform::format;
using platform::format_arg;

// Failures print wide text as UTF-8.
std::string shown(std::u16string_view text) {
    return platform::utf16_to_utf8(text).value_or("<unprintable>");
}

// This GoogleTest cannot print char8_t strings: compare UTF-8 as bytes.
std::string bytes_of(std::u8string_view text) {
    return std::string(text.begin(), text.end());
}

struct WideCase {
    const char16_t* format;
    std::vector<format_arg> args;
    const char16_t* expected;
};

// Uses EXPECT, so a failing row does not hide the rows after it. The message repeats the format
// because GoogleTest reports this helper's line, not the row in the table.
void expect_wide(const std::vector<WideCase>& cases) {
    for (const WideCase& c : cases) {
        const std::u16string got = platform::vformat(c.format, c.args);
        EXPECT_EQ(got, c.expected) << "format \"" << shown(c.format) << "\" gave \"" << shown(got)
                                   << "\", expected \"" << shown(c.expected) << "\"";
    }
}

class FormatAnsiCodePage : public ::testing::Test {
protected:
    void TearDown() override { platform::set_ansi_code_page(1252); }
};

// Precision makes the digits first and width pads afterwards: -7 under %6.3d becomes 007, then
// -007, then two spaces bring it to six units. With '0' the zeros go between sign and digits, so
// -42 in five units is -0042, and '-' overrides '0'. Zero with precision 0 prints no digits.
TEST(WideFormat, IntegersWithFlagsWidthAndPrecision) {
    expect_wide({
        {u"%d", {42}, u"42"},
        {u"%i", {-7}, u"-7"},
        {u"[%5d]", {42}, u"[   42]"},
        {u"[%-5d]", {42}, u"[42   ]"},
        {u"[%05d]", {-42}, u"[-0042]"},
        {u"[%-05d]", {42}, u"[42   ]"},
        {u"%+d %+d", {5, -5}, u"+5 -5"},
        {u"[% d]", {5}, u"[ 5]"},
        {u"%.3d", {7}, u"007"},
        {u"[%6.3d]", {-7}, u"[  -007]"},
        {u"[%06.3d]", {7}, u"[   007]"},  // a precision turns '0' off
        {u"[%.0d]", {0}, u"[]"},
        {u"%x %X", {255, 255}, u"ff FF"},
        {u"%#x %#X %#x", {255, 255, 0}, u"0xff 0XFF 0"},
        {u"%o %#o %#o", {8, 8, 0}, u"10 010 0"},
        {u"[%#08x]", {255}, u"[0x0000ff]"},
        {u"%u", {-1}, u"4294967295"},
        {u"%+u", {5u}, u"5"},
        {u"%d", {true}, u"1"},
        {u"%c%d", {u'n', 3}, u"n3"},
    });
}

TEST(WideFormat, SizePrefixesReadTheValueAtTheirWidth) {
    // This is 8589934591, or 33 one bits: a 32-bit read drops the top one and sees -1 or
    // 4294967295. The short prefixes cut further, so 321 under %hhu is 321 - 256 = 65.
    const std::int64_t big = 0x1FFFFFFFFLL;
    expect_wide({
        {u"%d", {big}, u"-1"},  // the low 32 bits, as a 32-bit read sees them
        {u"%u", {big}, u"4294967295"},
        {u"%I32d", {std::int64_t{0x100000005LL}}, u"5"},
        {u"%ld %lu", {std::int64_t{0x100000007LL}, std::int64_t{-1}}, u"7 4294967295"},
        {u"%I64d", {big}, u"8589934591"},
        {u"%lld", {INT64_MIN}, u"-9223372036854775808"},
        {u"%llu", {UINT64_MAX}, u"18446744073709551615"},
        {u"%I64x", {std::int64_t{-1}}, u"ffffffffffffffff"},
        {u"%llX", {std::uint64_t{0x123456789ABCDEF0ULL}}, u"123456789ABCDEF0"},
        {u"%I64d", {-5}, u"-5"},
        {u"%hd %hu", {65535, 65537}, u"-1 1"},
        {u"%hhd %hhu %hhx", {255, 321, 0x1AB}, u"-1 65 ab"},
        {u"%zu", {std::size_t{1} << 40}, u"1099511627776"},
        {u"%Id %Iu", {std::int64_t{-1}, std::uint64_t{1} << 33}, u"-1 8589934592"},
        {u"%jd %td", {std::int64_t{1} << 40, std::int64_t{-3}}, u"1099511627776 -3"},
        {u"%d", {std::uint64_t{0x80000000u}}, u"-2147483648"},
    });
}

// Stars take their arguments in order, before the value: {4, 1, "xyz"} is width 4, precision 1,
// then the text, which is cut to x and padded with three spaces. A star is read as 32 bits, so
// 0x100000003 gives width 3.
TEST(WideFormat, StarsTakeWidthAndPrecisionFromArguments) {
    expect_wide({
        {u"[%*d]", {5, 42}, u"[   42]"},
        {u"[%-*d]", {5, 42}, u"[42   ]"},
        {u"[%*d]", {-5, 42}, u"[42   ]"},  // a negative width aligns left
        {u"%.*d", {3, 7}, u"007"},
        {u"%.*s", {2, u"abc"}, u"ab"},
        {u"%.*f", {-1, 1.5}, u"1.500000"},  // a negative precision counts as none
        {u"[%*.*s]", {4, 1, u"xyz"}, u"[   x]"},
        {u"[%*d]", {std::int64_t{0x100000003LL}, 1}, u"[  1]"},
    });
}

// 2.25 is exact in binary, so one decimal is a true tie and goes to the even digit, 2.2. A
// zero-padded width includes sign and point: -1.5 under %010.2f takes ten units.
TEST(WideFormat, FloatsUsePrintfRules) {
    expect_wide({
        {u"%f", {1.5}, u"1.500000"},
        {u"%.2f", {3.14159}, u"3.14"},
        {u"[%8.3f]", {3.14159}, u"[   3.142]"},
        {u"[%-8.1f]", {2.25f}, u"[2.2     ]"},
        {u"%+.1f", {2.0}, u"+2.0"},
        {u"%#.0f", {3.0}, u"3."},
        {u"%010.2f", {-1.5}, u"-000001.50"},
        {u"%e", {12345.678}, u"1.234568e+04"},
        {u"%E", {0.5}, u"5.000000E-01"},
        {u"%g %G", {0.0001, 0.00001}, u"0.0001 1E-05"},
        {u"%F", {1.0}, u"1.000000"},
        {u"%lf", {2.5}, u"2.500000"},
        {u"%a", {1.0}, u"0x1p+0"},
    });
}

TEST(WideFormat, FloatsKeepThePointWhateverTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text behind setlocale's pointer may be overwritten by the next call, so the name is
    // copied before the locale changes.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 1.25);
    EXPECT_EQ(std::string(probe), "1,25");  // the C library itself now writes a comma
    EXPECT_EQ(format(u"%.2f", 1.25), u"1.25");
    // Reached even when a check above fails, because EXPECT does not return. An ASSERT there would
    // leave the comma locale set for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(WideFormat, PointersPrintAllHexDigitsUpperCase) {
    const void* p = reinterpret_cast<const void*>(std::uintptr_t{0x12ABCD});
    expect_wide({
        {u"%p", {p}, u"000000000012ABCD"},
        {u"%p", {nullptr}, u"0000000000000000"},
        {u"%p", {0x12ABCD}, u"000000000012ABCD"},
        {u"[%18p]", {p}, u"[  000000000012ABCD]"},
        {u"[%-18p]", {p}, u"[000000000012ABCD  ]"},
        {u"%x", {p}, u"12abcd"},
    });
}

TEST(WideFormat, CharactersOfEitherWidth) {
    expect_wide({
        {u"%c", {u'A'}, u"A"},
        {u"%c", {0x3042}, u"あ"},
        {u"%lc%wc", {u'x', u'y'}, u"xy"},
        {u"%C", {'A'}, u"A"},
        {u"%C", {static_cast<char>(0xE9)}, u"é"},  // a cp1252 byte
        {u"%hc", {0x1E9}, u"é"},                   // a narrow char is the low byte
        {u"[%3c]", {u'z'}, u"[  z]"},
        {u"[%-3c]", {u'z'}, u"[z  ]"},
        {u"[%03c]", {u'z'}, u"[00z]"},
    });
}

// The argument's own type decides how its text is decoded, which is why %s takes both a wide and a
// narrow string here. The emoji is two UTF-16 units, so precision 1 leaves nothing of it.
TEST(WideFormat, TextOfEveryWidth) {
    const std::u16string wide_string = u"wide";
    const std::string narrow_string = "narrow";
    expect_wide({
        {u"%s", {u"wide"}, u"wide"},
        {u"%S", {"narrow"}, u"narrow"},
        {u"%hs|%ls|%ws", {"a", u"b", u"c"}, u"a|b|c"},
        {u"%s|%s", {wide_string, narrow_string}, u"wide|narrow"},
        {u"%S", {"caf\xE9"}, u"café"},      // narrow text is in the ANSI code page
        {u"%s", {u8"caf\u00E9"}, u"café"},  // UTF-8 text
        {u"[%6s]", {u"ab"}, u"[    ab]"},
        {u"[%-6s]", {u"ab"}, u"[ab    ]"},
        {u"[%06s]", {u"ab"}, u"[0000ab]"},  // the Windows runtime pads text with zeros too
        {u"%.2s", {u"abc"}, u"ab"},
        {u"%.2S", {"abc"}, u"ab"},
        {u"%.10s", {u"abc"}, u"abc"},
        {u"%.1s|", {u"\U0001F600"}, u"|"},  // never half a surrogate pair
    });
}

TEST(WideFormat, NullTextPrintsNull) {
    const char16_t* no_wide = nullptr;
    const char* no_narrow = nullptr;
    expect_wide({
        {u"%s", {no_wide}, u"(null)"},
        {u"%S", {no_narrow}, u"(null)"},
        {u"%s", {nullptr}, u"(null)"},
        {u"[%.3s]", {no_wide}, u"[(nu]"},
        {u"[%8s]", {no_wide}, u"[  (null)]"},
    });
}

TEST(WideFormat, PercentAndUnknownConversions) {
    expect_wide({
        {u"100%%", {}, u"100%"},
        {u"%%d", {5}, u"%d"},
        {u"%y|%d", {5}, u"%y|5"},  // unknown: copied, no argument taken
        {u"%5.2k", {}, u"%5.2k"},
        {u"%hf %d", {7}, u"%hf 7"},  // a size that does not fit: copied
        {u"%I64s", {u"x"}, u"%I64s"},
        {u"end %", {}, u"end %"},
        {u"end %-5", {}, u"end %-5"},
        {u"%\u00E9", {}, u"%\u00E9"},
        {u"%1000000d", {1}, u"%1000000d"},  // widths this large are refused
    });
}

// A mismatched argument is used up all the same: in "%f|%d" the 5 goes to %f, which takes no
// integers, and %d still gets 6. With "%*d" and only {5} the star takes the 5, so the value is
// what is missing. Arguments left over are ignored.
TEST(WideFormat, MarkersForMissingAndMismatchedArguments) {
    int target = 0;
    expect_wide({
        {u"%d", {}, u"<missing>"},
        {u"%d %s", {1}, u"1 <missing>"},
        {u"%*d", {5}, u"<missing>"},
        {u"%d", {u"text"}, u"<bad argument>"},
        {u"%s", {5}, u"<bad argument>"},
        {u"%c", {u"x"}, u"<bad argument>"},
        {u"%f|%d", {5, 6}, u"<bad argument>|6"},
        {u"%d|%f", {1.5, 2.5}, u"<bad argument>|2.500000"},
        {u"%s", {static_cast<const void*>(&target)}, u"<bad argument>"},
        // A bad star still takes the field's own argument, so later ones stay in step.
        {u"%*d|%d", {u"x", 5, 6}, u"<bad argument>|6"},
        {u"%*d", {1000000, 1}, u"<bad argument>"},
        {u"%d", {1, 2}, u"1"},
    });
}

// C's printf stores the count written so far through %n. Here the pointer is taken and a marker
// printed, so 5 still goes to %d and target keeps 77.
TEST(WideFormat, PercentNWritesNothingThroughItsArgument) {
    int target = 77;
    EXPECT_EQ(format(u"ab%n|%d", &target, 5), u"ab<bad argument>|5");
    EXPECT_EQ(target, 77);
}

// The roles are swapped against the wide tests: %s and %c are narrow, %S and %C wide. A character
// that the code page lacks becomes a question mark.
TEST_F(FormatAnsiCodePage, NarrowFormatConvertsWideTextToTheAnsiCodePage) {
    EXPECT_EQ(format("%s|%S|%d", "abc", u"caf\u00E9", -3), "abc|caf\xE9|-3");
    EXPECT_EQ(format("%ls|%hs", u"x", "y"), "x|y");
    EXPECT_EQ(format("%S", u"あ"), "?");
    // The expected text is two literals because a hex escape runs on through hex digits: \xE9b in
    // one literal would be a single escape.
    EXPECT_EQ(format("%c%C%lc", 'a', u'\u00E9', u'b'),
              "a\xE9"
              "b");
    EXPECT_EQ(format("%s", u8"\u00E9"), "\xE9");
    EXPECT_EQ(format("[%5.1f]", 2.25), "[  2.2]");

    // Code page 932 has two-byte characters, so one wide character can become two units. Precision
    // 3 covers 93 FA and half of the next character, so the cut moves back to two bytes.
    platform::set_ansi_code_page(932);
    EXPECT_EQ(format("%S", u"日本"), "\x93\xFA\x96\x7B");
    EXPECT_EQ(format("%C", u'日'), "\x93\xFA");
    EXPECT_EQ(format(u"%S", "\x93\xFA\x96\x7B"), u"日本");
    // Precision counts the argument's units but never splits a character.
    EXPECT_EQ(format(u"%.3S", "\x93\xFA\x96\x7B"), u"日");
    EXPECT_EQ(format("%.3s", "\x93\xFA\x96\x7B"), "\x93\xFA");
}

TEST(Utf8Format, NarrowTextIsUtf8) {
    EXPECT_EQ(bytes_of(format(u8"%s", "caf\xC3\xA9")), bytes_of(u8"café"));
    EXPECT_EQ(bytes_of(format(u8"%S|%s", u"é", u8"x")), bytes_of(u8"é|x"));
    EXPECT_EQ(bytes_of(format(u8"%.4s", u8"café")),
              bytes_of(u8"caf"));  // é is two bytes: not split
    EXPECT_EQ(bytes_of(format(u8"[%4s]", u8"é")),
              bytes_of(u8"[  é]"));  // width counts output units
    EXPECT_EQ(bytes_of(format(u8"%C", u'é')), bytes_of(u8"é"));
    EXPECT_EQ(bytes_of(format(u8"%S", u"\xD800")), bytes_of(u8"\uFFFD"));
    EXPECT_EQ(bytes_of(format(u8"%d%%", 50)), bytes_of(u8"50%"));
}

// The result is the number of units without the terminator, or -1 when text and terminator do not
// both fit. "abc" needs 4: capacity 3 keeps ab and the terminator, capacity 1 the terminator
// alone, and capacity 0 writes nothing.
TEST(FormatTo, TruncatesAtCapacityAndSaysSo) {
    const format_arg args[] = {format_arg(u"abc")};
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');

    EXPECT_EQ(platform::vformat_to(buffer, 4, u"%s", args), 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");

    EXPECT_EQ(platform::vformat_to(buffer, 3, u"%s", args), -1);
    EXPECT_EQ(std::u16string(buffer), u"ab");

    EXPECT_EQ(platform::vformat_to(buffer, 1, u"%s", args), -1);
    EXPECT_EQ(buffer[0], u'\0');

    buffer[0] = u'#';
    EXPECT_EQ(platform::vformat_to(buffer, 0, u"%s", args), -1);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(platform::vformat_to(nullptr, 8, u"%s", args), -1);
}

TEST(FormatTo, CutsPaddingAndLongFieldsToo) {
    char narrow[6];
    EXPECT_EQ(platform::format_to(narrow, sizeof narrow, "%10d", 1), -1);
    EXPECT_EQ(std::string(narrow), "     ");
    char8_t utf8[4];
    EXPECT_EQ(platform::format_to(utf8, sizeof utf8, u8"%s", u8"xy"), 2);
    EXPECT_EQ(bytes_of(utf8), "xy");
    EXPECT_EQ(platform::format_to(utf8, sizeof utf8, u8"%.3f", 1.0), -1);
    EXPECT_EQ(bytes_of(utf8), "1.0");
}

TEST(Format, NullFormatGivesEmptyText) {
    // The type picks the UTF-16 overload, which a bare nullptr could not do. A null format counts
    // as empty text: the result is 0, not -1, and the buffer still gets its terminator.
    const char16_t* none = nullptr;
    EXPECT_EQ(format(none, 1), u"");
    char16_t buffer[4] = {u'#'};
    EXPECT_EQ(platform::format_to(buffer, 4, none), 0);
    EXPECT_EQ(buffer[0], u'\0');
}

}  // namespace
