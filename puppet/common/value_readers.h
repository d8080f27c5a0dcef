#pragma once

// The value readers of the puppet definitions: the cursor readers
// (tdl::take_value, tlib/tdl_lookup.h), appenders that add a value to a list
// when it converts, and the text pieces the readers share.
//
// A value's *text* is its rendering as text, which every scalar has (strings
// as they are, numbers in decimal, null, false and true as words), converted
// from UTF-8 to the ANSI code page; its *wide text* is the same rendering
// converted from UTF-8 to UTF-16 directly. Containers have neither. Its
// *unsigned number* is to_uint32's (integers of every size, reals truncated
// toward zero; text, null, booleans and containers are none).

#include <cstdint>
#include <vector>

#include "base/string.h"
#include "tlib/tdl_lookup.h"
#include "tlib/tdl_node.h"

namespace tavrin::puppet {

using tdl::array_iterator_t;
using tdl::take_value;

// The list of a reader's ANSI texts, wide texts and unsigned numbers.
using text_list_t = std::vector<basic_string_t<char>>;
using wide_text_list_t = std::vector<basic_string_t<char16_t>>;
using number_list_t = std::vector<std::uint32_t>;

// Each appends the value's text / wide text / unsigned number when it has
// one and says whether it did.
bool push_text(text_list_t& list, const tdl::node_t& value);
bool push_wide_text(wide_text_list_t& list, const tdl::node_t& value);
bool push_number(number_list_t& list, const tdl::node_t& value);
// The value's unsigned number, or `def` when it is none: always appends.
bool push_slot(number_list_t& list, const tdl::node_t& value, std::uint32_t def);

// The value's signed 32-bit number as to_int32 reads it (a text gives the
// number it starts with); 0 for a container, an absent value or anything
// else that does not convert.
std::int32_t read_int(const tdl::node_t& value);

// The narrow text of the characters [first, last); an empty range or a null
// `first` gives the empty text.
basic_string_t<char> text_from_range(const char* first, const char* last);

// ANSI-code-page text (the thread's code page) as a wide string, written by
// the code-page converter straight into the result; the empty text, and a
// text that does not convert, give the empty string.
basic_string_t<char16_t> to_wide_text(const basic_string_t<char>& text);

}  // namespace tavrin::puppet
