// Character and text fields of the formatter, with the conversion between the
// argument's width and the format's.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/codepage.h"
#include "platform/format_fields.h"

namespace platform::format_detail {
namespace {

// How the units of a text are to be read; ASCII text reads alike in every form.
enum class form { ascii, ansi, utf8, utf16 };

template <class C>
constexpr form output_form() {
    if constexpr (std::is_same_v<C, char16_t>) {
        return form::utf16;
    } else if constexpr (std::is_same_v<C, char8_t>) {
        return form::utf8;
    } else {
        return form::ansi;
    }
}

// A piece of text with the form of its units: UTF-16 units, or bytes.
struct text_piece {
    form kind;
    std::u16string_view wide;
    std::string_view bytes;
};

std::size_t piece_length(const text_piece& t) {
    return t.kind == form::utf16 ? t.wide.size() : t.bytes.size();
}

// Cuts the text to at most `limit` units without splitting a character.
text_piece cut(const text_piece& t, std::size_t limit) {
    if (limit >= piece_length(t))
        return t;
    text_piece r = t;
    if (t.kind == form::utf16) {
        std::size_t n = limit;
        if (n > 0 && t.wide[n - 1] >= 0xD800 && t.wide[n - 1] <= 0xDBFF && t.wide[n] >= 0xDC00 &&
            t.wide[n] <= 0xDFFF) {
            --n;
        }
        r.wide = t.wide.substr(0, n);
    } else if (t.kind == form::ascii) {
        r.bytes = t.bytes.substr(0, limit);
    } else {
        const unsigned cp = t.kind == form::utf8 ? CP_UTF8 : CP_ACP;
        r.bytes = t.bytes.substr(0, character_prefix_length(cp, t.bytes, limit));
    }
    return r;
}

// Writes the text converted to the output's form, padded to the field's width.
// Returns false when the conversion is impossible (an unusable ANSI code page).
template <class C>
bool write_piece(format_writer<C>& out, const field_format& field, const text_piece& text) {
    constexpr form to = output_form<C>();
    const C pad = field.zero ? C('0') : C(' ');  // the Windows runtime pads text with '0' too
    auto emit = [&](const auto* units, std::size_t n) {
        pad_before(out, field, n, pad);
        out.put_units(units, n);
        pad_after(out, field, n);
    };

    if (text.kind == form::utf16 && to == form::utf16) {
        emit(text.wide.data(), text.wide.size());
        return true;
    }
    if (text.kind == to || text.kind == form::ascii) {
        emit(text.bytes.data(), text.bytes.size());
        return true;
    }
    if constexpr (to == form::utf16) {
        const std::optional<std::u16string> wide =
            text.kind == form::utf8 ? utf8_to_utf16(text.bytes) : to_utf16(CP_ACP, text.bytes);
        if (!wide)
            return false;
        emit(wide->data(), wide->size());
    } else {
        std::optional<std::u16string> converted_wide;
        std::u16string_view wide = text.wide;
        if (text.kind != form::utf16) {  // UTF-8 text into an ANSI format
            converted_wide = utf8_to_utf16(text.bytes);
            wide = *converted_wide;
        }
        const std::optional<std::string> bytes =
            to == form::utf8 ? utf16_to_utf8(wide) : from_utf16(CP_ACP, wide);
        if (!bytes)
            return false;
        emit(bytes->data(), bytes->size());
    }
    return true;
}

}  // namespace

template <class C>
void write_char(format_writer<C>& out, const field_format& field, const format_arg& arg) {
    // Which width the conversion asks for: %hc narrow, %lc/%wc wide, and %c
    // the format's own width (%C the other one).
    bool wide;
    if (field.size == size_prefix::h) {
        wide = false;
    } else if (field.size == size_prefix::l || field.size == size_prefix::w) {
        wide = true;
    } else {
        wide = (field.conversion == 'c') == (output_form<C>() == form::utf16);
    }
    const std::uint64_t value = arg.type() == format_arg::kind::i64
                                    ? static_cast<std::uint64_t>(arg.as_i64())
                                    : arg.as_u64();
    const char16_t unit = static_cast<char16_t>(value & 0xFFFF);
    const char byte = static_cast<char>(value & 0xFF);

    text_piece piece;
    if (wide) {
        piece = {form::utf16, std::u16string_view(&unit, 1), {}};
    } else {
        // A narrow character in a UTF-8 format is a UTF-8 byte.
        piece = {output_form<C>() == form::utf8 ? form::utf8 : form::ansi,
                 {},
                 std::string_view(&byte, 1)};
    }
    field_format plain = field;
    plain.precision = -1;
    if (!write_piece(out, plain, piece))
        out.put_ascii(kBadArgumentMarker);
}

template <class C>
void write_text(format_writer<C>& out, const field_format& field, const format_arg& arg) {
    // A text argument carries its own width; narrow text counts as UTF-8 in a
    // UTF-8 format.
    text_piece piece;
    if (!arg.is_text() || arg.is_null_text()) {
        piece = {form::ascii, {}, "(null)"};
    } else if (arg.type() == format_arg::kind::wide) {
        piece = {form::utf16, std::u16string_view(arg.wide_text(), arg.text_length()), {}};
    } else if (arg.type() == format_arg::kind::utf8) {
        piece = {
            form::utf8,
            {},
            std::string_view(reinterpret_cast<const char*>(arg.utf8_text()), arg.text_length())};
    } else {
        piece = {output_form<C>() == form::utf8 ? form::utf8 : form::ansi,
                 {},
                 std::string_view(arg.narrow_text(), arg.text_length())};
    }
    if (field.precision >= 0)
        piece = cut(piece, static_cast<std::size_t>(field.precision));
    if (!write_piece(out, field, piece))
        out.put_ascii(kBadArgumentMarker);
}

#define TAVRIN_FORMAT_TEXT_FIELDS(C)                                                        \
    template void write_char<C>(format_writer<C>&, const field_format&, const format_arg&); \
    template void write_text<C>(format_writer<C>&, const field_format&, const format_arg&);
TAVRIN_FORMAT_TEXT_FIELDS(char)
TAVRIN_FORMAT_TEXT_FIELDS(char8_t)
TAVRIN_FORMAT_TEXT_FIELDS(char16_t)
#undef TAVRIN_FORMAT_TEXT_FIELDS

}  // namespace platform::format_detail
