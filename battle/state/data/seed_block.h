#pragma once

// The battle's 128-bit seed block and the 64-bit generators derived from
// it. The block comes from integer variables 8 to 11 of the game data,
// stirred by the floor entry word (variable 6) and the floor id (variable
// 7); every named generator of the battle is Xorshift::make_from_seeds of
// the block with its own selector and step count.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/math/random.h"

namespace tavrin::battle {

// The block a zero block is replaced by (the fourth word 0, by design of
// the saved battles that carry it).
inline constexpr RandomState128 fallback_seed_block{123456789u, 362436069u, 521288629u, 0u};

// From the integer variables `values` (a variable beyond the end reads 0):
// words = variables 8 to 11; h = variable 6 >> 16 (unsigned), k = variable
// 7; n = ((h ^ k) & 31) + 3 when more than 7 variables exist, else (h & 31)
// + 3. n xorshift128 steps; then, with more than 7 variables, two words
// exchanged by k % 7 (the remainder keeps k's sign; 0 and negative ones
// exchange nothing): 1 {0,1}, 2 {0,2}, 3 {0,3}, 4 {1,2}, 5 {1,3}, 6 {2,3};
// n steps again; an all-zero block becomes fallback_seed_block.
RandomState128 derive_seed_block(std::span<const std::int32_t> values);

// The selector and step count of one derived generator.
struct generator_recipe_t {
    std::uint32_t a;
    std::uint32_t b;
};

inline constexpr generator_recipe_t placement_recipe{0, 3};     // "rlocate"
inline constexpr generator_recipe_t trap_recipe{30, 13};        // "rtrap"
inline constexpr generator_recipe_t relocation_recipe{16, 11};  // "reloc"
inline constexpr generator_recipe_t item_recipe{2, 5};          // "ritem"
inline constexpr generator_recipe_t acquisition_recipes[4] = {
    {16, 7}, {16, 11}, {16, 13}, {16, 17}};               // "racqs"
inline constexpr generator_recipe_t bomb_recipe{22, 17};  // "rbomb"
// The puppets' random starts, which the rules never draw from either.
inline constexpr generator_recipe_t puppet_recipe{26, 23};  // "rpuppet"

// The random yaw of the battle actors whose figures face a random way
// (held by the battle's actors port), which the rules never draw from.
inline constexpr generator_recipe_t actor_yaw_recipe{28, 29};  // "ryaw"

// The single effects' 32-bit xorshift state: the first output of its
// generator (0 becomes 2463534242), which the rules never draw from.
inline constexpr generator_recipe_t singly_recipe{20, 31};  // "rsingly"

// The presentation's own random numbers, which the rules never draw from:
// the scatter sequence's generator (also the one random_double_range takes),
// the voice pick's xorshift128 state, the effect runtime's xorshift128 state
// (handed to its port at battle start) and the 3D scene's, which a shaken
// view draws from. Derived from the battle's seed block at battle start, so
// a rerun of a battle presents alike.
struct presentation_random_t {
    Xorshift::xorshift_t<32> scatter{2463534242u};
    RandomState128 voice = fallback_seed_block;
    RandomState128 effects = fallback_seed_block;
    RandomState128 scene = fallback_seed_block;
};
inline constexpr generator_recipe_t presentation_recipe{24, 19};  // "rshow"

// Thirteen outputs of the generator of presentation_recipe, in order: the
// first the scatter state, outputs 2 to 5 the voice state, 6 to 9 the
// effects' state and 10 to 13 the scene's (a zero scatter state becomes
// 2463534242, a zero block fallback_seed_block). The later states only
// follow the earlier ones, so each state stays what it was before the
// later ones were added.
presentation_random_t derive_presentation_random(const RandomState128& seeds);

inline Xorshift::xorshift_t<64> derive_generator(const RandomState128& seeds,
                                                 generator_recipe_t recipe) {
    return Xorshift::make_from_seeds(seeds, recipe.a, recipe.b);
}

inline std::uint32_t derive_singly_state(const RandomState128& seeds) {
    const std::uint32_t state = derive_generator(seeds, singly_recipe).next();
    return state != 0 ? state : 2463534242u;
}

}  // namespace tavrin::battle
