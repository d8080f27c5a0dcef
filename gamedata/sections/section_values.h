#pragma once

// Reads of single elements of the saved sections' documents, each with a
// flag that tells whether the element was there and readable (the readers
// then keep their defaults otherwise).
//
// Numbers read from integers and reals (reals truncated toward zero, with the
// defined results of tlib/tdl_numeric.h); text never reads as a number.
// Booleans read from booleans, integers and reals. Null, containers and
// binaries read as nothing.

#include <cstddef>
#include <cstdint>

#include "base/string.h"
#include "tlib/tdl_node.h"

namespace tavrin::data {

template <class T>
struct read_t {
    T value{};
    bool ok = false;
};

read_t<std::int32_t> read_int(const tdl::node_t& node);
read_t<std::uint32_t> read_uint(const tdl::node_t& node);
read_t<std::uint64_t> read_uint64(const tdl::node_t& node);
read_t<double> read_double(const tdl::node_t& node);
read_t<bool> read_bool(const tdl::node_t& node);
// The text converted from UTF-8 to the ANSI code page.
read_t<basic_string_t<char>> read_ansi(const tdl::node_t& node);

// Element `i` of an array node; an empty node past the end or for a node
// that is not an array.
const tdl::node_t& element(const tdl::node_t& array, std::size_t i);
// The member `key` of an object node; null when it is absent or `object` is
// no object.
const tdl::node_t* member(const tdl::node_t& object, const char* key);

// Overwrites `field` when the read succeeded.
template <class T, class U>
void assign_if(T& field, const read_t<U>& read) {
    if (read.ok) {
        field = static_cast<T>(read.value);
    }
}

}  // namespace tavrin::data
