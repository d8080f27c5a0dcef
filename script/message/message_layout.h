#pragma once

// Message text layout: breaks a message into lines of a fixed number of
// columns with ruby, word wrap and line-start rules, and turns every line
// either into one immediate draw or into one timed draw per grapheme. The
// layout only measures; what it produces is drawn by the message layers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the layout needs of a font.
class MessageFontMetrics {
public:
    virtual ~MessageFontMetrics() = default;
    // The advance of `text` in pixels as drawing would move the pen.
    virtual std::int32_t TextWidth(std::u16string_view text) = 0;
    // The character advance (the column unit); 0 when the font gives none.
    virtual std::int32_t CharacterAdvance() = 0;
    // The largest glyph height measured so far.
    virtual std::int32_t TallestGlyph() = 0;
    // The alignment flag of the font's format word.
    virtual bool Aligned() = 0;
    // The drawing flags (bits 25 and 26 choose the tags).
    virtual std::uint32_t Flags() = 0;
};

// The language's layout settings and texts.
struct MessageLanguageRules {
    std::array<std::uint8_t, 2> wrap{1, 1};
    bool worddivider = true;
    std::u16string glued;    // text 10: glued to the grapheme before, may hang
    std::u16string openers;  // text 11: line starts that align instead of indent
    std::u16string indent;   // text 223: the indentation text
};

// One draw the layout asks for: a whole line at once (`timed` false) or one
// grapheme due at `due` seconds on the scenario clock.
struct MessageDraw {
    double due = -1.0;
    bool timed = false;
    bool ruby = false;  // drawn with the ruby font
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t colour = 0;
    std::u16string text;  // a line may carry colour tags
};

struct MessageLayoutInput {
    std::int32_t x = 0;  // start point in message-texture pixels
    std::int32_t y = 0;
    std::int32_t line_pitch = 0;
    std::int32_t line_height = 0;  // L
    std::int32_t columns = 28;
    std::uint32_t colour = 0xFFFFFFFFu;
    bool animate = false;
    double next_due = 0.0;
    double delay = 0.0;  // seconds per grapheme
    bool use_ruby = true;
    bool track_anchor = true;  // false while a backlog window exists
    MessageLanguageRules rules;
};

struct MessageLayoutResult {
    bool ok = false;
    std::int32_t lines = 0;
    std::int32_t glyphs = 0;
    double next_due = 0.0;
    bool anchor_moved = false;
    std::int32_t anchor_x = 0;  // behind the last glyph
    std::int32_t anchor_y = 0;
    std::vector<MessageDraw> draws;
};

// Lays `text` out; `ruby` measures the ruby glyphs (the condensed font of
// height RubyHeightFor(L)). `ok` false when the text cannot be segmented.
MessageLayoutResult LayoutMessageText(std::u16string_view text, const MessageLayoutInput& input,
                                      MessageFontMetrics& font, MessageFontMetrics& ruby);

// The word characters of the word-wrap rule: letters and digits by the
// character class of `text`'s first code point, and the no-break spaces.
bool IsMessageWordCharacter(std::u16string_view text);
