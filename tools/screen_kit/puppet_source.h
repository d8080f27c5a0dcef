#pragma once

// The puppet definitions' JSON source and the document "btPuppet" made from
// it through the value tree of tdl_tree.h.
//
// The source mirrors the document:
//   { "<kind letter>": { "<puppet name>": { "<key>": value, ... }, ... }, ... }
// A kind letter is one character ("m" models, "s" sprites, "E" effects...).
// A definition's keys are ".l" (a text or an array of texts), ".a" and ".s"
// (a whole number or an array of whole numbers and nulls), ".r" (an array of
// at most five scalars), ".f" (a non-empty array: the face part, then per
// face a text, null or [images, steps]) and animation names. An animation is
// a parts list or an object of ".A" (parts), ".L", ".H", ".D", ".P"
// (numbers) and ".E" (events). A part is an array whose first element is
// its flags word; an event an array [kind, time, arguments...] whose kind is
// a whole number and whose time is a number. Parts and events hold scalars
// only. A flags word, and the colour of a trail event (kind 7, element 4),
// may be written "0x" and up to eight hexadecimal digits. Comments (// and
// /* */) are allowed.

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/screen_kit/tdl_tree.h"

namespace screen_kit {

// The value tree of `source` after the checks above: whole numbers that fit
// 32 bits as integers, other numbers as reals (whole ones are written as
// integers of the size they need), the hexadecimal texts as the numbers they
// give. Throws content::json_source::source_error naming the place of the
// first fault.
tdl_value_t puppet_source_tree(const nlohmann::ordered_json& source);

// The document of the source text `text` (comments allowed). Throws
// nlohmann::json::exception for text that is not JSON, and
// content::json_source::source_error as puppet_source_tree does.
std::vector<std::uint8_t> build_puppet_document(std::string_view text);

}  // namespace screen_kit
