#pragma once

// Reading a value-format document into a value tree.
//
// The reader never rejects a document: it builds what it can read and stops
// where the bytes end or the root closes. Bad input gives a partial or empty
// tree, never a read outside [cursor, end). Nesting has no limit: the reader
// keeps its open containers on a list of its own, and trees are copied,
// freed and dumped without recursion (tlib/tdl_node.h).

#include <cstddef>
#include <cstdint>

#include "tlib/tdl_node.h"

namespace tavrin::tdl {

// Reads the string table at the cursor and moves the cursor past it. Null,
// with the cursor unmoved, when the first byte is not the table marker 0x00
// (or there are no bytes). An entry cut off by the end keeps the bytes that
// are there.
string_table_ptr read_string_table(const std::uint8_t*& cursor, const std::uint8_t* end);

// Steps over the value at the cursor: its type byte, its size field and, for
// strings and binaries, its payload. A container's type byte is stepped over
// alone (its members follow it). Never moves past `end`.
void skip_value(const std::uint8_t*& cursor, const std::uint8_t* end, const string_table_t* table);

// Builds the tree of the document at [cursor, end): the string table, then the
// root container. The cursor is left where reading stopped (after the root's
// close, or at `end`). With `lowercase_keys`, object keys are lowercased.
// A root that is not a container gives an empty node; containers that are not
// closed stay in the tree as read; of a repeated key in one object the first
// value is kept.
node_t parse_tree(const std::uint8_t*& cursor, const std::uint8_t* end, bool lowercase_keys);

}  // namespace tavrin::tdl
