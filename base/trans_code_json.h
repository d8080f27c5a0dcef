#pragma once

// Conversions and member getters for the JSON values of the language resource
// files (read with nlohmann-json; their strings are UTF-8).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace TRANS_CODE {

// A string value's text in the thread's ANSI code page (empty when it does not
// convert); nullopt for any other value, and when the conversion throws.
std::optional<std::string> JsonStringToAnsi(const nlohmann::json& value);

// Members of an object by key, with the caller's default when `object` is not
// an object, the member is missing or has another type.
//
// A 32-bit number: integers are taken as they are (wrapping to 32 bits),
// floating values are truncated toward zero (saturating at the int range, NaN
// gives 0).
std::int32_t JsonMemberInt32(const nlohmann::json& object, std::string_view key,
                             std::int32_t fallback);
// A floating value; integers are converted.
double JsonMemberFloat(const nlohmann::json& object, std::string_view key, double fallback);
// A string's UTF-8 text, valid as long as the value.
const char* JsonMemberString(const nlohmann::json& object, std::string_view key,
                             const char* fallback);
// A member of any type; a static null value when it is missing.
const nlohmann::json& JsonMember(const nlohmann::json& object, std::string_view key);

}  // namespace TRANS_CODE
