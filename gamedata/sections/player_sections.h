#pragma once

// Two small fixed sections of the saved game state: the player record and
// the shortcut table.
//
// Player-record document: [level, best level, experience, 0]; reading takes
// the first three with the defaults 1, 1 and 0.
//
// Shortcut document: two arrays (row 0, row 1) of ten signed 64-bit
// integers, one per entry: `id` is the low half and `param` the high half.
// Reading takes at most two rows of at most ten entries; a missing or
// unreadable entry is 0, and a missing row or a row that is not an array is
// all 0.

#include <array>
#include <cstdint>

#include "gamedata/sections/lazy_section.h"
#include "gamedata/sections/level_exp.h"

namespace tavrin::data {

// The player record is a level and experience record.
using player_record_t = level_exp_t;

extern const section_codec_t<player_record_t> player_record_codec;

struct shortcut_entry_t {
    std::int32_t id = 0;
    std::int32_t param = 0;
    friend bool operator==(const shortcut_entry_t&, const shortcut_entry_t&) = default;
};

// Two rows of ten entries.
using shortcut_table_t = std::array<std::array<shortcut_entry_t, 10>, 2>;

extern const section_codec_t<shortcut_table_t> shortcut_table_codec;

}  // namespace tavrin::data
