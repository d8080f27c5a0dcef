#pragma once

// The view of the last 3D pass as render nodes read it: viewport, matrices
// and the camera they came from, refreshed from the device owner once per
// pass. The camera data is recomputed only when the viewport, the view or
// the projection changed; the version then moves, so users may cache
// anything projected with the view until it does.
//
// User-interface thread only.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "device/gfx/d3d_constants.h"

namespace tavrin::graphic {

// The current view: what render contexts point at.
struct view_t {
    D3DVIEWPORT9 viewport{};
    D3DXMATRIXA16 view;
    D3DXMATRIXA16 projection;
    D3DXMATRIXA16 identity;
    D3DXMATRIXA16 view_projection;  // view x projection
    // Copied from the device owner: projection parameters, look-at point,
    // eye and up vector.
    float fov = 0.0f;
    float aspect = 0.0f;
    float near_z = 0.0f;
    float far_z = 0.0f;
    D3DXVECTOR3 at;
    D3DXVECTOR3 eye;
    D3DXVECTOR3 up;
    // The camera's yaw and pitch (radians) and distance from eye to look-at;
    // the pitch is pi/2 when the distance is 0.
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;
    D3DXVECTOR3 direction;   // unit vector from eye to look-at (0 at distance 0)
    D3DXVECTOR3 horizontal;  // its unit part with y = 0 (0 when straight up or down)
};

class view_snapshot_t {
public:
    view_snapshot_t();

    // Reads viewport, view and projection from the device owner's copies.
    // When any differs from the stored ones, stores them, moves the version
    // (never to 0) and recomputes the camera data. Nothing without an owner.
    void refresh();
    // The same with given values (the device owner's camera copies as
    // `at`, `eye`, `up` and the projection parameters as last set).
    void refresh(const D3DVIEWPORT9& viewport, const D3DXMATRIX& view, const D3DXMATRIX& projection,
                 const D3DXVECTOR3& at, const D3DXVECTOR3& eye, const D3DXVECTOR3& up,
                 const float perspective[4]);

    std::int32_t version() const { return version_; }
    const view_t& current() const { return current_; }
    // The viewport and view x projection of the last change.
    const D3DVIEWPORT9& changed_viewport() const { return changed_viewport_; }
    const D3DXMATRIXA16& changed_view_projection() const { return changed_view_projection_; }

private:
    std::int32_t version_ = 1;
    D3DVIEWPORT9 changed_viewport_{};
    D3DXMATRIXA16 changed_view_projection_;
    view_t current_;
    bool stored_ = false;
};

// The process-wide snapshot the 3D passes refresh.
view_snapshot_t& view_snapshot();

}  // namespace tavrin::graphic
