#pragma once

// Battle texts by group and key, as the bytes of the "btText" table the game
// data reads.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tlib/tdl_writer.h"

namespace battle_kit {

// Battle texts: group -> key -> text (UTF-8).
using texts_t = std::map<std::int32_t, std::map<std::int32_t, std::string>>;

// The bytes of a "btText" table of `groups` (group -> key -> text).
inline std::vector<std::uint8_t> text_table_bytes(const texts_t& groups) {
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
    for (const auto& [group, entries] : groups) {
        w.put_string(std::to_string(group).c_str());
        auto scope = w.begin_object();
        for (const auto& [key, text] : entries) {
            w.put_string(std::to_string(key).c_str());
            w.put_string(text.c_str(), static_cast<int>(text.size()));
        }
    }
    return w.finish();
}

}  // namespace battle_kit
