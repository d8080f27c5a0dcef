#pragma once

// Fitting the shadow map's light view and projection to what the camera
// sees (light space perspective shadow maps with a near distance of 10):
// the focused body is the camera's view volume clipped to the scene's box,
// extended toward the light to the box's edge; the light looks along its
// direction with the view direction as its up vector, and a perspective
// warp along that up vector spends the map's texels where the camera looks.

#include <cstddef>
#include <vector>

#include "base/math/d3dx_math.h"

namespace tavrin::field {

// What a fit takes, all in world space.
struct shadow_fit_input_t {
    D3DXVECTOR3 eye;
    D3DXVECTOR3 look_at;
    D3DXMATRIX view;              // the camera's
    D3DXMATRIX projection;        // the camera's
    D3DXVECTOR3 light_direction;  // the way the light travels; any length
    D3DXVECTOR3 box_min;          // the scene's box, which holds the eye
    D3DXVECTOR3 box_max;
};

// What a fit gives: the two matrices and the warp's figures (double).
struct shadow_fit_t {
    D3DXMATRIX light_view;
    D3DXMATRIX light_projection;
    double sin_gamma = 0.0;  // sine of the angle between view and light
    double z_n = 0.0;        // 10 / sin_gamma
    double d = 0.0;          // the body's depth along the up vector
    double n = 0.0;          // the warp's near and far distances
    double f = 0.0;
    std::size_t body_points = 0;
};

// The camera's view volume (the inverse of `view_projection` applied to the
// unit volume x, y in -1..1, z in 0..1) clipped to the box from `box_min` to
// `box_max`: the corners of the clipped body, each followed by the point
// where the ray from it toward the light (against `light_direction`, unit
// length) leaves the box. Empty when the volume misses the box or the
// matrix has no inverse.
std::vector<D3DXVECTOR3> FocusedBody(const D3DXMATRIX& view_projection, const D3DXVECTOR3& box_min,
                                     const D3DXVECTOR3& box_max,
                                     const D3DXVECTOR3& light_direction);

// Fits the light's view and projection. False, with `out` unchanged, when
// no fit exists: the view along the light (sin_gamma 0, whose warp would
// divide by zero), a zero view or light direction, an empty focused body
// (an orthographic projection of an empty box), or matrices that come out
// not finite; the caller then keeps the matrices it has.
bool FitLightSpace(const shadow_fit_input_t& in, shadow_fit_t& out);

}  // namespace tavrin::field
