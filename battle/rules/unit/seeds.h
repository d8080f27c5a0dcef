#pragma once

// The scramble of unit random states after a load: a state advances by
// (counter + t / 55) mod 13 steps, t being the millisecond clock
// (timeGetTime, base/clock.h) and counter the globals' scramble counter,
// which then advances by one. Callers pass the clock's reading, so a test
// chooses it.

#include <cstdint>

#include "base/math/random.h"

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::unit {

// (counter + now_ms / 55) mod 13, all unsigned; the counter then advances.
std::uint32_t scramble_steps(battle_globals_t& globals, std::uint32_t now_ms);

// Advances `state` by scramble_steps steps.
void scramble_state(Xorshift::xorshift_t<64>& state, battle_globals_t& globals,
                    std::uint32_t now_ms);

}  // namespace tavrin::battle::unit
