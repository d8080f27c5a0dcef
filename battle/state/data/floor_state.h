#pragma once

// The records of the current floor that the battle's state keeps: the
// floor record's words, the floor's identity and the cached offset floor
// records.

#include <array>
#include <cstdint>

namespace tavrin::info {
struct floorinf_t;
}

namespace tavrin::battle {

// The floor record: four 32-bit words (battle/rules/unit's floor code fills it).
using stratum_record_t = std::array<std::int32_t, 4>;

// The current floor's identity: floor loading fills it, the dungeon mode is
// set when the system is made.
struct floor_state_t {
    // Integer variable 6: the floor number in the low 16 bits, the floor
    // kind in byte 2.
    std::int32_t entry_word = 0;
    // Integer variable 7, the floor's serial.
    std::int32_t floor_id = 0;
    // Integer variable 18.
    std::int32_t value_18 = 0;
    // 1 for the stages 0x25100008 and 0x25100009, 3 for 0x2510000A, else 0.
    std::int32_t dungeon_mode = 0;
    // The floor's record; null without one.
    const info::floorinf_t* record = nullptr;
    // The layout's size.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A cached offset floor record (computed on first use).
struct floor_option_t {
    const info::floorinf_t* record = nullptr;
    bool filled = false;
};

}  // namespace tavrin::battle
