// Integer, pointer and floating-point fields of the formatter.

#include <locale.h>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/format_fields.h"

namespace platform::format_detail {
namespace {

int integer_bits(size_prefix size) {
    switch (size) {
        case size_prefix::hh:
            return 8;
        case size_prefix::h:
            return 16;
        case size_prefix::ll:
        case size_prefix::I64:
        case size_prefix::j:
            return 64;
        case size_prefix::I:
        case size_prefix::z:
        case size_prefix::t:
            return static_cast<int>(sizeof(void*) * 8);
        default:
            // none, l (long is 32 bits in the Windows convention), I32
            return 32;
    }
}

std::uint64_t raw_bits(const format_arg& arg) {
    switch (arg.type()) {
        case format_arg::kind::i64:
            return static_cast<std::uint64_t>(arg.as_i64());
        case format_arg::kind::u64:
            return arg.as_u64();
        case format_arg::kind::pointer:
            return reinterpret_cast<std::uintptr_t>(arg.as_pointer());
        default:
            return reinterpret_cast<std::uintptr_t>(arg.is_text() ? arg.narrow_text() : nullptr);
    }
}

// Digits of `magnitude` in `base`, most significant first, into the end of
// `buffer`; returns the start.
char* render_digits(std::uint64_t magnitude, unsigned base, bool upper, char* end) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char* p = end;
    while (magnitude != 0) {
        *--p = digits[magnitude % base];
        magnitude /= base;
    }
    return p;
}

// Writes [sign or prefix][zeros][digits] padded to the width, with the C rules:
// precision is the least number of digits (0 with value 0 prints no digit),
// '0' pads with zeros only when no precision is given and '-' is absent.
template <class C>
void write_digits_field(format_writer<C>& out, const field_format& field, std::string_view prefix,
                        std::string_view digits, std::size_t min_digits) {
    const std::size_t zeros = min_digits > digits.size() ? min_digits - digits.size() : 0;
    std::size_t body = prefix.size() + zeros + digits.size();
    std::size_t zero_pad = 0;
    if (field.zero && !field.left && field.precision < 0 &&
        static_cast<std::size_t>(field.width) > body) {
        zero_pad = field.width - body;
        body += zero_pad;
    }
    pad_before(out, field, body);
    out.put_ascii(prefix);
    out.fill(C('0'), zeros + zero_pad);
    out.put_ascii(digits);
    pad_after(out, field, body);
}

locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

template <class C>
void write_integer(format_writer<C>& out, const field_format& field, const format_arg& arg) {
    const int bits = integer_bits(field.size);
    std::uint64_t value = raw_bits(arg);
    if (bits < 64)
        value &= (std::uint64_t{1} << bits) - 1;

    const char conv = field.conversion;
    const bool is_signed = conv == 'd' || conv == 'i';
    bool negative = false;
    if (is_signed && bits < 64 && (value >> (bits - 1)) != 0) {
        negative = true;
        value = (std::uint64_t{1} << bits) - value;  // magnitude of the two's complement value
    } else if (is_signed && bits == 64 && (value >> 63) != 0) {
        negative = true;
        value = 0 - value;
    }

    const unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* start = render_digits(value, base, conv == 'X', end);
    std::string_view digits(start, end - start);

    std::size_t min_digits = field.precision < 0 ? 1 : static_cast<std::size_t>(field.precision);
    std::string_view prefix;
    if (negative) {
        prefix = "-";
    } else if (is_signed && field.plus) {
        prefix = "+";
    } else if (is_signed && field.space) {
        prefix = " ";
    } else if (field.alt && value != 0 && base == 16) {
        prefix = conv == 'X' ? "0X" : "0x";
    } else if (field.alt && base == 8 && min_digits <= digits.size()) {
        min_digits = digits.size() + 1;  // the octal form starts with a 0
    }
    write_digits_field(out, field, prefix, digits, min_digits);
}

template <class C>
void write_pointer(format_writer<C>& out, const field_format& field, const format_arg& arg) {
    // As the Windows runtime prints it: every hex digit of a pointer, upper
    // case, no prefix; width and '-' apply, other flags and precision do not.
    const std::uint64_t value = raw_bits(arg);
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* start = render_digits(value, 16, true, end);
    field_format plain;
    plain.left = field.left;
    plain.width = field.width;
    write_digits_field(out, plain, {}, std::string_view(start, end - start), sizeof(void*) * 2);
}

template <class C>
void write_float(format_writer<C>& out, const field_format& field, double value) {
    char format[16];
    char* f = format;
    *f++ = '%';
    if (field.left)
        *f++ = '-';
    if (field.plus)
        *f++ = '+';
    if (field.space)
        *f++ = ' ';
    if (field.alt)
        *f++ = '#';
    if (field.zero)
        *f++ = '0';
    *f++ = '*';
    if (field.precision >= 0) {
        *f++ = '.';
        *f++ = '*';
    }
    *f++ = field.conversion;
    *f = '\0';

    // The "C" conventions whatever locale the process has set: a '.' for the
    // decimal point, as the data files and logs expect.
    const locale_t saved = c_locale() ? uselocale(c_locale()) : static_cast<locale_t>(nullptr);
    auto print = [&](char* to, std::size_t size) {
        return field.precision >= 0
                   ? std::snprintf(to, size, format, field.width, field.precision, value)
                   : std::snprintf(to, size, format, field.width, value);
    };
    char small[128];
    int n = print(small, sizeof small);
    std::string large;
    const char* text = small;
    if (n >= static_cast<int>(sizeof small)) {
        large.resize(static_cast<std::size_t>(n) + 1);
        n = print(large.data(), large.size());
        text = large.data();
    }
    if (saved)
        uselocale(saved);
    if (n > 0)
        out.put_ascii(std::string_view(text, static_cast<std::size_t>(n)));
}

#define TAVRIN_FORMAT_NUMBER_FIELDS(C)                                                         \
    template void write_integer<C>(format_writer<C>&, const field_format&, const format_arg&); \
    template void write_pointer<C>(format_writer<C>&, const field_format&, const format_arg&); \
    template void write_float<C>(format_writer<C>&, const field_format&, double);
TAVRIN_FORMAT_NUMBER_FIELDS(char)
TAVRIN_FORMAT_NUMBER_FIELDS(char8_t)
TAVRIN_FORMAT_NUMBER_FIELDS(char16_t)
#undef TAVRIN_FORMAT_NUMBER_FIELDS

}  // namespace platform::format_detail
