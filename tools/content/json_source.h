#pragma once

// What the readers of the JSON content sources share: the error they throw
// for a fault in a source, the check against unknown keys and the range
// check of whole numbers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace content::json_source {

struct source_error {
    std::string message;
};

// At most `limit` bytes of a text taken from a source, for an error message:
// control characters written as "\xNN", a longer text cut with "..." and its
// whole length, so that a huge name or key never fills the message.
inline std::string excerpt(std::string_view text, std::size_t limit = 40) {
    std::string out;
    const std::size_t shown = std::min(text.size(), limit);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size())
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Throws source_error unless `object` is an object whose every key is one of
// `keys`.
inline void check_keys(const nlohmann::ordered_json& object,
                       std::initializer_list<const char*> keys, const std::string& where) {
    if (!object.is_object())
        throw source_error{where + " is not an object"};
    for (const auto& item : object.items()) {
        const std::string& key = item.key();
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
            throw source_error{where + ": unknown key \"" + excerpt(key) + "\""};
    }
}

// `v` as a whole number in [low, high]; throws source_error naming `what`
// for anything else.
inline std::int64_t integer_in(const nlohmann::ordered_json& v, std::int64_t low, std::int64_t high,
                               const std::string& what) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < low || v.get<std::int64_t>() > high)
        throw source_error{what + " is not a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high)};
    return v.get<std::int64_t>();
}

}  // namespace content::json_source
