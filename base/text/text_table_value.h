#pragma once

// Keys and values of the text sections of the language resource file: member
// names read as table ids, and JSON values turned into wide text.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/win32_types.h"

// A member name read as a table id.
struct TableKey {
    std::int32_t value = 0;
    bool ok = false;     // a whole number in -2147483648..2147483647
    bool blank = false;  // nothing but spaces and tabs (or nothing at all)
};

// Spaces and tabs at both ends are left out; the rest must be an optional '-'
// (no '+') and decimal digits only, with a value that fits 32 bits signed.
// A null text counts as empty.
TableKey ParseTableKey(const char* text, std::size_t length);

// The text of a value: a string's text (from UTF-8) with result 0; null gives
// an empty text and result 1; any other value its WriteValueText rendering
// with result 0. A conversion that fails empties the text and gives a
// negative HRESULT (invalid UTF-8, an exception's code, else E_FAIL).
HRESULT ValueToText(const nlohmann::json& value, std::u16string& text);

// The text of a table entry's value: an array gives its first element's
// ValueToText (an empty array an empty text and E_BOUNDS), any other value its
// own ValueToText.
HRESULT EntryText(const nlohmann::json& value, std::u16string& text);

// Appends the rendering of `value` to `out`: null "null"; a map "{name:value,
// ...}" with members in name order; an array "[a,b]"; a string its text
// without quotes; booleans "1" and "0"; numbers as a wide stream writes them
// by default (integers in decimal, floating values with 6 significant digits,
// shortest form); binary data as its compact JSON text. Names and strings are
// UTF-8 and throw their HRESULT (as a long) when they do not convert.
void WriteValueText(const nlohmann::json& value, std::u16string& out);
