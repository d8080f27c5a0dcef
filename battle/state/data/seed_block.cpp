/*
 * Turns the game data's integer variables into the battle's seed block, then draws the
 * presentation's starting states from that block. Both steps are deterministic, so equal variables
 * give equal states. Neither hands on an all-zero state, which a xorshift generator could never
 * leave.
 */
#include "battle/state/data/seed_block.h"

#include <initializer_list>
#include <utility>

namespace tavrin::battle {
namespace {

std::int32_t value_at(std::span<const std::int32_t> values, std::size_t n) {
    return n < values.size() ? values[n] : 0;
}

void advance(RandomState128& state, std::uint32_t steps) {
    for (std::uint32_t i = 0; i < steps; ++i) {
        XorShift128Next(state);
    }
}

}  // namespace

RandomState128 derive_seed_block(std::span<const std::int32_t> values) {
    RandomState128 seeds{};
    for (std::size_t i = 0; i < 4; ++i) {
        seeds[i] = static_cast<std::uint32_t>(value_at(values, 8 + i));
    }
    const bool long_enough = values.size() > 7;
    const std::uint32_t h = static_cast<std::uint32_t>(value_at(values, 6)) >> 16;
    const std::int32_t k = value_at(values, 7);
    // The mask keeps n within 3 to 34. With h = 5 and k = 9, 5 ^ 9 = 12 gives n = 15, and 9 % 7 =
    // 2 below exchanges words 0 and 2.
    const std::uint32_t n = ((long_enough ? h ^ static_cast<std::uint32_t>(k) : h) & 31u) + 3u;
    advance(seeds, n);
    if (long_enough) {
        static constexpr std::pair<std::size_t, std::size_t> exchanges[] = {{0, 1}, {0, 2}, {0, 3},
                                                                            {1, 2}, {1, 3}, {2, 3}};
        const std::int32_t remainder = k % 7;
        if (remainder > 0) {
            const auto& [first, second] = exchanges[remainder - 1];
            std::swap(seeds[first], seeds[second]);
        }
    }
    advance(seeds, n);
    // Steps and exchanges keep a zero block zero, so one test at the end suffices.
    if (seeds == RandomState128{}) {
        seeds = fallback_seed_block;
    }
    return seeds;
}

presentation_random_t derive_presentation_random(const RandomState128& seeds) {
    Xorshift::xorshift_t<64> generator = derive_generator(seeds, presentation_recipe);
    presentation_random_t out;
    const std::uint32_t first = generator();
    out.scatter.set_state(first != 0 ? first : 2463534242u);
    // List order decides which outputs each block gets; a fallback draws nothing extra, so later
    // blocks are unaffected.
    for (RandomState128* block : {&out.voice, &out.effects, &out.scene}) {
        for (std::uint32_t& word : *block)
            word = generator();
        if (*block == RandomState128{})
            *block = fallback_seed_block;
    }
    return out;
}

}  // namespace tavrin::battle
