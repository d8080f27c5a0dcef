#pragma once

// The smoke burst played where an actor is erased.

#include <cstdint>
#include <functional>

#include "base/math/d3dx_math.h"
#include "device/effect_runtime_port.h"

namespace tavrin::Interface {

// Eight grey smoke puffs of size 10n under the nested-spawn flag (restored
// afterwards): four at (x + U(-n, n), y + n + U(-n, n), z - 3.3), four at
// (x + U(-n, n), y + 2n + U(-n, n), z - 6.65), each puff's height drawn
// before its sideways offset from the process-wide xorshift128 state;
// equal bounds give the bound without a draw. Then the sound "sc113" at
// volume 1 through `sound` (none: silent).
void vanish_smoke_at(tavrin::effect::runtime_port_t& effects,
                     const std::function<void(const char16_t* name, float volume)>& sound,
                     const D3DXVECTOR3& position, std::int32_t size);

}  // namespace tavrin::Interface
