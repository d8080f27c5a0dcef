/*
 * Checks how text is cut into the segments a reader sees as single characters, in UTF-16 and in
 * UTF-8, by logging each walk as offsets such as "0-2 2-3" and comparing the log with the expected
 * one. Recorder builds the log inside the callback, and Segments and Utf8Segments also expect
 * S_OK, so a failing walk is reported apart from wrong offsets. The SegmentWalk tests run with
 * each rule set, and Expect picks the offsets for the one in force. Further tests feed segments to
 * the filtering and counting callbacks, and the last ones query single code points without a rule
 * set.
 */
#include "base/text/grapheme.h"

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/grapheme_rules.h"

namespace {

using GRAPHEME::SSEGMENT;

// The end offset is exclusive: for e, U+0301, x the first segment prints as "0-2" and the next one
// starts at 2.
std::string Range(const SSEGMENT& segment) {
    return std::to_string(segment.begin) + "-" + std::to_string(segment.end);
}

// Appends "begin-end" to `out`, a space between segments.
GRAPHEME::SegmentCallback Recorder(std::string& out) {
    // The lambda holds a reference to `out`, so the string must outlive the callback. It returns
    // true each time, so the recorder never ends a walk early.
    return [&out](const SSEGMENT& segment) {
        out += (out.empty() ? "" : " ") + Range(segment);
        return true;
    };
}

std::string Segments(const std::u16string& text) {
    std::string out;
    // The size is passed instead of -1 so that NUL units inside a test text are walked too; with
    // -1 the walk would end at the first of them.
    EXPECT_EQ(GRAPHEME::ForEachSegment(text.data(), static_cast<int>(text.size()), Recorder(out)),
              S_OK);
    return out;
}

std::string Utf8Segments(const std::u8string& text) {
    std::string out;
    // The UTF-8 walk takes two pointers instead of a length, the second one past the last byte, so
    // a NUL byte in between does not end it.
    EXPECT_EQ(GRAPHEME::ForEachSegmentUtf8(text.data(), text.data() + text.size(), Recorder(out)),
              S_OK);
    return out;
}

// --- plain walks, with each rule set ---------------------------------------

using SegmentWalk = testing_support::GraphemeRules;

TEST_P(SegmentWalk, SplitsTextIntoWhatAReaderSeesAsOneCharacter) {
    struct Case {
        const char* what;
        std::u16string text;
        const char* icu;
        const char* built_in;  // null: as with ICU
    };
    const Case cases[] = {
        {"e with combining acute", u"e\u0301x", "0-2 2-3", nullptr},
        {"two marks on one letter", u"e\u0301\u0302x", "0-3 3-4", nullptr},
        {"surrogate pair", u"a\U0001F600b", "0-1 1-3 3-4", nullptr},
        {"kana with combining voiced mark", u"\u304B\u3099\u304B", "0-2 2-3", nullptr},
        {"supplementary variation selector", u"a\U000E0100b", "0-3 3-4", nullptr},
        {"zero width joiner joins only in ICU", u"\U0001F469\u200D\U0001F467", "0-5",
         "0-2 2-3 3-5"},
        {"CR LF is one only in ICU", u"a\r\nb", "0-1 1-3 3-4", "0-1 1-2 2-3 3-4"},
        {"Hangul jamo join only in ICU", u"\u1100\u1161", "0-2", "0-1 1-2"},
        {"NUL units stand alone", std::u16string{u'a', 0, 0x0301, u'b'}, "0-1 1-2 2-3 3-4",
         nullptr},
        {"lone low surrogate", std::u16string{u'a', 0xDC00, u'b'}, "0-1 1-2 2-3", nullptr},
        {"high surrogate cut by the end", std::u16string{u'a', 0xD83D}, "0-1 1-2", nullptr},
        {"high surrogate before a letter", std::u16string{0xD83D, u'a'}, "0-1 1-2", nullptr},
        {"marks at the start", u"\u0301\u0302a", "0-2 2-3", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Segments(c.text), Expect(c.icu, c.built_in)) << c.what;
    }
}

TEST_P(SegmentWalk, LengthLimitsTheWalkAndMinusOneStopsAtTheNul) {
    // The e and its mark fill units 0 and 1, so a length of 3 ends the walk after x at 2-3 and
    // leaves y out.
    const std::u16string text = u"e\u0301xy";
    std::string seen;
    EXPECT_EQ(GRAPHEME::ForEachSegment(text.c_str(), -1, Recorder(seen)), S_OK);
    EXPECT_EQ(seen, "0-2 2-3 3-4");
    // Recorder appends to what is there, so without this the offsets of the two walks would run
    // together.
    seen.clear();
    EXPECT_EQ(GRAPHEME::ForEachSegment(text.c_str(), 3, Recorder(seen)), S_OK);
    EXPECT_EQ(seen, "0-2 2-3");
    seen.clear();
    // A length that cuts a surrogate pair ends the last segment at the cut.
    EXPECT_EQ(GRAPHEME::ForEachSegment(u"\U0001F600", 1, Recorder(seen)), S_OK);
    EXPECT_EQ(seen, "0-1");
}

TEST_P(SegmentWalk, CallbackReturningFalseStopsAtOnce) {
    int calls = 0;
    // The first call returns true and the second false, so c is never delivered, and the status is
    // kWalkStopped instead of S_OK.
    const HRESULT hr = GRAPHEME::ForEachSegment(u"abc", -1, [&](const SSEGMENT&) {
        ++calls;
        return calls < 2;
    });
    EXPECT_EQ(hr, GRAPHEME::kWalkStopped);
    EXPECT_EQ(calls, 2);
}

TEST_P(SegmentWalk, NoTextIsAnErrorAndEmptyTextCallsNothing) {
    int calls = 0;
    // Returns true on each call, so the final count of 0 means that none of the walks below called
    // it, whether they failed or had no text.
    auto count = [&](const SSEGMENT&) { return ++calls > 0; };
    EXPECT_EQ(GRAPHEME::ForEachSegment(nullptr, 3, count), E_INVALIDARG);
    EXPECT_EQ(GRAPHEME::ForEachSegment(nullptr, -1, count), E_INVALIDARG);
    // The length -1 has a meaning of its own, but -2 is refused even though the text is valid.
    EXPECT_EQ(GRAPHEME::ForEachSegment(u"abc", -2, count), E_INVALIDARG);
    EXPECT_EQ(GRAPHEME::ForEachSegment(u"abc", 0, count), S_OK);
    EXPECT_EQ(GRAPHEME::ForEachSegment(u"", -1, count), S_OK);
    const char8_t* utf8 = u8"abc";
    EXPECT_EQ(GRAPHEME::ForEachSegmentUtf8(nullptr, utf8, count), E_INVALIDARG);
    EXPECT_EQ(GRAPHEME::ForEachSegmentUtf8(utf8, nullptr, count), E_INVALIDARG);
    // Here the end lies before the begin, which is an error; equal pointers, as in the next check,
    // are an empty range and succeed.
    EXPECT_EQ(GRAPHEME::ForEachSegmentUtf8(utf8 + 2, utf8, count), E_INVALIDARG);
    EXPECT_EQ(GRAPHEME::ForEachSegmentUtf8(utf8, utf8, count), S_OK);
    EXPECT_EQ(calls, 0);
}

TEST_P(SegmentWalk, EmptyCallbackThrowsWhenCalled) {
    // An empty std::function throws std::bad_function_call when it is invoked, and the walk lets
    // the exception through to its caller. The last check has no segment to deliver, so the empty
    // callback is never invoked and the result is S_OK.
    EXPECT_THROW(GRAPHEME::ForEachSegment(u"ab", -1, GRAPHEME::SegmentCallback{}),
                 std::bad_function_call);
    const std::u8string text = u8"ab";
    EXPECT_THROW(
        GRAPHEME::ForEachSegmentUtf8(text.data(), text.data() + 2, GRAPHEME::SegmentCallback{}),
        std::bad_function_call);
    EXPECT_EQ(GRAPHEME::ForEachSegment(u"", -1, GRAPHEME::SegmentCallback{}), S_OK);
}

TEST_P(SegmentWalk, WalksNestInsideACallback) {
    std::string inner;
    // Each of the two outer segments runs a complete inner walk. If walks shared their state, the
    // inner one would spoil the outer one's position, and `inner` would not hold the same offsets
    // exactly twice.
    const HRESULT hr = GRAPHEME::ForEachSegment(u"ab", -1, [&](const SSEGMENT&) {
        inner += Segments(u"e\u0301x") + ";";
        return true;
    });
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(inner, "0-2 2-3;0-2 2-3;");
}

TEST_P(SegmentWalk, Utf8OffsetsAreBytes) {
    struct Case {
        const char* what;
        std::u8string text;
        const char* icu;
        const char* built_in;  // null: as with ICU
    };
    // U+0301 takes two bytes, so e with its mark covers 0-3 here, against 0-2 in UTF-16. Malformed
    // bytes still belong to a segment, so no offset is skipped: 0xFF stands alone, the truncated
    // E3 81 stays together as 0-2, and the overlong C0 AF falls into two segments of one byte
    // each.
    const Case cases[] = {
        {"e with combining acute", u8"e\u0301x", "0-3 3-4", nullptr},
        {"four-byte sequence", u8"a\U0001F600b", "0-1 1-5 5-6", nullptr},
        {"kana with combining voiced mark", u8"\u304B\u3099", "0-6", nullptr},
        {"zero width joiner joins only in ICU", u8"\U0001F469\u200D\U0001F467", "0-11",
         "0-4 4-7 7-11"},
        {"byte that opens nothing", std::u8string{u8'a', char8_t(0xFF), u8'b'}, "0-1 1-2 2-3",
         nullptr},
        {"truncated sequence before a letter", std::u8string{char8_t(0xE3), char8_t(0x81), u8'a'},
         "0-2 2-3", nullptr},
        {"overlong form", std::u8string{char8_t(0xC0), char8_t(0xAF), u8'x'}, "0-1 1-2 2-3",
         nullptr},
        {"NUL byte", std::u8string{u8'a', 0, u8'b'}, "0-1 1-2 2-3", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Segments(c.text), Expect(c.icu, c.built_in)) << c.what;
    }
}

TEST_P(SegmentWalk, Utf8CallbackReturningFalseStops) {
    const std::u8string text = u8"abc";
    int calls = 0;
    // `++calls > 1` is already false on the first call, so one segment is delivered and the walk
    // ends.
    const HRESULT hr = GRAPHEME::ForEachSegmentUtf8(text.data(), text.data() + text.size(),
                                                    [&](const SSEGMENT&) { return ++calls > 1; });
    EXPECT_EQ(hr, GRAPHEME::kWalkStopped);
    EXPECT_EQ(calls, 1);
}

TEST_P(SegmentWalk, CharacterClassesExistOnlyWithIcu) {
    const GRAPHEME::CharacterClasses* classes = GRAPHEME::GetCharacterClasses();
    // The built-in rules offer no class table, so code that asks for one has to handle a null
    // result.
    if (GetParam() == GRAPHEME::RulesForTesting::kBuiltIn) {
        EXPECT_EQ(classes, nullptr);
        return;
    }
    ASSERT_NE(classes, nullptr);
    EXPECT_TRUE(classes->is_upper(U'A'));
    EXPECT_FALSE(classes->is_lower(U'A'));
    // U+0663 is an Arabic-Indic digit, U+3000 the ideographic space and U+3042 a hiragana letter,
    // so a table that knew only ASCII would fail here.
    EXPECT_TRUE(classes->is_digit(U'\u0663'));
    EXPECT_TRUE(classes->is_space(U'\u3000'));
    EXPECT_TRUE(classes->is_alpha(U'\u3042'));
    EXPECT_FALSE(classes->is_print(U'\u0001'));
    // One past U+10FFFF, the last Unicode code point; the answer must be false.
    EXPECT_FALSE(classes->is_alpha(0x110000));
}

// --- segment callbacks ------------------------------------------------------

TEST_P(SegmentWalk, FilterKeepsPrintableSegmentsAndTurnsWhiteSpaceIntoOneSpace) {
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string out;
    };
    // Tab and line feed are control characters as well, yet they become spaces, while U+0001 and
    // U+007F vanish. Segments are kept or dropped whole: e keeps its mark, but the two leading
    // marks in the last row go together and only a remains.
    const Case cases[] = {
        {"letters with marks", u"e\u0301\u304B\u3099!", u"e\u0301\u304B\u3099!"},
        {"tab and line break become spaces", u"a\tb\nc", u"a b c"},
        {"controls are dropped", u"a\u0001\u007Fb", u"ab"},
        {"supplementary characters are kept", u"\U0001F600", u"\U0001F600"},
        {"a segment of marks only is dropped", u"\u0301\u0302a", u"a"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        // The filter appends to `out`, which starts empty for each row, and its answer is handed
        // on as the callback's own. S_OK at the end shows that a dropped segment does not stop the
        // walk.
        const HRESULT hr = GRAPHEME::ForEachSegment(
            c.text.data(), static_cast<int>(c.text.size()), [&](const SSEGMENT& segment) {
                return FilterPrintableSegment(c.text.data(), segment, out);
            });
        EXPECT_EQ(hr, S_OK) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
    }
}

TEST_P(SegmentWalk, CountingStopsAfterTheLimitAndGivesItsOffset) {
    // The segments are e with its mark at 0-2, U+1F600 at 2-4, x at 4-5 and y at 5-6.
    const std::u16string text = u"e\u0301\U0001F600xy";  // 4 segments over 6 units
    int all = 0;
    EXPECT_EQ(GRAPHEME::ForEachSegment(text.c_str(), -1,
                                       [&](const SSEGMENT& s) { return CountSegment(all, s); }),
              S_OK);
    EXPECT_EQ(all, 4);

    struct Case {
        int limit;
        HRESULT hr;
        int count;
        std::int32_t end;
    };
    // A limit of 2 stops at offset 4, the end of the second segment. A limit of 4 reports a stop
    // although the text ends there too, because the callback answers false on reaching the limit,
    // not on passing it. With 9 the text runs out first and the result is S_OK; with 0 the first
    // call stops the walk and nothing is counted.
    const Case cases[] = {
        {2, GRAPHEME::kWalkStopped, 2, 4},
        {4, GRAPHEME::kWalkStopped, 4, 6},
        {9, S_OK, 4, 6},
        {0, GRAPHEME::kWalkStopped, 0, 0},
    };
    for (const Case& c : cases) {
        int count = 0;
        std::int32_t end = 0;
        const HRESULT hr = GRAPHEME::ForEachSegment(text.c_str(), -1, [&](const SSEGMENT& s) {
            return CountSegmentsUpTo(count, c.limit, end, s);
        });
        EXPECT_EQ(hr, c.hr) << "limit " << c.limit;
        EXPECT_EQ(count, c.count) << "limit " << c.limit;
        EXPECT_EQ(end, c.end) << "limit " << c.limit;
    }
}

TAVRIN_GRAPHEME_RULES(SegmentWalk);

// --- first code point --------------------------------------------------------

TEST(FirstCodePoint, GivesTheBaseOfASegmentOrFails) {
    struct Case {
        const char* what;
        std::u16string text;
        char32_t code_point;
        HRESULT status;
    };
    // S_OK appears where the code point is the whole text, and 100 where more units follow it. A
    // mark is accepted when it is alone but fails when another character follows, with code point
    // 0. A high surrogate without its partner is returned as it stands.
    const Case cases[] = {
        {"one unit", u"a", U'a', S_OK},
        {"one mark alone", u"\u0301", U'\u0301', S_OK},
        {"surrogate pair", u"\U0001F600", U'\U0001F600', S_OK},
        {"letter with mark", u"e\u0301", U'e', 100},
        {"pair with variation selector", u"\U0001F600\uFE0F", U'\U0001F600', 100},
        {"high surrogate and a letter", std::u16string{0xD83D, u'a'}, 0xD83D, 100},
        {"starts with a mark", u"\u0301e", 0, E_FAIL},
        {"starts with a supplementary mark", u"\U000E0100e", 0, E_FAIL},
        {"no units", u"", 0, E_FAIL},
    };
    for (const Case& c : cases) {
        const GRAPHEME::CodePointResult r =
            GRAPHEME::FirstCodePoint(c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(r.code_point, c.code_point) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
    // Bad arguments give E_INVALIDARG, unlike the valid but empty text above, which gives E_FAIL.
    EXPECT_EQ(GRAPHEME::FirstCodePoint(nullptr, 1).status, E_INVALIDARG);
    EXPECT_EQ(GRAPHEME::FirstCodePoint(u"a", -1).status, E_INVALIDARG);
}

TEST(CombiningMark, ListCoversEachRangeAndNothingBeside) {
    // The first and last code point of each range, in pairs: 0x0300 and 0x036F bound the first
    // one.
    const char32_t inside[] = {0x0300, 0x036F, 0x180B, 0x180D, 0x1AB0,  0x1AFF,
                               0x1DC0, 0x1DFF, 0x20D0, 0x20FF, 0x3099,  0x309A,
                               0xFE00, 0xFE0F, 0xFE20, 0xFE2F, 0xE0100, 0xE01EF};
    // The neighbours just before and just after each range, so that a bound that is off by one
    // fails. The zero width joiner 0x200D is added at the end: it is not a combining mark, in line
    // with the built-in rules giving it its own segment.
    const char32_t outside[] = {0x02FF, 0x0370, 0x180A,  0x180E,  0x1AAF, 0x1B00, 0x1DBF,
                                0x1E00, 0x20CF, 0x2100,  0x3098,  0x309B, 0xFDFF, 0xFE10,
                                0xFE1F, 0xFE30, 0xE00FF, 0xE01F0, 0x200D};
    for (const char32_t c : inside) {
        // C++20 deletes stream output of char32_t, so the cast is what lets the message print the
        // value, in hexadecimal.
        EXPECT_TRUE(GRAPHEME::IsCombiningMark(c)) << std::hex << static_cast<unsigned>(c);
    }
    for (const char32_t c : outside) {
        EXPECT_FALSE(GRAPHEME::IsCombiningMark(c)) << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
