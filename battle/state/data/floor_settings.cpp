/*
 * Allocates the zeroed flag words and rebuilds the combined word from the base words and
 * modifiers.
 */
#include "battle/state/data/floor_settings.h"

namespace tavrin::battle {

floor_settings_t::floor_settings_t(bool difficulty_flag)
    : words(std::make_unique<std::array<std::uint32_t, 5>>()) {
    if (difficulty_flag) {
        base(1) |= difficulty_bits;
        recompute_flags();
    }
}

void floor_settings_t::recompute_flags() {
    // Starting over from the base words lets a bit vanish once no base word or modifier holds it.
    std::uint32_t combined = base(1) | base(2) | base(3) | base(4);
    for (const floor_modifier_t& modifier : modifiers) {
        combined |= modifier.flags;
    }
    (*words)[0] = combined;
}

}  // namespace tavrin::battle
