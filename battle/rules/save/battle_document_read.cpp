// Parsing the battle's document.

#include <exception>

#include "base/log.h"
#include "battle/rules/save/battle_save.h"
#include "gamedata/sections/lazy_section.h"
#include "tlib/tdl_document.h"
#include "tlib/tdl_reader.h"

namespace tavrin::battle {

// Turns a battle's saved bytes into a node tree, checking the whole range before parsing it. Empty
// input yields an empty node without a log line, while a std::exception from either step is logged
// first.
tdl::node_t parse_battle_document(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return {};
    }
    try {
        data::check_document(bytes.data(), bytes.data() + bytes.size());
        const std::uint8_t* cursor = bytes.data();
        return tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
    } catch (const std::exception& e) {
        LogDeserializeError(u"battle", e);
        return {};
    }
}

}  // namespace tavrin::battle
