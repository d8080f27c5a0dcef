/*
 * Checks how message text is broken into positioned, coloured and timed draws. A made-up monospace
 * font measures the text, so the expected pixel values can be worked out by hand, and a second one
 * at half the width stands for the ruby font. The tests take a common Latin input, change what
 * they need, run the layout and then read the draws or the joined lines from its result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/message/message_layout.h"
#include "script/message/message_text.h"

namespace {

// A monospace font: 10 pixels per narrow unit, 20 per CJK character.
class MonospaceFont : public MessageFontMetrics {
public:
    explicit MonospaceFont(std::int32_t narrow = 10) : narrow_(narrow) {}
    // Combining marks have no width, and a surrogate pair is measured once, by its first half,
    // which falls in the wide range. At 10 pixels per unit, e with an accent is 10 wide and an
    // emoji 20.
    std::int32_t TextWidth(std::u16string_view text) override {
        std::int32_t w = 0;
        for (char16_t c : text) {
            if (c >= 0xDC00 && c <= 0xDFFF)
                continue;
            if (c >= 0x0300 && c <= 0x036F)
                continue;
            w += c >= 0x2E80 ? 2 * narrow_ : narrow_;
        }
        return w;
    }
    std::int32_t CharacterAdvance() override { return narrow_; }
    // 22 for the base font; the click-wait anchor test relies on it.
    std::int32_t TallestGlyph() override { return 2 * narrow_ + 2; }
    bool Aligned() override { return aligned; }
    std::uint32_t Flags() override { return 0; }
    bool aligned = false;

private:
    std::int32_t narrow_;
};

// Starts at (0, 100) with 40 pixels from line to line, so a second line stands at 140. The tests
// for Japanese text replace the word, punctuation and indent rules.
MessageLayoutInput LatinInput(std::int32_t columns) {
    MessageLayoutInput in;
    in.x = 0;
    in.y = 100;
    in.line_pitch = 40;
    in.line_height = 27;
    in.columns = columns;
    in.rules.wrap = {1, 1};
    in.rules.worddivider = true;
    in.rules.glued = u"!),.:;?]}";
    in.rules.openers = u"([{'\"";
    return in;
}

// Takes one string per base draw. That equals one string per line as long as the text isn't
// animated; animated text gives a draw for each glyph.
std::vector<std::u16string> Lines(const MessageLayoutResult& r) {
    std::vector<std::u16string> out;
    for (const MessageDraw& d : r.draws)
        if (!d.ruby)
            out.push_back(d.text);
    return out;
}

TEST(MessageLayout, TheTenthGlyphIsDueAfterNineDelays) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    MessageLayoutInput in = LatinInput(28);
    in.animate = true;
    // A draw time of -1 leaves the choice to the text speed, and speed 8 gives 0.015 per
    // character.
    in.delay = MessageCharacterDelay(-1.0, 8);
    const MessageLayoutResult r = LayoutMessageText(u"ABCDEFGHIJK", in, font, ruby);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.draws.size(), 11u);
    EXPECT_NEAR(r.draws[9].due, 0.135, 1e-12);
    EXPECT_EQ(r.draws[9].text, u"J");
    // Nine glyphs of 10 pixels stand before it.
    EXPECT_EQ(r.draws[9].x, 90);
    EXPECT_EQ(r.draws[9].y, 100);
    EXPECT_EQ(r.glyphs, 11);
    EXPECT_EQ(r.lines, 1);
    // A following message would begin after all eleven glyphs, at 11 x 0.015 = 0.165.
    EXPECT_NEAR(r.next_due, 11 * 0.015, 1e-12);
}

TEST(MessageLayout, WithoutAnimationEachLineIsOneDraw) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    MessageLayoutInput in = LatinInput(28);
    const MessageLayoutResult r = LayoutMessageText(u"AB\nCD", in, font, ruby);
    ASSERT_EQ(r.draws.size(), 2u);
    EXPECT_FALSE(r.draws[0].timed);
    EXPECT_EQ(r.draws[0].text, u"AB");
    EXPECT_EQ(r.draws[1].text, u"CD");
    EXPECT_EQ(r.draws[1].y, 140);
    EXPECT_EQ(r.lines, 2);
    // The anchor sits behind D: its pen 10 plus 0.75 advances.
    EXPECT_TRUE(r.anchor_moved);
    // 10 + 7.5 = 17.5, cut to 17; the 22 added to y below is the tallest glyph.
    EXPECT_EQ(r.anchor_x, 17);
    EXPECT_EQ(r.anchor_y, 140 + 22);
}

TEST(MessageLayout, RubyStandsAboveItsBase) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    MessageLayoutInput in = LatinInput(28);
    in.x = 30;
    // For a line height of 27 the ruby is 12 high and its margin is 14.
    const std::int32_t g = RubyMarginFor(RubyHeightFor(in.line_height));
    struct Case {
        const char16_t* text;
        bool use_ruby;
        std::vector<std::u16string> lines;
        std::size_t ruby_draws;
    };
    // A ruby without a base shows nothing at all, while a base without a ruby is laid out as plain
    // text.
    const Case cases[] = {
        {u"{A/B}", true, {u"A"}, 1},
        {u"{A/B}", false, {u"A"}, 0},
        {u"{/B}", true, {}, 0},
        {u"{A}", true, {u"A"}, 0},
    };
    for (const Case& c : cases) {
        in.use_ruby = c.use_ruby;
        const MessageLayoutResult r = LayoutMessageText(c.text, in, font, ruby);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Lines(r), c.lines) << std::string(c.text, c.text + 5).size();
        std::size_t rubies = 0;
        for (const MessageDraw& d : r.draws) {
            if (!d.ruby)
                continue;
            ++rubies;
            // Base 10 wide, ruby 5: the gap (10 - 5) / 2 leads it in.
            EXPECT_EQ(d.x, 32);
            // 100 - 14 = 86. For x, half of the 5 pixel gap is cut to 2, so 30 becomes 32.
            EXPECT_EQ(d.y, 100 - g);
            EXPECT_EQ(d.text, u"B");
        }
        EXPECT_EQ(rubies, c.ruby_draws);
    }
}

TEST(MessageLayout, AWiderRubyStartsHalfItsExcessToTheLeft) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    MessageLayoutInput in = LatinInput(28);
    in.x = 50;
    in.animate = true;
    in.delay = 0.01;
    const MessageLayoutResult r = LayoutMessageText(u"{漢/かんじ}", in, font, ruby);
    // One draw for the base and one for each of the three ruby glyphs.
    ASSERT_EQ(r.draws.size(), 4u);
    EXPECT_EQ(r.draws[0].text, u"漢");
    // Base 20, ruby 30: starts 5 to the left, glyphs 10 apart.
    EXPECT_EQ(r.draws[1].x, 45);
    EXPECT_EQ(r.draws[2].x, 55);
    EXPECT_EQ(r.draws[3].x, 65);
    EXPECT_NEAR(r.draws[3].due, 0.03, 1e-12);
    // Ruby glyphs are left out of the count, so a reading does not lengthen whatever is reckoned
    // from it.
    EXPECT_EQ(r.glyphs, 1);
}

TEST(MessageLayout, AWordTooLongForTheLineEndsWithAHyphen) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    // 3 columns of 10: the line is ceil(50 + 7.5) = 58 pixels wide.
    const MessageLayoutResult r = LayoutMessageText(u"ABCDEFGHIJ", LatinInput(3), font, ruby);
    // Five letters take 50 of the 58 pixels and a sixth would need 60. The hyphen reaches 60 as
    // well, so its own width is not held against the edge.
    EXPECT_EQ(Lines(r), (std::vector<std::u16string>{u"ABCDE\u2010", u"FGHIJ"}));
    EXPECT_EQ(r.lines, 2);
}

// "AB CD" alone is 50 wide and would fit into 58, but a word is measured with the space after it:
// 30 + 30 = 60 is too wide, so CD moves down. There it is joined by EF, as 30 + 20 = 50 fits.
TEST(MessageLayout, WordsMoveToTheNextLineWhole) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    const MessageLayoutResult r = LayoutMessageText(u"AB CD EF", LatinInput(3), font, ruby);
    EXPECT_EQ(Lines(r), (std::vector<std::u16string>{u"AB ", u"CD EF"}));
}

// Characters are 20 wide. Four take 80, and the full stop after them ends at 100, within the 103
// allowed for hanging. A fifth ordinary character would also end at 100, but it is held to 88 and
// wraps, taking its full stop along. In the last case 60 + 30 = 90 is over 88, so the three digits
// move together.
TEST(MessageLayout, ClosingPunctuationHangsPastTheEdge) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    MessageLayoutInput in = LatinInput(6);  // ceil(10 * 8 + 7.5) = 88 pixels, 103 to hang
    in.rules.worddivider = false;
    in.rules.glued = u"、。";
    in.rules.openers = u"「";
    in.rules.indent = u"";
    EXPECT_EQ(Lines(LayoutMessageText(u"あいうえ。", in, font, ruby)),
              (std::vector<std::u16string>{u"あいうえ。"}));
    EXPECT_EQ(Lines(LayoutMessageText(u"あいうえお。", in, font, ruby)),
              (std::vector<std::u16string>{u"あいうえ", u"お。"}));
    // Digits stay together where words are not divided by spaces.
    EXPECT_EQ(Lines(LayoutMessageText(u"あいう123", in, font, ruby)),
              (std::vector<std::u16string>{u"あいう", u"123"}));
}

TEST(MessageLayout, LinesAreIndentedUnlessTheyOpenWithABracket) {
    MonospaceFont font(10);
    MonospaceFont ruby(5);
    MessageLayoutInput in = LatinInput(28);
    in.rules.worddivider = false;
    in.rules.openers = u"「";
    in.rules.indent = u"\u3000";
    const MessageLayoutResult r = LayoutMessageText(u"「あ」\nい", in, font, ruby);
    ASSERT_EQ(r.draws.size(), 2u);
    EXPECT_EQ(r.draws[0].x, 0);
    // This line opens with an ordinary character and gets the indent, one ideographic space, which
    // the font measures as 20.
    EXPECT_EQ(r.draws[1].x, 20);
    // With the second wrap flag off only an aligned font moves the line.
    in.rules.wrap = {1, 0};
    font.aligned = true;
    const MessageLayoutResult a = LayoutMessageText(u"「あ」\nい", in, font, ruby);
    ASSERT_EQ(a.draws.size(), 2u);
    EXPECT_EQ(a.draws[0].x, 0);  // 20 - 20
    EXPECT_EQ(a.draws[1].x, 0);
}

// A tag replaces the RGB part and keeps the alpha of 0x80; the empty tag goes back to the starting
// colour. Tags take no room either, so C stands at 20, right after A and B.
TEST(MessageLayout, ColourTagsColourTheGlyphsAfterThem) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    MessageLayoutInput in = LatinInput(28);
    in.animate = true;
    in.delay = 0.02;
    in.colour = 0x80FFFFFFu;
    const MessageLayoutResult r = LayoutMessageText(u"A[FF0000]B[]C", in, font, ruby);
    ASSERT_EQ(r.draws.size(), 3u);
    EXPECT_EQ(r.draws[0].colour, 0x80FFFFFFu);
    EXPECT_EQ(r.draws[1].colour, 0x80FF0000u);
    EXPECT_EQ(r.draws[2].colour, 0x80FFFFFFu);
    EXPECT_EQ(r.draws[2].x, 20);
}

// Nothing to lay out is a success with zero lines, not an error.
TEST(MessageLayout, AnEmptyTextLaysOutNothing) {
    MonospaceFont font;
    MonospaceFont ruby(5);
    const MessageLayoutResult r = LayoutMessageText(u"", LatinInput(28), font, ruby);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.draws.empty());
    EXPECT_EQ(r.lines, 0);
}

}  // namespace
