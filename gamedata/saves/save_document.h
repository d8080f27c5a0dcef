#pragma once

// The game-data document of a save file: one value-format document whose
// root object holds, in this order,
//   "inf"        [maze rank > 0, maze parameter, maze rank, mode, special
//                flag, data version 0x40280 (unsigned, always 4 bytes)]
//   "ivalue" "fvalue" "svalue" "pc" "exist" "dvalet" "avalet" "cvalet"
//   "vyriki" "ryriki" "rdrp" "items" "strage" "delivery" "notimport"
//   "build" "shortcut" "kill" "bexp"
//                each section's blob as a binary value
//   "status"     the status record's blob, when the record exists
//   "dungeon"    the dungeon record's blob, when the record exists
//   "dung2"      the second dungeon record inline, when it exists
//   "result"     the latest result's blob
//   "battle"     the running battle's own document, when a battle exists
//                and writes itself
// A section untouched since the last load is written from its stored bytes
// unchanged; a changed one is serialised afresh (gamedata/sections/lazy_section.h).
//
// User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ports.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_writer.h"

namespace tavrin::data {

// The data version written as element 5 of "inf".
inline constexpr std::uint32_t game_data_version = 0x40280;

// The running battle as the save writer sees it. The battle installs it as
// its port (base/ports.h). Plain: no battle.
class battle_document_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleDocument;
    static battle_document_port_t& Plain();

    virtual ~battle_document_port_t() = default;
    // Whether a battle process holding a battle system exists.
    virtual bool battle_exists() = 0;
    // Writes the battle's state into `writer`, whose root is an object;
    // false when the battle could not write itself.
    virtual bool serialize(tdl::writer_t& writer) = 0;
};

// Appends the document to `out` and returns true; it does not fail. The
// "battle" member is left out when the battle reports failure. Every
// section written is clean afterwards.
bool save_game_data(std::vector<std::uint8_t>& out);

// Resets all game data (gamedata/saves/reset.h), then gives every section its
// stored bytes back (read on first use) and sets the mode values from "inf"
// (left reset when "inf" is absent). True when the document's root is an
// object. Bytes that are not a well-formed document, or whose root is no
// object, give false with one log line (LogDeserializeError); the game data
// then stays reset.
bool load_game_data(const std::uint8_t* bytes, std::size_t size);

// The payload of the binary member `key` of a parsed root object; an empty
// range when the key is absent, its value is not binary, or `document` is
// not an object.
tdl::byte_range_t find_section_blob(const tdl::node_t& document, const char* key);

}  // namespace tavrin::data
