#pragma once

// Small numeric helpers shared by animation, game rules, cameras, picking and
// mesh collision. Vectors and matrices follow base/d3dx_math.h: row vectors,
// left-handed, single precision.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/math/d3dx_math.h"
#include "platform/win32_types.h"

namespace tavrin {

// Truncation toward zero, saturated to the 32-bit range; NaN gives 0.
inline std::int32_t SaturatingTruncate(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

// Easing curve `curve` (1..31) at t; t is used as given (the curves are made
// for 0..1, where most run from 0 to 1). Curve 31 is the constant 1; 0,
// negative and larger numbers give t unchanged. Double precision throughout.
double ease(int curve, double t);

// A six-band remap of a 0..1 value with a three-way decision, used by item
// identification and battle rules.
struct band_curve_t {
    bool invert = false;
    int level = 0;

    // Maps x linearly inside its band (outer bands 0..0.15 and 0.85..1,
    // middle bands up to 0.3 and from 0.7, inner bands up to 0.45 and from
    // 0.55, centre 0.45..0.55 unchanged) and returns whether that band counts
    // at `level`: the outer bands from level 1, the middle ones from level 2,
    // the centre from level 3, the inner bands never.
    static bool remap(double& x, int level);

    // -1, 0 or 1 for x: -1 at or below 0, 1 at or above 1; otherwise 0 when
    // x's band does not count at this level, else decided by the remapped x
    // (low side -1 or 0, high side 0 or 1, centre -1 or 1, by `invert`).
    int direction(double x) const;
};

// The next float above x: NaN and +infinity unchanged, +0 and -0 give the
// smallest positive subnormal, -infinity gives the lowest finite float.
float next_float_up(float x);

// The largest double below x: NaN and -infinity unchanged, +0 and -0 give
// the negative subnormal of least magnitude, +infinity gives the largest
// finite double.
double next_down(double x);

// Rounding to the nearest integer with ties to even, in the game's steps: add
// 0.5 to a non-negative x (-0.5 to a negative one), take the floor of a
// non-negative sum and the ceiling of a negative one; when x minus its floor
// is exactly 0.5 and the result is odd, step back towards zero. The sum is
// formed in the argument's precision. 2.5 gives 2, 3.5 gives 4, -0.5 gives 0,
// -1.5 gives -2. NaN and infinities come back unchanged, and so do values of
// 2^23 (float) or 2^52 (double) and above, which are whole already (the steps
// would move an odd one up by one there).
float round_half_even(float x);
double round_half_even(double x);

// v reduced modulo 8 into 0..7; a negative v is first raised by whole
// multiples of 8 (so -1 gives 7 and -8 gives 0).
std::int32_t reduce_modulo_8(std::int64_t v);

// Wraps values into [0, period).
struct periodic_t {
    float period;

    // x wrapped into [0, period): NaN when x or the period is NaN; 0 for a
    // period of 0 or less; NaN for an infinite period; +infinity gives the
    // period and -infinity 0; a negative x is first raised by
    // period x (floor(-x / period) + 1) in single precision; then the
    // remainder of the division by the period, taken in double precision
    // and narrowed.
    float wrap(float x) const;
};

// The period of angles: 2 pi in single precision (0x40C90FDB).
inline constexpr periodic_t angle_period{6.2831855f};

// The parabola y = a (x + shift)^2 + b (x + shift) + c through three points.
struct quadratic_fit_t {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float shift = 0.0f;

    // The curve at x, in single precision.
    float at(float x) const;
};

// The parabola through (x0, y0), (x1, y1), (x2, y2). The shift starts at 0
// and grows by 1 while x0 + shift or x1 + shift is 0 (x2 is not tested);
// the 3 x 3 system of rows (u^2, u, 1 | y), u = x + shift, is solved by
// Gauss-Jordan elimination without row exchanges in single precision. A
// zero or non-finite pivot (two equal abscissas, say) or a non-finite
// solution gives the flat curve a = b = 0, c = y0 instead of infinities.
quadratic_fit_t fit_quadratic(float x0, float y0, float x1, float y1, float x2, float y2);

// The sphere around `count` points: the centre is their mean (summed in
// float, in order, then divided by the count) and the radius the largest
// distance from it. False, with `centre` and `radius` untouched, for no
// points, a null array, or a point, sum or radius that is not finite.
bool bounding_sphere(const D3DXVECTOR3* points, std::size_t count, D3DXVECTOR3& centre,
                     float& radius);

}  // namespace tavrin

// Places a point on an orbit about the origin: translation (0, 0, distance),
// then the tilt about X by `second`, then the turn about the vertical axis by
// `first` (radians). Zero arguments leave their factor out.
D3DXMATRIX* OrbitMatrix(D3DXMATRIX* out, float first, float second, float distance);

// The origin placed by OrbitMatrix with the same arguments.
D3DXVECTOR3* OrbitPosition(D3DXVECTOR3* out, float first, float second, float distance);

// The rotation step of RotateFromTo: the axis a x b (not normalised) and
// the angle that turn unit direction a into b. When the axis is shorter than
// 1e-6 (parallel directions) it becomes (a.z, 0, -a.x), or (-a.y, a.x, 0)
// when that too is shorter, with angle 0; the angle becomes pi minus itself
// when a . b < 0 (opposite directions: a half turn). Returns `axis`.
float* AxisAngleBetween(const float a[3], const float b[3], float axis[3], float* angle);

// A rotation that turns unit direction a into b, followed by the one that
// turns the turned c into d. Opposite directions turn by pi about an axis
// perpendicular to them.
D3DXMATRIX* RotateFromTo(D3DXMATRIX* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                         const D3DXVECTOR3* c, const D3DXVECTOR3* d);

// The unit part of v perpendicular to the unit normal n. When v is (nearly)
// parallel to n, the Y axis projected onto the plane instead, or the Z axis
// when n is the Y axis.
D3DXVECTOR3* ProjectOntoPlane(D3DXVECTOR3* out, const D3DXVECTOR3* n, const D3DXVECTOR3* v);

// The device state a pick ray is made from.
struct PickCamera {
    std::uint32_t back_buffer_width = 0;
    std::uint32_t back_buffer_height = 0;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    D3DXMATRIX world;
};

// The pick ray through screen pixel (x, y) in world (object) space: origin and
// direction (not unit length; its view-space z is 1). `rect` is the area the
// scene is drawn into, null for the whole back buffer; x and y are not offset
// by its left and top. Always returns 1. A degenerate area or projection
// gives 0 for that screen coordinate, and a singular world * view leaves the
// ray in view space.
int UnprojectPoint(D3DXVECTOR3* origin, D3DXVECTOR3* direction, int x, int y, const RECT* rect,
                   const PickCamera& camera);

// Whether p lies inside triangle a b c seen from above (x and z only), edges
// included. A triangle of zero area contains nothing.
bool PointInTriangleXZ(const D3DXVECTOR3* p, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                       const D3DXVECTOR3* c);

// Closest points of the lines p0 + s (p1 - p0) and q0 + t (q1 - q0), with s and
// t unlimited (callers test them against 0..1). Returns 1, or 0 for parallel
// lines, whose points are then the nearest ones to the other line's start. A
// line of zero length takes the parameter 0 there.
int ClosestPointsOfSegments(D3DXVECTOR3* out_p, D3DXVECTOR3* out_q, float* out_s, float* out_t,
                            const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* q0,
                            const D3DXVECTOR3* q1);

// The heading of v in the XZ plane, atan2(z, x), in [0, 2 pi).
double WrapAngle2Pi(const D3DXVECTOR3* v);
