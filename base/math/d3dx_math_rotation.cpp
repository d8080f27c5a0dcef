// Quaternions and colour conversions.

#include <cmath>
#include <cstdint>

#include "base/math/d3dx_math.h"

namespace {

// Hamilton product a b (b applied first when used as a rotation).
D3DXQUATERNION Hamilton(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// One colour channel as a byte: clamped to 0..1, rounded half up; NaN gives 0.
std::uint32_t ChannelToByte(float c) {
    // Testing the top first also keeps large values and infinity away from the integer cast below.
    if (c >= 1.0f) {
        return 0xFFu;
    }
    // Negated so that NaN, which fails every comparison, ends up here.
    if (!(c > 0.0f)) {
        return 0u;
    }
    // The cast truncates, so adding a half rounds: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}

}  // namespace

// The operands are swapped for Hamilton, so p *= q means first p, then q, the same reading order
// as the matrix products.
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    return *this = Hamilton(q, *this);
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    return Hamilton(q, *this);
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) {
    return std::sqrt(D3DXQuaternionLengthSq(q));
}

float D3DXQuaternionLengthSq(const D3DXQUATERNION* q) {
    return D3DXQuaternionDot(q, q);
}

float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// For a unit quaternion this is the inverse rotation; for other lengths it is not the inverse.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

// The new value is complete before it is stored, so out may be q. Length zero gives a
// default-constructed quaternion instead of a division by zero.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float len = D3DXQuaternionLength(q);
    *out = len == 0.0f ? D3DXQUATERNION()
                       : D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len);
    return out;
}

// Swapped like the operators: q1 is applied first, then q2.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2) {
    *out = Hamilton(*q2, *q1);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis,
                                           float angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
        // No axis, no turn (rather than a quaternion shorter than 1).
        return D3DXQuaternionIdentity(out);
    }
    // A quaternion carries half the angle, because rotating multiplies by it on both sides. Half a
    // turn about z gives (0, 0, 1, 0).
    const float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f));
    return out;
}

// Expects a pure rotation in the upper 3x3 part, which is why D3DXMatrixDecompose divides the
// scale out first. Undoes D3DXMatrixRotationQuaternion up to the sign of the quaternion.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    const float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    // The largest of w, x, y, z is found first so the division stays well away
    // from zero.
    if (trace > 0.0f) {
        // For a rotation the trace is 4w² - 1, so s equals 4w, and _23 - _32 equals 4xw, which
        // leaves x after the division. The identity has trace 3, s = 4 and w = 1.
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        q = {(m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s};
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // Here s is 4x, and the sums of mirrored elements give y and z. Half a turn about x has
        // diagonal 1, -1, -1, so s = 4 and x = 1. The next two branches do the same for y and z.
        const float s = 2.0f * std::sqrt(1.0f + m->_11 - m->_22 - m->_33);
        q = {0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s};
    } else if (m->_22 >= m->_33) {
        const float s = 2.0f * std::sqrt(1.0f + m->_22 - m->_11 - m->_33);
        q = {(m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s};
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m->_33 - m->_11 - m->_22);
        q = {(m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s};
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                                   float roll) {
    // Roll about z, then pitch about x, then yaw about y, as the matrix does.
    const float sy = std::sin(yaw / 2.0f), cy = std::cos(yaw / 2.0f);
    const float sp = std::sin(pitch / 2.0f), cp = std::cos(pitch / 2.0f);
    const float sr = std::sin(roll / 2.0f), cr = std::cos(roll / 2.0f);
    // One quaternion per axis, each from half its angle. In the nested product below, the
    // innermost right operand, the roll, acts first.
    const D3DXQUATERNION qr(0.0f, 0.0f, sr, cr);
    const D3DXQUATERNION qp(sp, 0.0f, 0.0f, cp);
    const D3DXQUATERNION qy(0.0f, sy, 0.0f, cy);
    *out = Hamilton(qy, Hamilton(qp, qr));
    return out;
}

// Expects unit quaternions and does not clamp t, so values outside 0..1 carry on past the ends. At
// t = 0 the result is q1; at t = 1 it is q2 or its negative.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                    const D3DXQUATERNION* q2, float t) {
    float dot = D3DXQuaternionDot(q1, q2);
    float sign = 1.0f;
    if (dot < 0.0f) {
        // q and -q are the same rotation; take the one on the shorter arc.
        sign = -1.0f;
        dot = -dot;
    }
    // These weights stay in force for the nearly equal case, where the result is not normalized
    // again and can be slightly shorter than 1.
    float w1 = 1.0f - t;
    float w2 = t;
    // Nearly equal rotations interpolate linearly: sin(theta) would be ~0.
    if (1.0f - dot > 0.001f) {
        // The branch condition keeps dot below 0.999, so acos gets a valid argument and the sine
        // is not near zero. For perpendicular quaternions and t = 0.5 both weights are 0.7071.
        const float theta = std::acos(dot);
        const float sin_theta = std::sin(theta);
        w1 = std::sin(theta * (1.0f - t)) / sin_theta;
        w2 = std::sin(theta * t) / sin_theta;
    }
    // Flips only the share of q2, so the result starts from q1 itself.
    w2 *= sign;
    *out = D3DXQUATERNION(w1 * q1->x + w2 * q2->x, w1 * q1->y + w2 * q2->y, w1 * q1->z + w2 * q2->z,
                          w1 * q1->w + w2 * q2->w);
    return out;
}

// ---------------------------------------------------------------------------

D3DXCOLOR::D3DXCOLOR(std::uint32_t argb) {
    // Alpha sits in the top byte, then red, green and blue. 0x80FF0000 gives a = 128 / 255, about
    // 0.502, r = 1, and g and b zero.
    constexpr float kScale = 1.0f / 255.0f;
    r = kScale * static_cast<float>((argb >> 16) & 0xFFu);
    g = kScale * static_cast<float>((argb >> 8) & 0xFFu);
    b = kScale * static_cast<float>(argb & 0xFFu);
    a = kScale * static_cast<float>((argb >> 24) & 0xFFu);
}

// Each channel is clamped to one byte, so an oversized value cannot spill into its neighbour. The
// rounding returns the exact bytes of a colour unpacked by the constructor.
D3DXCOLOR::operator std::uint32_t() const {
    return (ChannelToByte(a) << 24) | (ChannelToByte(r) << 16) | (ChannelToByte(g) << 8) |
           ChannelToByte(b);
}
