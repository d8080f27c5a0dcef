#pragma once

// The side flags of a unit: four bytes, saved as one unsigned word with the
// ally byte lowest.
//
// Ally byte: bit 0 the player character, bit 1 a companion, bit 2 a player
// character whose passive groups hold 0x24000012, bit 3 a companion whose
// passive groups hold 0x24000012, bit 4 the bogey unit made
// from the player's record; any ally bit puts the unit on the player's side.
// Foe byte (with the ally byte 0): any bit puts the unit on the enemy side;
// bit 1 marks a grade-2 enemy, bits 2 and 3 are options of the base stat
// computation. Bytes 2 and 3 are kept and saved but not read by the units.
// Other parts of the battle call the two bytes "friendly" and "hostile", or
// "party" and "enemy-side", and the grade below the hostile class.

#include <cstdint>

namespace tavrin::battle::unit {

struct side_t {
    static constexpr std::uint8_t ally_player = 0x01;
    static constexpr std::uint8_t ally_valet = 0x02;
    static constexpr std::uint8_t ally_group_24000012 = 0x04;
    static constexpr std::uint8_t ally_valet_variant = 0x08;
    static constexpr std::uint8_t ally_bogey = 0x10;
    static constexpr std::uint8_t foe_grade2 = 0x02;

    std::uint8_t ally = 0;
    std::uint8_t foe = 0;
    std::uint8_t byte2 = 0;
    std::uint8_t byte3 = 0;

    // The four bytes as one word, the ally byte lowest.
    constexpr std::uint32_t word() const noexcept {
        return static_cast<std::uint32_t>(ally) | static_cast<std::uint32_t>(foe) << 8 |
               static_cast<std::uint32_t>(byte2) << 16 | static_cast<std::uint32_t>(byte3) << 24;
    }
    static constexpr side_t from_word(std::uint32_t word) noexcept {
        return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    }

    friend constexpr bool operator==(const side_t&, const side_t&) = default;
};
static_assert(sizeof(side_t) == 4);

// 2 when the foe byte has bit 1, else 1 when the foe byte is not 0, else 0.
constexpr std::int32_t enemy_side_grade(side_t side) noexcept {
    if ((side.foe & side_t::foe_grade2) != 0) {
        return 2;
    }
    return side.foe != 0 ? 1 : 0;
}
constexpr std::int32_t hostile_class(side_t side) noexcept {
    return enemy_side_grade(side);
}

}  // namespace tavrin::battle::unit
