/*
 * Checks two text helpers, one that strips white space at both ends and one that turns line breaks
 * into CR LF, with terminated, counted and null input.
 */
#include "base/text/text_cleanup.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TextCleanup, TrimRemovesOuterWhiteSpaceOnly) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {u"  a b  ", u"a b"}, {u"\t\r\n a \n", u"a"},
        {u"a  b", u"a  b"},   {u"   ", u""},
        {u"", u""},           {u"\u3000wide space\u3000", u"wide space"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimWhitespace(c.in.c_str()), c.out);
        EXPECT_EQ(TrimWhitespace(c.in.data(), static_cast<int>(c.in.size())), c.out);
    }
    // The count cuts the input before trimming, so b is not seen.
    EXPECT_EQ(TrimWhitespace(u"  a  b", 4), u"a");
    EXPECT_EQ(TrimWhitespace(nullptr), u"");
}

TEST(TextCleanup, EveryLineBreakBecomesCrLf) {
    // A CR LF pair is one break and stays unchanged; a lone CR or LF grows to two characters.
    EXPECT_EQ(NormalizeLineBreaks(u"a\nb\rc\r\n"), u"a\r\nb\r\nc\r\n");
    EXPECT_EQ(NormalizeLineBreaks(u"\n\n\r\r"), u"\r\n\r\n\r\n\r\n");
    EXPECT_EQ(NormalizeLineBreaks(u"\r\n\r\n"), u"\r\n\r\n");
    EXPECT_EQ(NormalizeLineBreaks(u"none"), u"none");
    EXPECT_EQ(NormalizeLineBreaks(u"a\rb", 2), u"a\r\n");
    EXPECT_EQ(NormalizeLineBreaks(nullptr), u"");
}

}  // namespace
