/*
 * Turns scenario text into the words, lengths, delays and offsets that showing a message needs,
 * without keeping state of its own. ExpandGlobalWords reads script variables through
 * GetGlobalWord, while StripMessageMarkup walks the text with Script_QualifySelector and
 * ParseRubyGroup and feeds GetMessageLength. The geometry functions all derive from RubyHeightFor
 * and RubyMarginFor, so text start, plane position and click anchor agree only as long as they
 * share the same line height.
 */
#include "script/message/message_text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "base/log.h"
#include "base/text/grapheme.h"
#include "base/trans_code.h"
#include "gamedata/common/script_variables.h"

namespace {

// Copies each char to one UTF-16 unit without decoding, which is right for ASCII only, such as the
// formatted numbers of GetGlobalWord.
std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

bool IsDigitUnit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// White space as the C library's wide test finds it for the characters a
// script can type before a number.
bool IsSpaceUnit(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A signed decimal number at `at` as the standard conversion reads it
// (leading white space, a sign, digits; saturated to 32 bits). Returns
// false and leaves `at` alone when no digit follows.
bool ParseDecimal(std::u16string_view text, std::size_t& at, std::int32_t& value) {
    std::size_t i = at;
    while (i < text.size() && IsSpaceUnit(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= text.size() || !IsDigitUnit(text[i]))
        return false;
    std::int64_t magnitude = 0;
    // The cap is 2147483648, one above the largest positive result, so that -2147483648 still
    // parses. Capping at every digit also keeps the 64-bit product from overflowing on long digit
    // runs.
    const std::int64_t cap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && IsDigitUnit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - u'0');
        if (magnitude > cap)
            magnitude = cap;
    }
    std::int64_t signed_value = negative ? -magnitude : magnitude;
    // Only a positive number can still be too large here: 2147483648 becomes 2147483647.
    if (signed_value > std::numeric_limits<std::int32_t>::max())
        signed_value = std::numeric_limits<std::int32_t>::max();
    value = static_cast<std::int32_t>(signed_value);
    at = i;
    return true;
}

// Indexed by text speed 0 to 12, slowest first; the last entry, 0, means no delay at all.
constexpr double kTextSpeedSeconds[13] = {0.115, 0.095, 0.08, 0.065, 0.05,   0.04, 0.03,
                                          0.02,  0.015, 0.01, 0.005, 0.0025, 0.0};

}  // namespace

RubyGroup ParseRubyGroup(std::u16string_view content, bool use_ruby) {
    RubyGroup group;
    if (content.empty() || content.front() == u'/') {
        group.shows_nothing = true;
        return group;
    }
    // Only the first slash divides, so "a/b/c" has base "a" and ruby "b/c". The base is cut there
    // even when the ruby is dropped.
    const std::size_t slash = content.find(u'/');
    if (slash == std::u16string_view::npos) {
        group.base = content;
        return group;
    }
    group.base = content.substr(0, slash);
    if (use_ruby)
        group.ruby = content.substr(slash + 1);
    return group;
}

std::u16string GetGlobalWord(std::int32_t n) {
    const char* name = (n % 2 == 0) ? "Result" : "Code";
    std::ostringstream out;
    switch (n) {
        case 0:
        case 1:
            out << GetScriptVar(name);
            break;
        case 2:
        case 3:
            // The cast shows a negative value as its unsigned counterpart, so -1 reads 4294967295
            // for words 2 and 3.
            out << static_cast<std::uint32_t>(GetScriptVar(name));
            break;
        case 4:
        case 5:
            out << GetScriptVarF(name);
            break;
        default:
            LogPrintf("GetGlobalWord: error. no(%d)", n);
            return {};
    }
    return Widen(out.str());
}

std::u16string ExpandGlobalWords(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t hash = text.find(u'#', i);
        if (hash == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, hash - i));
        std::size_t at = hash + 1;
        std::int32_t n = 0;
        // On failure `at` still points just behind the '#', so "#+a" gives word 0 followed by
        // "+a". On success white space before the number is consumed with it, and so is a number
        // that has no word.
        if (!ParseDecimal(text, at, n))
            n = 0;
        out += GetGlobalWord(n);
        i = at;
    }
    return out;
}

int Script_QualifySelector(char16_t c, std::uint32_t font_flags) {
    if (c == u'{')
        return u'}';
    if ((font_flags & 0x4000000u) == 0) {
        if (c == u'[')
            return u']';
        if (c == u'<' && (font_flags & 0x2000000u) != 0)
            return u'>';
    }
    return 0;
}

std::u16string StripMessageMarkup(std::u16string_view text) {
    std::u16string out;
    if (text.empty())
        return out;
    const char16_t* data = text.data();
    // Flags of 0 make '{' and '[' open units but leave '<' as ordinary text, whatever font the
    // message is later drawn with.
    GRAPHEME::SegmentText(
        data, static_cast<int>(text.size()),
        [&](const GRAPHEME::SSEGMENT& s) {
            out.append(data + s.begin, data + s.end);
            return true;
        },
        [&](const GRAPHEME::SSEGMENT&) {
            out += u'\n';
            return true;
        },
        [](char16_t c) { return Script_QualifySelector(c, 0); },
        [&](int code, const GRAPHEME::SSEGMENT& s) {
            // Units closed by ']' fall through and add nothing. Dropping the ruby is enough here
            // because only the base is kept: "{ab/c}d" becomes "abd".
            if (code == u'}') {
                const RubyGroup group = ParseRubyGroup(
                    std::u16string_view(data + s.begin, static_cast<std::size_t>(s.end - s.begin)),
                    false);
                out += group.base;
            }
            return true;
        });
    return out;
}

std::int32_t GetMessageLength(std::u16string_view text, std::int32_t mode) {
    if (text.empty())
        return 0;
    // Every mode measures the stripped text, so ruby and tags do not count, but each line break
    // counts as one unit.
    const std::u16string plain = StripMessageMarkup(text);
    if (mode == 1)
        return static_cast<std::int32_t>(TRANS_CODE::WideToAnsiString(plain).size());
    if (mode == 2) {
        int count = 0;
        if (!plain.empty())
            GRAPHEME::ForEachSegment(plain.data(), static_cast<int>(plain.size()),
                                     [&](const GRAPHEME::SSEGMENT&) {
                                         ++count;
                                         return true;
                                     });
        return count;
    }
    return static_cast<std::int32_t>(plain.size());
}

double TextSpeedDelay(std::int32_t text_speed) {
    // Clamping keeps the index inside the 13-entry table for any setting value.
    if (text_speed < 0)
        text_speed = 0;
    if (text_speed > 12)
        text_speed = 12;
    return kTextSpeedSeconds[text_speed];
}

double MessageCharacterDelay(double script_draw_time, std::int32_t text_speed) {
    return script_draw_time >= 0.0 ? script_draw_time : TextSpeedDelay(text_speed);
}

// Integer division rounds down for positive heights: L = 27 gives 108 / 9 = 12.
std::int32_t RubyHeightFor(std::int32_t line_height) {
    return (4 * line_height) / 9;
}

// For R = 12 the product is about 12514.7, which truncates to 12514 and leaves a margin of 14. The
// result hangs on a small difference of large numbers, so the constants and the truncation must
// stay exactly as they are.
std::int32_t RubyMarginFor(std::int32_t ruby_height) {
    const double base = ruby_height > 0 ? static_cast<double>(ruby_height) : 0.0;
    return static_cast<std::int32_t>(std::trunc(12483.65 * std::pow(base, 0.001))) - 12500;
}

std::uint32_t AddMessageAutoWait(std::uint32_t wait, std::uint32_t glyphs, bool has_voice,
                                 bool no_voice_to_skip, std::int32_t density,
                                 std::int32_t auto_unit) {
    // Replaces the wait gathered so far instead of adding to it.
    if (!has_voice && no_voice_to_skip)
        return 1;
    // The 64-bit product is divided last to keep precision: density 50, unit 60 and 20 glyphs give
    // 60000 / 100 = 600, so a wait of 1000 becomes 1600.
    const std::uint64_t share = static_cast<std::uint64_t>(static_cast<std::uint32_t>(density)) *
                                static_cast<std::uint32_t>(auto_unit) * glyphs / 100u;
    return wait + static_cast<std::uint32_t>(share);
}

MessagePoint DrawPointOnScreen(double px, double py, double screen_scale, std::int32_t left,
                               std::int32_t top) {
    // Truncation comes after the offset is added, so fractions of scaled point and offset are cut
    // once: 10.5 x 1.5 + 3 = 18.75 gives 18.
    return MessagePoint{static_cast<std::int32_t>(std::trunc(px * screen_scale + left)),
                        static_cast<std::int32_t>(std::trunc(py * screen_scale + top))};
}

// Undoes the text start that ShowMessageText uses with a draw point. At line height 27 the plane
// goes to (P.x - 2, P.y - 14), and text starting at (2, 14) inside it lands on P.
MessagePoint DrawPointPlanePosition(MessagePoint p, std::int32_t line_height) {
    const std::int32_t r = RubyHeightFor(line_height);
    const std::int32_t g = RubyMarginFor(r);
    return MessagePoint{p.x + r - g, p.y - g};
}

MessagePoint ClickWaitAnchor(MessagePoint anchor, bool has_draw_point, MessagePoint p,
                             MessagePoint plane, std::int32_t line_height) {
    if (!has_draw_point)
        return anchor;
    const std::int32_t r = RubyHeightFor(line_height);
    const std::int32_t g = RubyMarginFor(r);
    // When `plane` comes from DrawPointPlanePosition with the same line height the terms cancel
    // and the anchor stays as it was; any other plane position shifts it by the difference.
    return MessagePoint{anchor.x + p.x - plane.x - (g - r), anchor.y + p.y - plane.y - g};
}
