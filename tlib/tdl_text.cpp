#include "tlib/tdl_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <unicode/uchar.h>

#include "base/string_cast.h"
#include "base/trans_code.h"
#include "platform/codepage.h"

namespace tavrin::tdl::detail {
namespace {

bool is_ascii(std::u8string_view text) {
    return std::all_of(text.begin(), text.end(), [](char8_t c) { return c < 0x80; });
}

std::string_view as_chars(std::u8string_view text) {
    return std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
}

bool is_space(char8_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char to_lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Lowercases the characters of `key` (ANSI code page) that are one byte long
// both before and after the change, so that multibyte characters stay whole.
std::string lowercase_ansi(std::string key) {
    const bool ascii = std::all_of(key.begin(), key.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::transform(key.begin(), key.end(), key.begin(), to_lower_ascii);
        return key;
    }
    // The code page the key was converted into.
    const unsigned cp = TRANS_CODE::GetThreadAnsiCodePage();
    std::optional<std::u16string> wide = platform::to_utf16(cp, key, true);
    if (!wide) {
        // Undecodable bytes: lower the ASCII letters only; they are single
        // bytes in every ANSI code page.
        std::transform(key.begin(), key.end(), key.begin(), to_lower_ascii);
        return key;
    }
    for (char16_t& unit : *wide) {
        if (unit < 0x80) {
            unit = static_cast<char16_t>(to_lower_ascii(static_cast<char>(unit)));
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            continue;
        }
        const UChar32 lower = u_tolower(unit);
        if (lower == unit || lower > 0xFFFF) {
            continue;
        }
        const std::u16string_view before(&unit, 1);
        const char16_t lower_unit = static_cast<char16_t>(lower);
        const std::optional<std::string> a = platform::from_utf16(cp, before, true);
        const std::optional<std::string> b =
            platform::from_utf16(cp, std::u16string_view(&lower_unit, 1), true);
        if (a && b && a->size() == 1 && b->size() == 1) {
            unit = lower_unit;
        }
    }
    std::optional<std::string> back = platform::from_utf16(cp, *wide, true);
    return back ? std::move(*back) : key;
}

// Decimal digits at the start of `text` accumulated into a magnitude that
// saturates at 2^63 + 1 (enough to tell every 64-bit overflow).
std::uint64_t read_magnitude(std::u8string_view text, std::size_t& i) {
    constexpr std::uint64_t cap = (std::uint64_t{1} << 63) + 1;
    std::uint64_t m = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        const unsigned digit = text[i] - '0';
        m = m > (cap - digit) / 10 ? cap : m * 10 + digit;
        ++i;
    }
    return m;
}

// Skips white space and a sign; returns true for a minus.
bool read_sign(std::u8string_view text, std::size_t& i) {
    while (i < text.size() && is_space(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        return text[i++] == '-';
    }
    return false;
}

template <class T>
T parse_signed(std::u8string_view text) {
    std::size_t i = 0;
    const bool negative = read_sign(text, i);
    const std::uint64_t m = read_magnitude(text, i);
    constexpr std::uint64_t max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (negative) {
        return m > max ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(m));
    }
    return m > max ? std::numeric_limits<T>::max() : static_cast<T>(m);
}

// For a decimal number that from_chars found out of range: true when its
// magnitude is at least 1 (an overflow), false when it is below (an
// underflow).
bool is_overflow(std::string_view number) {
    // The value lies below 10^order: the count of integer digits from the
    // first non-zero one, or minus the zeros after the point before it.
    std::int64_t order = 0;
    bool seen_digit = false;
    bool after_point = false;
    std::int64_t position = 0;
    std::size_t i = 0;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        if (!seen_digit && c != '0') {
            seen_digit = true;
            order = after_point ? -position : 0;
        }
        if (seen_digit && !after_point) {
            ++order;
        }
        if (after_point) {
            ++position;
        }
    }
    std::int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        exponent = parse_signed<std::int32_t>(std::u8string_view(
            reinterpret_cast<const char8_t*>(number.data()) + i + 1, number.size() - i - 1));
    }
    return order + exponent > 0;
}

}  // namespace

basic_string_t<char> utf8_to_ansi(std::u8string_view text) {
    if (is_ascii(text)) {
        // Every ANSI code page keeps ASCII as it is.
        return basic_string_t<char>(as_chars(text));
    }
    return string_cast<char>(text);
}

basic_string_t<char16_t> utf8_to_wide(std::u8string_view text) {
    return string_cast<char16_t>(text);
}

basic_string_t<char> make_key(std::u8string_view text, bool lowercase) {
    if (is_ascii(text)) {
        if (!lowercase) {
            return basic_string_t<char>(as_chars(text));
        }
        // Lowercase straight into the new block.
        auto* block = basic_string_t<char>::allocate(text.size());
        if (block == nullptr) {
            return {};
        }
        char* out = block->chars();
        for (std::size_t i = 0; i < text.size(); ++i) {
            out[i] = to_lower_ascii(static_cast<char>(text[i]));
        }
        out[text.size()] = '\0';
        return basic_string_t<char>::adopt(block);
    }
    basic_string_t<char> ansi = utf8_to_ansi(text);
    if (!lowercase || ansi.empty()) {
        return ansi;
    }
    return basic_string_t<char>(std::string_view(lowercase_ansi(std::string(ansi.view()))));
}

std::int32_t parse_int32(std::u8string_view text) {
    return parse_signed<std::int32_t>(text);
}

std::int64_t parse_int64(std::u8string_view text) {
    return parse_signed<std::int64_t>(text);
}

double parse_double(std::u8string_view text) {
    std::size_t i = 0;
    const bool negative = read_sign(text, i);
    const std::string_view rest = as_chars(text.substr(i));
    double v = 0.0;
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        const auto r =
            std::from_chars(rest.data() + 2, rest.data() + rest.size(), v, std::chars_format::hex);
        if (r.ec == std::errc::result_out_of_range) {
            const std::string_view number(rest.data() + 2,
                                          static_cast<std::size_t>(r.ptr - rest.data() - 2));
            const std::size_t p = number.find_first_of("pP");
            const bool down =
                p != std::string_view::npos && p + 1 < number.size() && number[p + 1] == '-';
            v = down ? 0.0 : std::numeric_limits<double>::infinity();
        } else if (r.ec != std::errc()) {
            v = 0.0;  // "0x" without hex digits reads as the number 0
        }
    } else {
        const auto r =
            std::from_chars(rest.data(), rest.data() + rest.size(), v, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range) {
            const std::string_view number(rest.data(),
                                          static_cast<std::size_t>(r.ptr - rest.data()));
            v = is_overflow(number) ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (r.ec != std::errc()) {
            v = 0.0;
        }
    }
    return negative ? -v : v;
}

std::size_t format_double(double v, char8_t* out, std::size_t capacity) {
    char* first = reinterpret_cast<char*>(out);
    const auto r = std::to_chars(first, first + capacity, v, std::chars_format::general, 6);
    return r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - first) : 0;
}

}  // namespace tavrin::tdl::detail
