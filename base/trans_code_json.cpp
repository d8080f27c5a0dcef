/*
 * Reads members out of nlohmann-json objects and converts JSON strings to the thread's ANSI code
 * page. The member getters share Find, which answers null for a non-object or a missing key, so
 * each of them can fall back to a default. Strings and members that are found are handed out as
 * pointers or references into the JSON value, not as copies.
 */
#include "base/trans_code_json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/trans_code.h"
#include "base/trans_code_writer.h"
#include "platform/codepage.h"

namespace TRANS_CODE {
namespace {

// Truncation toward zero, saturating where the value leaves the int range.
std::int32_t TruncateToInt32(double v) {
    // NaN compares false with both bounds, so without this test it would reach the cast.
    if (std::isnan(v))
        return 0;
    // Casting a double outside the int range is undefined in C++, so the bounds are tested first:
    // 3e9 gives 2147483647, and -2.7 reaches the cast and gives -2.
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

const nlohmann::json* Find(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::string> JsonStringToAnsi(const nlohmann::json& value) {
    if (!value.is_string())
        return std::nullopt;
    try {
        const std::string& utf8 = value.get_ref<const std::string&>();
        std::string out;
        // An empty string is still a string, so it gives an empty text and not nullopt.
        if (utf8.empty() || utf8.size() > 0x7FFFFFFFu)
            return out;
        StringWriter<char> writer(out);
        CodePageSource{platform::CP_UTF8, GetThreadAnsiCodePage(), utf8.data(),
                       static_cast<int>(utf8.size())}
            .WriteTo(writer, true);
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

std::int32_t JsonMemberInt32(const nlohmann::json& object, std::string_view key,
                             std::int32_t fallback) {
    const nlohmann::json* v = Find(object, key);
    if (!v)
        return fallback;
    // Tested first because is_number_integer is also true for unsigned values. 4294967295 wraps to
    // -1.
    if (v->is_number_unsigned())
        return static_cast<std::int32_t>(v->get<std::uint64_t>());
    if (v->is_number_integer())
        return static_cast<std::int32_t>(v->get<std::int64_t>());
    if (v->is_number_float())
        return TruncateToInt32(v->get<double>());
    return fallback;
}

double JsonMemberFloat(const nlohmann::json& object, std::string_view key, double fallback) {
    const nlohmann::json* v = Find(object, key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

const char* JsonMemberString(const nlohmann::json& object, std::string_view key,
                             const char* fallback) {
    const nlohmann::json* v = Find(object, key);
    return v && v->is_string() ? v->get_ref<const std::string&>().c_str() : fallback;
}

const nlohmann::json& JsonMember(const nlohmann::json& object, std::string_view key) {
    // Static, so the reference returned for a missing member stays valid after the call.
    static const nlohmann::json kNull;
    const nlohmann::json* v = Find(object, key);
    return v ? *v : kNull;
}

}  // namespace TRANS_CODE
