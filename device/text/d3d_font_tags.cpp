/*
 * Turns the text inside colour and rotation tags into numbers, and works out the colours that text
 * is drawn in. Two readers do the parsing: one takes a whole view as hexadecimal, the other moves
 * a cursor through decimal fields so that a rotation tag can be read piece by piece. Nothing here
 * keeps state or reports an error; an unreadable character just ends the number before it.
 */
#include "device/text/d3d_font_tags.h"

#include <algorithm>

#include "device/text/d3d_font.h"
#include "platform/hex_digit.h"

namespace {

bool IsTagSpace(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

}  // namespace

std::uint32_t ParseTagHex(std::u16string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsTagSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    // The prefix is skipped only when a hex digit follows it, so "0xZZ" reads its "0" and stops at
    // the "x".
    if (at + 2 < text.size() && text[at] == u'0' &&
        (text[at + 1] == u'x' || text[at + 1] == u'X') && platform::hex_digit(text[at + 2]) >= 0) {
        at += 2;
    }
    std::uint64_t value = 0;
    bool saturated = false;
    for (; at < text.size() && platform::hex_digit(text[at]) >= 0; ++at) {
        value = value * 16 + static_cast<std::uint64_t>(platform::hex_digit(text[at]));
        if (value > 0xFFFFFFFFu) {
            saturated = true;
            value = 0xFFFFFFFFu;
        }
    }
    // Saturation wins over the sign: "-2" wraps to 0xFFFFFFFE, but "-1FFFFFFFF" gives 0xFFFFFFFF.
    if (saturated)
        return 0xFFFFFFFFu;
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? 0u - result : result;
}

std::int32_t ParseTagNumber(std::u16string_view text, std::size_t& at) {
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    std::int64_t value = 0;
    // Capping at each digit keeps the product from overflowing on long input. The cap is one above
    // INT32_MAX so that "-2147483648" survives the negation; the final clamp trims the positive
    // case.
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min<std::int64_t>(value * 10 + (text[at] - u'0'), 0x80000000LL);
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

D3DCOLOR ApplyColourTag(std::u16string_view text, std::uint32_t flags, D3DCOLOR baseColour) {
    if (text.empty() || (flags & kFontIgnoreColourTags))
        return baseColour;
    std::uint32_t value = ParseTagHex(text);
    if (value < 0x1000000u)
        value |= 0xFF000000u;
    // "80FF0000" over a base alpha of 0x80 gives 128 * 128 / 255 = 64, so alpha 0x40.
    const std::uint32_t alpha = (value >> 24) * (baseColour >> 24) / 255;
    return (alpha << 24) | (value & 0xFFFFFFu);
}

D3DCOLOR ToGrayColour(D3DCOLOR colour) {
    const std::uint32_t r = (colour >> 16) & 0xFF;
    const std::uint32_t g = (colour >> 8) & 0xFF;
    const std::uint32_t b = colour & 0xFF;
    const std::uint32_t light = (std::max({r, g, b}) + std::min({r, g, b})) / 2;
    return (colour & 0xFF000000u) | (light << 16) | (light << 8) | light;
}

D3DFontRotation ParseRotationTag(std::u16string_view text, std::int32_t fontHeight) {
    D3DFontRotation rotation;
    std::size_t at = 0;
    const std::int32_t degrees = ParseTagNumber(text, at);
    std::int32_t x = 0;
    std::int32_t y = 0;
    // "45:10" sets only y to 10. "45:10,20" moves the 10 to x and sets y to 20, which at a font
    // height of 20 gives offsets of 2 and 4 pixels.
    if (at < text.size() && text[at] == u':') {
        ++at;
        y = ParseTagNumber(text, at);
        if (at < text.size() && text[at] == u',') {
            ++at;
            x = y;
            y = ParseTagNumber(text, at);
        }
    }
    rotation.angle = static_cast<float>(degrees) * 0.017453292f;
    rotation.x = static_cast<float>(x) * static_cast<float>(fontHeight) / 100.0f;
    rotation.y = static_cast<float>(y) * static_cast<float>(fontHeight) / 100.0f;
    return rotation;
}
