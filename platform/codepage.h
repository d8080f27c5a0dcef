#pragma once

// Code-page conversion between byte text and UTF-16, the Linux stand-in for
// the Windows converters: code pages keep their Windows numbers (932, 1252,
// 65001 for UTF-8, ...) and map to iconv's names; UTF-8 is converted by our
// own code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr unsigned CP_ACP = 0;       // the process's ANSI code page
inline constexpr unsigned CP_UTF8 = 65001;
inline constexpr unsigned CP_UTF16LE = 1200;

// The process's ANSI code page (1252 until set_ansi_code_page is called; the
// language settings choose it at start-up).
unsigned ansi_code_page();
void set_ansi_code_page(unsigned cp);

// CP_ACP becomes ansi_code_page(); other numbers are returned as they are.
unsigned resolve_code_page(unsigned cp);

// True when the code page can be converted on this system.
bool is_valid_code_page(unsigned cp);

// Whole-text conversions. With `strict`, bytes or units that do not convert
// make the result empty (nullopt); otherwise they become the code page's
// default character ('?' for bytes, U+FFFD for UTF-16). nullopt is also the
// answer for an unknown code page.
std::optional<std::u16string> to_utf16(unsigned cp, std::string_view bytes, bool strict = false);
std::optional<std::string> from_utf16(unsigned cp, std::u16string_view text, bool strict = false);

// UTF-8 <-> UTF-16 (no iconv). Strict conversions refuse malformed input and
// unpaired surrogates.
std::optional<std::u16string> utf8_to_utf16(std::string_view bytes, bool strict = false);
std::optional<std::string> utf16_to_utf8(std::u16string_view text, bool strict = false);

}  // namespace platform
