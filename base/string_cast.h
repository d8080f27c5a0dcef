#pragma once

// Conversions between the three forms of tavrin::basic_string_t: `char` in
// the thread's ANSI code page, `char8_t` UTF-8 and `char16_t` UTF-16.
//
//   tavrin::basic_string_t<char16_t> name = tavrin::string_cast<char16_t>(utf8_name);
//
// Six directions exist (To, From): (char16_t, char), (char, char16_t),
// (char16_t, char8_t), (char8_t, char16_t), (char8_t, char), (char, char8_t).
// A text that cannot be converted, and an empty one, give the empty string.
// A text longer than std::numeric_limits<int>::max() units throws
// std::length_error; allocation failures throw std::bad_alloc.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/string.h"

namespace tavrin {

template <class To, class From>
struct string_cast_t {
    // A conversion work object over a text view {text, length}; a null text
    // views the empty text.
    template <class R>
    class work_t {
    public:
        work_t(const From* text, std::int64_t length)
            : text_(text ? text : empty()), length_(length) {}

        // Converts the whole view into at most `size` units at `buffer` and
        // returns the units written, without the terminator (a NUL follows
        // when there is room); with a null buffer and size 0, the units the
        // result needs. A failed conversion writes and returns nothing.
        // Throws std::length_error for a negative or too long view (its
        // length-limit message) or a negative or too large size (its
        // size-limit message).
        int write(To* buffer, std::int64_t size) const;

        // The conversion into a new R: tavrin::basic_string_t<To> or
        // std::basic_string<To>. Measures, allocates the result once,
        // converts; a conversion that fails gives the empty string.
        R make() const;

    private:
        static const From* empty() {
            static constexpr From kEmpty[1] = {};
            return kEmpty;
        }
        const From* text_;
        std::int64_t length_;
    };

    template <class R = basic_string_t<To>>
    static R convert(const From* text, std::int64_t length) {
        return work_t<R>(text, length).make();
    }
};

template <class To, class From>
basic_string_t<To> string_cast(std::basic_string_view<From> text) {
    return string_cast_t<To, From>::convert(text.data(), static_cast<std::int64_t>(text.size()));
}
template <class To, class From>
basic_string_t<To> string_cast(const basic_string_t<From>& text) {
    return string_cast_t<To, From>::convert(text.data(), static_cast<std::int64_t>(text.size()));
}
template <class To, class From>
basic_string_t<To> string_cast(const std::basic_string<From>& text) {
    return string_cast_t<To, From>::convert(text.data(), static_cast<std::int64_t>(text.size()));
}

// Inserts an ANSI-code-page string into a wide stream, converted to UTF-16
// (its whole length, embedded NULs included); the empty string inserts
// nothing.
std::basic_ostream<char16_t>& operator<<(std::basic_ostream<char16_t>& out,
                                         const basic_string_t<char>& text);

#define TAVRIN_STRING_CAST_EXTERN(To, From)                                    \
    extern template class string_cast_t<To, From>::work_t<basic_string_t<To>>; \
    extern template class string_cast_t<To, From>::work_t<std::basic_string<To>>;
TAVRIN_STRING_CAST_EXTERN(char16_t, char)
TAVRIN_STRING_CAST_EXTERN(char, char16_t)
TAVRIN_STRING_CAST_EXTERN(char16_t, char8_t)
TAVRIN_STRING_CAST_EXTERN(char8_t, char16_t)
TAVRIN_STRING_CAST_EXTERN(char8_t, char)
TAVRIN_STRING_CAST_EXTERN(char, char8_t)
#undef TAVRIN_STRING_CAST_EXTERN

}  // namespace tavrin
