#pragma once

// The four 32-bit seed words typed on a command line ("--seed A,B,C,D"):
// the floor generator's seeds and the presentation's random words.

#include <string_view>

#include "base/math/random.h"

namespace screen_kit {

// "A,B,C,D": four unsigned 32-bit words, each decimal or "0x" hexadecimal.
// False (with `seed` partly written) for anything else: fewer or more
// words, an empty word, a sign, a word past 32 bits.
bool parse_seed_words(std::string_view text, RandomState128& seed);

}  // namespace screen_kit
