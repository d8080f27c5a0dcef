// The message history: the normalisation of messages into an entry's lines,
// the pending entry and its commit, `_RecordLog`'s entry and the dump.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/codepage.h"
#include "script/backlog/backlog.h"
#include "script/scenario_fixture.h"
#include "script/state/scenario_state.h"
#include "support/log_capture.h"

namespace {

using Lines = std::vector<std::u16string>;

// Converts for the comparisons, so that a failed check prints readable text. A string that cannot
// be converted becomes "?", so two different such strings would compare as equal.
std::string Utf8(const std::u16string& text) {
    return platform::utf16_to_utf8(text).value_or("?");
}

struct NormaliseCase {
    const char* what;
    std::u16string message;
    Lines lines;
};

// Googletest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes instead of its description.
std::ostream& operator<<(std::ostream& out, const NormaliseCase& c) {
    return out << c.what;
}

class BacklogNormalise : public ::testing::TestWithParam<NormaliseCase> {};

// The count is asserted before the loop because the loop indexes both vectors by the size of the
// result.
TEST_P(BacklogNormalise, StoresTheMessageAsAtMostThreeLines) {
    const NormaliseCase& c = GetParam();
    const Lines got = NormaliseBacklogMessage(c.message);
    ASSERT_EQ(got.size(), c.lines.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(Utf8(got[i]), Utf8(c.lines[i])) << c.what << ", line " << i;
}

// With more than three lines left, the longest stands alone, the lines before it are joined into
// one and the lines after it into another, each join marked by " []". So a, bb, longest, cc, d
// becomes "a []bb", "longest", "cc []d". When the longest is first or last, one side is missing
// and two lines result. Blank lines are dropped when there are more than three lines, but a line
// of spaces among three stays as it is. For equal lengths the first one counts as the longest.
INSTANTIATE_TEST_SUITE_P(
    Table, BacklogNormalise,
    ::testing::Values(
        NormaliseCase{"five lines, the third longest",
                      u"a\nbb\nlongest\ncc\nd",
                      {u"a []bb", u"longest", u"cc []d"}},
        NormaliseCase{
            "four lines, the first longest", u"longest\na\nb\nc", {u"longest", u"a []b []c"}},
        NormaliseCase{"equal longest in the middle: the first stands alone",
                      u"a\nlong1\nb\nlong2\nc",
                      {u"a", u"long1", u"b []long2 []c"}},
        NormaliseCase{"the last line longest", u"a\nb\nc\nlongest", {u"a []b []c", u"longest"}},
        NormaliseCase{"two blank lines and two text lines",
                      u" \r\nfirst\r\n\t\r\nsecond",
                      {u"first", u"second"}},
        NormaliseCase{
            "three lines with one blank kept", u"one\n  \nthree", {u"one", u"  ", u"three"}},
        NormaliseCase{"empty lines disappear", u"one\r\n\r\n\rtwo", {u"one", u"two"}},
        NormaliseCase{
            "the brace codes and the markers go", u"Stop!{02}\r\nNow.", {u"Stop", u"Now."}},
        NormaliseCase{"other brace groups stay", u"{ruby}{}x{0aF}", {u"{ruby}x"}},
        NormaliseCase{
            "a word marker at a line start", u"&-ahello*\n&bworld@+", {u"hello", u"world"}},
        NormaliseCase{"a marker inside a line stays", u"a&-b", {u"a&-b"}},
        NormaliseCase{"one line without breaks", u"just text", {u"just text"}},
        NormaliseCase{"joined lines keep their leading tags",
                      u"long line here\n[x] a [y]\n b \nc d",
                      {u"long line here", u"[x]a []b []c d"}},
        NormaliseCase{"a line without plain text is blank",
                      u"one\n[c\ntwo\nthree",
                      {u"one", u"two", u"three"}}));

// Of several bracket groups at the start the last one survives, so "  [a][b] mid  " gives
// "[b]mid", and a group at the end goes along with the spaces around it. A group between words
// stays, and so does a bracket without its partner. A line that is nothing but "[t]" counts as a
// leading tag and is kept, not dropped as a trailing group.
TEST(BacklogLine, KeepsTheLastLeadingTagAndDropsTrailingGroups) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {u"[x] text [y]", u"[x]text"},
        {u"  [a][b] mid  ", u"[b]mid"},
        {u"[open text", u"[open text"},
        {u"text]", u"text]"},
        {u"[] x", u"[]x"},
        {u"plain", u"plain"},
        {u"   ", u""},
        {u"a [b] c", u"a [b] c"},
        {u"[t]", u"[t]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(NormaliseBacklogLine(c.in)), Utf8(c.out)) << Utf8(c.in);
}

// A matcher that recurses once per character would run out of stack on 300000 of them. The "!"
// before the line break is dropped as a marker, which is why the first stored line equals the bare
// input.
TEST(BacklogLine, LongLinesAreProcessedWithoutExhaustingTheStack) {
    const std::u16string line(300000, u'a');
    const Lines got = NormaliseBacklogMessage(line + u"!\n" + line);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], line);
}

// The backlog is one object shared by all tests, so it is emptied on both sides of each test. The
// constructor runs after the scenario base is set up and the destructor before it is torn down, so
// both work on a live scenario.
class BacklogHistory : public scenario_testing::ScenarioTest {
protected:
    BacklogHistory() { GetBacklog().Clear(); }
    ~BacklogHistory() override { GetBacklog().Clear(); }
    static CBacklog& B() { return GetBacklog(); }
};

// Whether a new line gets an empty group in front depends on the line before it. After "A[b]" the
// text "c" is stored as "[]c", while after "A[]", whose last group is already empty, it stays "c".
// Text that opens with a group of its own is left alone, and a stray "]" as in "x]y" is enough to
// count as a group.
TEST_F(BacklogHistory, AppendLineMarksTheLineAfterABracketGroup) {
    struct Case {
        Lines before;
        std::u16string text;
        std::u16string stored;
    };
    const Case cases[] = {
        {{u"A[b]"}, u"c", u"[]c"}, {{u"A[b]"}, u"", u"[]"},  {{u"A[b]"}, u"[d]e", u"[d]e"},
        {{u"A[]"}, u"c", u"c"},    {{u"[b]"}, u"c", u"[]c"}, {{u"A"}, u"c", u"c"},
        {{}, u"c", u"c"},          {{u"x]y"}, u"c", u"[]c"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the pending lines, so none depends on what the case before it
        // appended.
        B().Current().lines = c.before;
        B().AppendLine(c.text);
        EXPECT_EQ(Utf8(B().Current().lines.back()), Utf8(c.stored)) << Utf8(c.text);
    }
}

// Null is accepted for each of the four arguments. The entry is stored although it is blank,
// unlike in Commit, and it holds one empty line and one empty voice rather than empty lists.
TEST_F(BacklogHistory, RecordLogWithNothingStoresOneEmptyLineAndVoice) {
    B().RecordLog(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(B().Count(), 1u);
    const BacklogEntry& e = *B().History().back();
    EXPECT_EQ(e.lines, Lines{u""});
    EXPECT_EQ(e.voices, Lines{u""});
    EXPECT_TRUE(e.name.empty());
    EXPECT_TRUE(e.face.empty());
}

// RecordLog stores an entry built from its own arguments. The name, face, voice and line gathered
// for the next Commit must come through untouched, or a logged message in the middle of a page
// would spoil that page's entry.
TEST_F(BacklogHistory, RecordLogKeepsThePendingEntry) {
    B().SetName(u"Ann");
    B().SetFace(u"ann_smile");
    B().AddVoice(u"An0001");
    B().AppendLine(u"pending");
    B().RecordLog(u"Stop!{02}\r\nNow.", u"Bob", u"Bo0002", u"bob");
    ASSERT_EQ(B().Count(), 1u);
    const BacklogEntry& e = *B().History().back();
    EXPECT_EQ(e.name, u"Bob");
    EXPECT_EQ(e.face, u"bob");
    EXPECT_EQ(e.voices, Lines{u"Bo0002"});
    EXPECT_EQ(e.lines, (Lines{u"Stop", u"Now."}));
    EXPECT_EQ(B().Current().name, u"Ann");
    EXPECT_EQ(B().Current().face, u"ann_smile");
    EXPECT_EQ(B().Current().voices, Lines{u"An0001"});
    EXPECT_EQ(B().Current().lines, Lines{u"pending"});
}

// An entry is dropped when its lines hold nothing but white space and it has no voice; either text
// or a voice is enough to keep it. Commit leaves the pending entry empty afterwards, so the next
// page starts afresh.
TEST_F(BacklogHistory, CommitDropsBlankEntriesWithoutVoices) {
    B().AppendLine(u" \t");
    B().AppendLine(u"");
    B().Commit();
    EXPECT_EQ(B().Count(), 0u);
    B().Commit();  // no lines at all
    EXPECT_EQ(B().Count(), 0u);
    // The text is as blank as before, so it is the voice alone that raises the count to 1.
    B().AddVoice(u"Vo0001");
    B().AppendLine(u"  ");
    B().Commit();
    EXPECT_EQ(B().Count(), 1u);
    B().AppendLine(u" text ");
    B().Commit();
    EXPECT_EQ(B().Count(), 2u);
    EXPECT_TRUE(B().Current().lines.empty());
    EXPECT_TRUE(B().Current().voices.empty());
}

// In both situations Commit throws the pending entry away instead of holding it back for later.
TEST_F(BacklogHistory, CommitStoresNothingWhileLoggingIsSuspendedOrTheWindowIsOpen) {
    Scenario().flags[kFlagDisableRecord] = true;
    B().AppendLine(u"replayed");
    B().Commit();
    EXPECT_EQ(B().Count(), 0u);
    EXPECT_TRUE(B().Current().lines.empty());
    Scenario().flags[kFlagDisableRecord] = false;
    // The window needs at least one entry to open on, and the flag must be down again before this.
    B().RecordLog(u"first", nullptr, nullptr, nullptr);
    B().Open(false);
    ASSERT_TRUE(B().IsOpen());
    B().AppendLine(u"while open");
    B().SetFace(u"ignored");
    B().AddVoice(u"ignored");
    B().Commit();
    EXPECT_EQ(B().Count(), 1u);
    // Neither the line, the voice nor the face given while the window was open may be left over,
    // or they would turn up in the first entry made after it closes.
    EXPECT_TRUE(B().Current().lines.empty());
    EXPECT_TRUE(B().Current().voices.empty());
    EXPECT_TRUE(B().Current().face.empty());
}

// A normalised message has at most three lines, so room for three is reserved from the start and
// storing one needs no further allocation of the vector.
TEST_F(BacklogHistory, ANewEntryHasAZeroFontWithScaleOne) {
    const BacklogEntry e;
    EXPECT_EQ(e.font.flags, 0u);
    EXPECT_EQ(e.font.scale, 1.0f);
    EXPECT_EQ(e.font.logfont.lfHeight, 0);
    EXPECT_EQ(e.font.logfont.lfFaceName[0], u'\0');
    EXPECT_GE(e.lines.capacity(), 3u);
}

// Each field is set on one side and left at its default on the other, so a field that was not
// exchanged, or was copied one way, shows up.
TEST_F(BacklogHistory, SwapExchangesEveryField) {
    BacklogEntry a;
    BacklogEntry b;
    a.name = u"a";
    a.voices = {u"v"};
    a.font.scale = 2.0f;
    b.lines = {u"l"};
    b.face = u"f";
    a.Swap(b);
    EXPECT_EQ(b.name, u"a");
    EXPECT_EQ(b.voices, Lines{u"v"});
    EXPECT_EQ(b.font.scale, 2.0f);
    EXPECT_EQ(a.lines, Lines{u"l"});
    EXPECT_EQ(a.face, u"f");
    EXPECT_EQ(a.font.scale, 1.0f);
}

TEST_F(BacklogHistory, DumpWritesNoneOrTheNewestEntry) {
    {
        // This capture sits in a block of its own, so that it has ended before the second one
        // starts.
        testing_support::log_capture log;
        B().Dump();
        EXPECT_TRUE(log.has("<none>"));
    }
    B().RecordLog(u"old", u"Old", nullptr, nullptr);
    B().RecordLog(u"line one\nline two", u"Ann", u"An0001", u"ann");
    testing_support::log_capture log;
    B().Dump();
    const std::string text = log.text();
    // A second message line is indented by nine spaces, the width of " msg   : ", so that the
    // texts line up.
    const std::string expected =
        " name  : Ann\r\n face  : ann\r\n voice : An0001\r\n msg   : line one\r\n"
        "         line two\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // With the window closed the dump covers the newest entry alone: neither the older speaker nor
    // a slot heading may appear.
    EXPECT_EQ(text.find("Old"), std::string::npos);
    EXPECT_EQ(text.find("<back"), std::string::npos);
}

// Four slots are visible, so with five entries the newest page shows two to five as back 0 to back
// 3. The newest entry then follows once more under its own heading.
TEST_F(BacklogHistory, DumpWritesTheVisibleSlotsWhileTheWindowIsOpen) {
    for (const char16_t* m : {u"one", u"two", u"three", u"four", u"five"})
        B().RecordLog(m, nullptr, nullptr, nullptr);
    B().Open(false);
    testing_support::log_capture log;
    B().Dump();
    const std::string text = log.text();
    // An entry without a face has no face line at all, while the name and voice lines are written
    // even when empty.
    const std::string expected =
        "<back 0>\r\n name  : \r\n voice : \r\n msg   : two\r\n<back 1>\r\n name  : \r\n"
        " voice : \r\n msg   : three\r\n<back 2>\r\n name  : \r\n voice : \r\n msg   : four\r\n"
        "<back 3>\r\n name  : \r\n voice : \r\n msg   : five\r\n<new>\r\n name  : \r\n"
        " voice : \r\n msg   : five\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// The width depends on whether a window exists, not on whether it is open: 28 holds on through the
// closing fade, then the page's own column count returns.
TEST_F(BacklogHistory, TextColumnIsTwentyEightWhileAWindowExists) {
    Scenario().page.columns = 20;
    EXPECT_EQ(GetTextColumn(), 20);
    B().RecordLog(u"one", nullptr, nullptr, nullptr);
    B().Open(false);
    EXPECT_EQ(GetTextColumn(), 28);
    // With effects on, Close starts a fade and the window outlives the call; Clear then removes it
    // at once.
    Settings.AdvEffectEnable = 1;
    B().Close();
    EXPECT_TRUE(B().WindowExists());
    EXPECT_EQ(GetTextColumn(), 28);
    B().Clear();
    EXPECT_EQ(GetTextColumn(), 20);
}

TEST_F(BacklogHistory, ClearEmptiesTheHistoryAndThePendingEntry) {
    B().RecordLog(u"one", nullptr, nullptr, nullptr);
    B().AppendLine(u"pending");
    B().Clear();
    EXPECT_EQ(B().Count(), 0u);
    EXPECT_TRUE(B().Current().lines.empty());
    EXPECT_FALSE(B().WindowExists());
}

}  // namespace
