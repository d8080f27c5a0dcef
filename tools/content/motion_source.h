#pragma once

// The battle motion definitions' JSON source and the value-format document
// "btMotion" made from it.
//
// The source mirrors the document:
//   { "<motion id>": { "<variant>": [options?, "name"?, entry, ...], ... }, ... }
// Keys are decimal integers (a sign allowed); the options number is a whole
// number; the name a text or null; an entry is an array whose first element
// (the flags word) is a whole number or a hexadecimal text "0x...", followed
// by numbers, texts, truth values or nulls.

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace content::motion_source {

// The document of `source` as it stands, without checks: objects, arrays
// and scalars are written as they are (whole numbers as integers, other
// numbers as doubles, texts as UTF-8). For fixtures that must hold what a
// checked source refuses.
std::vector<std::uint8_t> write_motion_document(const nlohmann::ordered_json& source);

// Checks `source` against the layout above (throws
// json_source::source_error naming the place of the first fault), then
// writes it, the flags words' hexadecimal texts as integers.
std::vector<std::uint8_t> build_motion_document(const nlohmann::ordered_json& source);

}  // namespace content::motion_source
