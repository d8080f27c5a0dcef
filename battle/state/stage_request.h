#pragma once

// What the stage loader hook (battle_hooks_t::load_stage) is handed.

#include <cstdint>
#include <string>

#include "base/math/random.h"
#include "core/scene.h"

namespace tavrin::battle {

// What the stage loader is handed when the 3D side loads a floor's field:
// the field work record to fill, the battle's seed block, the layout
// version, the field's name (UTF-8) and whether a saved battle is being
// restored.
struct stage_request_t {
    const core::has_3d_t::implement_t::load_t& work;
    const RandomState128& seeds;
    std::int32_t ver = 0;
    const std::string& name;
    bool restore = false;
};

}  // namespace tavrin::battle
