/*
 * Turns one encoded value, given by the address of its type byte, into a boolean, number, text or
 * byte range. Each conversion begins by decoding the type byte and its size field within the
 * document's bounds; a payload is checked separately, by the cases that depend on it. Numeric
 * targets share two steps: the value is first reduced to a signed, unsigned, floating or text
 * form, then that form is converted to the target type. Text results are first built as views,
 * which may point into the document, the string table or a scratch buffer owned by the caller.
 */
#include "tlib/tdl_convert.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

#include "tlib/tdl_format.h"
#include "tlib/tdl_numeric.h"
#include "tlib/tdl_text.h"

namespace tavrin::tdl {
namespace detail {

// Success means that the type byte and its size field lie before end; it says nothing about the
// payload, so payload_fits must pass before payload bytes are read. On failure, out may already
// hold a type and class and must not be used.
bool read_header(const std::uint8_t* value, const std::uint8_t* end, header_t& out) {
    if (value == nullptr || value >= end) {
        return false;
    }
    const std::uint8_t b = *value;
    out.type = type_of(b);
    out.size_class = class_of(b);
    if (out.size_class > max_valid_class) {
        return false;
    }
    const std::size_t size = field_size(out.size_class);
    // Compares sizes instead of forming value + 1 + size, which could point past the buffer. The
    // subtraction cannot go negative because value < end: with 5 bytes left, 4 remain after the
    // type byte, so a 4-byte field fits and an 8-byte one fails.
    if (size > static_cast<std::size_t>(end - value - 1)) {
        return false;
    }
    // Without a field the value is 0, which later reads as the number 0 or as an empty payload.
    out.field = size == 0 ? 0 : read_field(value + 1, size);
    out.payload = value + 1 + size;
    return true;
}

namespace {

// The field arrives zero-extended in 64 bits, so its sign bit must be taken from its stored width:
// 0xFE in class 1 becomes -2, while in class 2 it stays 254.
std::int64_t sign_extend(std::uint64_t field, unsigned size_class) {
    switch (size_class) {
        case 1:
            return static_cast<std::int8_t>(field);
        case 2:
            return static_cast<std::int16_t>(field);
        case 3:
            return static_cast<std::int32_t>(field);
        default:
            return static_cast<std::int64_t>(field);
    }
}

std::u8string_view literal(const char* text) {
    return std::u8string_view(reinterpret_cast<const char8_t*>(text), std::strlen(text));
}

// The view covers just the digits written, without a terminator, and is valid while the caller's
// scratch lives. A 64-bit value can take 20 characters, sign included, so the scratch must hold at
// least that many.
template <class T>
std::u8string_view format_integer(T v, char8_t (&scratch)[text_scratch_size]) {
    char* first = reinterpret_cast<char*>(scratch);
    const auto r = std::to_chars(first, first + text_scratch_size, v);
    return std::u8string_view(scratch, static_cast<std::size_t>(r.ptr - first));
}

}  // namespace

// There are three outcomes: a text with ok set, a placeholder text with ok clear, and the default
// result, which callers recognise by its failed flag. The view may refer to the document, the
// table or scratch, so it must be used before any of them goes away.
text_view_t text_of(const std::uint8_t* value, const std::uint8_t* end, const string_table_t* table,
                    char8_t (&scratch)[text_scratch_size]) {
    header_t h;
    if (!read_header(value, end, h)) {
        return {};
    }
    switch (h.type) {
        case type_t::null:
            return {literal("null"), true, false};
        case type_t::false_value:
            return {literal("false"), true, false};
        case type_t::true_value:
            return {literal("true"), true, false};
        case type_t::signed_int:
            return {format_integer(sign_extend(h.field, h.size_class), scratch), true, false};
        case type_t::unsigned_int:
            return {format_integer(h.field, scratch), true, false};
        case type_t::floating: {
            double v = 0.0;
            if (h.size_class == 3) {
                v = std::bit_cast<float>(static_cast<std::uint32_t>(h.field));
            } else if (h.size_class == 4) {
                v = std::bit_cast<double>(h.field);
            } else if (h.size_class != 0) {
                // Classes 1 and 2 have no floating-point form; class 0 is let through as zero.
                return {};
            }
            if (h.size_class == 0) {
                return {literal("0"), true, false};
            }
            return {std::u8string_view(scratch, format_double(v, scratch, text_scratch_size)), true,
                    false};
        }
        case type_t::string:
            // The field is the length in bytes, and the header check did not compare it with the
            // bytes that follow.
            if (!payload_fits(h, end)) {
                return {};
            }
            return {std::u8string_view(reinterpret_cast<const char8_t*>(h.payload),
                                       static_cast<std::size_t>(h.field)),
                    true, false};
        case type_t::table_ref: {
            // The null test must come before size(). In a table of 3 entries, index 2 is the last
            // one accepted.
            if (h.size_class == 4 || table == nullptr || h.field >= table->size()) {
                return {};
            }
            return {(*table)[static_cast<std::size_t>(h.field)].view(), true, false};
        }
        case type_t::array:
            return {literal("(array?)"), false, false};
        case type_t::object:
            return {literal("(object?)"), false, false};
        case type_t::binary: {
            if (!payload_fits(h, end)) {
                return {};
            }
            static constexpr char prefix[] = "binary(size:";
            constexpr std::size_t n = sizeof(prefix) - 1;
            std::memcpy(scratch, prefix, n);
            char* first = reinterpret_cast<char*>(scratch);
            // The limit holds back one character for the closing parenthesis. A length of 300
            // gives 12 prefix characters, 3 digits and the parenthesis, 16 in all.
            auto r = std::to_chars(first + n, first + text_scratch_size - 1, h.field);
            *r.ptr++ = ')';
            return {std::u8string_view(scratch, static_cast<std::size_t>(r.ptr - first)), false,
                    false};
        }
        default:
            return {literal("unknown"), false, false};
    }
}

}  // namespace detail

namespace {

using detail::header_t;

// The number a value holds, before it is converted to a target type.
struct number_t {
    // Tells which of the members below is meaningful. The default, none, doubles as the failure
    // result, so a plain empty return makes convert fail too.
    enum class kind_t { none, i64, u64, f64, text } kind = kind_t::none;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double f = 0.0;
    std::u8string_view text;
};

number_t read_number(const std::uint8_t* value, const std::uint8_t* end,
                     const string_table_t* table) {
    header_t h;
    if (!detail::read_header(value, end, h)) {
        return {};
    }
    number_t n;
    switch (h.type) {
        case type_t::signed_int:
            n.kind = number_t::kind_t::i64;
            n.i = h.size_class == 0 ? 0 : detail::sign_extend(h.field, h.size_class);
            break;
        case type_t::unsigned_int:
            n.kind = number_t::kind_t::u64;
            n.u = h.field;
            break;
        case type_t::floating:
            if (h.size_class == 1 || h.size_class == 2) {
                return {};
            }
            // Class 0 matches neither branch below and leaves f at 0.0.
            n.kind = number_t::kind_t::f64;
            if (h.size_class == 3) {
                n.f = std::bit_cast<float>(static_cast<std::uint32_t>(h.field));
            } else if (h.size_class == 4) {
                n.f = std::bit_cast<double>(h.field);
            }
            break;
        case type_t::string:
        case type_t::table_ref: {
            // The scratch is not needed: strings and table entries are
            // viewed in place.
            char8_t scratch[detail::text_scratch_size];
            const detail::text_view_t t = detail::text_of(value, end, table, scratch);
            if (t.failed) {
                return {};
            }
            n.kind = number_t::kind_t::text;
            n.text = t.text;
            break;
        }
        default:
            return {};
    }
    return n;
}

// Converts a number to T: `from_int` for stored integers (given as int64 or
// uint64), `from_float` for floating point, `from_text` for text.
template <class T, class FromInt, class FromFloat, class FromText>
converted_t<T> convert(const number_t& n, FromInt from_int, FromFloat from_float,
                       FromText from_text) {
    // from_int is called with both a signed and an unsigned 64-bit argument, so callers pass
    // generic lambdas that accept either.
    switch (n.kind) {
        case number_t::kind_t::i64:
            return {from_int(n.i), true};
        case number_t::kind_t::u64:
            return {from_int(n.u), true};
        case number_t::kind_t::f64:
            return {from_float(n.f), true};
        case number_t::kind_t::text:
            return {from_text(n.text), false};
        default:
            return {};
    }
}

// Narrowing wraps instead of saturating: 70000 becomes 4464 as a 16-bit integer, and -1 becomes
// 4294967295 as an unsigned 32-bit one.
template <class T>
T low_bits(auto v) {
    return static_cast<T>(v);
}

}  // namespace

// Works from the header instead of read_number, because that rejects booleans and binaries and
// would parse text. The string "0" therefore gives true, having a length of 1.
converted_t<bool> to_bool(const std::uint8_t* value, const std::uint8_t* end,
                          const string_table_t* /*table*/) {
    header_t h;
    if (!detail::read_header(value, end, h)) {
        return {};
    }
    switch (h.type) {
        case type_t::false_value:
            return {false, true};
        case type_t::true_value:
            return {true, true};
        case type_t::signed_int:
        case type_t::unsigned_int:
            // Sign extension is unnecessary here, since it cannot change whether a field is zero.
            return {h.field != 0, true};
        case type_t::floating:
            if (h.size_class == 3) {
                // Compared as a float and not as raw bits, so that negative zero counts as false.
                return {std::bit_cast<float>(static_cast<std::uint32_t>(h.field)) != 0.0f, true};
            }
            if (h.size_class == 4) {
                return {std::bit_cast<double>(h.field) != 0.0, true};
            }
            if (h.size_class == 0) {
                return {false, true};
            }
            return {};
        case type_t::string:
        case type_t::binary:
            // Although the length alone decides the result, a payload cut off by end still fails.
            if (!detail::payload_fits(h, end)) {
                return {};
            }
            return {h.field != 0, false};
        case type_t::table_ref:
            // The entry is not looked up, so the result depends on neither the table nor the
            // index.
            if (h.size_class == 4) {
                return {};
            }
            return {true, false};
        default:
            return {};
    }
}

// Text saturates at 32 bits and is then cut to 16: "70000" gives 4464, and "99999999999" saturates
// to 2147483647, whose low bits give -1.
converted_t<std::int16_t> to_int16(const std::uint8_t* value, const std::uint8_t* end,
                                   const string_table_t* table) {
    return convert<std::int16_t>(
        read_number(value, end, table), [](auto v) { return low_bits<std::int16_t>(v); },
        truncate_to_int16,
        [](std::u8string_view t) { return low_bits<std::int16_t>(detail::parse_int32(t)); });
}

// Stored integers beyond 32 bits wrap and still count as successful: an unsigned 4294967295 gives
// -1 with ok set.
converted_t<std::int32_t> to_int32(const std::uint8_t* value, const std::uint8_t* end,
                                   const string_table_t* table) {
    return convert<std::int32_t>(
        read_number(value, end, table), [](auto v) { return low_bits<std::int32_t>(v); },
        truncate_to_int32, detail::parse_int32);
}

converted_t<std::uint32_t> to_uint32(const std::uint8_t* value, const std::uint8_t* end,
                                     const string_table_t* table, bool raw) {
    // Must come before the ordinary path, which would parse a string as a number and reject a
    // binary. Other types fall through and have their header read again.
    if (raw) {
        header_t h;
        if (!detail::read_header(value, end, h)) {
            return {};
        }
        if (h.type == type_t::string || h.type == type_t::binary) {
            return {low_bits<std::uint32_t>(h.field), true};
        }
    }
    return convert<std::uint32_t>(
        read_number(value, end, table), [](auto v) { return low_bits<std::uint32_t>(v); },
        truncate_to_uint32,
        [](std::u8string_view t) { return low_bits<std::uint32_t>(detail::parse_int32(t)); });
}

// An unsigned value of 2^63 or more comes out negative, with ok set.
converted_t<std::int64_t> to_int64(const std::uint8_t* value, const std::uint8_t* end,
                                   const string_table_t* table) {
    return convert<std::int64_t>(
        read_number(value, end, table), [](auto v) { return low_bits<std::int64_t>(v); },
        truncate_to_int64, detail::parse_int64);
}

// Text passes through the signed parser, so "-1" gives 18446744073709551615 and numbers above
// 9223372036854775807 stop there.
converted_t<std::uint64_t> to_uint64(const std::uint8_t* value, const std::uint8_t* end,
                                     const string_table_t* table) {
    return convert<std::uint64_t>(
        read_number(value, end, table), [](auto v) { return low_bits<std::uint64_t>(v); },
        truncate_to_uint64,
        [](std::u8string_view t) { return low_bits<std::uint64_t>(detail::parse_int64(t)); });
}

// Integers convert directly and may round: 16777217 becomes 16777216. Text is parsed as a double
// first and then narrowed by the same function as stored doubles.
converted_t<float> to_float(const std::uint8_t* value, const std::uint8_t* end,
                            const string_table_t* table) {
    return convert<float>(
        read_number(value, end, table), [](auto v) { return static_cast<float>(v); },
        narrow_to_float,
        [](std::u8string_view t) { return narrow_to_float(detail::parse_double(t)); });
}

converted_t<double> to_double(const std::uint8_t* value, const std::uint8_t* end,
                              const string_table_t* table) {
    return convert<double>(
        read_number(value, end, table), [](auto v) { return static_cast<double>(v); },
        [](double v) { return v; }, detail::parse_double);
}

// The scratch ends with this call, so the string is built before returning. Passing ok through
// keeps a placeholder such as "(array?)" distinguishable from real text.
converted_t<basic_string_t<char8_t>> to_text(const std::uint8_t* value, const std::uint8_t* end,
                                             const string_table_t* table) {
    char8_t scratch[detail::text_scratch_size];
    const detail::text_view_t t = detail::text_of(value, end, table, scratch);
    if (t.failed) {
        return {};
    }
    return {basic_string_t<char8_t>(t.text), t.ok};
}

converted_t<byte_range_t> to_binary(const std::uint8_t* value, const std::uint8_t* end,
                                    const string_table_t* /*table*/) {
    header_t h;
    // The order matters: type and payload can be tested only once read_header has filled h.
    if (!detail::read_header(value, end, h) || h.type != type_t::binary ||
        !detail::payload_fits(h, end)) {
        return {};
    }
    // The range points into the document itself, so it is valid only while those bytes are.
    return {{h.payload, h.payload + h.field}, true};
}

}  // namespace tavrin::tdl
