// The scramble of unit random states.

#include "battle/rules/unit/seeds.h"

#include "battle/rules/unit/mixins.h"
#include "battle/state/data/globals.h"

namespace tavrin::battle::unit {

namespace {

constexpr std::uint32_t milliseconds_per_step = 55;
constexpr std::uint32_t step_period = 13;

}  // namespace

// With the counter at 5 and now_ms 1100 the sum is 5 + 20 = 25, so 12 steps; a second call at the
// same time starts from 6 and gives 0. The counter thus separates units scrambled within one clock
// reading.
std::uint32_t scramble_steps(battle_globals_t& globals, std::uint32_t now_ms) {
    std::uint32_t& counter = globals.per_battle.scramble_counter;
    const std::uint32_t steps = (counter + now_ms / milliseconds_per_step) % step_period;
    ++counter;
    return steps;
}

void scramble_state(Xorshift::xorshift_t<64>& state, battle_globals_t& globals,
                    std::uint32_t now_ms) {
    state.discard(scramble_steps(globals, now_ms));
}

void has_seeds_t::scramble(battle_globals_t& globals, std::uint32_t now_ms) {
    scramble_state(seeds, globals, now_ms);
}

}  // namespace tavrin::battle::unit
