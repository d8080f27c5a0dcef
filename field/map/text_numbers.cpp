#include "field/map/text_numbers.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace tavrin::field {

std::int32_t TextToInt(const char* token) {
    if (!token)
        return 0;
    const char* p = token;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Accumulated as a magnitude that stops growing once it passes the
    // range, so any run of digits is safe.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (*p - '0');
    }
    if (negative)
        return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min()
                                   : static_cast<std::int32_t>(-magnitude);
    return magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max()
                               : static_cast<std::int32_t>(magnitude);
}

double TextToReal(const char* token) {
    if (!token)
        return 0.0;
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c_locale ? ::strtod_l(token, nullptr, c_locale) : std::strtod(token, nullptr);
}

float RealToFloat(double value) {
    // Half a unit in the last place above FLT_MAX: from there on the value
    // rounds to infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (value >= kOverflow)
        return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

float TextToFloat(const char* token) {
    return RealToFloat(TextToReal(token));
}

}  // namespace tavrin::field
