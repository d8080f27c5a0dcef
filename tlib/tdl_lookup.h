#pragma once

// One-line reads of single values from a value tree, for the document
// loaders: the getters of value_ref_t (tlib/tdl_node.h), the same reads as
// free functions of the game data, and stepping through arrays of numbers.

#include <cstdint>
#include <string_view>

#include "tlib/tdl_node.h"

namespace tavrin::tdl {

// A position in the children of an array node: [current, end). Both null for
// a node that is not an array.
struct array_iterator_t {
    const node_t* current = nullptr;
    const node_t* end = nullptr;
};

// The children of `array` (an empty range when it is not an array). The
// iterator stays valid while the array is not changed.
array_iterator_t iterate_array(const node_t& array);

// The value at the iterator as to_float (or to_int32) converts it, moving the
// iterator one child on; `def` for a child that is not a scalar or does not
// convert (text never does). At the end, `def` without moving.
float next_float(array_iterator_t& it, float def);
std::int32_t next_int(array_iterator_t& it, const std::int32_t& def);

// The cursor readers of the document loaders, one per result type, all with
// the rule of next_float and next_int: before the end, the cursor moves one
// child on and the child's converted value is returned, or the default when
// the child is not a scalar or does not convert; at the end, the default
// every time, without moving.
//   double: to_double; unsigned: to_uint32 (not raw); float and signed: as
//   next_float and next_int; text: only a string or a string-table entry,
//   as value_ref_t::get_string gives it (numbers and every other value give
//   the default, which is moved in).
// take_value<double> defaults to NaN, take_value<std::int32_t> to -1.
double take_value(array_iterator_t& it, const double& def);
std::uint32_t take_value(array_iterator_t& it, const std::uint32_t& def);
inline float take_value(array_iterator_t& it, float def) {
    return next_float(it, def);
}
inline std::int32_t take_value(array_iterator_t& it, const std::int32_t& def) {
    return next_int(it, def);
}
basic_string_t<char> take_value(array_iterator_t& it, basic_string_t<char>&& def);
template <class T>
T take_value(array_iterator_t& it);
template <>
double take_value<double>(array_iterator_t& it);
template <>
std::int32_t take_value<std::int32_t>(array_iterator_t& it);

// Text read as a number the way the value format reads text numbers, the
// same in every locale (object keys that name numbers, such as ids and
// weights): white space and a sign, then the number up to the first
// character that does not belong to it; 0 without one. text_to_int32 reads
// decimal digits and saturates at the 32-bit range; text_to_double reads a
// decimal or "0x" hexadecimal number, "inf" or "nan".
std::int32_t text_to_int32(std::string_view text);
double text_to_double(std::string_view text);

}  // namespace tavrin::tdl

namespace tavrin::data {

// value_ref_t::get_int and get_uint as free functions.
std::int32_t value_to_int(tdl::value_ref_t node, const std::int32_t& def);
std::uint32_t value_to_uint(tdl::value_ref_t node, const std::uint32_t& def);

}  // namespace tavrin::data
