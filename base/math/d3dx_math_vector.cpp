// Vector arithmetic, transforms, and projection to and from the screen.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/math/d3dx_math.h"

namespace {

// Elements of strided arrays may sit at any byte offset inside a vertex
// record, so they are copied rather than dereferenced in place.
template <typename T>
T LoadAt(const void* base, unsigned stride, unsigned i) {
    T v;
    // stride counts bytes, not elements. It is widened to size_t before the multiplication, so
    // where size_t is 64 bits a large array does not wrap at 32 bits.
    std::memcpy(static_cast<void*>(&v), static_cast<const char*>(base) + std::size_t{stride} * i,
                sizeof(T));
    return v;
}

// Writes only sizeof(T) bytes, so the other fields of each vertex record keep their values.
template <typename T>
void StoreAt(void* base, unsigned stride, unsigned i, const T& v) {
    std::memcpy(static_cast<char*>(base) + std::size_t{stride} * i, static_cast<const void*>(&v),
                sizeof(T));
}

// Row vector (x, y, z, w) times m.
D3DXVECTOR4 Transform4(float x, float y, float z, float w, const D3DXMATRIX& m) {
    // The fourth row holds the translation: w = 1 adds it, for points, and w = 0 leaves it out,
    // for directions. No division by the resulting w happens here.
    return {x * m._11 + y * m._21 + z * m._31 + w * m._41,
            x * m._12 + y * m._22 + z * m._32 + w * m._42,
            x * m._13 + y * m._23 + z * m._33 + w * m._43,
            x * m._14 + y * m._24 + z * m._34 + w * m._44};
}

// Divides by w; a point with w = 0 lies at infinity and gives zeros rather
// than infinities that later integer conversions could not hold.
float InverseW(float w) {
    // Only an exact zero is special. A negative w, as for a point behind a perspective camera, is
    // divided like any other.
    return w == 0.0f ? 0.0f : 1.0f / w;
}

// world * view * projection with the null ones left out.
D3DXMATRIX Combined(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    // Each matrix is multiplied on the right, so world acts first and projection last. With all
    // three null the result is the identity.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (world) {
        m = *world;
    }
    if (view) {
        m *= *view;
    }
    if (projection) {
        m *= *projection;
    }
    return m;
}

// Without a viewport the clip-space position is returned unchanged, and FromScreen mirrors that.
D3DXVECTOR3 ToScreen(const D3DXVECTOR3& clip, const D3DVIEWPORT9* vp) {
    if (!vp) {
        return clip;
    }
    // Converts the integer sizes to float first, so the arithmetic below cannot wrap or truncate.
    const float w = static_cast<float>(vp->Width);
    const float h = static_cast<float>(vp->Height);
    // Maps x from -1..1 to the viewport's width and flips y, since screen rows grow downwards. In
    // an 800 by 600 viewport at (0, 0), clip (0.5, 0.5) lands at (600, 150). Depth 0..1 goes to
    // MinZ..MaxZ.
    return {static_cast<float>(vp->X) + (1.0f + clip.x) * w / 2.0f,
            static_cast<float>(vp->Y) + (1.0f - clip.y) * h / 2.0f,
            vp->MinZ + clip.z * (vp->MaxZ - vp->MinZ)};
}

// A zero-sized viewport (or an empty depth range) maps every screen value of
// that coordinate to the middle of clip space instead of dividing by zero.
float Ratio(float num, float den) {
    return den == 0.0f ? 0.0f : num / den;
}

// Reverses ToScreen step by step, so the two must change together: in an 800 by 600 viewport at
// (0, 0), (600, 150) returns to (0.5, 0.5).
D3DXVECTOR3 FromScreen(const D3DXVECTOR3& s, const D3DVIEWPORT9* vp) {
    if (!vp) {
        return s;
    }
    const float w = static_cast<float>(vp->Width);
    const float h = static_cast<float>(vp->Height);
    // x and y test for zero themselves instead of calling Ratio, because the offset of 1 comes
    // after the division: a ratio of 0 would end at an edge, -1 or 1, not in the middle.
    return {w == 0.0f ? 0.0f : 2.0f * (s.x - static_cast<float>(vp->X)) / w - 1.0f,
            h == 0.0f ? 0.0f : 1.0f - 2.0f * (s.y - static_cast<float>(vp->Y)) / h,
            Ratio(s.z - vp->MinZ, vp->MaxZ - vp->MinZ)};
}

// Transforms a point with w = 1 and divides by the resulting w, which perspective needs. With an
// affine matrix w stays 1 and the division changes nothing. Where w comes out as 0 the result is
// (0, 0, 0).
D3DXVECTOR3 TransformCoord3(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    const D3DXVECTOR4 r = Transform4(v.x, v.y, v.z, 1.0f, m);
    const float inv = InverseW(r.w);
    return {r.x * inv, r.y * inv, r.z * inv};
}

}  // namespace

// ---------------------------------------------------------------------------

float D3DXVec2Length(const D3DXVECTOR2* v) {
    return std::sqrt(D3DXVec2LengthSq(v));
}
// Skips the square root, which is enough for comparing lengths with each other.
float D3DXVec2LengthSq(const D3DXVECTOR2* v) {
    return v->x * v->x + v->y * v->y;
}
float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    return a->x * b->x + a->y * b->y;
}
// The z part of the 3D cross product: positive when b lies counterclockwise from a with y pointing
// up. (1, 0) and (0, 1) give 1, swapped they give -1, and parallel vectors give 0.
float D3DXVec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    return a->x * b->y - a->y * b->x;
}

D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = *a + *b;
    return out;
}

D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = *a - *b;
    return out;
}

// Works per component, so the result can be neither input: (1, 5) and (3, 2) give (1, 2). When a
// component is NaN, std::min returns the one from a.
D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = D3DXVECTOR2(std::min(a->x, b->x), std::min(a->y, b->y));
    return out;
}

D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = D3DXVECTOR2(std::max(a->x, b->x), std::max(a->y, b->y));
    return out;
}

D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) {
    *out = *v * s;
    return out;
}

// s is not clamped: 0 gives a, 1 gives b up to rounding, and values outside that range
// extrapolate.
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) {
    *out = D3DXVECTOR2(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y));
    return out;
}

// The result is complete before it is stored, so out may be v. Length zero gives a
// default-constructed vector instead of dividing by zero.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    const float len = D3DXVec2Length(v);
    *out = len == 0.0f ? D3DXVECTOR2() : D3DXVECTOR2(v->x / len, v->y / len);
    return out;
}

// Takes v as the point (x, y, 0, 1) and keeps the resulting w, leaving the division to the caller.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    *out = Transform4(v->x, v->y, 0.0f, 1.0f, *m);
    return out;
}

// Same transform, but divided by w so that projections come out right; where w is 0 the result is
// (0, 0).
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = Transform4(v->x, v->y, 0.0f, 1.0f, *m);
    const float inv = InverseW(r.w);
    *out = D3DXVECTOR2(r.x * inv, r.y * inv);
    return out;
}

// w = 0 keeps the translation out, so only rotation and scale act. The result is not normalized
// again, and there is no division by w.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = Transform4(v->x, v->y, 0.0f, 0.0f, *m);
    *out = D3DXVECTOR2(r.x, r.y);
    return out;
}

// Strides are in bytes and may differ between input and output. With n = 0 nothing is read or
// written, and out is still returned.
D3DXVECTOR2* D3DXVec2TransformCoordArray(D3DXVECTOR2* out, unsigned out_stride,
                                         const D3DXVECTOR2* v, unsigned v_stride,
                                         const D3DXMATRIX* m, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        D3DXVECTOR2 p = LoadAt<D3DXVECTOR2>(v, v_stride, i);
        // In and out may be the same vector here because the single version reads p fully before
        // storing.
        D3DXVec2TransformCoord(&p, &p, m);
        StoreAt(out, out_stride, i, p);
    }
    return out;
}

// ---------------------------------------------------------------------------

float D3DXVec3Length(const D3DXVECTOR3* v) {
    return std::sqrt(D3DXVec3LengthSq(v));
}
float D3DXVec3LengthSq(const D3DXVECTOR3* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// (1, 0, 0) and (0, 1, 0) give (0, 0, 1); swapping the inputs negates the result. All three
// components are computed before the store, so out may be a or b.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                       a->x * b->y - a->y * b->x);
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a + *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a - *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = *v * s;
    return out;
}

// As in the 2D version, s is not limited to 0..1.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out =
        D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
    return out;
}

// In-place use is relied on elsewhere, for example by D3DXMatrixLookAtLH. The rotation-axis
// builders compare the result with zero to detect a missing axis.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float len = D3DXVec3Length(v);
    *out = len == 0.0f ? D3DXVECTOR3() : D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
    return out;
}

// Keeps w undivided, which leaves clip-space coordinates intact when m includes a projection.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = Transform4(v->x, v->y, v->z, 1.0f, *m);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = TransformCoord3(*v, *m);
    return out;
}

// Ignores translation and does not restore unit length. Under uneven scaling, surface normals stay
// perpendicular only if m is the inverse transpose of the matrix used for the points.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = Transform4(v->x, v->y, v->z, 0.0f, *m);
    *out = D3DXVECTOR3(r.x, r.y, r.z);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, unsigned out_stride,
                                         const D3DXVECTOR3* v, unsigned v_stride,
                                         const D3DXMATRIX* m, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        // Each element is copied out before its result is stored, so transforming an array in
        // place with equal strides works.
        StoreAt(out, out_stride, i, TransformCoord3(LoadAt<D3DXVECTOR3>(v, v_stride, i), *m));
    }
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, unsigned out_stride,
                                          const D3DXVECTOR3* v, unsigned v_stride,
                                          const D3DXMATRIX* m, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        D3DXVECTOR3 p = LoadAt<D3DXVECTOR3>(v, v_stride, i);
        D3DXVec3TransformNormal(&p, &p, m);
        StoreAt(out, out_stride, i, p);
    }
    return out;
}

// Runs the whole path from object to screen: world, view, projection, division by w, then the
// viewport. With a null viewport it stops at clip space.
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view,
                             const D3DXMATRIX* world) {
    const D3DXMATRIX m = Combined(projection, view, world);
    *out = ToScreen(TransformCoord3(*v, m), viewport);
    return out;
}

// v.z is a depth within the viewport's MinZ..MaxZ. Calling this twice for one pixel, with MinZ and
// then MaxZ, gives two points on the ray through that pixel.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view,
                               const D3DXMATRIX* world) {
    D3DXMATRIX m = Combined(projection, view, world);
    // Inverts in place, which D3DXMatrixInverse allows. A combined matrix that cannot be inverted
    // returns null before out is touched.
    if (!D3DXMatrixInverse(&m, nullptr, &m)) {
        return nullptr;
    }
    *out = TransformCoord3(FromScreen(*v, viewport), m);
    return out;
}

D3DXVECTOR3* D3DXVec3ProjectArray(D3DXVECTOR3* out, unsigned out_stride, const D3DXVECTOR3* v,
                                  unsigned v_stride, const D3DVIEWPORT9* viewport,
                                  const D3DXMATRIX* projection, const D3DXMATRIX* view,
                                  const D3DXMATRIX* world, unsigned n) {
    // Combined once before the loop, so each element costs one transform instead of up to three
    // matrix products as well.
    const D3DXMATRIX m = Combined(projection, view, world);
    for (unsigned i = 0; i < n; ++i) {
        const D3DXVECTOR3 p = LoadAt<D3DXVECTOR3>(v, v_stride, i);
        StoreAt(out, out_stride, i, ToScreen(TransformCoord3(p, m), viewport));
    }
    return out;
}

D3DXVECTOR3* D3DXVec3UnprojectArray(D3DXVECTOR3* out, unsigned out_stride, const D3DXVECTOR3* v,
                                    unsigned v_stride, const D3DVIEWPORT9* viewport,
                                    const D3DXMATRIX* projection, const D3DXMATRIX* view,
                                    const D3DXMATRIX* world, unsigned n) {
    D3DXMATRIX m = Combined(projection, view, world);
    // The inversion does not depend on the elements, so failure is known before the first store
    // and the output array is never left half written.
    if (!D3DXMatrixInverse(&m, nullptr, &m)) {
        return nullptr;
    }
    for (unsigned i = 0; i < n; ++i) {
        const D3DXVECTOR3 p = LoadAt<D3DXVECTOR3>(v, v_stride, i);
        // TransformCoord3 must divide by w here as well, because an inverted perspective matrix
        // generally yields a w other than 1.
        StoreAt(out, out_stride, i, TransformCoord3(FromScreen(p, viewport), m));
    }
    return out;
}

// ---------------------------------------------------------------------------

float D3DXVec4Length(const D3DXVECTOR4* v) {
    return std::sqrt(D3DXVec4LengthSq(v));
}
float D3DXVec4LengthSq(const D3DXVECTOR4* v) {
    return D3DXVec4Dot(v, v);
}
// w counts like the other components, and so it does in the length functions built on this one.
float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    *out = *a + *b;
    return out;
}

D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    *out = *a - *b;
    return out;
}

D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) {
    *out = *v * s;
    return out;
}

// Interpolates w along with the rest, without clamping s.
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) {
    *out = D3DXVECTOR4(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z),
                       a->w + s * (b->w - a->w));
    return out;
}

// Scales to unit length in four dimensions; this is not the division by w that turns a homogeneous
// point into a position. (0, 0, 3, 4) has length 5 and becomes (0, 0, 0.6, 0.8).
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    const float len = D3DXVec4Length(v);
    *out =
        len == 0.0f ? D3DXVECTOR4() : D3DXVECTOR4(v->x / len, v->y / len, v->z / len, v->w / len);
    return out;
}

// Uses the w that v brings along, so the caller decides how much of the translation applies, and
// the result is not divided.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    *out = Transform4(v->x, v->y, v->z, v->w, *m);
    return out;
}
