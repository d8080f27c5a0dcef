#pragma once

// What the facade's camera callbacks do to the 3D scene when they run. The
// scene's target camera record (look-at point, orbit distance, pitch, yaw)
// and its perspective record (lens 0: field of view, lens 1: aspect) are
// written copy-on-write; each value has a paired approach rate in the
// scene's current environment (camera_damping, projection_damping), whose
// default is the scene's default rate record. The stored base values are
// the ones loaded with the field.
//
// A NaN value stands for one not given. Frame thread only.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::core {
class has_3d_t;
}

namespace tavrin::Interface {

class implement_t;

// The indexes of implement_t::restore_flags.
enum restore_flag_t : std::int32_t {
    kRestoreDistance = 0,
    kRestorePitch = 1,
    kRestoreYaw = 2,
    kRestoreLens0 = 3,
    kRestoreLens1 = 4,
};

// Nothing when a component of `point` is NaN. Otherwise the look-at point
// becomes `point` and its paired rates (s, s, s), or the default rates when
// s is NaN. `camera_look` does the same through the scene's own setters.
void camera_target(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point, float s);
void camera_look(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point, float s);
// Nothing when a component of `point` is NaN. The paired rates are
// `paired` when it has no NaN, the default look-at rates when it is all
// NaN, else `paired` with each NaN component taken from the default
// look-at rates (camera_point) or from the eye of the default rate record
// (camera_eye).
void camera_point(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point,
                  const D3DXVECTOR3& paired);
void camera_eye(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point, const D3DXVECTOR3& paired);

// One orbit or lens parameter (`flag` its restore flag) set to `value` with
// the paired rate `paired`: a value sets the flag; a NaN value with the flag
// set clears it and takes the stored base value (restore once); a NaN value
// with the flag clear does nothing. A NaN paired rate is the default rate.
void camera_parameter(tavrin::core::has_3d_t& scene, implement_t& state, restore_flag_t flag,
                      float value, float paired);

// The look-at point of both the target and the current camera becomes
// `point` at once and a pending flight of the eye is dropped. A point with
// a NaN component (an unset cell) changes nothing: NaN would stay in the
// camera for good.
void place_camera(tavrin::core::has_3d_t& scene, const D3DXVECTOR3& point);

// Appends the shake entry {strength, strength, 0, duration}.
void add_shake(tavrin::core::has_3d_t& scene, float strength, double duration);

// The world point the camera looks at for a cell, a floor point and a
// rectangle's centre on the current floor: height `h`, or 0 when h is NaN;
// an unset cell coordinate gives NaN.
D3DXVECTOR3 cell_look_point(grid_cell_t cell, float h);
D3DXVECTOR3 floor_look_point(floor_point_t point, float h);
D3DXVECTOR3 rect_look_point(grid_rect_t rect, float h);

}  // namespace tavrin::Interface
