#pragma once

// printf-style formatting with the Windows conventions that the game's log
// formats and data-file templates use, over typed arguments.
//
// Conventions (as the Windows C runtime has them):
//  - in a wide format, %s and %c take wide text and %S and %C narrow text; in a
//    narrow or UTF-8 format it is the other way round; %hs/%hc are always
//    narrow, %ls/%ws/%lc/%wc always wide;
//  - %d %i %u %x %X %o take 32-bit integers, %I32d likewise; %I64d, %lld,
//    %llu, %I64x take 64-bit ones; %ld and %lu are 32-bit (long is 32 bits
//    there); %hd and %hhd narrow the value to 16 and 8 bits; %Id, %zd and %zu
//    are pointer-sized;
//  - %e %E %f %F %g %G %a %A take a double; %p a pointer (or an integer);
//    %n is refused; %% is a percent sign;
//  - flags "-+ #0", width and precision as numbers or "*" (taken from an
//    integer argument, in order);
//  - precision of %s counts characters of the argument.
//
// Arguments are typed: a conversion that finds no argument writes the marker
// "<missing>", one that finds an argument of another kind (text for a number,
// a number for text) writes "<bad argument>", and an unknown conversion is
// copied as it stands. Nothing is ever read that was not passed.
//
// Narrow text is in the process's ANSI code page (see platform/codepage.h);
// UTF-8 formats treat narrow text as UTF-8. Text is converted between widths
// as the conversion asks.
//
// Further rules of this formatter:
//  - a text argument carries its own width, so %s and %S print any text
//    argument (converted to the format's width); the letter matters for %c
//    and %C, whose argument is a number holding one character (a narrow
//    character is its low byte, a wide one its low 16 bits);
//  - precision of %s counts units of the argument and never ends inside a
//    character; width counts units of the output; the '0' flag pads text and
//    characters with zeros, as the Windows runtime does;
//  - integer conversions take integers and pointers; %e..%A take floating
//    arguments only (an integer there is a bad argument); %s also takes a
//    null pointer, which prints as "(null)";
//  - %p prints every hex digit of a pointer in upper case (16 here); width and
//    '-' apply, other flags and precision do not;
//  - floating conversions print as the C library's printf does in the "C"
//    locale, whatever locale the process has set;
//  - a size prefix that does not go with its conversion (%hf, %I64s) makes an
//    unknown conversion; unknown conversions take no argument, but a '*'
//    before them has already taken its own;
//  - a '*' whose argument is not an integer, or %n, writes "<bad argument>"
//    and still uses up the conversion's own argument, so later conversions
//    keep their arguments; markers are not padded;
//  - widths and precisions above 100000 are refused: written in the format,
//    the conversion is copied as it stands; from a '*', "<bad argument>".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

class format_arg {
public:
    enum class kind : std::uint8_t { i64, u64, f64, pointer, narrow, utf8, wide };

    template <class T>
    requires(std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, bool>)
        format_arg(T v)
        : kind_(kind::i64) {
        i_ = v;
    }
    template <class T>
    requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool> &&
             !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
             !std::is_same_v<T, char32_t>) format_arg(T v)
        : kind_(kind::u64) {
        u_ = v;
    }
    format_arg(bool v) : kind_(kind::i64) { i_ = v ? 1 : 0; }
    format_arg(char16_t v) : kind_(kind::u64) { u_ = v; }
    format_arg(char8_t v) : kind_(kind::u64) { u_ = v; }
    template <class T>
    requires std::is_enum_v<T> format_arg(T v)
        : format_arg(static_cast<std::underlying_type_t<T>>(v)) {}
    format_arg(double v) : kind_(kind::f64) { f_ = v; }
    format_arg(float v) : kind_(kind::f64) { f_ = v; }
    format_arg(const void* p) : kind_(kind::pointer) { p_ = p; }
    format_arg(std::nullptr_t) : kind_(kind::pointer) { p_ = nullptr; }

    // Text arguments; a null pointer prints as "(null)".
    format_arg(const char* s) : kind_(kind::narrow) {
        set_text(s, s ? std::char_traits<char>::length(s) : 0);
    }
    format_arg(char* s) : format_arg(static_cast<const char*>(s)) {}
    format_arg(const char8_t* s) : kind_(kind::utf8) {
        set_text(s, s ? std::char_traits<char8_t>::length(s) : 0);
    }
    format_arg(char8_t* s) : format_arg(static_cast<const char8_t*>(s)) {}
    format_arg(const char16_t* s) : kind_(kind::wide) {
        set_text(s, s ? std::char_traits<char16_t>::length(s) : 0);
    }
    format_arg(char16_t* s) : format_arg(static_cast<const char16_t*>(s)) {}
    format_arg(std::string_view s) : kind_(kind::narrow) { set_text(s.data(), s.size()); }
    format_arg(const std::string& s) : format_arg(std::string_view(s)) {}
    format_arg(std::u8string_view s) : kind_(kind::utf8) { set_text(s.data(), s.size()); }
    format_arg(const std::u8string& s) : format_arg(std::u8string_view(s)) {}
    format_arg(std::u16string_view s) : kind_(kind::wide) { set_text(s.data(), s.size()); }
    format_arg(const std::u16string& s) : format_arg(std::u16string_view(s)) {}

    kind type() const { return kind_; }
    bool is_integer() const { return kind_ == kind::i64 || kind_ == kind::u64; }
    bool is_text() const {
        return kind_ == kind::narrow || kind_ == kind::utf8 || kind_ == kind::wide;
    }
    bool is_null_text() const { return is_text() && text_ == nullptr; }

    std::int64_t as_i64() const { return i_; }
    std::uint64_t as_u64() const { return u_; }
    double as_f64() const { return f_; }
    const void* as_pointer() const { return p_; }
    const char* narrow_text() const { return static_cast<const char*>(text_); }
    const char8_t* utf8_text() const { return static_cast<const char8_t*>(text_); }
    const char16_t* wide_text() const { return static_cast<const char16_t*>(text_); }
    std::size_t text_length() const { return len_; }

private:
    void set_text(const void* p, std::size_t n) {
        text_ = p;
        len_ = n;
    }

    kind kind_;
    union {
        std::int64_t i_;
        std::uint64_t u_;
        double f_;
        const void* p_;
    };
    const void* text_ = nullptr;
    std::size_t len_ = 0;
};

using format_args = std::span<const format_arg>;

// Formats into a new string.
std::u16string vformat(std::u16string_view fmt, format_args args);
std::string vformat(std::string_view fmt, format_args args);      // narrow, ANSI code page
std::u8string vformat(std::u8string_view fmt, format_args args);  // UTF-8

// Formats into a caller's buffer of `capacity` units. On success writes the
// text with a terminator and returns its length. When the text does not fit,
// writes the first capacity-1 units and a terminator and returns -1. A
// capacity of 0 writes nothing and returns -1.
int vformat_to(char16_t* buffer, std::size_t capacity, std::u16string_view fmt, format_args args);
int vformat_to(char* buffer, std::size_t capacity, std::string_view fmt, format_args args);
int vformat_to(char8_t* buffer, std::size_t capacity, std::u8string_view fmt, format_args args);

template <class C, class... A>
std::basic_string<C> format(const C* fmt, const A&... a) {
    const format_arg list[] = {format_arg(a)..., format_arg(0)};
    return vformat(std::basic_string_view<C>(fmt ? fmt : std::basic_string_view<C>()),
                   format_args(list, sizeof...(A)));
}

template <class C, class... A>
int format_to(C* buffer, std::size_t capacity, const C* fmt, const A&... a) {
    const format_arg list[] = {format_arg(a)..., format_arg(0)};
    return vformat_to(buffer, capacity,
                      std::basic_string_view<C>(fmt ? fmt : std::basic_string_view<C>()),
                      format_args(list, sizeof...(A)));
}

}  // namespace platform
