#pragma once

// Shared scene values of the graphics helpers: the identity matrix, the
// default viewport, the default camera and perspective and the view and
// projection matrices made from them. Shared values are copy-on-write: a
// holder that wants to change one asks for a writable copy.
//
// The defaults are built on first use; the user-interface thread uses them.

#include <memory>

#include "base/math/d3dx_math.h"

namespace tavrin::graphic {

// A camera orbiting its target: the eye is the target plus the point
// (0, 0, -distance) turned by `pitch` about the x axis, then by `yaw` about
// the y axis (angles in radians).
struct raw_camera_t {
    float target_x;
    float target_y;
    float target_z;
    float yaw;
    float pitch;
    float distance;
};

// A perspective: vertical field of view (radians), aspect, near and far.
struct raw_perspective_t {
    float fov;
    float aspect;
    float near_z;
    float far_z;
};

// The default camera looks at the origin from (0, 100, -100): yaw 0, pitch
// 45 degrees, distance 100 x sqrt(2). The default perspective: a quarter pi,
// aspect 1, near 1, far 2000.
const std::shared_ptr<raw_camera_t>& default_camera();
const std::shared_ptr<raw_perspective_t>& default_perspective();

// A new shared camera of {a, b} (target, then yaw, pitch, distance) put into
// `target`, releasing the record it held.
void assign_camera(std::shared_ptr<raw_camera_t>& target, const D3DXVECTOR3& a,
                   const D3DXVECTOR3& b);
// A new shared camera of {a, b}.
std::shared_ptr<raw_camera_t> make_camera(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// A new shared copy of `record` put into `target`.
void assign_perspective(std::shared_ptr<raw_perspective_t>& target,
                        const raw_perspective_t& record);

// The holder's camera when it is the only owner; otherwise the holder gets a
// new copy (all zero when it held none) and that is returned.
raw_camera_t* writable_camera(std::shared_ptr<raw_camera_t>& holder);

// The same copy-on-write access for a perspective (zeroed when the holder
// held none).
raw_perspective_t* writable_projection(std::shared_ptr<raw_perspective_t>& holder);

// The eye of `camera`.
D3DXVECTOR3 camera_eye(const raw_camera_t& camera);

// The constant identity matrix, shared without ever being freed.
std::shared_ptr<const D3DXMATRIXA16> identity_matrix();

// The shared identity matrix object when x and y are both 0 (compared
// exactly, so -0 counts as 0); otherwise a new matrix moving by (x, y, 0).
std::shared_ptr<const D3DXMATRIXA16> translation_matrix(float x, float y);

// Splits `m` into scale, rotation and translation. The shared identity
// object gives (1, 1, 1), the identity rotation and 0 without computing.
// False for a singular matrix (its upper 3 x 3 has determinant 0) or one
// D3DXMatrixDecompose refuses; the outputs are then unspecified.
bool decompose(const std::shared_ptr<const D3DXMATRIXA16>& m, D3DXVECTOR3* scale,
               D3DXQUATERNION* rotation, D3DXVECTOR3* translation);

// The default viewport {0, 0, width, height, 0, 1}: the back buffer of the
// device owner's presentation parameters when the first call is made, or
// 1280 x 720 before there is an owner. Built once by init_default_viewport,
// which the first default_viewport call runs.
std::shared_ptr<const D3DVIEWPORT9> default_viewport();
void init_default_viewport();

// Builds the look-at view of the default camera (up (0, 1, 0)) into a new
// shared matrix that replaces the shared default view.
void make_default_view();
// Builds the left-handed perspective projection of the default perspective,
// scaled so that its _34 is 1 (unless it is 0), into a new shared matrix
// that replaces the shared default projection.
void make_default_projection();
// The shared default view and projection; made on first use.
std::shared_ptr<const D3DXMATRIXA16> default_view();
std::shared_ptr<const D3DXMATRIXA16> default_projection();

}  // namespace tavrin::graphic
