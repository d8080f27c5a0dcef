#pragma once

// The memory of the streak-limited yes/no draw of a computer-controlled
// unit (battle/rules/logic/ai/rules/ai_streak_draw.h): the last choice recorded
// and how many times in a row it was recorded. Made on first use; not
// saved.

#include <cstdint>

namespace tavrin::battle::logic {

struct pick_memory_t {
    std::uint8_t last_choice = 0;
    std::uint32_t repeat_count = 0;
};

}  // namespace tavrin::battle::logic
