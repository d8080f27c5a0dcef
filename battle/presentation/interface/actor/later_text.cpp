/*
 * Writes single call values as text, with points, vectors and auras built from the scalar
 * overloads so that their numbers follow the same format.
 */
#include "battle/presentation/interface/actor/later_text.h"

#include <cstdio>

#include "base/text_convert.h"

namespace tavrin::Interface::later_text {

namespace {

// The longest result of the formats used here, such as -1.2345678901234567e-308, has 24
// characters, so 40 leaves room for the terminator.
std::string number(const char* format, double v) {
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

std::string value(bool v) {
    return v ? "true" : "false";
}

// Nine significant digits are enough to read the same float back: 0.1f becomes 0.100000001.
std::string value(float v) {
    return number("%.9g", static_cast<double>(v));
}

std::string value(double v) {
    return number("%.17g", v);
}

std::string value(const basic_string_t<char16_t>& v) {
    const char8_t* utf8 = WideToUtf8(v.c_str());
    return "\"" + std::string(reinterpret_cast<const char*>(utf8)) + "\"";
}

std::string value(const floor_point_t& v) {
    return "(" + value(v.x) + ", " + value(v.y) + ")";
}

std::string value(const aura_t& v) {
    return "{" + std::to_string(v.kind) + ", " + value(v.a) + ", " + value(v.b) + "}";
}

std::string value(const D3DXVECTOR3& v) {
    return "(" + value(v.x) + ", " + value(v.y) + ", " + value(v.z) + ")";
}

}  // namespace tavrin::Interface::later_text
