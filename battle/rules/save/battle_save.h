#pragma once

// The battle's document as outside data: parsing the bytes a loaded game
// kept. The save writer's port is installed by the battle's life
// (install_battle_save, battle/mode/life/battle_mode_life_install.h).
//
// User-interface thread only.

#include <cstdint>
#include <span>

#include "tlib/tdl_node.h"

namespace tavrin::battle {

// The parsed document; an empty node (one log line) for bytes that are no
// well-formed value-format document. The root's scalars point into `bytes`.
tdl::node_t parse_battle_document(std::span<const std::uint8_t> bytes);

}  // namespace tavrin::battle
