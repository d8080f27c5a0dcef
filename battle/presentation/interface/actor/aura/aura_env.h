#pragma once

// What the auras and marks of a battle read of the process, handed in by
// the actors port's installation: the effect runtime they spawn through,
// the single-effect table their sizes come from, the pull toward the
// camera eye, and the view, screen scale and letterboxed content rectangle
// the marks are placed with. A null pointer reads as none: nothing is
// spawned, every row is missing, nothing is pulled, marks stay transparent;
// scale 1 and no letterbox.

#include <functional>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/effect/effect_rows.h"
#include "platform/win32_types.h"

namespace tavrin::effect {
class runtime_port_t;
}
namespace tavrin::graphic {
struct view_t;
}

namespace tavrin::Interface {

struct aura_env_t {
    tavrin::effect::runtime_port_t* effects = nullptr;
    singly_table_t* singly = nullptr;
    // Moves `position` up to `distance` nearer the camera eye, never nearer
    // than 5 units, shrinking `factor` in the same ratio.
    std::function<bool(D3DXVECTOR3& position, float& factor, float distance)> pull;
    const tavrin::graphic::view_t* view = nullptr;
    const double* screen_scale = nullptr;
    const RECT* content = nullptr;

    double scale() const { return screen_scale != nullptr ? *screen_scale : 1.0; }
    // The row of `id`, or null.
    const singlyinf_t* row(std::int32_t id) const;
};

}  // namespace tavrin::Interface
