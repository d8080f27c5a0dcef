#pragma once

// The streak-limited draw of the decision code: a weighted choice that
// remembers what it chose last, so that an unlikely outcome is not repeated
// too often in a row. The decision code uses it for the yes/no decisions of
// computer-controlled units whose second side byte has bit 1, with the
// memory held by the unit's decision state (ai_t::pick_memory).

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/random.h"
#include "battle/rules/unit/state/pick_memory.h"

namespace tavrin::battle::logic {

// {last choice, repeat count}; both 0 at creation.
using streak_memory_t = pick_memory_t;

// Puts a fresh memory into the slot (the old one, if any, is released).
void make_streak_memory(std::shared_ptr<streak_memory_t>& slot);

// One entry of the draw: its weight and its 8-bit choice.
struct streak_entry_t {
    double weight = 0.0;
    std::uint8_t choice = 0;

    friend bool operator==(const streak_entry_t&, const streak_entry_t&) = default;
};

// Draws a choice from `entries` (changed in place: entries of weight not
// above 0, NaN included, are dropped; two or more are sorted by weight,
// then choice, both descending).
// - Nothing left: `fallback`, the memory untouched, the generator unmoved.
// - One entry: its choice, recorded; the generator unmoved.
// - Otherwise the draws come from a copy of `generator`, which itself moves
//   exactly one step: x = u * next_down(total) walks the sorted entries. A
//   drawn choice c of share p < 0.5 that was also the last choice is drawn
//   again among the other choices when the band test of p at the repeat
//   count says so (a share up to 0.15 after one repeat, up to 0.3 after
//   two, above 0.45 after three; 0.3 to 0.45 never).
// Recording c: the repeat count grows when c equals the last choice, else c
// becomes the last choice with count 1.
std::uint8_t draw_without_streaks(streak_memory_t& memory, Xorshift::xorshift_t<64>& generator,
                                  std::vector<streak_entry_t>& entries, std::uint8_t fallback);

}  // namespace tavrin::battle::logic
