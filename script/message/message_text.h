#pragma once

// The text rules of scenario messages that need no device: the '#' words,
// ruby groups, the markup-free text and lengths that scripts ask for, the
// bracket qualifier of the grapheme walk, the reveal delay per character,
// the ruby allowance and the auto-mode wait a message adds.

#include <cstdint>
#include <string>
#include <string_view>

// A '{' unit read as base '/' ruby. `shows_nothing` for an empty unit or one
// that begins with '/'; `ruby` empty when there is none or it is dropped.
struct RubyGroup {
    std::u16string base;
    std::u16string ruby;
    bool shows_nothing = false;
};

// `content` is what lies between '{' and '}'. `use_ruby` false drops the
// ruby ("MsgUseRuby" 0).
RubyGroup ParseRubyGroup(std::u16string_view content, bool use_ruby);

// Word `n` of the '#' words: the script variables "Result" (even n) and
// "Code" (odd n) as signed (0, 1), unsigned (2, 3) or real (4, 5) numbers.
// Other numbers log "GetGlobalWord: error. no(%d)" and give "".
std::u16string GetGlobalWord(std::int32_t n);

// Replaces every '#' and the decimal number after it by its word; a '#'
// without a number stands for word 0.
std::u16string ExpandGlobalWords(std::u16string_view text);

// The closing character of a unit opened by `c`: '}' for '{'; with the
// square-bracket bit (bit 26) of `font_flags` clear, ']' for '[' and, with
// the angle-bracket bit (bit 25) also set, '>' for '<'; otherwise 0.
int Script_QualifySelector(char16_t c, std::uint32_t font_flags);

// The text with its markup removed: ordinary segments kept, line breaks as
// "\n", ruby groups reduced to their base, tags dropped.
std::u16string StripMessageMarkup(std::u16string_view text);

// `_GetMsgLength`: 0 for an empty text; mode 1 the byte length of the
// stripped text in the thread's ANSI code page; mode 2 its grapheme count;
// any other mode its UTF-16 units.
std::int32_t GetMessageLength(std::u16string_view text, std::int32_t mode);

// Seconds per character for "TextSpeed" (values above 12 count as 12, below
// 0 as 0).
double TextSpeedDelay(std::int32_t text_speed);
// The delay in force: the script's draw time when it is 0 or more, else
// the text speed's.
double MessageCharacterDelay(double script_draw_time, std::int32_t text_speed);

// The ruby font height R = (4 L) / 9 for a line height L.
std::int32_t RubyHeightFor(std::int32_t line_height);
// The margin above the text g = truncate(12483.65 R^0.001) - 12500.
std::int32_t RubyMarginFor(std::int32_t ruby_height);

// The auto-mode wait after one message of `glyphs` glyphs: 1 when the
// message has no voice and `no_voice_to_skip` is on; otherwise `wait` plus
// density x unit x glyphs / 100 (unsigned, truncated).
std::uint32_t AddMessageAutoWait(std::uint32_t wait, std::uint32_t glyphs, bool has_voice,
                                 bool no_voice_to_skip, std::int32_t density,
                                 std::int32_t auto_unit);

// The text draw point of `_SetTextDrawPoint` on the screen: P = (truncate(px
// x scale + left), truncate(py x scale + top)) of the game screen.
struct MessagePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const MessagePoint&, const MessagePoint&) = default;
};
MessagePoint DrawPointOnScreen(double px, double py, double screen_scale, std::int32_t left,
                               std::int32_t top);
// Where the mask and word planes go so that text laid out from (g - R, g)
// begins at P: (P.x + R - g, P.y - g); the shadow plane goes 2 pixels
// further right and down.
MessagePoint DrawPointPlanePosition(MessagePoint p, std::int32_t line_height);
// The click-wait anchor handed to the icon: with a draw point, anchor + P -
// `plane` (the word plane's position, or the game screen's top-left without
// one) - (g - R, g); without one the anchor itself.
MessagePoint ClickWaitAnchor(MessagePoint anchor, bool has_draw_point, MessagePoint p,
                             MessagePoint plane, std::int32_t line_height);
