/*
 * Reads single values out of a tree and puts a default in place of whatever does not convert. The
 * getters and the array readers share one path: a node is reduced to its value pointer, end and
 * table, a converter runs on these, and its ok flag picks the result or the default. The array
 * readers also carry a cursor that the caller owns; they step it before converting, so a bad child
 * uses up its turn and later children keep their positions.
 */
#include "tlib/tdl_lookup.h"

#include <limits>
#include <utility>

#include "tlib/tdl_convert.h"
#include "tlib/tdl_text.h"

namespace tavrin::tdl {
namespace {

// Relabels the same bytes without copying or converting; the view is good only as long as the
// caller's text.
std::u8string_view as_utf8(std::string_view text) {
    return {reinterpret_cast<const char8_t*>(text.data()), text.size()};
}

// The converted value when ok, else `def`.
template <class T>
T or_default(const converted_t<T>& converted, const T& def) {
    // T is deduced from both arguments, so a default of another type than the converter's result
    // does not compile.
    return converted.ok ? converted.value : def;
}

}  // namespace

std::int32_t value_ref_t::get_int(const std::int32_t& def) const {
    return or_default(to_int32(value, end, table), def);
}

std::uint32_t value_ref_t::get_uint(const std::uint32_t& def) const {
    return or_default(to_uint32(value, end, table, false), def);
}

double value_ref_t::get_double(const double& def) const {
    return or_default(to_double(value, end, table), def);
}

bool value_ref_t::get_bool(const bool& def) const {
    return or_default(to_bool(value, end, table), def);
}

bool value_ref_t::get_uint64(std::uint64_t& out) const {
    const converted_t<std::uint64_t> converted = to_uint64(value, end, table);
    if (converted.ok) {
        out = converted.value;
    }
    return converted.ok;
}

// Runs text_of on a scalar of any type, unlike the text overload of take_value, which first
// filters by type. The conversion to ANSI makes an owned string before the scratch buffer goes
// away.
basic_string_t<char> value_ref_t::get_string() const {
    char8_t scratch[detail::text_scratch_size];
    const detail::text_view_t text = detail::text_of(value, end, table, scratch);
    if (text.failed || !text.ok) {
        return {};
    }
    return detail::utf8_to_ansi(text.text);
}

// An empty array gives the same null pair as a node that is not an array, so callers cannot tell
// the two apart.
array_iterator_t iterate_array(const node_t& array) {
    const array_t* children = array.array();
    if (children == nullptr || children->empty()) {
        return {};
    }
    return {children->data(), children->data() + children->size()};
}

// With default 0, the array [1,"x",3] gives 1, 0, 3 and then 0 on every further call.
float next_float(array_iterator_t& it, float def) {
    if (it.current == nullptr || it.current >= it.end) {
        return def;
    }
    // The cursor moves here, before the conversion can fail. A child that is an array or object
    // yields null pointers and is passed over as one child.
    const value_ref_t ref(*it.current++);
    return or_default(to_float(ref.value, ref.end, ref.table), def);
}

std::int32_t next_int(array_iterator_t& it, const std::int32_t& def) {
    if (it.current == nullptr || it.current >= it.end) {
        return def;
    }
    const value_ref_t ref(*it.current++);
    return or_default(to_int32(ref.value, ref.end, ref.table), def);
}

// The overload is chosen by the type of the default: 0.0 reads a double, 0 a signed and 0u an
// unsigned integer.
double take_value(array_iterator_t& it, const double& def) {
    if (it.current == nullptr || it.current >= it.end) {
        return def;
    }
    const value_ref_t ref(*it.current++);
    return or_default(to_double(ref.value, ref.end, ref.table), def);
}

std::uint32_t take_value(array_iterator_t& it, const std::uint32_t& def) {
    if (it.current == nullptr || it.current >= it.end) {
        return def;
    }
    const value_ref_t ref(*it.current++);
    return or_default(to_uint32(ref.value, ref.end, ref.table, false), def);
}

basic_string_t<char> take_value(array_iterator_t& it, basic_string_t<char>&& def) {
    if (it.current == nullptr || it.current >= it.end) {
        return std::move(def);
    }
    const node_t& node = *it.current++;
    // Turns away numbers, containers and empty nodes before any text is made; the cursor has
    // already moved past them.
    if (!node.is_text()) {
        return std::move(def);
    }
    // A string whose text cannot be read (a table entry past the table) is
    // no text either.
    char8_t scratch[detail::text_scratch_size];
    const detail::text_view_t text =
        detail::text_of(node.value(), node.end(), node.table().get(), scratch);
    if (text.failed || !text.ok) {
        return std::move(def);
    }
    return detail::utf8_to_ansi(text.text);
}

template <>
double take_value<double>(array_iterator_t& it) {
    // NaN compares unequal even to itself, so callers must test for this default with isnan, not
    // with ==.
    return take_value(it, std::numeric_limits<double>::quiet_NaN());
}

template <>
std::int32_t take_value<std::int32_t>(array_iterator_t& it) {
    // A stored -1 looks the same as a missing or unreadable value.
    return next_int(it, -1);
}

std::int32_t text_to_int32(std::string_view text) {
    return detail::parse_int32(as_utf8(text));
}

double text_to_double(std::string_view text) {
    return detail::parse_double(as_utf8(text));
}

}  // namespace tavrin::tdl

namespace tavrin::data {

// A node can be passed directly, as value_ref_t converts from it implicitly; the reference borrows
// the table and does not keep it alive.
std::int32_t value_to_int(tdl::value_ref_t node, const std::int32_t& def) {
    return node.get_int(def);
}

std::uint32_t value_to_uint(tdl::value_ref_t node, const std::uint32_t& def) {
    return node.get_uint(def);
}

}  // namespace tavrin::data
