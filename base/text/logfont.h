#pragma once

// The font description from which every font is made and in which menus,
// dialogs, widgets and settings keep fonts. LOGFONTW keeps the Windows layout
// byte for byte (92 bytes, little-endian, no padding), because the message
// font is stored in the settings as exactly these bytes.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/win32_types.h"

struct LOGFONTW {
    std::int32_t lfHeight;  // < 0: character height in pixels; > 0: cell height
    std::int32_t lfWidth;
    std::int32_t lfEscapement;
    std::int32_t lfOrientation;
    std::int32_t lfWeight;  // 100..900, 400 regular, 700 bold
    std::uint8_t lfItalic;
    std::uint8_t lfUnderline;
    std::uint8_t lfStrikeOut;
    std::uint8_t lfCharSet;  // Windows character set number
    std::uint8_t lfOutPrecision;
    std::uint8_t lfClipPrecision;
    std::uint8_t lfQuality;            // NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY, ...
    std::uint8_t lfPitchAndFamily;     // pitch in the low bits, family in the high nibble
    char16_t lfFaceName[LF_FACESIZE];  // NUL-terminated UTF-16
};

static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfHeight) == 0);
static_assert(offsetof(LOGFONTW, lfWidth) == 4);
static_assert(offsetof(LOGFONTW, lfEscapement) == 8);
static_assert(offsetof(LOGFONTW, lfOrientation) == 12);
static_assert(offsetof(LOGFONTW, lfWeight) == 16);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfUnderline) == 21);
static_assert(offsetof(LOGFONTW, lfStrikeOut) == 22);
static_assert(offsetof(LOGFONTW, lfCharSet) == 23);
static_assert(offsetof(LOGFONTW, lfOutPrecision) == 24);
static_assert(offsetof(LOGFONTW, lfClipPrecision) == 25);
static_assert(offsetof(LOGFONTW, lfQuality) == 26);
static_assert(offsetof(LOGFONTW, lfPitchAndFamily) == 27);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

// Pitch-and-family bytes: the family in the high nibble (1 roman, 2 swiss,
// 3 modern), the pitch in the low bits (0 default, 1 fixed, 2 variable).
inline constexpr std::uint8_t kModernDefaultPitch = 0x30;
inline constexpr std::uint8_t kModernFixedPitch = 0x31;
inline constexpr std::uint8_t kSwissVariablePitch = 0x22;
inline constexpr std::uint8_t kRomanVariablePitch = 0x12;

// The shared font description: what the font renderer takes.
struct FontSpec {
    LOGFONTW logfont;
    // Bit 0: build an ASCII page; bit 1: proportional spacing; bit 2: detect
    // proportional spacing from the font; bits 3 and up: drawing flags.
    std::uint32_t flags;
    float scale;  // when above 0, multiplies the height
};

static_assert(sizeof(FontSpec) == 100);
static_assert(offsetof(FontSpec, flags) == 92);
static_assert(offsetof(FontSpec, scale) == 96);

// Regular antialiased, bold antialiased, regular not antialiased, bold not
// antialiased.
using FontSet = std::array<FontSpec, 4>;
