// Easing curves, the band remap and next_float_up.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "base/math/math_helpers.h"

namespace tavrin {

namespace {

// Eases fractions, sorts a 0..1 value into bands for a three-way decision, steps floating-point
// numbers to their neighbours and puts a sphere around points. No state is kept between calls, so
// they may come in any order. The longest path is the band decision: direction settles the two
// ends itself, passes its own copy of x to remap, and reads the side from the value that comes
// back.
constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = 1.5707963267948966;

double Pow2(double e) {
    return std::pow(2.0, e);
}
double Sq(double v) {
    return v * v;
}
double Cube(double v) {
    return v * v * v;
}
double Fourth(double v) {
    return v * v * v * v;
}
double Fifth(double v) {
    return v * v * v * v * v;
}

}  // namespace

double ease(int curve, double t) {
    // The curves that test u change halves at t = 0.5, where both formulas meet at 0.5: curve 9
    // approaches 1 / 2 from below and starts its second half at (-1 + 2) / 2.
    const double u = 2.0 * t;
    switch (curve) {
        case 1:
            return std::sin(t * kHalfPi);
        case 2:
            return 1.0 + std::sin((t - 1.0) * kHalfPi);
        case 3:
            return (1.0 + std::sin((t - 0.5) * kPi)) / 2.0;
        case 4:
            return Sq(t);
        case 5:
            return (2.0 - t) * t;
        case 6:
            return u < 1.0 ? Sq(u) / 2.0 : -((u - 1.0) * (u - 3.0) - 1.0) / 2.0;
        case 7:
            return Cube(t);
        // An odd power keeps the minus sign of t - 1, so 1 is added; the fourth power in curve 11
        // loses it and is subtracted from 1 instead. At t = 0.5 they give 0.875 and 0.9375.
        case 8:
            return Cube(t - 1.0) + 1.0;
        case 9:
            return u < 1.0 ? Cube(u) / 2.0 : (Cube(u - 2.0) + 2.0) / 2.0;
        case 10:
            return Fourth(t);
        case 11:
            return 1.0 - Fourth(t - 1.0);
        case 12:
            return u < 1.0 ? Fourth(u) / 2.0 : -(Fourth(u - 2.0) - 2.0) / 2.0;
        case 13:
            return Fifth(t);
        case 14:
            return Fifth(t - 1.0) + 1.0;
        case 15:
            return u < 1.0 ? Fifth(u) / 2.0 : (Fifth(u - 2.0) + 2.0) / 2.0;
        case 16:
            return (Pow2(8.0 * t) - 1.0) / 255.0;
        case 17:
            // Stops short of the end: t = 1 gives 1 - 1/256. Curve 18 likewise runs from 1/2048 to
            // 1 - 1/2048, so a caller needing exact ends must set them itself.
            return 1.0 - Pow2(-8.0 * t);
        case 18:
            return u < 1.0 ? Pow2(10.0 * (u - 1.0)) / 2.0 : (2.0 - Pow2(-10.0 * (u - 1.0))) / 2.0;
        case 19:
            return 1.0 - std::sqrt(1.0 - t);
        case 20:
            return std::sqrt(t);
        case 21:
            return std::sqrt(1.0 - Sq(t - 1.0));
        case 22:
            // Dips below 0 until t is about 0.63, reaching roughly -0.1 near t = 0.42; curve 23 is
            // its mirror image and overshoots 1 by as much.
            return (2.70158 * t - 1.70158) * Sq(t);
        case 23:
            return (2.70158 * (t - 1.0) + 1.70158) * Sq(t - 1.0) + 1.0;
        case 24:
            return t < 0.5 ? 2.0 * Sq(t) * (7.0 * t - 2.5)
                           : 2.0 * Sq(t - 1.0) * (7.0 * (t - 1.0) + 2.5) + 1.0;
        case 25:
            return std::sin(4.5 * kPi * t) * Fourth(t);
        case 26:
            return 1.0 - Fourth(t - 1.0) * std::cos(4.5 * kPi * t);
        case 27:
            if (t < 0.45) {
                return 8.0 * Fourth(t) * std::sin(9.0 * kPi * t);
            }
            if (t < 0.55) {
                return 0.5 + 0.75 * std::sin(4.0 * kPi * t);
            }
            return 1.0 - 8.0 * Fourth(t - 1.0) * std::sin(9.0 * kPi * t);
        case 28:
            return Pow2(6.0 * (t - 1.0)) * std::abs(std::sin(3.5 * kPi * t));
        case 29:
            return 1.0 - Pow2(-6.0 * t) * std::abs(std::cos(3.5 * kPi * t));
        case 30:
            return t < 0.5 ? 8.0 * Pow2(8.0 * (t - 1.0)) * std::abs(std::sin(7.0 * kPi * t))
                           : 1.0 - 8.0 * Pow2(-8.0 * t) * std::abs(std::sin(7.0 * kPi * t));
        case 31:
            return 1.0;
        default:
            return t;
    }
}

// The band lengths are differences of the band limits taken in double
// precision (1.001 - 0.825 and so on); stored results depend on those exact
// values, so they are spelt out rather than recomputed.
bool band_curve_t::remap(double& x, int level) {
    // The tests run from the outside in, so each later one relies on the earlier ones for its
    // other limit. The output ranges overlap slightly: 0.15 maps to 0.175, while a value just
    // above it starts from 0.149. Reordering the tests would therefore change results at the
    // limits.
    if (x <= 0.15) {
        x = x / 0.15 * 0.175;
        return level >= 1;
    }
    if (x >= 0.85) {
        x = (x - 0.85) / 0.15000000000000002 * 0.17599999999999993 + 0.825;
        return level >= 1;
    }
    if (x <= 0.3) {
        x = (x - 0.15) / 0.15 * 0.17600000000000002 + 0.149;
        return level >= 2;
    }
    if (x >= 0.7) {
        x = (x - 0.7) / 0.15000000000000002 * 0.17600000000000005 + 0.6749999999999999;
        return level >= 2;
    }
    if (x <= 0.45) {
        x = (x - 0.3) / 0.15000000000000002 * 0.17600000000000005 + 0.299;
        return false;
    }
    if (x >= 0.55) {
        x = (x - 0.55) / 0.1499999999999999 * 0.17599999999999993 + 0.525;
        return false;
    }
    return level >= 3;
}

int band_curve_t::direction(double x) const {
    if (x <= 0.0) {
        return -1;
    }
    if (x >= 1.0) {
        return 1;
    }
    // At level 1 without invert, 0.9 becomes about 0.884 and gives 1, 0.1 gives 0 because the low
    // side needs invert, and 0.2 gives 0 because its band does not count yet.
    if (!remap(x, level)) {
        return 0;
    }
    if (x <= 0.45) {
        return invert ? -1 : 0;
    }
    if (x >= 0.55) {
        return invert ? 0 : 1;
    }
    return invert ? -1 : 1;
}

float next_float_up(float x) {
    if (std::isnan(x) || x == std::numeric_limits<float>::infinity()) {
        return x;
    }
    // Zero needs its own case: the bit step below would take 1 from +0 or -0 and land on a NaN
    // pattern.
    if (x == 0.0f) {
        return std::bit_cast<float>(std::uint32_t{1});
    }
    const auto bits = std::bit_cast<std::uint32_t>(x);
    // Within one sign, bit patterns are ordered by magnitude, so up means adding 1 to a positive
    // number and taking 1 from a negative one. The largest finite float steps to +infinity.
    return std::bit_cast<float>(x > 0.0f ? bits + 1u : bits - 1u);
}

double next_down(double x) {
    if (std::isnan(x) || x == -std::numeric_limits<double>::infinity()) {
        return x;
    }
    if (x == 0.0) {
        return -std::bit_cast<double>(std::uint64_t{1});
    }
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return std::bit_cast<double>(x > 0.0 ? bits - 1u : bits + 1u);
}

bool bounding_sphere(const D3DXVECTOR3* points, std::size_t count, D3DXVECTOR3& centre,
                     float& radius) {
    if (points == nullptr || count == 0) {
        return false;
    }
    float sx = 0.0f;
    float sy = 0.0f;
    float sz = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        sx += points[i].x;
        sy += points[i].y;
        sz += points[i].z;
    }
    const float n = static_cast<float>(count);
    const float cx = sx / n;
    const float cy = sy / n;
    const float cz = sz / n;
    // Also catches finite points whose float sum overflowed.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz)) {
        return false;
    }
    float best = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float dx = points[i].x - cx;
        const float dy = points[i].y - cy;
        const float dz = points[i].z - cz;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!std::isfinite(d)) {
            return false;
        }
        best = d > best ? d : best;
    }
    // The outputs are written only after every check has passed. The sphere need not be the
    // smallest: x values 0, 0 and 3 give centre 1 and radius 2, where 1.5 and 1.5 would do.
    centre.x = cx;
    centre.y = cy;
    centre.z = cz;
    radius = best;
    return true;
}

}  // namespace tavrin
