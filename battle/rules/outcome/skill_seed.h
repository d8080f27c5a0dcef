#pragma once

// The seed a skill-outcome computation starts from: the spread range id and
// a 64-bit xorshift seed. Previews and dry runs use the fixed seed, so a use
// shows what it will do; only the two one-random-cell spreads (0x220000F6,
// 0x220000F7) draw a real seed from the user's skill stream when used.
//
// User-interface thread only.

#include <cstdint>

#include "base/math/random.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct skill_seed_t {
    // The fixed seed of every use but the random spreads' real ones.
    static constexpr std::uint64_t fixed_seed = 88172645463325252ull;

    // The id; seed 0 for id 0, else the fixed seed.
    void reset(std::int32_t spread_id);
    // The id; for 0x220000F6 and 0x220000F7 a seed uniform in [1, 2^64 - 1]
    // drawn from the unit's skill stream (made on first use as a copy of the
    // unit's own state advanced 4 steps; the unit's own state is untouched);
    // else as reset.
    void assign(std::int32_t spread_id, unit::unit_t& unit);

    std::int32_t id = 0;
    std::uint64_t seed = 0;
};

// A uniform value in [1, 2^64 - 1] from whole 64-bit outputs: an output r
// is taken unless it is 2^64 - 1 (rejection, as the range holds 2^64 - 1
// values), and the value is r + 1.
std::uint64_t draw_skill_seed(Xorshift::xorshift_t<64>& stream);

}  // namespace tavrin::battle::logic
