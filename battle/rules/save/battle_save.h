#pragma once

// The battle's document as outside data: parsing the bytes a loaded game
// kept, and installing the save writer's port.
//
// User-interface thread only.

#include <cstdint>
#include <span>

#include "tlib/tdl_node.h"

namespace tavrin::battle {

// The parsed document; an empty node (one log line) for bytes that are no
// well-formed value-format document. The root's scalars point into `bytes`.
tdl::node_t parse_battle_document(std::span<const std::uint8_t> bytes);

// Installs the game-data save's port onto the current battle: the battle
// exists while the battle process holds a system, and writes itself
// through system_t::serialize.
void install_battle_save();

}  // namespace tavrin::battle
