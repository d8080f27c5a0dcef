// Matrices: construction, products, inverse and the camera matrices.

#include <cmath>
#include <cstring>

#include "base/math/d3dx_math.h"

namespace {

// Builds, combines, inverts and takes apart 4x4 matrices meant for row vectors: translation sits
// in the fourth row, and in a product a * b the effect of a comes first. Product and the other
// multi-step calculations finish in a local matrix before anything is stored, so an output may
// also be an input. The composite builders start from Identity and multiply each further step on
// the right. Inversion and the determinant share ComputeMinors, and D3DXMatrixDecompose reads
// scale, rotation and translation back out of the rows.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

D3DXMATRIX Identity() {
    D3DXMATRIX r;
    D3DXMatrixIdentity(&r);
    return r;
}

}  // namespace

// f must point to at least sixteen floats, stored row by row.
D3DXMATRIX::D3DXMATRIX(const float* f) : D3DMATRIX{} {
    std::memcpy(m, f, sizeof(m));
}

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23,
                       float f24, float f31, float f32, float f33, float f34, float f41, float f42,
                       float f43, float f44)
    : D3DMATRIX{} {
    // The _rc names and m[r][c] are two views of the same storage in D3DMATRIX, with names
    // counting from 1 and indices from 0.
    _11 = f11, _12 = f12, _13 = f13, _14 = f14;
    _21 = f21, _22 = f22, _23 = f23, _24 = f24;
    _31 = f31, _32 = f32, _33 = f33, _34 = f34;
    _41 = f41, _42 = f42, _43 = f43, _44 = f44;
}

// Puts mat on the right, so its effect comes after what this matrix already does. Product returns
// a separate value, which makes m *= m work.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
    return *this = Product(*this, mat);
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i][j] += mat.m[i][j];
        }
    }
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i][j] -= mat.m[i][j];
        }
    }
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (auto& row : m) {
        for (float& v : row) {
            v *= f;
        }
    }
    return *this;
}

// Multiplies by the reciprocal, so the last bit can differ from dividing each element. A zero f
// turns nonzero elements into infinities and zero elements into NaN.
D3DXMATRIX& D3DXMATRIX::operator/=(float f) {
    return *this *= 1.0f / f;
}

D3DXMATRIX D3DXMATRIX::operator-() const {
    return *this * -1.0f;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
    return Product(*this, mat);
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
    D3DXMATRIX r = *this;
    return r += mat;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
    D3DXMATRIX r = *this;
    return r -= mat;
}

D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    D3DXMATRIX r = *this;
    return r *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(float f) const {
    return *this * (1.0f / f);
}

// Exact comparison without tolerance: one rounded bit makes matrices differ, 0 equals -0, and a
// matrix holding NaN is not even equal to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (m[i][j] != mat.m[i][j]) {
                return false;
            }
        }
    }
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// Inherits the exact comparison, so a matrix multiplied by its computed inverse may well fail this
// test through rounding.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    return *m == Identity();
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    *out = Product(*m1, *m2);
    return out;
}

// The product goes to a local first, so out may be m1 or m2.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* m1,
                                        const D3DXMATRIX* m2) {
    const D3DXMATRIX p = Product(*m1, *m2);
    return D3DXMatrixTranspose(out, &p);
}

// Filling r first matters when out is m: writing in place would overwrite elements that are still
// to be read from the other side of the diagonal.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = m->m[j][i];
        }
    }
    *out = r;
    return out;
}

namespace {

// Cofactor expansion along the last two rows: the twelve 2x2 minors of rows
// 1-2 and rows 3-4 give both the determinant and the adjugate.
struct Minors {
    // Both arrays list the column pairs in the order 01, 02, 03, 12, 13, 23. The formulas in
    // D3DXMatrixInverse depend on this order.
    float s[6];  // rows 1 and 2
    float c[6];  // rows 3 and 4
    float det;
};

Minors ComputeMinors(const D3DXMATRIX& a) {
    const auto& m = a.m;
    Minors r{};
    r.s[0] = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    r.s[1] = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    r.s[2] = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    r.s[3] = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    r.s[4] = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    r.s[5] = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    r.c[5] = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    r.c[4] = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    r.c[3] = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    r.c[2] = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    r.c[1] = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    r.c[0] = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    // Each minor of the upper rows meets the one on the two remaining columns, so the indices of
    // every pair add up to 5. For the identity only s[0] * c[5] = 1 is nonzero, giving 1.
    r.det = r.s[0] * r.c[5] - r.s[1] * r.c[4] + r.s[2] * r.c[3] + r.s[3] * r.c[2] -
            r.s[4] * r.c[1] + r.s[5] * r.c[0];
    return r;
}

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    return ComputeMinors(*m).det;
}

// The determinant pointer may be null; otherwise it is filled even when the inversion fails. On
// failure the function returns null and leaves out as it was.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* mat) {
    const Minors n = ComputeMinors(*mat);
    if (determinant) {
        *determinant = n.det;
    }
    // Only an exact zero, an infinity or NaN is refused. A tiny determinant still goes through and
    // gives very large elements.
    if (n.det == 0.0f || !std::isfinite(n.det)) {
        return nullptr;
    }
    // m refers to the caller's matrix, not a copy. D3DXVec3Unproject passes the same matrix as
    // input and output, so the elements must be gathered in r before the final store.
    const auto& m = mat->m;
    const float* s = n.s;
    const float* c = n.c;
    const float inv = 1.0f / n.det;
    D3DXMATRIX r;
    // The adjugate divided by the determinant: result columns 0 and 1 use the lower minors c,
    // columns 2 and 3 the upper minors s. For scaling by (2, 4, 5), c[5] is 5 and the determinant
    // 40, so this element is 4 * 5 / 40 = 0.5.
    r.m[0][0] = (m[1][1] * c[5] - m[1][2] * c[4] + m[1][3] * c[3]) * inv;
    r.m[0][1] = (-m[0][1] * c[5] + m[0][2] * c[4] - m[0][3] * c[3]) * inv;
    r.m[0][2] = (m[3][1] * s[5] - m[3][2] * s[4] + m[3][3] * s[3]) * inv;
    r.m[0][3] = (-m[2][1] * s[5] + m[2][2] * s[4] - m[2][3] * s[3]) * inv;
    r.m[1][0] = (-m[1][0] * c[5] + m[1][2] * c[2] - m[1][3] * c[1]) * inv;
    r.m[1][1] = (m[0][0] * c[5] - m[0][2] * c[2] + m[0][3] * c[1]) * inv;
    r.m[1][2] = (-m[3][0] * s[5] + m[3][2] * s[2] - m[3][3] * s[1]) * inv;
    r.m[1][3] = (m[2][0] * s[5] - m[2][2] * s[2] + m[2][3] * s[1]) * inv;
    r.m[2][0] = (m[1][0] * c[4] - m[1][1] * c[2] + m[1][3] * c[0]) * inv;
    r.m[2][1] = (-m[0][0] * c[4] + m[0][1] * c[2] - m[0][3] * c[0]) * inv;
    r.m[2][2] = (m[3][0] * s[4] - m[3][1] * s[2] + m[3][3] * s[0]) * inv;
    r.m[2][3] = (-m[2][0] * s[4] + m[2][1] * s[2] - m[2][3] * s[0]) * inv;
    r.m[3][0] = (-m[1][0] * c[3] + m[1][1] * c[1] - m[1][2] * c[0]) * inv;
    r.m[3][1] = (m[0][0] * c[3] - m[0][1] * c[1] + m[0][2] * c[0]) * inv;
    r.m[3][2] = (-m[3][0] * s[3] + m[3][1] * s[1] - m[3][2] * s[0]) * inv;
    r.m[3][3] = (m[2][0] * s[3] - m[2][1] * s[1] + m[2][2] * s[0]) * inv;
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

// With the offsets in the fourth row, a vector with w = 1 is moved while one with w = 0 is not.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

// Angles are in radians. A quarter turn takes row vector (0, 1, 0) to (0, 0, 1), that is, y
// towards z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

// The signs are mirrored compared with the x and z versions because the cycle runs z towards x: a
// quarter turn takes (0, 0, 1) to (1, 0, 0).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

// A quarter turn takes (1, 0, 0) to (0, 1, 0), x towards y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// The axis may have any nonzero length, since it is normalized first. For axis (0, 0, 1) the terms
// reduce to the matrix of D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
        // A turn about no axis is no turn (the plain formula would shrink
        // everything by cos(angle) instead).
        return D3DXMatrixIdentity(out);
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                      t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                      t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0, 0, 0,
                      0, 1);
    return out;
}

// Expects a unit quaternion and does not normalize it; another length generally gives a matrix
// that is no pure rotation. With z = w = 0.7071 the first row becomes (0, 1, 0), a quarter turn
// about z.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w),
                      0, 2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z),
                      2.0f * (y * z + x * w), 0, 2.0f * (x * z + y * w), 2.0f * (y * z - x * w),
                      1.0f - 2.0f * (x * x + y * y), 0, 0, 0, 0, 1);
    return out;
}

// Roll acts first, then pitch, then yaw. D3DXQuaternionRotationYawPitchRoll keeps the same order,
// so a change here must be made there too.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX r, p, y;
    D3DXMatrixRotationZ(&r, roll);
    D3DXMatrixRotationX(&p, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = r * p * y;
    return out;
}

// Applies scaling, then rotation, then translation, skipping each one that is null. The scaling
// centre and scaling rotation are read only when scaling is given, and the rotation centre only
// when rotation is given.
D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scaling_center,
                                     const D3DXQUATERNION* scaling_rotation,
                                     const D3DXVECTOR3* scaling, const D3DXVECTOR3* rotation_center,
                                     const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation) {
    D3DXMATRIX r = Identity();
    // Scratch for one factor at a time. The builders return the pointer they were given, so each
    // dereference below reads the value just written here.
    D3DXMATRIX t;
    if (scaling) {
        D3DXMATRIX sr = Identity();
        D3DXMATRIX sr_inverse = Identity();
        if (scaling_rotation) {
            D3DXMatrixRotationQuaternion(&sr, scaling_rotation);
            D3DXMatrixTranspose(&sr_inverse, &sr);  // a rotation's inverse
        }
        // Moves the centre to the origin before scaling and back afterwards, so the centre stays
        // fixed. With centre x = 1 and scale 3, x = 2 goes to 1, 3 and finally 4.
        if (scaling_center) {
            r *= *D3DXMatrixTranslation(&t, -scaling_center->x, -scaling_center->y,
                                        -scaling_center->z);
        }
        // Turning back, scaling along the plain axes and turning forward again stretches along the
        // axes of scaling_rotation.
        r *= sr_inverse;
        r *= *D3DXMatrixScaling(&t, scaling->x, scaling->y, scaling->z);
        r *= sr;
        if (scaling_center) {
            r *=
                *D3DXMatrixTranslation(&t, scaling_center->x, scaling_center->y, scaling_center->z);
        }
    }
    if (rotation) {
        // The same bracketing as for scaling, so the turn pivots on rotation_center instead of the
        // origin.
        if (rotation_center) {
            r *= *D3DXMatrixTranslation(&t, -rotation_center->x, -rotation_center->y,
                                        -rotation_center->z);
        }
        r *= *D3DXMatrixRotationQuaternion(&t, rotation);
        if (rotation_center) {
            r *= *D3DXMatrixTranslation(&t, rotation_center->x, rotation_center->y,
                                        rotation_center->z);
        }
    }
    if (translation) {
        r *= *D3DXMatrixTranslation(&t, translation->x, translation->y, translation->z);
    }
    *out = r;
    return out;
}

// Takes the matrix as scale, then rotation, then translation. A null argument writes nothing, but
// with a zero scale all three outputs are filled before the error is returned.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* out_scale, D3DXQUATERNION* out_rotation,
                            D3DXVECTOR3* out_translation, const D3DXMATRIX* m) {
    if (!out_scale || !out_rotation || !out_translation || !m) {
        return D3DERR_INVALIDCALL;
    }
    // In that order each scale factor multiplies a whole row, so it comes back as the row's length
    // and is never negative. Row (0, 2, 0) gives scale 2 and direction (0, 1, 0).
    D3DXVECTOR3 rows[3] = {
        {m->_11, m->_12, m->_13}, {m->_21, m->_22, m->_23}, {m->_31, m->_32, m->_33}};
    const D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]),
                            D3DXVec3Length(&rows[2]));
    *out_translation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    *out_scale = scale;
    // A row of length zero has no direction left and would divide 0 by 0 below, so the rotation
    // falls back to the identity.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) {
        D3DXQuaternionIdentity(out_rotation);
        return D3DERR_INVALIDCALL;
    }
    D3DXMATRIX rotation = Identity();
    for (int i = 0; i < 3; ++i) {
        const float s = i == 0 ? scale.x : i == 1 ? scale.y : scale.z;
        rotation.m[i][0] = rows[i].x / s;
        rotation.m[i][1] = rows[i].y / s;
        rotation.m[i][2] = rows[i].z / s;
    }
    D3DXQuaternionRotationMatrix(out_rotation, &rotation);
    return S_OK;
}

// up need be neither unit length nor perpendicular to the view, but it must not be parallel to it,
// and eye and at must differ; otherwise the cross product gives no sideways axis.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 z = *at - *eye;
    D3DXVec3Normalize(&z, &z);
    D3DXVECTOR3 x;
    D3DXVec3Cross(&x, up, &z);
    D3DXVec3Normalize(&x, &x);
    D3DXVECTOR3 y;
    // z and x are already perpendicular unit vectors, so y needs no normalizing.
    D3DXVec3Cross(&y, &z, &x);
    // The camera axes go into the columns, which inverts their rotation, and the fourth row moves
    // the eye to the origin. With the eye at (0, 0, -5) looking at the origin, that row's z is 5,
    // so the origin lands at depth 5.
    const D3DXVECTOR3 e = *eye;
    *out = D3DXMATRIX(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -D3DXVec3Dot(&x, &e),
                      -D3DXVec3Dot(&y, &e), -D3DXVec3Dot(&z, &e), 1);
    return out;
}

// fovy is the full vertical angle in radians and aspect is width over height. The 1 in the third
// row copies view z into w, so the later division by w makes distant things smaller.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn,
                                       float zf) {
    const float y_scale = 1.0f / std::tan(fovy / 2.0f);
    const float x_scale = y_scale / aspect;
    // Maps depth zn to 0 and zf to 1 after the division by w. For zn = 1 and zf = 5, q is 1.25:
    // depth 1 gives 1.25 - 1.25 = 0, and depth 5 gives (6.25 - 1.25) / 5 = 1. The two planes must
    // differ.
    const float q = zf / (zf - zn);
    *out = D3DXMATRIX(x_scale, 0, 0, 0, 0, y_scale, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return out;
}

// w stays 1, so size does not depend on depth and z runs linearly: with zn = 1 and zf = 5, depth 3
// becomes 0.75 - 0.25 = 0.5.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    const float q = 1.0f / (zf - zn);
    *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, q, 0, 0, 0, -zn * q, 1);
    return out;
}

// Maps l..r and b..t to -1..1. With l = 0 and r = 800, x = 0 gives -1 and x = 800 gives 2 - 1 = 1.
// Passing t smaller than b flips y, as for coordinates that grow downwards.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t,
                                       float zn, float zf) {
    const float q = 1.0f / (zf - zn);
    *out = D3DXMATRIX(2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, q, 0,
                      (l + r) / (l - r), (t + b) / (b - t), -zn * q, 1);
    return out;
}
