/*
 * Formats trace records as text, one line for each, in the form of a kind followed by name=value
 * fields. The typed methods of trace_line_t turn their value into text and pass it to field, which
 * appends it and returns the line so that calls can be chained. trace_text_t joins the collected
 * lines.
 */
#include "tools/screen_kit/trace_text.h"

#include <charconv>
#include <cmath>

#include "platform/codepage.h"

namespace screen_kit {

std::string number_text(double value) {
    // The sign of a NaN is dropped, so all NaNs read the same in a trace.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale: 1.0 gives "1", while a float 0.1f widened to double gives
    // "0.10000000149011612". Such texts are far shorter than the buffer, so the error code is not
    // checked.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string colour_text(std::uint32_t argb) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "0x";
    // Takes four bits at a time from the top, so leading zeros are kept and there are always eight
    // digits: 0xFF00 gives "0x0000FF00".
    for (int shift = 28; shift >= 0; shift -= 4)
        out.push_back(kDigits[(argb >> shift) & 0xF]);
    return out;
}

trace_line_t::trace_line_t(std::string_view kind) : line_(kind) {}

trace_line_t& trace_line_t::field(std::string_view name, std::string_view value) {
    line_.push_back(' ');
    line_.append(name);
    line_.push_back('=');
    line_.append(value);
    return *this;
}

trace_line_t& trace_line_t::number(std::string_view name, double value) {
    return field(name, number_text(value));
}

trace_line_t& trace_line_t::integer(std::string_view name, std::int64_t value) {
    return field(name, std::to_string(value));
}

trace_line_t& trace_line_t::colour(std::string_view name, std::uint32_t argb) {
    return field(name, colour_text(argb));
}

trace_line_t& trace_line_t::vector(std::string_view name,
                                   std::initializer_list<double> components) {
    std::string value = "(";
    for (const double c : components) {
        // A size above 1 means something follows the bracket, so a comma is due: 1 and 2.5 give
        // "(1,2.5)", no components "()".
        if (value.size() > 1)
            value.push_back(',');
        value += number_text(c);
    }
    value.push_back(')');
    return field(name, value);
}

trace_line_t& trace_line_t::text(std::string_view name, std::string_view utf8) {
    std::string value = "\"";
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters; as unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        // Escaping the backslash as well keeps a quoted text unambiguous: a\b is written a\\b.
        if (c == '"' || c == '\\') {
            value.push_back('\\');
            value.push_back(c);
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            // Control characters become two-digit escapes, a newline \x0A, so a text cannot break
            // its trace line.
            value += "\\x";
            value.push_back(kDigits[byte >> 4]);
            value.push_back(kDigits[byte & 0xF]);
        } else {
            value.push_back(c);
        }
    }
    value.push_back('"');
    return field(name, value);
}

trace_line_t& trace_line_t::text(std::string_view name, std::u16string_view wide) {
    // Unpaired surrogates become U+FFFD rather than losing the line.
    return text(name, platform::utf16_to_utf8(wide).value_or(std::string()));
}

trace_line_t& trace_line_t::flag(std::string_view name, bool value) {
    return field(name, value ? "true" : "false");
}

std::string trace_text_t::text() const {
    std::string out;
    for (const std::string& line : lines_) {
        out += line;
        // The last line gets its newline too; without lines the text is empty.
        out += '\n';
    }
    return out;
}

}  // namespace screen_kit
