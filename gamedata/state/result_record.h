#pragma once

// Two fixed records of the saved game state: the latest battle result,
// which the battle stores and the script reads, and the drop random state,
// which the placement of a floor's initial items draws from.
//
// Latest-result document: [result, value, flags (unsigned), boss alive
// (boolean)]; missing or unreadable numbers read as 0 (the result too), the
// flag only from a boolean-compatible value, else false.
//
// Drop-random-state document: for record A then record B, [flag (boolean),
// count, generator state (unsigned 64-bit: the low word is the first state
// word)]; each element replaces the value only when present and readable.

#include <cstdint>

#include "base/math/random.h"
#include "gamedata/sections/lazy_section.h"

namespace tavrin::data {

struct latest_result_t {
    std::int32_t result = -1;  // -1 while there is none
    std::int32_t value = 0;
    std::uint32_t flags = 0;  // bit 9: the battle ended by a sacrifice
    bool boss_alive = false;
    friend bool operator==(const latest_result_t&, const latest_result_t&) = default;
};

extern const section_codec_t<latest_result_t> latest_result_codec;

struct drop_random_record_t {
    Xorshift::xorshift_t<64> generator;  // seeded fresh on construction
    bool flag = false;
    std::int32_t count = 0;
};

struct drop_random_state_t {
    drop_random_record_t a;
    drop_random_record_t b;
};

// The reset reseeds both generators (A first) from fresh random identifiers
// of saved_state().random_id_source.
extern const section_codec_t<drop_random_state_t> drop_random_state_codec;

}  // namespace tavrin::data
