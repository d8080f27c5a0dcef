#pragma once

// The record an enemy turns into while its passive groups hold 0x24000019:
// the unit id that its AI state's item pool names.

#include <cstdint>

#include "base/string.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct transform_target_t {
    // The target's unit name (battle text group 1 of its id).
    basic_string_t<char16_t> text;
    // 3 with a target, else 0.
    std::int32_t marker = 0;
    // Null: no target.
    const info::unitinf_t* record = nullptr;
};

// The enemy's AI state (made on first use) keeps an item pool, made from
// the unit on first use; its unit id names the target. Empty when that id
// has no unit record.
transform_target_t transform_target_of(unit::unit_t& enemy);

}  // namespace tavrin::battle::logic
