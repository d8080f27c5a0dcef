#pragma once

// The battle's floor loading: reading the current floor from the game data,
// choosing how its layout is made (the floor holder's generator or open
// room, or an arena of a configured size), the terrain flag word of the
// floor's start events, the move to the next floor and the commit of a
// floor record to the game data.
//
// The floor entry word (integer variable 6, the record's bytes 12-15): the
// floor number in bits 0-15, the floor kind (0 normal, 1 monster, 2 rest,
// 3 boss, 4 event, 5 rescue) in byte 2 and flag bits in the 16-bit word of
// bytes 2 and 3 (bit 9 the first terrain event, bit 10 a boss floor whose
// rest form is not wanted, bit 13 the race weights kept).
//
// The terrain record (the floor's field row, tlib/floor_lookups.h) is read
// for: its first and second chance (the floats at 32 and 36), its first
// and second flag byte (bytes 40 and 41) and its five arena-size bits
// (bits 0-4 of byte 43).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tlib/floor_lookups.h"

namespace tavrin::info {
struct floorinf_t;
}

namespace tavrin::battle {

class game_link_t;
class state_t;

// The game data's integer variable that holds the floor's entry word.
inline constexpr std::size_t entry_word_var = 6;

// The 16-bit flag word and the kind of a floor entry word.
constexpr std::uint16_t floor_flag_word(std::uint32_t entry) {
    return static_cast<std::uint16_t>(entry >> 16);
}
constexpr std::uint8_t floor_kind(std::uint32_t entry) {
    return static_cast<std::uint8_t>(entry >> 16);
}
// `entry` with kind `kind`, the upper flag byte kept.
constexpr std::uint32_t with_floor_kind(std::uint32_t entry, std::uint8_t kind) {
    return (entry & 0xFF00FFFFu) | (static_cast<std::uint32_t>(kind) << 16);
}

// The terrain record's fields that floor loading reads.
struct terrain_view_t {
    const stratum::fieldinf_t& row;

    float first_chance() const { return row.f32_at(32); }
    float second_chance() const { return row.f32_at(36); }
    std::uint8_t first_flags() const { return row.u8_at(40); }
    std::uint8_t second_flags() const { return row.u8_at(41); }
    std::uint8_t arena_size_bits() const { return row.u8_at(43) & 0x1Fu; }
};

// The floor's field record: its field name (bytes 20-35, at most 16
// bytes) looked up in "btField"; the default row for an unknown name.
stratum::fieldinf_t floor_terrain(const info::floorinf_t& record);

// Writes `record` to the floor variables: 18 from its value at 4, 7 from
// its serial and 6 from its entry word, adjusted: a boss floor without
// bit 10 becomes a rest floor with bit 9; a rest floor becomes a boss
// floor without bit 9 while the maze-like level is above 0. Variable 22 is
// cleared unless the final kind is 1. True.
bool commit_floor(game_link_t& game, const info::floorinf_t& record);

// The terrain flag word of the floor state: 0 unless the floor has a
// record and a terrain, is not a rest floor and the dungeon mode is not 3;
// then bit 9 from the terrain's first flag byte, and the events 2 then 1
// (the terrain's second and first chance) may set bit 10 or bit 9, bit 8
// (new event) and the event in the low byte. Draws from the dungeon
// record's critical stream.
std::uint32_t terrain_flag_word(state_t& battle);

// The layout a floor's kind calls for: the floor holder's layout `mode`
// with the record's generator parameter, or an open arena of x by z
// interior cells; either with the floor's field `name`, layout version 2.
struct floor_layout_t {
    bool arena = false;
    std::int32_t mode = 0;
    std::int32_t layout_id = 0;
    std::int32_t x = 0;
    std::int32_t z = 0;
    std::string name;
    std::int32_t version = 2;
};

// The battle's side of a floor load (the mode's load_stratum,
// battle/mode/stratum_loads.h, then builds the layout): fills the floor
// state from the game data, computes the terrain flags, clears the floor
// options, empties the race weights and answers the layout the floor's
// kind calls for. None without the game data, a floor state or a floor
// record.
std::optional<floor_layout_t> prepare_stratum(state_t& battle);

// Moves the game data to the next floor (a, b, c: the script's three
// flags); false when no floor is current or no later floor exists. The
// jump request (variable 33) is consumed in every case.
bool next_floor(game_link_t& game, bool a, bool b, bool c);

}  // namespace tavrin::battle
