/*
 * Stamps lines with the recorder's clock and joins them into text, which is empty when `from` is
 * past the end.
 */
#include "tools/battle_kit/recording/recorder.h"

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

}  // namespace battle_kit
