#pragma once

// The kind-58 standard act: a unit with passive kind 58 may have as its
// basic attack a skill chosen once from its kind-58 rows by the equipment
// its origin record wears. The bogey unit remembers the choice itself, the
// player character in its status record.
//
// Remembered skill: 0 not chosen yet, 0x22FFFFFF none, else a skill id.
// The choice is made once; later changes of equipment or passives do not
// change a remembered skill until the field is reset to 0 (the game data
// resets the player's on every equipment change; nothing resets the
// bogey's).

#include <cstdint>

#include "battle/rules/range/range_request.h"
#include "gamedata/unit_tables/passive_table.h"

namespace tavrin::battle::unit {

class unit_t;

inline constexpr std::int32_t no_standard_skill = 0x22FFFFFF;
// What a chosen standard skill hands on as the second word.
inline constexpr std::int32_t standard_skill_second = 0x220000F0;

struct basic_attack_fill_t {
    std::int32_t range_id = 0;
    data::passive_counts_t extensions;
    std::uint8_t byte = 0;
};

// Fills `request` {flag, range id, extensions (moved in), byte, last byte}.
void make_basic_attack_request(logic::range_request_t& request, std::uint8_t last_byte,
                               basic_attack_fill_t&& fill, std::uint8_t flag);

// The standard act of `unit` with `remembered` (chosen first when 0):
// 1. Not chosen: none, unless the unit has passive kind 58; then the first
//    kind-58 row (passive-table order over the three sources) whose
//    equipment condition (its first three values, pattern3_matches) holds
//    for the kind 7, 8 and 9 items its origin record wears gives its fourth
//    value. `remembered` takes the choice and `chosen` is called.
// 2. None: unit_t's basic attack request.
// 3. Else: out_second 0x220000F0 and {flag 0, range id the skill, the
//    unit's basic_attack_passives, byte 0, last byte 0}.
void standard_act(const unit_t& unit, std::int32_t& remembered, logic::range_request_t& request,
                  std::int32_t& out_second, void (*chosen)(const unit_t& unit) = nullptr);

}  // namespace tavrin::battle::unit
