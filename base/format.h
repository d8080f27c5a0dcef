#pragma once

// FormatWide: printf-style formatting of wide text into a caller's buffer of
// 1024 units, with the conventions of platform/format.h (%s wide, %S narrow,
// %I64d, ...) over typed arguments, so a format never reads what it was not
// given.
//
//   char16_t line[1024];
//   FormatWide(line, u"%s: %s", what, why);
//
// Returns the number of characters written, not counting the terminator, or
// -1 on failure. Output longer than 1023 characters is cut at 1023 characters
// with a terminator, and the result is then -1.

#include <cstddef>
#include <type_traits>

#include "platform/format.h"

inline constexpr std::size_t kFormatWideCapacity = 1024;

// Into an array; one smaller than 1024 units is filled only to its own size.
template <std::size_t N, class... A>
int FormatWide(char16_t (&buffer)[N], const char16_t* format, const A&... args) {
    constexpr std::size_t capacity = N < kFormatWideCapacity ? N : kFormatWideCapacity;
    return platform::format_to(buffer, capacity, format, args...);
}

// Into a buffer the caller promises holds 1024 units.
template <class P, class... A>
requires std::is_same_v < std::remove_cvref_t<P>,
char16_t* > int FormatWide(P&& buffer, const char16_t* format, const A&... args) {
    return platform::format_to(static_cast<char16_t*>(buffer), kFormatWideCapacity, format,
                               args...);
}
