#pragma once

// What the effect view and camera read from and set on the drawing device:
// the camera and matrices the device owner keeps, the viewport, render
// states, and the camera setter. The process's one (over the device owner)
// is made by effect_runtime_install.cpp; tests hand in their own.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_constants.h"

namespace gfx {
class Device;
}

namespace tavrin::effect {

// The device owner's camera as last set, with its view and projection
// matrices.
struct device_camera_t {
    D3DXVECTOR3 eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 look_at{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    D3DXMATRIX view;
    D3DXMATRIX projection;
};

// The world, view and projection transforms as the device owner keeps them.
struct device_transforms_t {
    D3DXMATRIX world;
    D3DXMATRIX view;
    D3DXMATRIX projection;
};

class effect_device_t {
public:
    virtual ~effect_device_t() = default;

    // False, with `out` untouched, when there is no device owner.
    virtual bool camera(device_camera_t& out) = 0;
    // False, with `out` untouched, when there is no device or the read fails.
    virtual bool viewport(D3DVIEWPORT9& out) = 0;
    virtual bool render_state(D3DRENDERSTATETYPE state, std::uint32_t& value) = 0;
    // Sets the camera (D3D_SetCamera): the owner keeps the three vectors and
    // the device gets the left-handed look-at view.
    virtual void set_camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at,
                            const D3DXVECTOR3& up) = 0;
    // The device effects draw on: the owner's, on which the state guards of
    // device/texture/graphic_guards.h work too. Null when there is none.
    virtual gfx::Device* draw_device() = 0;
    // Sets D3DTS_WORLD, the owner keeping its copy (D3D_SetTransform).
    virtual void set_world(const D3DXMATRIX& world) = 0;
    // The owner's world, view and projection transforms. False, with `out`
    // untouched, when there is no device owner.
    virtual bool transforms(device_transforms_t& out) = 0;
    // Sets a transform, the owner keeping its copy (D3D_SetTransform).
    virtual void set_transform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX& matrix) = 0;
    // Sets a left-handed perspective projection of vertical field of view
    // `fov` (radians), the owner keeping the four values (D3D_SetProjection).
    virtual void set_projection(float fov, float aspect, float near_plane, float far_plane) = 0;
};

}  // namespace tavrin::effect
