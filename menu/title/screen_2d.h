#pragma once

// The device state of the menus' flat drawing in screen pixels: identity
// transforms, no depth, culling, lighting or fog, alpha blending, the first
// stage modulating texture by vertex colour (the second off) and linear,
// clamped sampling.

namespace gfx {
class Device;
}

void PrepareScreen2D(gfx::Device* device);
