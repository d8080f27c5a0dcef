#pragma once

// The registration of pending text substitutions (battle_globals_t::kept
// text_substitutions), which the message action consumes.
//
// User-interface thread only.

#include <cstdint>
#include <string_view>

namespace tavrin::battle {

struct battle_globals_t;

// How long a registered substitution waits for its message, in seconds.
inline constexpr double text_substitution_lifetime = 30.0;

// Appends {now on the high-resolution clock, owner, key, placeholder,
// colour, text} to the list.
void register_text_substitution(battle_globals_t& globals, std::int32_t owner, std::int32_t key,
                                std::int32_t placeholder, std::u16string_view colour,
                                std::u16string_view text);

}  // namespace tavrin::battle
