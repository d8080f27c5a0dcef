/*
 * Checks the conversions between byte strings in a numbered code page and UTF-16, and the cutting
 * of byte strings at character boundaries. Most tests run a table of cases and compare hex dumps,
 * so a failure shows the exact bytes or units. A last argument of true asks for strict conversion,
 * where bad input gives nullopt; false, or leaving it out, puts a replacement in its place. The
 * ANSI code page is shared by the whole process, so tests that change it use a fixture that sets
 * it back.
 */
#include "platform/codepage.h"

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::CP_ACP;
using platform::CP_UTF16LE;
using platform::CP_UTF8;

// Readable failures: UTF-16 text printed as hex units.
std::string units(const std::optional<std::u16string>& text) {
    // A refused conversion prints as a word and an empty text as nothing, so comparing two dumps
    // still tells nullopt from an empty result.
    if (!text)
        return "nullopt";
    std::string s;
    char buf[8];
    for (char16_t u : *text) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
        s += buf;
    }
    return s;
}

std::string bytes(const std::optional<std::string>& text) {
    if (!text)
        return "nullopt";
    std::string s;
    char buf[8];
    for (char c : *text) {
        // Where char is signed, the byte E9 would widen to FFFFFFE9 and overrun the two digits;
        // going through unsigned char keeps it at E9.
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
        s += buf;
    }
    return s;
}

// Restores the process's ANSI code page after a test that changes it.
class AnsiCodePage : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test early, so a later test finds 1252 again, which
    // StartsAt1252AndFollowsTheSetting counts on.
    void TearDown() override { platform::set_ansi_code_page(1252); }
};

TEST(CodePage, Cp1252RoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // One unit per byte is what makes the indexing below work: position 0xE9 of the result is the
    // decoding of byte 0xE9.
    const auto wide = platform::to_utf16(1252, all, true);
    ASSERT_TRUE(wide.has_value());
    ASSERT_EQ(wide->size(), 256u);
    EXPECT_EQ((*wide)[0xE9], u'\u00E9');
    EXPECT_EQ((*wide)[0x80], u'\u20AC');
    EXPECT_EQ((*wide)[0x9F], u'\u0178');
    // Bytes the code page leaves undefined stand for the C1 control of their value.
    EXPECT_EQ((*wide)[0x81], u'\u0081');
    EXPECT_EQ((*wide)[0x9D], u'\u009D');
    // Strict encoding must also take the C1 controls back to the undefined bytes they came from,
    // or this round trip would give nullopt.
    const auto back = platform::from_utf16(1252, *wide, true);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

// The byte literal is split after B1 because a hex escape takes in every hex digit that follows,
// and the letter a is one. Nine bytes become six units: three double-byte characters, the
// katakana, the letter and a backslash that stays a backslash.
TEST(CodePage, Cp932RoundTripsJapaneseText) {
    // "日本語" in double bytes, a half-width katakana and ASCII.
    const std::string sjis =
        "\x93\xFA\x96\x7B\x8C\xEA\xB1"
        "a\\";
    const auto wide = platform::to_utf16(932, sjis, true);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(*wide, u"日本語ｱa\\");
    const auto back = platform::from_utf16(932, *wide, true);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sjis);
}

TEST(CodePage, OtherWindowsNumbersMapToTheirConverters) {
    struct Case {
        unsigned cp;
        std::string bytes;
        std::u16string text;
    };
    // The rows cover double-byte, single-byte and Unicode code pages. In 54936 a single character
    // can take four bytes, here U+0080. The UTF-16LE bytes are given with their length, since a
    // plain literal would end at the zero byte.
    const Case cases[] = {
        {936, "\xC4\xE3\xBA\xC3", u"你好"},
        {949, "\xC7\xD1", u"한"},
        {950, "\xA4\xA4", u"中"},
        {1251, "\xC4\xE0", u"Да"},
        {437, "\x82", u"é"},
        {866, "\x80", u"А"},
        {874, "\xA1", u"ก"},
        {20127, "az", u"az"},
        {28591, "\xE9", u"é"},
        {28605, "\xA4", u"€"},
        {54936, "\x81\x30\x81\x30", u"\u0080"},
        {CP_UTF8, "\xC3\xA9", u"é"},
        {CP_UTF16LE, std::string("\xE9\x00", 2), u"é"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(platform::is_valid_code_page(c.cp)) << c.cp;
        EXPECT_EQ(units(platform::to_utf16(c.cp, c.bytes, true)), units(c.text)) << c.cp;
        EXPECT_EQ(bytes(platform::from_utf16(c.cp, c.text, true)), bytes(c.bytes)) << c.cp;
    }
}

// The conversions run in replacing mode here and still give nullopt: without a converter there is
// nothing to replace with. So nullopt in that mode points to the code page, not to the text.
TEST(CodePage, UnknownCodePageGivesNothing) {
    for (unsigned cp : {12345u, 28600u, 1u, 99999u}) {
        EXPECT_FALSE(platform::is_valid_code_page(cp)) << cp;
        EXPECT_EQ(platform::to_utf16(cp, "a"), std::nullopt) << cp;
        EXPECT_EQ(platform::from_utf16(cp, u"a"), std::nullopt) << cp;
    }
}

// Empty input is a success even in strict mode: the optional holds an empty string and is not
// nullopt.
TEST(CodePage, EmptyTextConvertsToEmptyText) {
    for (unsigned cp : {1252u, 932u, CP_UTF8, CP_UTF16LE}) {
        EXPECT_EQ(platform::to_utf16(cp, "", true), std::u16string()) << cp;
        EXPECT_EQ(platform::from_utf16(cp, u"", true), std::string()) << cp;
    }
}

TEST(CodePage, StrictRefusesWhatReplacingModeReplaces) {
    struct Case {
        unsigned cp;
        std::string in;
        std::u16string replaced;
    };
    // A bad trail byte is not swallowed with its lead byte: 81 20 7A gives U+FFFD, then the space
    // and the z, so text after an error survives.
    const Case cases[] = {
        {932, "a\x82", u"a\uFFFD"},       // lead byte cut off at the end
        {932, "\x81\x20z", u"\uFFFD z"},  // lead byte with a bad trail byte
        {932, "\xA0", u"\uFFFD"},         // no such byte in the code page
        {1253, "\xAA", u"\uFFFD"},        // undefined outside 0x80-0x9F stays undefined
        {20127, "a\xE9", u"a\uFFFD"},     // ASCII has no high bytes
        {CP_UTF8, "\xC3", u"\uFFFD"},     // cut UTF-8
        {CP_UTF16LE, "a", u"\uFFFD"},     // half a unit
        {CP_UTF16LE, std::string("\x00\xD8", 2), u"\uFFFD"},  // unpaired surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::to_utf16(c.cp, c.in, true), std::nullopt) << c.cp << " " << c.in;
        EXPECT_EQ(units(platform::to_utf16(c.cp, c.in, false)), units(c.replaced))
            << c.cp << " " << bytes(c.in);
    }
}

TEST(CodePage, UnencodableCharactersBecomeQuestionMarks) {
    struct Case {
        unsigned cp;
        std::u16string in;
        std::string replaced;
    };
    const Case cases[] = {
        {1252, u"aあb", "a?b"},
        {1252, u"x\U0001F600y", "x?y"},  // a surrogate pair is one character
        {1252, u"\xD800z", "?z"},        // unpaired surrogate
        {1252, u"z\xDC00", "z?"},
        {932, u"é", "?"},
        {CP_UTF8, u"a\xD800", "a\xEF\xBF\xBD"},
        {CP_UTF16LE, u"\xDC00", "\xFD\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::from_utf16(c.cp, c.in, true), std::nullopt) << c.cp;
        EXPECT_EQ(bytes(platform::from_utf16(c.cp, c.in, false)), bytes(c.replaced)) << c.cp;
    }
}

TEST(CodePage, CombiningCodePageKeepsCharacterOrderAroundBadBytes) {
    // 1255 and 1258 keep a base letter back to compose it with a following
    // mark; a byte that does not decode after it must not overtake it.
    EXPECT_EQ(units(platform::to_utf16(1255,
                                       "a\xFF"
                                       "b")),
              units(u"a\uFFFDb"));
    // A letter kept back at the end of the text must still come out, although nothing follows for
    // it to be composed with.
    EXPECT_EQ(units(platform::to_utf16(1255, "ab")), units(u"ab"));
    EXPECT_EQ(units(platform::to_utf16(1258,
                                       "a\x81"
                                       "b",
                                       true)),
              units(u"a\u0081b"));
    EXPECT_EQ(units(platform::to_utf16(1258, "xa")), units(u"xa"));
}

// Covers one, two, three and four bytes, and ends with F4 8F BF BF, which is U+10FFFF, the highest
// code point. The last two characters each take a surrogate pair in UTF-16.
TEST(Utf8, ConvertsEveryLengthBothWays) {
    const std::string utf8 = "A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
    const std::u16string utf16 = u"Aéあ\U0001F600\U0010FFFF";
    EXPECT_EQ(units(platform::utf8_to_utf16(utf8, true)), units(utf16));
    EXPECT_EQ(bytes(platform::utf16_to_utf8(utf16, true)), bytes(utf8));
}

// Each longest run that could have begun a valid sequence gives one U+FFFD. E3 81 is such a run,
// so it gives one before the A; after E0 the byte 80 is not allowed, so E0 80 AF gives three.
TEST(Utf8, MalformedInputIsRefusedOrReplacedPerMaximalPart) {
    struct Case {
        const char* name;
        std::string in;
        std::u16string replaced;
    };
    const Case cases[] = {
        {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"cut sequence then ASCII",
         "\xE3\x81"
         "A",
         u"\uFFFDA"},
        {"cut sequence at the end", "x\xF0\x9F\x98", u"x\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::utf8_to_utf16(c.in, true), std::nullopt) << c.name;
        EXPECT_EQ(units(platform::utf8_to_utf16(c.in, false)), units(c.replaced)) << c.name;
    }
}

TEST(Utf8, UnpairedSurrogatesAreRefusedOrReplaced) {
    const std::u16string cases[] = {u"\xD800", u"\xDC00", u"\xD800x", u"x\xDBFF"};
    for (const std::u16string& c : cases) {
        EXPECT_EQ(platform::utf16_to_utf8(c, true), std::nullopt) << units(c);
        // Only the presence of the replacement's bytes is checked here, not the rest of the text.
        const auto replaced = platform::utf16_to_utf8(c, false);
        ASSERT_TRUE(replaced.has_value());
        EXPECT_NE(replaced->find("\xEF\xBF\xBD"), std::string::npos) << units(c);
    }
}

TEST_F(AnsiCodePage, StartsAt1252AndFollowsTheSetting) {
    EXPECT_EQ(platform::ansi_code_page(), 1252u);
    EXPECT_EQ(platform::resolve_code_page(CP_ACP), 1252u);
    EXPECT_EQ(units(platform::to_utf16(CP_ACP, "\xE9")), units(u"é"));

    // CP_ACP is resolved at each call, so the new setting acts at once, while an explicit number
    // such as 1251 resolves to itself.
    platform::set_ansi_code_page(932);
    EXPECT_EQ(platform::resolve_code_page(CP_ACP), 932u);
    EXPECT_EQ(platform::resolve_code_page(1251), 1251u);
    EXPECT_EQ(units(platform::to_utf16(CP_ACP, "\x93\xFA")), units(u"日"));
    EXPECT_EQ(bytes(platform::from_utf16(CP_ACP, u"本")), bytes("\x96\x7B"));

    platform::set_ansi_code_page(CP_ACP);  // not a code page: ignored
    EXPECT_EQ(platform::ansi_code_page(), 932u);
}

TEST_F(AnsiCodePage, UnknownAnsiCodePageIsInvalid) {
    // The setter takes a number that has no converter; the failure shows only when CP_ACP is used,
    // and then as nullopt.
    platform::set_ansi_code_page(4242);
    EXPECT_FALSE(platform::is_valid_code_page(CP_ACP));
    EXPECT_EQ(platform::to_utf16(CP_ACP, "a"), std::nullopt);
}

TEST(CharacterPrefix, NeverEndsInsideACharacter) {
    struct Case {
        unsigned cp;
        std::string text;
        std::size_t limit;
        std::size_t expected;
    };
    // A limit inside a character falls back to its start: 3 in 93 FA 96 7B gives 2, because the
    // second character fills bytes 2 and 3. A limit past the end gives the text's length, and a
    // surrogate pair is not split, so 2 gives 0 there. With an unknown code page the limit stands
    // as it is.
    const Case cases[] = {
        {932, "\x93\xFA\x96\x7B", 3, 2},
        {932, "\x93\xFA\x96\x7B", 2, 2},
        {932, "a\x93\xFA", 2, 1},
        {932, "ab", 5, 2},
        {1252, "\xE9\xE9\xE9", 2, 2},
        {54936, "a\x81\x30\x81\x30", 4, 1},
        {CP_UTF8, "a\xC3\xA9", 2, 1},
        {CP_UTF8, "a\xC3\xA9", 3, 3},
        {CP_UTF8, "\x80\x80\x80", 2, 2},  // malformed bytes stand alone
        {CP_UTF16LE, std::string("a\0b\0", 4), 3, 2},
        {CP_UTF16LE, std::string("\x3D\xD8\x00\xDE", 4), 2, 0},
        {12345, "abc", 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::character_prefix_length(c.cp, c.text, c.limit), c.expected)
            << c.cp << " " << bytes(c.text) << " limit " << c.limit;
    }
}

TEST(CodePage, ThreadsConvertAtTheSameTime) {
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed; the counts are read only after
    // the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            const unsigned cp = t % 2 ? 932u : 1252u;
            const std::u16string text = t % 2 ? u"日本語テキスト" : u"caf\u00E9 cr\u00E8me";
            for (int i = 0; i < 500; ++i) {
                const auto narrow = platform::from_utf16(cp, text, true);
                const auto back = narrow ? platform::to_utf16(cp, *narrow, true) : std::nullopt;
                // A nullopt from either direction also differs from the text, so a refused
                // conversion counts as a failure.
                if (back != text)
                    ++failures[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
