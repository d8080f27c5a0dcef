/*
 * Pins down a regex wrapper over UTF-16 text: replacing, collecting matches, whole against partial
 * matching, and escaping for character classes. A bad pattern throws when the object is
 * constructed, while a match that costs the engine too much throws the same error type.
 */
#include "base/text/text_regex.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(TextRegex, ReplacesEveryMatchLiterally) {
    const TextRegex braces(u"\\{[0-9a-fA-F]*\\}");
    // {ruby} stays because r is not a hexadecimal digit, while {} goes because the star accepts
    // none.
    EXPECT_EQ(braces.ReplaceAll(u"Stop!{02}{}x{ruby}", u""), u"Stop!x{ruby}");
    const TextRegex breaks(u"\\r\\n?");
    EXPECT_EQ(breaks.ReplaceAll(u"a\r\nb\rc\n", u"\n"), u"a\nb\nc\n");
    // "$1" in the replacement is text, not a group.
    EXPECT_EQ(TextRegex(u"(b)").ReplaceAll(u"abc", u"$1\\"), u"a$1\\c");
}

TEST(TextRegex, FindsMatchesInOrderWithoutEmptyOnes) {
    const TextRegex lines(u"[^\\n]+");
    EXPECT_EQ(lines.FindAll(u"one\n\ntwo\nthree"),
              (std::vector<std::u16string>{u"one", u"two", u"three"}));
    // x* also matches the empty text before a, but only xx is reported.
    EXPECT_EQ(TextRegex(u"x*").FindAll(u"axxb"), (std::vector<std::u16string>{u"xx"}));
    EXPECT_TRUE(lines.FindAll(u"").empty());
}

TEST(TextRegex, FullMatchDiffersFromSearch) {
    const TextRegex blank(u"[\\s" + EscapeRegexClassChars(u" \t\r\n") + u"]+");
    EXPECT_TRUE(blank.FullMatch(u" \t "));
    EXPECT_FALSE(blank.FullMatch(u" a "));
    EXPECT_TRUE(blank.Search(u" a "));
    EXPECT_FALSE(blank.Search(u"abc"));
    const TextRegex trim(u"^[\\s]*(.+?)[\\s]*$");
    EXPECT_EQ(trim.FullMatchGroup(u"  word  ", 1), u"word");
    // The group needs one character, so the greedy leading class gives back one of the three
    // spaces; empty text has none to give.
    EXPECT_EQ(trim.FullMatchGroup(u"   ", 1), u" ");
    EXPECT_FALSE(trim.FullMatchGroup(u"", 1).has_value());
}

TEST(TextRegex, LongLinesDoNotExhaustTheStack) {
    const std::u16string line(200000, u'a');
    const TextRegex markers(u"^&-?[A-Za-z0-9_]|[*@+!]");
    EXPECT_EQ(markers.ReplaceAll(line + u"!", u""), line);
    EXPECT_EQ(TextRegex(u"[^\\n]+").FindAll(line).size(), 1u);
    // A pattern that would backtrack past the engine's limit reports it.
    EXPECT_THROW(TextRegex(u"(a|b)*c").Search(line), TextRegexError);
}

TEST(TextRegex, BadPatternsRaiseErrors) {
    EXPECT_THROW(TextRegex(u"[unclosed"), TextRegexError);
    EXPECT_THROW(TextRegex(u"(a"), TextRegexError);
}

TEST(TextRegex, EscapesClassCharacters) {
    EXPECT_EQ(EscapeRegexClassChars(u" ]\\"), u"\\u0020\\u005D\\u005C");
    // Unescaped, the minus between ] and ^ could be read as a range.
    const TextRegex cls(u"[" + EscapeRegexClassChars(u"]-^") + u"]+");
    EXPECT_TRUE(cls.FullMatch(u"^-]"));
}

}  // namespace
