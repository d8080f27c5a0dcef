#pragma once

// The Unicode forms that the code-page converter handles with its own code
// rather than iconv: UTF-8 (65001) and UTF-16LE bytes (1200). Internal to
// platform/; callers use platform/codepage.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::unicode {

inline constexpr char16_t kReplacement = 0xFFFD;

// UTF-16LE bytes <-> UTF-16 text. Strict refuses an odd byte count and
// unpaired surrogates; otherwise each becomes U+FFFD.
std::optional<std::u16string> utf16le_bytes_to_utf16(std::string_view bytes, bool strict);
std::optional<std::string> utf16_to_utf16le_bytes(std::u16string_view text, bool strict);

// character_prefix_length for UTF-8 and for UTF-16LE bytes; `limit` is below
// bytes.size().
std::size_t utf8_prefix_length(std::string_view bytes, std::size_t limit);
std::size_t utf16le_prefix_length(std::string_view bytes, std::size_t limit);

}  // namespace platform::unicode
