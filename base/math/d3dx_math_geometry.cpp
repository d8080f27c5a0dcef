// Planes, ray-triangle hits and bounding volumes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "base/math/d3dx_math.h"

// Evaluates planes, intersects them with lines, tests rays against triangles and boxes, and fits
// bounding volumes around strided positions. A plane holds the points where a*x + b*y + c*z + d is
// zero, so the builders store the negated dot product of a point and the normal in d.
// D3DXPlaneIntersectLine combines the two dot forms: the one with d for a point, the one without
// it for a direction. The bounding functions read each position through PositionAt and write their
// results only after the last read.
float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

// Takes v as a point (w = 1), so d counts. With a unit normal this is the signed distance: plane
// (0, 1, 0, -5) and point (0, 7, 0) give 2.
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z;
}

// Divides d by the normal's length too, which keeps the same set of points: (0, 2, 0, -10) becomes
// (0, 1, 0, -5).
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = len == 0.0f ? D3DXPLANE() : D3DXPLANE(p->a / len, p->b / len, p->c / len, p->d / len);
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point,
                                    const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

// The order of the points sets the side the normal faces: (0,0,0), (1,0,0), (0,1,0) give +z, and
// swapping the last two gives -z.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                               const D3DXVECTOR3* v3) {
    const D3DXVECTOR3 e1 = *v2 - *v1;
    const D3DXVECTOR3 e2 = *v3 - *v1;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(out, v1, &n);
}

// Treats v1 and v2 as an endless line, so the hit may lie outside the segment. A parallel line
// returns null and leaves out untouched.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
    const D3DXVECTOR3 dir = *v2 - *v1;
    const float along = D3DXPlaneDotNormal(p, &dir);
    if (along == 0.0f) {
        return nullptr;
    }
    // The normal's length cancels in this quotient, so p need not be normalized. Plane (0, 1, 0,
    // -5) with v1 at the origin and v2 = (0, 10, 0) gives 5 / 10 = 0.5, the point (0, 5, 0).
    const float t = -D3DXPlaneDotCoord(p, v1) / along;
    *out = *v1 + dir * t;
    return out;
}

bool D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* ray_pos, const D3DXVECTOR3* ray_dir, float* u, float* v,
                      float* dist) {
    // Solves ray_pos + dist * ray_dir = p0 + u (p1 - p0) + v (p2 - p0) by
    // Cramer's rule; a ray in the triangle's plane has no single solution.
    const D3DXVECTOR3 e1 = *p1 - *p0;
    const D3DXVECTOR3 e2 = *p2 - *p0;
    D3DXVECTOR3 pvec;
    D3DXVec3Cross(&pvec, ray_dir, &e2);
    const float det = D3DXVec3Dot(&e1, &pvec);
    // Only zero is refused; a negative determinant passes, so triangles are hit from both sides.
    if (det == 0.0f) {
        return false;
    }
    const float inv = 1.0f / det;
    const D3DXVECTOR3 tvec = *ray_pos - *p0;
    const float bu = D3DXVec3Dot(&tvec, &pvec) * inv;
    // Written as a negated range test so that NaN also counts as a miss.
    if (!(bu >= 0.0f && bu <= 1.0f)) {
        return false;
    }
    D3DXVECTOR3 qvec;
    D3DXVec3Cross(&qvec, &tvec, &e1);
    const float bv = D3DXVec3Dot(ray_dir, &qvec) * inv;
    if (!(bv >= 0.0f && bu + bv <= 1.0f)) {
        return false;
    }
    const float t = D3DXVec3Dot(&e2, &qvec) * inv;
    if (!(t >= 0.0f)) {
        return false;
    }
    // Outputs are optional and written only on a hit. u weighs p1, v weighs p2, and p0 gets 1 - u
    // - v; dist counts in lengths of ray_dir.
    if (u) {
        *u = bu;
    }
    if (v) {
        *v = bv;
    }
    if (dist) {
        *dist = t;
    }
    return true;
}

bool D3DXBoxBoundProbe(const D3DXVECTOR3* min, const D3DXVECTOR3* max, const D3DXVECTOR3* ray_pos,
                       const D3DXVECTOR3* ray_dir) {
    // Slab test: the parameter range [near, far] of the ray inside each
    // pair of planes, narrowed axis by axis from [0, infinity).
    const float lo[3] = {min->x, min->y, min->z};
    const float hi[3] = {max->x, max->y, max->z};
    const float start[3] = {ray_pos->x, ray_pos->y, ray_pos->z};
    const float dir[3] = {ray_dir->x, ray_dir->y, ray_dir->z};
    float near_t = 0.0f;
    float far_t = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // std::max and std::min return their first argument when the second is NaN, so without
        // this test a NaN axis would pass as a hit.
        if (std::isnan(lo[axis]) || std::isnan(hi[axis]) || std::isnan(start[axis]) ||
            std::isnan(dir[axis]))
            return false;
        // A ray parallel to this pair of planes never crosses them, and dividing could give 0 / 0.
        // It only has to start between them, faces included.
        if (dir[axis] == 0.0f) {
            if (!(start[axis] >= lo[axis] && start[axis] <= hi[axis]))
                return false;
            continue;
        }
        float t0 = (lo[axis] - start[axis]) / dir[axis];
        float t1 = (hi[axis] - start[axis]) / dir[axis];
        // A negative direction reaches the hi plane first. Slab 2..4 from start 6 with direction
        // -1 gives 4 and 2, swapped to 2..4.
        if (t0 > t1)
            std::swap(t0, t1);
        near_t = std::max(near_t, t0);
        far_t = std::min(far_t, t1);
        if (!(near_t <= far_t))
            return false;
    }
    return true;
}

namespace {

D3DXVECTOR3 PositionAt(const D3DXVECTOR3* first, std::uint32_t stride, std::uint32_t i) {
    D3DXVECTOR3 p;
    std::memcpy(static_cast<void*>(&p),
                reinterpret_cast<const char*>(first) + std::size_t{stride} * i, sizeof(p));
    return p;
}

}  // namespace

// The centre is the mean of the positions, so duplicates pull it towards them and the sphere need
// not be the smallest one.
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* first, std::uint32_t count,
                                  std::uint32_t stride, D3DXVECTOR3* center, float* radius) {
    if (!first || !center || !radius || count == 0) {
        return D3DERR_INVALIDCALL;
    }
    D3DXVECTOR3 sum;
    for (std::uint32_t i = 0; i < count; ++i) {
        sum += PositionAt(first, stride, i);
    }
    const D3DXVECTOR3 c = sum / static_cast<float>(count);
    float r = 0.0f;
    // Needs a second pass because the centre is known only after all positions are summed.
    for (std::uint32_t i = 0; i < count; ++i) {
        const D3DXVECTOR3 d = PositionAt(first, stride, i) - c;
        r = std::max(r, D3DXVec3Length(&d));
    }
    *center = c;
    *radius = r;
    return S_OK;
}

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* first, std::uint32_t count, std::uint32_t stride,
                               D3DXVECTOR3* min, D3DXVECTOR3* max) {
    if (!first || !min || !max || count == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Seeding from element 0 avoids sentinel values and relies on the count check above.
    D3DXVECTOR3 lo = PositionAt(first, stride, 0);
    D3DXVECTOR3 hi = lo;
    for (std::uint32_t i = 1; i < count; ++i) {
        const D3DXVECTOR3 p = PositionAt(first, stride, i);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    *min = lo;
    *max = hi;
    return S_OK;
}
