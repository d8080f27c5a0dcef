/*
 * Collects trace lines stamped with the current time and turns numbers into text.
 */
#include "battle/kit/recorder.h"

#include <charconv>
#include <cmath>

namespace battle_kit {

void recorder_t::ran(const std::string& call) {
    lines.push_back("t=" + number_text(now) + " " + call);
}

std::string recorder_t::text(std::size_t from) const {
    std::string out;
    for (std::size_t i = from; i < lines.size(); ++i) {
        out += lines[i];
        out += '\n';
    }
    return out;
}

std::string number_text(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double: 2.0 gives "2", 0.1 gives "0.1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace battle_kit
