/*
 * Checks the walk that splits formatted text into plain segments, newlines and tags. WalkText logs
 * the calls of all three callbacks in one string, so their order is compared as well as their
 * content: "x[ab]y" must give "x ]{ab} y". WalkTextStoppingAt keeps the same kind of log but
 * answers false on a chosen call, to show the status of a stop and that no call follows it. The
 * tests run with each rule set, and Expect picks the log for the one in force.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "base/text/grapheme.h"
#include "support/grapheme_rules.h"

namespace {

using GRAPHEME::SSEGMENT;

// Units as readable ASCII: CR and LF as \r and \n, others beyond ASCII as
// \uXXXX.
std::string Show(const std::u16string& text, const SSEGMENT& segment) {
    std::string out;
    for (std::int32_t i = segment.begin; i < segment.end; ++i) {
        const char16_t c = text[static_cast<std::size_t>(i)];
        if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // A char16_t has at most four hex digits, so the backslash, the u, the digits and the
            // ending NUL need 7 of the 8 bytes.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

int Brackets(char16_t c) {
    // The returned code is also the character that closes the tag; 0 means that `c` opens nothing.
    return c == u'[' ? u']' : 0;
}

// The calls of one SegmentText walk: "x" for a segment, "NL(..)" for a
// newline, "]{..}" for a tag with code ']' and its content, separated by " ".
struct Walk {
    HRESULT hr = S_OK;
    std::string calls;
};

Walk WalkText(const std::u16string& text, const GRAPHEME::Classifier& classifier = Brackets) {
    Walk walk;
    auto add = [&](const std::string& call) {
        walk.calls += (walk.calls.empty() ? "" : " ") + call;
    };
    // The three callbacks return true each time, so none of them stops the walk and `hr` tells how
    // the text itself ended. The explicit size lets NUL units reach the walk.
    walk.hr = GRAPHEME::SegmentText(
        text.data(), static_cast<int>(text.size()),
        [&](const SSEGMENT& s) {
            add(Show(text, s));
            return true;
        },
        [&](const SSEGMENT& s) {
            add("NL(" + Show(text, s) + ")");
            return true;
        },
        classifier,
        [&](int code, const SSEGMENT& s) {
            // Logs the code that the walk passes in, not a fixed bracket, so a tag delivered with
            // the wrong code shows up in the comparison.
            add(std::string(1, static_cast<char>(code)) + "{" + Show(text, s) + "}");
            return true;
        });
    return walk;
}

using FormattedText = testing_support::GraphemeRules;

TEST_P(FormattedText, DeliversSegmentsNewlinesTagsAndEscapes) {
    struct Case {
        const char* what;
        std::u16string text;
        HRESULT hr;
        const char* icu;
        const char* built_in;  // null: as with ICU
    };
    // Doubled openings and closings work differently. "[[" yields one plain [ segment, but in a
    // run of closings the last one ends the tag: "[a]]b" gives the content "a]". A tag still open
    // at the end is delivered with what it has, even if empty, and the status is kTagLeftOpen.
    // With ICU, a CR LF inside a tag is reported as a newline before the tag's own call and still
    // stays in its content. A bracket with a mark is a segment of two units and opens nothing, so
    // the later ] is plain too.
    const Case cases[] = {
        {"CR LF is one newline", u"a\r\nb", S_OK, "a NL(\\r\\n) b", nullptr},
        {"lone CR and lone LF", u"a\rb\nc", S_OK, "a NL(\\r) b NL(\\n) c", nullptr},
        {"CR before CR LF", u"\r\r\n", S_OK, "NL(\\r) NL(\\r\\n)", nullptr},
        {"LF CR is two newlines", u"\n\r", S_OK, "NL(\\n) NL(\\r)", nullptr},
        {"tag between letters", u"x[ab]y", S_OK, "x ]{ab} y", nullptr},
        {"empty tag", u"[]y", S_OK, "]{} y", nullptr},
        {"doubled opening stands for itself", u"x[[y", S_OK, "x [ y", nullptr},
        {"doubled opening at the end", u"x[[", S_OK, "x [", nullptr},
        {"four openings are two", u"[[[[", S_OK, "[ [", nullptr},
        {"unclosed tag runs to the end", u"x[ab", GRAPHEME::kTagLeftOpen, "x ]{ab}", nullptr},
        {"opening as the last unit", u"x[", GRAPHEME::kTagLeftOpen, "x ]{}", nullptr},
        {"two closings: the first is content", u"[a]]b", S_OK, "]{a]} b", nullptr},
        {"three closings: two are content", u"[a]]]b", S_OK, "]{a]]} b", nullptr},
        {"doubled closing at the end", u"[a]]", S_OK, "]{a]}", nullptr},
        {"opening inside a tag is content", u"[a[b]c", S_OK, "]{a[b} c", nullptr},
        {"closing without a tag is a segment", u"a]b", S_OK, "a ] b", nullptr},
        {"CR LF inside a tag still breaks the line (one segment only with ICU)", u"[a\r\nb]", S_OK,
         "NL(\\r\\n) ]{a\\r\\nb}", "]{a\\r\\nb}"},
        {"lone LF inside a tag is content", u"[a\nb]", S_OK, "]{a\\nb}", nullptr},
        {"NUL units are passed over", std::u16string{u'a', 0, u'b', 0}, S_OK, "a b", nullptr},
        {"NUL inside a tag is content", std::u16string{u'[', 0, u']'}, S_OK, "]{\\u0000}", nullptr},
        {"combining sequences and pairs stay whole", u"e\u0301\U0001F600", S_OK,
         "e\\u0301 \\uD83D\\uDE00", nullptr},
        {"a marked bracket opens nothing", u"[\u0301a]", S_OK, "[\\u0301 a ]", nullptr},
        {"a tag closes after a pair", u"[\U0001F600]", S_OK, "]{\\uD83D\\uDE00}", nullptr},
    };
    for (const Case& c : cases) {
        const Walk walk = WalkText(c.text);
        EXPECT_EQ(walk.hr, c.hr) << c.what;
        EXPECT_EQ(walk.calls, Expect(c.icu, c.built_in)) << c.what;
    }
}

TEST_P(FormattedText, WithoutAClassifierBracketsArePlainSegments) {
    // With an empty classifier no character can open a tag, so the closing bracket has no special
    // meaning either.
    const Walk walk = WalkText(u"x[ab]y", GRAPHEME::Classifier{});
    EXPECT_EQ(walk.hr, S_OK);
    EXPECT_EQ(walk.calls, "x [ a b ] y");
}

TEST_P(FormattedText, EachOpeningCharacterClosesWithItsOwnCode) {
    // A tag ends only at the code given for its own opening character: after < the ] is content,
    // and after ( the > is.
    const Walk walk = WalkText(u"<a]>(b>)", [](char16_t c) -> int {
        return c == u'<' ? u'>' : c == u'(' ? u')' : 0;
    });
    EXPECT_EQ(walk.hr, S_OK);
    EXPECT_EQ(walk.calls, ">{a]} ){b>}");
}

TEST_P(FormattedText, EmptyCallbacksGoOn) {
    const std::u16string text = u"a\r\n[b]c[d";
    // An empty callback counts as one that goes on, so the walk still gets to the unclosed "[d"
    // and reports it in the status. The second walk passes a tag callback alone and receives both
    // tags, the open one last.
    EXPECT_EQ(GRAPHEME::SegmentText(text.c_str(), -1, {}, {}, Brackets, {}),
              GRAPHEME::kTagLeftOpen);
    std::string tags;
    EXPECT_EQ(GRAPHEME::SegmentText(text.c_str(), -1, {}, {}, Brackets,
                                    [&](int, const SSEGMENT& s) {
                                        tags += Show(text, s) + ";";
                                        return true;
                                    }),
              GRAPHEME::kTagLeftOpen);
    EXPECT_EQ(tags, "b;d;");
}

TEST_P(FormattedText, LengthMinusOneRunsToTheNulAndZeroCallsNothing) {
    int calls = 0;
    auto count = [&](const SSEGMENT&) { return ++calls > 0; };
    auto tag = [&](int, const SSEGMENT& s) {
        EXPECT_EQ(s.end, 3);  // the open tag ends at the measured length
        return ++calls > 0;
    };
    EXPECT_EQ(GRAPHEME::SegmentText(u"a[b", -1, count, count, Brackets, tag),
              GRAPHEME::kTagLeftOpen);
    // One call for the segment a and one for the open tag with content b.
    EXPECT_EQ(calls, 2);
    // The count starts again so that the last check covers the three walks below, of which none
    // may call anything.
    calls = 0;
    EXPECT_EQ(GRAPHEME::SegmentText(u"abc", 0, count, count, Brackets, tag), S_OK);
    EXPECT_EQ(GRAPHEME::SegmentText(nullptr, 3, count, count, Brackets, tag), E_INVALIDARG);
    EXPECT_EQ(GRAPHEME::SegmentText(u"abc", -5, count, count, Brackets, tag), E_INVALIDARG);
    EXPECT_EQ(calls, 0);
}

// A walk whose callbacks log their calls and answer false on call number
// `stop_at` (counted from 1 over all callbacks).
Walk WalkTextStoppingAt(const std::u16string& text, int stop_at) {
    Walk walk;
    int calls = 0;
    auto add = [&](const std::string& call) {
        walk.calls += (walk.calls.empty() ? "" : " ") + call;
        // The call is logged before the answer is given, so the one that stops the walk is the
        // last entry, and any later call would appear after it. Only call number `stop_at` answers
        // false.
        return ++calls != stop_at;
    };
    walk.hr = GRAPHEME::SegmentText(
        text.data(), static_cast<int>(text.size()),
        [&](const SSEGMENT& s) { return add(Show(text, s)); },
        [&](const SSEGMENT& s) { return add("NL(" + Show(text, s) + ")"); }, Brackets,
        [&](int, const SSEGMENT& s) { return add("]{" + Show(text, s) + "}"); });
    return walk;
}

TEST_P(FormattedText, CallbackReturningFalseStopsWithNoFurtherCall) {
    struct Case {
        const char* what;
        std::u16string text;
        int stop_at;
        const char* icu;
        const char* built_in;  // null: as with ICU
    };
    // Stopping on the last segment of "ab" is still reported as a stop, although no text is left.
    // In the tag row the first call is the closed tag, so neither b nor the open tag with c may
    // follow.
    const Case cases[] = {
        {"segment", u"abc", 2, "a b", nullptr},
        {"last segment", u"ab", 2, "a b", nullptr},
        {"newline", u"a\r\nb", 2, "a NL(\\r\\n)", nullptr},
        {"tag", u"[a]b[c", 1, "]{a}", nullptr},
        // The tag left open is not closed after a stop.
        {"newline inside an open tag", u"[a\r\nb", 1, "NL(\\r\\n)", "]{a\\r\\nb}"},
    };
    for (const Case& c : cases) {
        const Walk walk = WalkTextStoppingAt(c.text, c.stop_at);
        const std::string expected = Expect(c.icu, c.built_in);
        // Without ICU the CR LF inside the tag is content, so the walk ends
        // with the open tag's call, and that call's answer is not a stop.
        const bool tag_left_open = !WithIcu() && c.built_in != nullptr;
        // `built_in` is set only in the last row, so without ICU that row alone expects
        // kTagLeftOpen.
        EXPECT_EQ(walk.hr, tag_left_open ? GRAPHEME::kTagLeftOpen : GRAPHEME::kWalkStopped)
            << c.what;
        EXPECT_EQ(walk.calls, expected) << c.what;
    }
}

TAVRIN_GRAPHEME_RULES(FormattedText);

}  // namespace
