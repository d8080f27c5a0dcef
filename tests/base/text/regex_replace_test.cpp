// Replacing every match of a fixed pattern, with groups in the replacement.

#include <gtest/gtest.h>

#include <string>

#include "base/text/regex_replace.h"

namespace {

TEST(RegexReplace, ReplacesEveryMatchWithItsGroups) {
    const RegexReplace enclosed(u"<w([^>]+)>");
    EXPECT_EQ(enclosed.ReplaceAll(u"a<wHero>b<wMage>", u"$1"), u"aHerobMage");
    EXPECT_EQ(enclosed.ReplaceAll(u"no tags", u"$1"), u"no tags");
    // The explicit length 6 counts a, the NUL and the four characters of the tag; without it the
    // literal would end at the NUL.
    EXPECT_EQ(enclosed.ReplaceAll(std::u16string(u"a\0<wX>", 6), u"$1"), std::u16string(u"a\0X", 3))
        << "a NUL inside the text is text";
}

TEST(RegexReplace, APatternThatDoesNotCompileLeavesTheText) {
    const RegexReplace broken(u"(unclosed");
    // The text contains the very pattern, so a fallback to literal search would show.
    EXPECT_EQ(broken.ReplaceAll(u"(unclosed text", u""), u"(unclosed text");
}

}  // namespace
