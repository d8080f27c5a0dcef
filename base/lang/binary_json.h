#pragma once

// Whole-file reads of the CBOR documents of the language resource files
// ("lang_<tag>.bin").

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

// The parsed document, or the reason it could not be read (narrow text).
using JsonOrError = std::variant<nlohmann::json, std::string>;

// Reads the file at `path` (Windows form, found without regard to case) as
// one CBOR data item that must end exactly at the end of the file. CBOR tags
// and map keys other than text strings are errors. The error texts:
//  - a null or empty path: the text of E_INVALIDARG;
//  - a file that cannot be opened, sized or read: the system text of the
//    Win32 error ("The system cannot find the file specified.");
//  - 0xFFFFFFFF bytes or more: "File size is too large.";
//  - a short read: "The file could not be read to the end.";
//  - bad CBOR: the CBOR reader's message ("[json.exception.parse_error.110]
//    parse error at byte 5: ... expected end of input ...");
//  - arrays and maps nested more than kMaxBinaryJsonDepth deep: "The data is
//    nested too deeply." (the reader recurses per level, so deeper input is
//    refused before it can exhaust the stack);
//  - anything else: its exception's message, or the text of E_FAIL.
// Never throws.
JsonOrError ReadBinaryJsonFile(const char16_t* path);

inline constexpr int kMaxBinaryJsonDepth = 256;

// The same checks on bytes already in memory.
JsonOrError ParseBinaryJson(const std::uint8_t* data, std::size_t size);
