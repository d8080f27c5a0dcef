#pragma once

// Code-page conversion between byte text and UTF-16, the Linux stand-in for
// the Windows converters: code pages keep their Windows numbers (932, 1252,
// 65001 for UTF-8, ...) and map to iconv's names; UTF-8 is converted by our
// own code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr unsigned CP_ACP = 0;  // the process's ANSI code page
inline constexpr unsigned CP_UTF8 = 65001;
inline constexpr unsigned CP_UTF16LE = 1200;

// The process's ANSI code page (1252 until set_ansi_code_page is called; the
// language settings choose it at start-up).
// CP_ACP itself is not a code page and is ignored by set_ansi_code_page.
unsigned ansi_code_page();
void set_ansi_code_page(unsigned cp);

// Every function here may be called from any thread.
//
// Code pages that convert: 65001 (UTF-8) and 1200 (UTF-16LE) by our own code;
// through iconv 932, 936, 949, 950, 1250-1258, 437, 850, 866, 874, 20127
// (ASCII), 28591-28599, 28603 and 28605 (ISO-8859-x), 54936 (GB18030), and
// any other number n that iconv knows as "CP<n>".

// CP_ACP becomes ansi_code_page(); other numbers are returned as they are.
unsigned resolve_code_page(unsigned cp);

// True when the code page can be converted on this system.
bool is_valid_code_page(unsigned cp);

// Whole-text conversions. With `strict`, bytes or units that do not convert
// make the result empty (nullopt); otherwise they become the code page's
// default character ('?' for bytes, U+FFFD for UTF-16). nullopt is also the
// answer for an unknown code page.
//
// Details of the Windows converters that are kept: an unencodable surrogate
// pair becomes one '?'; towards UTF-8 and UTF-16LE (1200) the default
// character is U+FFFD; in the code pages 1250-1258 a byte 0x80-0x9F that the
// code page leaves undefined stands for the control character of the same
// value (0x81 <-> U+0081), so every byte survives a round trip. An empty
// input gives an empty result.
std::optional<std::u16string> to_utf16(unsigned cp, std::string_view bytes, bool strict = false);
std::optional<std::string> from_utf16(unsigned cp, std::u16string_view text, bool strict = false);

// UTF-8 <-> UTF-16 (no iconv). Strict conversions refuse malformed input and
// unpaired surrogates.
std::optional<std::u16string> utf8_to_utf16(std::string_view bytes, bool strict = false);
std::optional<std::string> utf16_to_utf8(std::u16string_view text, bool strict = false);

// The length of the longest prefix of `bytes` in code page `cp` that is at
// most `limit` bytes long and does not end inside a character (a lead byte
// cut from its trail bytes, half a UTF-16 unit or surrogate pair). Bytes that
// do not decode count as characters of one byte. For cutting text at a count
// of units without leaving a broken character; an unknown code page cuts at
// `limit` (or the whole text when it is shorter).
std::size_t character_prefix_length(unsigned cp, std::string_view bytes, std::size_t limit);

}  // namespace platform
