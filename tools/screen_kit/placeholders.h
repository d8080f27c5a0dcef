#pragma once

// The placeholder assets made from the manifest (placeholder_manifest.h):
// every file in memory, deterministic (the same manifest always gives the
// same bytes), then packed into one archive of the program folder.
//
// Pictures are drawn through the picture description of tools/content
// (picture_draw.h), tones through its note synthesiser (note_synth.h), and
// the archive is written as "gametool pak pack" writes one, with every time
// stamp 0.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/screen_kit/placeholder_manifest.h"

namespace screen_kit {

struct placeholder_file_t {
    // Below the program folder, '\' between components ("bmp\effect\ball_02.png").
    std::string path;
    std::vector<std::uint8_t> bytes;
};

// The digit sheet "bt_number": ten 32-pixel columns for the digits 0 to 9
// and five rows 40 pixels high, the last 32, each digit in block letters of
// 4-pixel blocks centred in its cell, one colour per row.
inline constexpr std::uint32_t kDigitSheetWidth = 320;
inline constexpr std::uint32_t kDigitSheetHeight = 192;
inline constexpr std::uint32_t kDigitBlock = 4;
inline constexpr std::array<std::uint32_t, 5> kDigitRowColours = {
    0xFFFFFFFFu, 0xFF60FF60u, 0xFFFFE040u, 0xFFFF5050u, 0xFF60A0FFu};

// A cell's rectangle in the digit sheet: {left, top, width, height}.
std::array<std::uint32_t, 4> digit_cell(std::uint32_t digit, std::uint32_t row);

// The files of `assets`, sorted by path without regard to case. False, with
// "line N: reason" in `error`, when an asset cannot be made or two assets
// would write one file.
bool make_placeholders(const std::vector<placeholder_t>& assets,
                       std::vector<placeholder_file_t>& files, std::string& error);

// The bytes of a packed archive holding `files`; nullopt when one of them
// cannot be added.
std::optional<std::vector<std::uint8_t>> pack_placeholders(
    const std::vector<placeholder_file_t>& files);

// The pitch of the tone made for a sound key: 200 to 1999 Hz from the
// FNV-1a hash of the key in lower case, so that "SE_Hit" and "se_hit" sound
// alike and keys sound apart.
std::uint32_t tone_pitch(std::string_view key);

}  // namespace screen_kit
