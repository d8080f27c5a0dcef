#pragma once

// What the field's two text formats (the material extension file and the
// environment file) share on top of the text-file parser base: keywords
// compared without regard to case, and the readers of an item's arguments.
//
// A required argument must be there; an optional one is absent when the
// next token is missing or is a directive, which is then handed back for the
// item after. An argument that is present but malformed, or a required one
// that is missing, reports the item's message with the offending token (or
// "null") and makes the reader return false. Integers must begin with a
// digit, '+' or '-', reals may also begin with '.'; only that first
// character is tested (field/map/text_numbers.h reads the rest).

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/files/text_loader.h"

namespace tavrin::field {

// An optional argument: present, absent, or a reported error.
enum class argument_t { present, absent, failed };

class CFieldTextLoader : public CTextLoader {
public:
    // `token` equals the ASCII `word` without regard to the case of ASCII
    // letters; a null token equals nothing.
    static bool IsWord(const char* token, const char* word);
    // The index of `token` among the `count` words, or -1.
    static int FindWord(const char* token, const char* const* words, std::size_t count);

protected:
    CFieldTextLoader() = default;
    CFieldTextLoader(const CFieldTextLoader&) = default;
    CFieldTextLoader& operator=(const CFieldTextLoader&) = default;

    // Reports `message` with "%s" replaced by `token` (converted from the
    // thread's ANSI code page) or by "null" for none; the line is that of
    // the current token. Returns false, for `return Fail(...)`.
    bool Fail(const char16_t* message, const char* token);

    // Required arguments; false after reporting `message`.
    bool RequireInt(std::int32_t& value, const char16_t* message);
    bool RequireReal(float& value, const char16_t* message);
    // A name: any token but a directive; the token itself in `name`.
    bool RequireName(const char*& name, const char16_t* message);
    // One of `count` words; its index.
    bool RequireWord(int& index, const char* const* words, std::size_t count,
                     const char16_t* message);

    // Optional arguments; `value` is written only when present.
    argument_t OptionalInt(std::int32_t& value, const char16_t* message);
    argument_t OptionalReal(float& value, const char16_t* message);

    // `token` in wide text from the thread's ANSI code page ("" when it does
    // not convert).
    static std::u16string Widen(const char* token);
};

}  // namespace tavrin::field
