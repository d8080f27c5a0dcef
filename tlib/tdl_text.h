#pragma once

// Text helpers of the value reader: the UTF-8 text of a value without a copy,
// transcoding of that text, key lowercasing and the parsing of text as a
// number. Internal to tlib/.

#include <cstdint>
#include <string_view>

#include "base/string.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_node.h"

namespace tavrin::tdl::detail {

// A decoded type byte and its size field.
struct header_t {
    type_t type;
    unsigned size_class;
    std::uint64_t field;          // 0 for class 0
    const std::uint8_t* payload;  // first byte after the field
};

// Decodes the value at `value`. False when `value` is null or not before
// `end`, for the classes 5-7, and when the field reaches past `end`.
bool read_header(const std::uint8_t* value, const std::uint8_t* end, header_t& out);

// True when the string or binary payload of `h` (field bytes) lies before
// `end`.
inline bool payload_fits(const header_t& h, const std::uint8_t* end) {
    return h.field <= static_cast<std::uint64_t>(end - h.payload);
}

// The text to_text gives for a value, as a view into the document, the table
// or `scratch` (numbers are formatted there). `failed` marks a conversion that
// fails outright (empty text); `ok` is to_text's flag otherwise.
struct text_view_t {
    std::u8string_view text;
    bool ok = false;
    bool failed = true;
};
inline constexpr std::size_t text_scratch_size = 40;
text_view_t text_of(const std::uint8_t* value, const std::uint8_t* end, const string_table_t* table,
                    char8_t (&scratch)[text_scratch_size]);

// UTF-8 to the ANSI code page and to UTF-16. Bytes that do not convert become
// the target's default character.
basic_string_t<char> utf8_to_ansi(std::u8string_view text);
basic_string_t<char16_t> utf8_to_wide(std::u8string_view text);

// An object key from the value's UTF-8 text: converted to the ANSI code page
// and, with `lowercase`, lowercased character by character in that code page
// (multibyte characters are never split; only characters of one byte change,
// as the C runtime's multibyte lowercase does).
basic_string_t<char> make_key(std::u8string_view text, bool lowercase);

// Decimal text to numbers (see tdl_convert.h): a 32-bit signed number
// saturating at its range, a 64-bit one likewise, and a double.
std::int32_t parse_int32(std::u8string_view text);
std::int64_t parse_int64(std::u8string_view text);
double parse_double(std::u8string_view text);

// A double as a default text stream writes it: six significant digits, the
// shorter of fixed and scientific notation, no trailing zeros.
std::size_t format_double(double v, char8_t* out, std::size_t capacity);

}  // namespace tavrin::tdl::detail
