// Orbits, direction-to-direction rotations, plane projection, pick rays and
// the collision tests.

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/math/math_helpers.h"

namespace {

// The rotation that turns unit direction a into b.
D3DXMATRIX RotationBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 axis;
    float angle = 0.0f;
    // Passing &a.x as an array relies on x, y and z being three adjacent floats. The axis comes
    // back unnormalised, so the rotation call below must use only its direction.
    AxisAngleBetween(&a.x, &b.x, &axis.x, &angle);
    D3DXMATRIX r;
    D3DXMatrixRotationAxis(&r, &axis, angle);
    return r;
}

// Screen pixel count to the divisor of the pick formula: the full size times
// the area's share of it, in double precision, truncated toward zero. A zero
// full size, and values beyond the int range, give 0.
int PickDivisor(std::int64_t area, std::uint32_t full) {
    if (full == 0) {
        return 0;
    }
    // Not the same as using the area directly: the quotient and product round, and truncation can
    // then lose a pixel, as when 1 of 49 gives 0.
    const double share = static_cast<double>(full) * (static_cast<double>(area) / full);
    if (!(std::abs(share) < 2147483648.0)) {
        return 0;
    }
    return static_cast<int>(share);
}

// (2 pixel / size - 1) / scale; a zero size or scale gives 0.
float ViewSlope(int pixel, int size, float scale) {
    if (size == 0 || scale == 0.0f) {
        return 0.0f;
    }
    // Puts the pixel on a -1..1 scale, then undoes the projection's scaling to get the sideways
    // step per unit of depth: pixel 600 of 800 with scale 2 gives 0.5 / 2 = 0.25.
    return (2.0f * static_cast<float>(pixel) / static_cast<float>(size) - 1.0f) / scale;
}

}  // namespace

D3DXMATRIX* OrbitMatrix(D3DXMATRIX* out, float first, float second, float distance) {
    D3DXMATRIX m;
    if (distance == 0.0f) {
        D3DXMatrixIdentity(&m);
    } else {
        D3DXMatrixTranslation(&m, 0.0f, 0.0f, distance);
    }
    D3DXMATRIX r;
    if (second != 0.0f) {
        // With row vectors the right-hand factor acts last, so the offset point swings around the
        // origin instead of turning on the spot. Distance 5 with a tilt of pi / 2 puts it at about
        // (0, -5, 0).
        m *= *D3DXMatrixRotationX(&r, second);
    }
    if (first != 0.0f) {
        m *= *D3DXMatrixRotationY(&r, first);
    }
    *out = m;
    return out;
}

D3DXVECTOR3* OrbitPosition(D3DXVECTOR3* out, float first, float second, float distance) {
    D3DXMATRIX m;
    OrbitMatrix(&m, first, second, distance);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    return D3DXVec3TransformCoord(out, &origin, &m);
}

float* AxisAngleBetween(const float a[3], const float b[3], float axis[3], float* angle) {
    // Both inputs are copied before anything is written, so axis may share storage with a or b.
    const D3DXVECTOR3 va(a[0], a[1], a[2]);
    const D3DXVECTOR3 vb(b[0], b[1], b[2]);
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &va, &vb);
    const float length = D3DXVec3Length(&cross);
    float turn = 0.0f;
    if (length >= 1e-6f) {
        // Rounding can make |a x b| of perpendicular unit vectors exceed 1 by an
        // ulp, where asin has no value; such a pair is a quarter turn apart.
        turn = std::asin(std::min(length, 1.0f));
    } else {
        cross = D3DXVECTOR3(va.z, 0.0f, -va.x);  // (0, 1, 0) x a
        if (D3DXVec3Length(&cross) < 1e-6f) {
            cross = D3DXVECTOR3(-va.y, va.x, 0.0f);  // (0, 0, 1) x a
        }
    }
    // The sine cannot tell an angle from its supplement, so the sign of the dot product decides.
    // Directions 120 degrees apart have a sine of 0.866, asin gives 60 degrees, and the
    // subtraction restores 120.
    if (D3DXVec3Dot(&va, &vb) < 0.0f) {
        turn = 3.1415927f - turn;
    }
    axis[0] = cross.x;
    axis[1] = cross.y;
    axis[2] = cross.z;
    *angle = turn;
    return axis;
}

D3DXMATRIX* RotateFromTo(D3DXMATRIX* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                         const D3DXVECTOR3* c, const D3DXVECTOR3* d) {
    const D3DXMATRIX first = RotationBetween(*a, *b);
    D3DXVECTOR3 turned_c;
    D3DXVec3TransformNormal(&turned_c, c, &first);
    // Measured from where the first rotation leaves c, not from c itself. If turned c and d are
    // both perpendicular to b and not parallel, this second axis lies along b and a stays on b;
    // otherwise the second step can move it off again.
    const D3DXMATRIX second = RotationBetween(turned_c, *d);
    return D3DXMatrixMultiply(out, &first, &second);
}

D3DXVECTOR3* ProjectOntoPlane(D3DXVECTOR3* out, const D3DXVECTOR3* n, const D3DXVECTOR3* v) {
    const D3DXVECTOR3 normal = *n;
    D3DXVECTOR3 p = *v - normal * D3DXVec3Dot(v, &normal);
    if (D3DXVec3Length(&p) < 1e-6f) {
        // A unit normal cannot lie along both Y and Z, so one of the two fallbacks has a usable
        // length and the final division does not meet zero.
        p = D3DXVECTOR3(0.0f, 1.0f, 0.0f) - normal * normal.y;
        if (D3DXVec3Length(&p) < 1e-6f) {
            p = D3DXVECTOR3(0.0f, 0.0f, 1.0f) - normal * normal.z;
        }
    }
    *out = p / D3DXVec3Length(&p);
    return out;
}

int UnprojectPoint(D3DXVECTOR3* origin, D3DXVECTOR3* direction, int x, int y, const RECT* rect,
                   const PickCamera& camera) {
    const std::uint32_t full_w = camera.back_buffer_width;
    const std::uint32_t full_h = camera.back_buffer_height;
    // Widened to 64 bits before subtracting, so extreme rectangle edges cannot overflow.
    const std::int64_t area_w =
        rect ? std::int64_t{rect->right} - rect->left : std::int64_t{full_w};
    const std::int64_t area_h =
        rect ? std::int64_t{rect->bottom} - rect->top : std::int64_t{full_h};
    const float vx = ViewSlope(x, PickDivisor(area_w, full_w), camera.projection._11);
    // Negated because pixel rows count downwards while view-space y points up.
    const float vy = -ViewSlope(y, PickDivisor(area_h, full_h), camera.projection._22);

    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &camera.world, &camera.view);
    // The inverse carries view space back to object space. The direction is (vx, vy, 1) through
    // its upper three rows, without translation; the origin is its fourth row, which is where the
    // eye sits.
    if (!D3DXMatrixInverse(&m, nullptr, &m)) {
        D3DXMatrixIdentity(&m);
    }
    *direction = D3DXVECTOR3(vx * m._11 + vy * m._21 + m._31, vx * m._12 + vy * m._22 + m._32,
                             vx * m._13 + vy * m._23 + m._33);
    *origin = D3DXVECTOR3(m._41, m._42, m._43);
    return 1;
}

bool PointInTriangleXZ(const D3DXVECTOR3* p, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                       const D3DXVECTOR3* c) {
    const float d = (a->x - b->x) * (c->z - b->z) - (c->x - b->x) * (a->z - b->z);
    if (d == 0.0f) {
        return false;
    }
    // u is the weight of a and v that of c, both measured from b, whose own weight is 1 - u - v.
    // Dividing by the signed d makes either winding work. In (x, z), with b (0, 0), a (4, 0), c
    // (0, 4) and p (1, 1), both weights are 0.25.
    const float u = ((p->x - b->x) * (c->z - b->z) - (c->x - b->x) * (p->z - b->z)) / d;
    // Written as a negation so that NaN is rejected too.
    if (!(u >= 0.0f)) {
        return false;
    }
    const float v = ((p->x - b->x) * (a->z - b->z) - (a->x - b->x) * (p->z - b->z)) / -d;
    return v >= 0.0f && u + v <= 1.0f;
}

int ClosestPointsOfSegments(D3DXVECTOR3* out_p, D3DXVECTOR3* out_q, float* out_s, float* out_t,
                            const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* q0,
                            const D3DXVECTOR3* q1) {
    const D3DXVECTOR3 d1 = *p1 - *p0;
    const D3DXVECTOR3 d2 = *q1 - *q0;
    const D3DXVECTOR3 w = *p0 - *q0;
    const float a = D3DXVec3Dot(&d1, &d1);
    const float b = D3DXVec3Dot(&d1, &d2);
    const float e = D3DXVec3Dot(&d2, &d2);
    const float c = D3DXVec3Dot(&d1, &w);
    const float f = D3DXVec3Dot(&d2, &w);
    // Equals the squared product of both lengths and the sine of the angle between them, so it
    // vanishes for parallel lines and also when either line has zero length.
    const float denom = a * e - b * b;
    const bool parallel = std::abs(denom) <= std::numeric_limits<float>::min();
    float s;
    float t;
    if (!parallel) {
        // Solves a s - b t = -c and b s - e t = -f, which make the joining vector perpendicular to
        // both lines. For (0,0,0)-(2,0,0) and (1,1,-1)-(1,1,1), s and t are both 8 / 16 = 0.5.
        s = (b * f - e * c) / denom;
        t = (a * f - b * c) / denom;
    } else {
        // A zero-length line is a point: its only parameter is 0 (the plain
        // quotient would be 0/0).
        s = a == 0.0f ? 0.0f : -c / a;
        t = e == 0.0f ? 0.0f : f / e;
    }
    *out_p = *p0 + d1 * s;
    *out_q = *q0 + d2 * t;
    *out_s = s;
    *out_t = t;
    return parallel ? 0 : 1;
}

double WrapAngle2Pi(const D3DXVECTOR3* v) {
    constexpr double kTwoPiFloat = 6.2831854820251465;  // 2 pi rounded to float
    double a = static_cast<double>(std::atan2(v->z, v->x));
    while (a < 0.0) {
        a += kTwoPiFloat;
    }
    // Adding the period to a tiny negative angle can round to the period itself; the remainder
    // turns that into 0 and keeps the upper end excluded.
    return std::fmod(a, kTwoPiFloat);
}
