#pragma once

// Billboards on a runtime whose view looks from (0, 0, -10) at the origin
// with a 45° field of view on a 1280 x 720 viewport (near 1, far 100), so a
// billboard at the origin lies at the screen's centre, 10 units away.

#include <cstdint>
#include <numbers>

#include "base/math/d3dx_math.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_fixture.h"
#include "effect/runtime/vertex_mgr.h"

namespace effect_testing {

inline tavrin::effect::BillboardParam billboard_param(std::uint32_t colour = 0xFFFFFFFFu,
                                                      float x = 0.0f, float y = 0.0f,
                                                      float z = 0.0f) {
    const float position[3] = {x, y, z};
    const float half[2] = {1.0f, 1.0f};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    tavrin::effect::BillboardParam param;
    tavrin::effect::InitBillboardParam(&param, position, half, colour, uv, 0.0f);
    return param;
}

// Points a fake device's camera at the origin from (0, 0, -10).
inline void aim_camera(fake_device_t& device) {
    device.state.eye = D3DXVECTOR3(0.0f, 0.0f, -10.0f);
    device.state.look_at = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    device.state.up = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&device.state.view, &device.state.eye, &device.state.look_at,
                       &device.state.up);
    D3DXMatrixPerspectiveFovLH(&device.state.projection, std::numbers::pi_v<float> / 4.0f,
                               1280.0f / 720.0f, 1.0f, 100.0f);
}

class billboard_test : public runtime_test {
protected:
    billboard_test() {
        aim_camera(device);
        runtime.view.Refresh(device);
    }

    // A plain billboard of `category`, registered.
    tavrin::effect::CBillboard* add(double lifetime = 1.0, std::int32_t category = 5,
                                    std::uint32_t colour = 0xFFFFFFFFu) {
        return tavrin::effect::CBillboard::Register(
            new tavrin::effect::CBillboard(runtime, billboard_param(colour), category, lifetime));
    }

    tavrin::effect::CVertexMgr* manager(std::int32_t category = 5) const {
        return runtime.vertex_managers[static_cast<std::size_t>(category)];
    }

    void step(double dt) { tavrin::effect::UpdateAllEffects(runtime, dt); }
};

}  // namespace effect_testing
