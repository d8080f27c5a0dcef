/*
 * Checks the small text rules the layout builds on: numbered words replaced by script variables,
 * ruby groups, lengths, markup removal, bracket choice, timing and the geometry of a draw point.
 * Most are plain functions compared with worked values. The word tests need more, as they read a
 * global variable table and report unknown numbers to a log file, so their fixture resets both
 * around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "gamedata/common/script_variables.h"
#include "script/message/message_text.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace {

class MessageWords : public ::testing::Test {
protected:
    // The log goes to a file in this test's own temporary directory, so messages from other tests
    // can't be mistaken for this one's.
    void SetUp() override {
        GetScriptVariableTable().clear();
        LogEnabled = 1;
        log_path_ = dir_.path() / "game.log";
        SetLogFilePath(log_path_.u16string());
    }
    // The variable table is global and would carry values into the next test.
    void TearDown() override {
        SetLogFilePath(u"");
        GetScriptVariableTable().clear();
    }
    // A missing file counts as no lines, since a test without errors may never create the log.
    std::vector<std::u16string> LogLines() const {
        const auto log = testing_support::read_utf16_log(log_path_);
        return log.exists ? testing_support::split_crlf_lines(log.text)
                          : std::vector<std::u16string>{};
    }

    testing_support::temp_dir dir_;
    std::filesystem::path log_path_;
};

// The same 32 bits are shown in two ways: -3 as unsigned is 4294967296 - 3 = 4294967293. The
// brackets and the slash around the words pass through unchanged.
TEST_F(MessageWords, ResultMinusThreeShowsSignedAndUnsigned) {
    SetScriptVar("Result", -3);
    SetScriptVar("Code", 12);
    EXPECT_EQ(ExpandGlobalWords(u"#0"), u"-3");
    EXPECT_EQ(ExpandGlobalWords(u"#2"), u"4294967293");
    EXPECT_EQ(ExpandGlobalWords(u"[#1/#3]"), u"[12/12]");
    EXPECT_TRUE(LogLines().empty());
}

// This also holds for a hash at the very end of the text, where no character follows.
TEST_F(MessageWords, AHashWithoutNumberIsWordZero) {
    SetScriptVar("Result", 7);
    EXPECT_EQ(ExpandGlobalWords(u"a#b#"), u"a7b7");
    EXPECT_EQ(ExpandGlobalWords(u"no words"), u"no words");
}

TEST_F(MessageWords, RealWordsReadTheEightBytesAsADouble) {
    GetScriptVariableTable()["Result"] = ScriptVariableValue::FromReal(2.5);
    EXPECT_EQ(ExpandGlobalWords(u"#4"), u"2.5");
    // Only Result was set, so this word shows 0 and, unlike an unknown number, is not left empty.
    EXPECT_EQ(ExpandGlobalWords(u"#5"), u"0");
}

// Word 9 vanishes from the text while its neighbours stay, and one log line names the number.
TEST_F(MessageWords, AnUnknownWordIsEmptyAndLogged) {
    EXPECT_EQ(ExpandGlobalWords(u"x#9y"), u"xy");
    const std::vector<std::u16string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(u"GetGlobalWord: error. no(9)"), std::u16string::npos);
}

// The content is split at its first slash, so a second one belongs to the ruby. An empty base
// shows nothing even if a ruby is given; an empty ruby leaves a plain base. With ruby switched off
// the reading is dropped and the base stays.
TEST(MessageRuby, GroupsReadBaseAndRuby) {
    struct Case {
        std::u16string content;
        bool use_ruby;
        std::u16string base;
        std::u16string ruby;
        bool nothing;
    };
    const Case cases[] = {
        {u"A/B", true, u"A", u"B", false},     {u"A/B", false, u"A", u"", false},
        {u"/B", true, u"", u"", true},         {u"A", true, u"A", u"", false},
        {u"", true, u"", u"", true},           {u"AB/", true, u"AB", u"", false},
        {u"A/B/C", true, u"A", u"B/C", false},
    };
    for (const Case& c : cases) {
        const RubyGroup g = ParseRubyGroup(c.content, c.use_ruby);
        EXPECT_EQ(g.base, c.base);
        EXPECT_EQ(g.ruby, c.ruby);
        EXPECT_EQ(g.shows_nothing, c.nothing);
    }
}

// The ruby after the slash adds nothing, in either mode, so the length matches the glyphs of the
// text line.
TEST(MessageLength, RubyCountsByItsBase) {
    EXPECT_EQ(GetMessageLength(u"{AB/x}", 2), 2);
    EXPECT_EQ(GetMessageLength(u"{AB/x}", 1), 2);
    EXPECT_EQ(GetMessageLength(u"", 2), 0);
    EXPECT_EQ(GetMessageLength(u"", 1), 0);
    // Tags are markup; a line break counts as one.
    EXPECT_EQ(GetMessageLength(u"[FF0000]A\nB", 2), 3);
    // Mode 2 counts graphemes, other modes UTF-16 units.
    EXPECT_EQ(GetMessageLength(u"e\u0301\U0001F600", 2), 2);
    // One unit for e, one for the accent and two for the surrogate pair make 4, where mode 2 sees
    // two graphemes.
    EXPECT_EQ(GetMessageLength(u"e\u0301\U0001F600", 0), 4);
}

// Readings and colour tags go, here one with eight digits, and the pair \r\n becomes a single \n.
TEST(MessageLength, StripKeepsTextAndBreaks) {
    EXPECT_EQ(StripMessageMarkup(u"{漢字/かんじ}を[FF00FF00]読む\r\n次"), u"漢字を読む\n次");
}

// The result is the closing bracket, or 0 when the opening one has no meaning for this font. Bit
// 0x2000000 turns angle brackets on, while 0x4000000 turns both square and angle brackets off and
// wins if both bits are set. Curly brackets work even with it.
TEST(MessageQualifier, FontBitsChooseTheBrackets) {
    EXPECT_EQ(Script_QualifySelector(u'{', 0x4000000u), u'}');
    EXPECT_EQ(Script_QualifySelector(u'[', 0), u']');
    EXPECT_EQ(Script_QualifySelector(u'[', 0x4000000u), 0);
    EXPECT_EQ(Script_QualifySelector(u'<', 0), 0);
    EXPECT_EQ(Script_QualifySelector(u'<', 0x2000000u), u'>');
    EXPECT_EQ(Script_QualifySelector(u'<', 0x6000000u), 0);
}

TEST(MessageTiming, TextSpeedTable) {
    const double table[] = {0.115, 0.095, 0.08, 0.065, 0.05,   0.04, 0.03,
                            0.02,  0.015, 0.01, 0.005, 0.0025, 0.0};
    for (int i = 0; i < 13; ++i)
        EXPECT_DOUBLE_EQ(TextSpeedDelay(i), table[i]) << i;
    // A speed past the end of the table means no delay instead of a read out of bounds.
    EXPECT_DOUBLE_EQ(TextSpeedDelay(40), 0.0);
    // A negative draw time falls back on the table; zero and above are taken as they are, so 0.0
    // beats the slow speed 0.
    EXPECT_DOUBLE_EQ(MessageCharacterDelay(-1.0, 8), 0.015);
    EXPECT_DOUBLE_EQ(MessageCharacterDelay(0.0, 0), 0.0);
    EXPECT_DOUBLE_EQ(MessageCharacterDelay(0.3, 8), 0.3);
}

TEST(MessageTiming, RubyMarginFollowsTheRubyHeight) {
    // Pairs of ruby height and expected margin. The margin is two more than the height up to 15,
    // but 22 for 23, so it can't be replaced by a fixed addition.
    const int cases[][2] = {{9, 11}, {11, 13}, {15, 17}, {23, 22}};
    for (const auto& c : cases)
        EXPECT_EQ(RubyMarginFor(c[0]), c[1]) << c[0];
    EXPECT_EQ(RubyHeightFor(27), 12);
    EXPECT_EQ(RubyHeightFor(52), 23);
}

// Adds glyphs x density x unit / 100 to the wait so far: 10 x 50 x 60 / 100 = 300. With the first
// flag off and the second on, the result is 1, whatever had been gathered before.
TEST(MessageTiming, AutoWaitGrowsByDensityAndUnit) {
    EXPECT_EQ(AddMessageAutoWait(1000, 10, true, false, 50, 60), 1300u);
    EXPECT_EQ(AddMessageAutoWait(1000, 10, false, false, 50, 60), 1300u);
    EXPECT_EQ(AddMessageAutoWait(1000, 10, false, true, 50, 60), 1u);
    EXPECT_EQ(AddMessageAutoWait(1000, 10, true, true, 50, 60), 1300u);
    // 3 x 33 x 10 / 100 = 9.9 is cut to 9.
    EXPECT_EQ(AddMessageAutoWait(0, 3, true, false, 33, 10), 9u);
}

TEST(MessageDrawPoint, TextLaidOutAtTheRubyAllowanceBeginsAtThePoint) {
    // Scaling comes first and the bar offset is added after it: 100.5 x 1.5 = 150.75 is cut to
    // 150, and 50.25 x 1.5 + 60 = 135.375 to 135.
    const MessagePoint p = DrawPointOnScreen(100.5, 50.25, 1.5, 0, 60);
    EXPECT_EQ(p, (MessagePoint{150, 135}));
    // L = 27: R = 12, g = 14; text starts at (g - R, g) = (2, 14) of the
    // texture, so the planes go to P - (2, 14).
    const MessagePoint plane = DrawPointPlanePosition(p, 27);
    EXPECT_EQ(plane, (MessagePoint{148, 121}));
    EXPECT_EQ(plane.x + 2, p.x);
    EXPECT_EQ(plane.y + 14, p.y);
    // The anchor is mapped the same way; the slot's own plane was at (0, 500).
    const MessagePoint anchor{40, 30};
    EXPECT_EQ(ClickWaitAnchor(anchor, true, p, MessagePoint{0, 500}, 27),
              (MessagePoint{40 + 150 - 0 - 2, 30 + 135 - 500 - 14}));
    EXPECT_EQ(ClickWaitAnchor(anchor, false, p, MessagePoint{0, 500}, 27), anchor);
}

}  // namespace
