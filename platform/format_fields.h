#pragma once

// Internal to the formatter (platform/format.cpp): the parsed conversion, the
// output writer and the writers of one field each. Not for other folders.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format.h"

namespace platform::format_detail {

// Widths and precisions above this are refused: a template from a data file
// must not make the formatter fill gigabytes.
inline constexpr int kMaxField = 100000;

enum class size_prefix : std::uint8_t { none, h, hh, l, ll, w, L, I, I32, I64, z, j, t };

struct field_format {
    bool left = false;   // '-'
    bool plus = false;   // '+'
    bool space = false;  // ' '
    bool alt = false;    // '#'
    bool zero = false;   // '0'
    int width = 0;
    int precision = -1;  // -1: none given
    size_prefix size = size_prefix::none;
    char conversion = 0;
};

// Output into a growing string, or into a buffer of `limit` units that keeps
// the first `limit` units and notes that more were cut.
template <class C>
class format_writer {
public:
    explicit format_writer(std::basic_string<C>& out) : string_(&out) {}
    format_writer(C* buffer, std::size_t limit) : buffer_(buffer), limit_(limit) {}

    void put(const C* p, std::size_t n) {
        if (string_) {
            string_->append(p, n);
            return;
        }
        const std::size_t k = room(n);
        for (std::size_t i = 0; i < k; ++i)
            buffer_[length_ + i] = p[i];
        length_ += k;
    }
    // Units of another type of the same form (char bytes into char8_t text).
    template <class D>
    void put_units(const D* p, std::size_t n) {
        if (string_) {
            for (std::size_t i = 0; i < n; ++i)
                string_->push_back(static_cast<C>(p[i]));
            return;
        }
        const std::size_t k = room(n);
        for (std::size_t i = 0; i < k; ++i)
            buffer_[length_ + i] = static_cast<C>(p[i]);
        length_ += k;
    }
    void put_ascii(std::string_view s) { put_units(s.data(), s.size()); }
    void fill(C c, std::size_t n) {
        if (string_) {
            string_->append(n, c);
            return;
        }
        const std::size_t k = room(n);
        for (std::size_t i = 0; i < k; ++i)
            buffer_[length_ + i] = c;
        length_ += k;
    }

    std::size_t length() const { return string_ ? string_->size() : length_; }
    bool overflowed() const { return overflowed_; }

private:
    std::size_t room(std::size_t n) {
        const std::size_t left = limit_ - length_;
        if (n <= left)
            return n;
        overflowed_ = true;
        return left;
    }

    std::basic_string<C>* string_ = nullptr;
    C* buffer_ = nullptr;
    std::size_t limit_ = 0;
    std::size_t length_ = 0;
    bool overflowed_ = false;
};

inline constexpr std::string_view kMissingMarker = "<missing>";
inline constexpr std::string_view kBadArgumentMarker = "<bad argument>";

// Each writer is given an argument of a kind its conversion accepts (checked
// by the caller).

// %d %i %u %x %X %o: an integer or a pointer, read at the width of the size
// prefix.
template <class C>
void write_integer(format_writer<C>& out, const field_format& field, const format_arg& arg);
// %p: an integer, a pointer or the address of a text argument.
template <class C>
void write_pointer(format_writer<C>& out, const field_format& field, const format_arg& arg);
// %e %E %f %F %g %G %a %A: a double.
template <class C>
void write_float(format_writer<C>& out, const field_format& field, double value);
// %c %C: an integer holding a character of the conversion's width.
template <class C>
void write_char(format_writer<C>& out, const field_format& field, const format_arg& arg);
// %s %S: text of any width, or a null pointer.
template <class C>
void write_text(format_writer<C>& out, const field_format& field, const format_arg& arg);

// Pads a body of `body_length` units to the field's width: pad_before, the
// body, then pad_after.
template <class C>
void pad_before(format_writer<C>& out, const field_format& field, std::size_t body_length,
                C pad = C(' ')) {
    if (!field.left && static_cast<std::size_t>(field.width) > body_length) {
        out.fill(pad, field.width - body_length);
    }
}
template <class C>
void pad_after(format_writer<C>& out, const field_format& field, std::size_t body_length) {
    if (field.left && static_cast<std::size_t>(field.width) > body_length) {
        out.fill(C(' '), field.width - body_length);
    }
}

}  // namespace platform::format_detail
