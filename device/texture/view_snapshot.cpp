/*
 * Holds a copy of the camera state and derives angles, distance and directions from it. A refresh
 * compares the incoming viewport and matrices with the stored ones and returns early when they
 * match; otherwise it moves the version and rebuilds the derived values from the eye and look-at
 * points.
 */
#include "device/texture/view_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "device/gfx/d3d_application.h"

namespace tavrin::graphic {

namespace {

bool same_viewport(const D3DVIEWPORT9& a, const D3DVIEWPORT9& b) {
    return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height &&
           a.MinZ == b.MinZ && a.MaxZ == b.MaxZ;
}

bool same_matrix(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    // Compares bits, not values: 0.0 and -0.0 count as a change, while a NaN with the same bits
    // does not.
    return std::memcmp(&a, &b, sizeof(float) * 16) == 0;
}

}  // namespace

view_snapshot_t::view_snapshot_t() {
    D3DXMatrixIdentity(&changed_view_projection_);
    D3DXMatrixIdentity(&current_.view);
    D3DXMatrixIdentity(&current_.projection);
    D3DXMatrixIdentity(&current_.identity);
    D3DXMatrixIdentity(&current_.view_projection);
}

void view_snapshot_t::refresh() {
    const D3DApplication* owner = g_D3DApplication;
    if (!owner)
        return;
    const float perspective[4] = {owner->projection_fov, owner->projection_aspect,
                                  owner->projection_near, owner->projection_far};
    refresh(owner->viewport, owner->view, owner->projection, owner->look_at, owner->eye, owner->up,
            perspective);
}

void view_snapshot_t::refresh(const D3DVIEWPORT9& viewport, const D3DXMATRIX& view,
                              const D3DXMATRIX& projection, const D3DXVECTOR3& at,
                              const D3DXVECTOR3& eye, const D3DXVECTOR3& up,
                              const float perspective[4]) {
    // The eye, look-at, up and perspective values are not compared, so a change in them alone is
    // not picked up. `stored_` lets the first call through even if its input equals the initial
    // values.
    if (stored_ && same_viewport(viewport, current_.viewport) && same_matrix(view, current_.view) &&
        same_matrix(projection, current_.projection))
        return;
    stored_ = true;
    if (++version_ == 0)
        version_ = 1;
    view_t& v = current_;
    v.viewport = viewport;
    v.view = view;
    v.projection = projection;
    D3DXMatrixMultiply(&v.view_projection, &v.view, &v.projection);
    changed_viewport_ = viewport;
    changed_view_projection_ = v.view_projection;
    v.fov = perspective[0];
    v.aspect = perspective[1];
    v.near_z = perspective[2];
    v.far_z = perspective[3];
    v.at = at;
    v.eye = eye;
    v.up = up;
    const D3DXVECTOR3 d(at.x - eye.x, at.y - eye.y, at.z - eye.z);
    v.distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Yaw is 0 along +z and grows towards +x; pitch is positive looking down. From eye (0, 10, 0)
    // to (0, 0, 10), d is (0, -10, 10), giving yaw 0 and pitch pi/4.
    v.yaw = std::atan2(d.x, d.z);
    if (v.distance == 0.0f) {
        v.pitch = std::numbers::pi_v<float> / 2.0f;
        v.direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        // Rounding can push the ratio just past 1, where asin would return NaN, hence the clamp.
        v.pitch = std::asin(std::clamp(-d.y / v.distance, -1.0f, 1.0f));
        v.direction = D3DXVECTOR3(d.x / v.distance, d.y / v.distance, d.z / v.distance);
    }
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    v.horizontal =
        flat == 0.0f ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : D3DXVECTOR3(d.x / flat, 0.0f, d.z / flat);
}

view_snapshot_t& view_snapshot() {
    static view_snapshot_t snapshot;
    return snapshot;
}

}  // namespace tavrin::graphic
