/*
 * Checks the wildcard matching and the upper-casing of archive names, using a table of pattern and
 * name pairs, one very long name and strings with letters outside ASCII.
 */
#include "base/files/pak_tree.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

TEST(PakWildcard, MatchesLikeTheFileSearch) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    };
    // A question mark takes exactly one character: in "SE0010.OGG" it takes the 1, and the next 0
    // then meets the dot of the pattern.
    const Case cases[] = {
        {u"*.PNG", u"TITLE.PNG", true},
        {u"*.PNG", u"TITLE.PNG.BAK", false},
        {u"*.*", u"README", true},  // matched as "README."
        {u"*.", u"README", true},
        {u"*.", u"README.TXT", false},
        {u"*", u"ANYTHING", true},
        {u"*", u"", true},
        {u"?", u"AB", false},
        {u"README", u"README", false},  // wildcards are only asked for patterns
        {u"T?TLE.PNG", u"TITLE.PNG", true},
        {u"T?TLE.PNG", u"TTLE.PNG", false},
        {u"*TLE*", u"TITLE.PNG", true},
        {u"*A*B*C.*", u"AXXBXXBXXC.D", true},
        {u"*A*B*C.*", u"AXXBXXBXXD.D", false},
        {u"**.PNG", u"X.PNG", true},
        {u"SE00?.OGG", u"SE001.OGG", true},
        {u"SE00?.OGG", u"SE0010.OGG", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(std::u16string(c.pattern) + u" ~ " + c.name).value());
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
    }
}

TEST(PakWildcard, LongNamesDoNotTakeLong) {
    // No B ends the name, so a matcher that tried all splits for each star would take time growing
    // with a high power of 20,000, and the test would seem to hang.
    const std::u16string name(20'000, u'A');
    EXPECT_FALSE(WildcardMatch(u"*A*A*A*A*B", name));
}

TEST(PakUpperCase, KeepsTheLength) {
    EXPECT_EQ(PakUpperCase(u"lang_ja-JP\\bmp\\Ärger.png"), u"LANG_JA-JP\\BMP\\ÄRGER.PNG");
    EXPECT_EQ(PakUpperCase(u"straße"), u"STRAßE");  // ß has no upper case of one unit
}

}  // namespace
