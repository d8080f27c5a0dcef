#pragma once

// Conversions of one encoded value (given by its type byte) to booleans,
// numbers and text.
//
// Every converter takes the type byte's address, the document's end and the
// document's string table (null when it has none), and returns the value with
// an ok flag. It fails (ok clear, value 0 or empty) when the pointer is null
// or not before `end`, when a field or payload would reach past `end`, and for
// the size classes 5-7.
//
// Number converters:
//  - integers are sign- or zero-extended, then narrowed to the target's low
//    bits, or converted to floating point;
//  - floating-point values truncate toward zero for integer targets, with the
//    defined results of tdl_numeric.h for NaN, infinities and values out of
//    range;
//  - strings and string-table references are parsed as decimal numbers and
//    returned with ok CLEAR: text is never a successful number, but a caller
//    that reads it regardless gets the parsed value. 32- and 16-bit targets
//    parse as a 32-bit signed number (saturating), 64-bit targets as a 64-bit
//    signed number (saturating), floating-point targets as a double. Leading
//    white space is skipped, parsing stops at the first character that does
//    not belong to the number, and a text without a number gives 0;
//  - null, booleans, arrays, objects, binaries and unknown types fail.

#include <cstdint>

#include "base/string.h"
#include "tlib/tdl_node.h"

namespace tavrin::tdl {

template <class T>
struct converted_t {
    T value{};
    bool ok = false;
};

// Integers: value != 0; floating point: value != 0.0 (NaN counts as true).
// Strings and binaries give "not empty" and table references true, all with ok
// clear. Null, arrays, objects and unknown types fail.
converted_t<bool> to_bool(const std::uint8_t* value, const std::uint8_t* end,
                          const string_table_t* table);

converted_t<std::int16_t> to_int16(const std::uint8_t* value, const std::uint8_t* end,
                                   const string_table_t* table);
converted_t<std::int32_t> to_int32(const std::uint8_t* value, const std::uint8_t* end,
                                   const string_table_t* table);
// With `raw`, a string or binary gives the byte length from its size field
// (ok set when the field is there), without looking at the payload; other
// types convert as without it.
converted_t<std::uint32_t> to_uint32(const std::uint8_t* value, const std::uint8_t* end,
                                     const string_table_t* table, bool raw = false);
converted_t<std::int64_t> to_int64(const std::uint8_t* value, const std::uint8_t* end,
                                   const string_table_t* table);
converted_t<std::uint64_t> to_uint64(const std::uint8_t* value, const std::uint8_t* end,
                                     const string_table_t* table);
converted_t<float> to_float(const std::uint8_t* value, const std::uint8_t* end,
                            const string_table_t* table);
converted_t<double> to_double(const std::uint8_t* value, const std::uint8_t* end,
                              const string_table_t* table);

// The value as UTF-8 text:
//   null "null", false "false", true "true", integers in decimal, floating
//   point with six significant digits (as a default text stream writes a
//   double), strings as their bytes, table references as their entry: ok.
//   arrays "(array?)", objects "(object?)", binaries "binary(size:N)",
//   unknown types "unknown": ok clear.
// A table reference fails without a table, with an index at or past the
// table's size, and for class 4.
converted_t<basic_string_t<char8_t>> to_text(const std::uint8_t* value, const std::uint8_t* end,
                                             const string_table_t* table);

// The payload range of a binary (empty for class 0); other types fail.
converted_t<byte_range_t> to_binary(const std::uint8_t* value, const std::uint8_t* end,
                                    const string_table_t* table);

}  // namespace tavrin::tdl
