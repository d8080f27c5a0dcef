// The path tracks: ballistic, parabola, arc, hops, blinking size, the dash
// and flip pairs and the orbit.

#include <cmath>

#include "effect/runtime/tracks.h"

namespace tavrin::effect {
namespace {

// π in single precision, widened to double.
constexpr double kTrackPiF = 3.1415927410125732;

// The sway of the dash pair: 0.3 sin((phase / 100 + s) × 4).
float sway(std::int32_t phase, double s) {
    // The phase shifts the time, not the size, of the sway: 50 puts an object half a second ahead.
    // One full swing takes π / 2, about 1.57 s, so phases 0 and 157 look nearly alike.
    return 0.3f * static_cast<float>(std::sin((phase / 100.0 + s) * 4.0));
}

}  // namespace

// c is the curved age, not a fraction of the life, and it takes the place of time in both terms.
// With no curve, base 0, velocity 10, acceleration -4 and age 2 the component is 20 - 8 = 12.
bool TrackBallistic(float* out, const float* base, double age, double,
                    const track_argument_t& argument, const float* first, const float* second) {
    const float c = curve_of(argument)(age);
    for (int i = 0; i < 3; ++i)
        out[i] = base[i] + first[i] * c + second[i] * 0.5f * c * c;
    return true;
}

// The bulge adds Q × (c - c²) to the straight line, which is 0 at both ends and Q / 4 at c = 0.5:
// a Q of 8 lifts the middle by 2.
bool TrackParabolaLerp(float* out, const float* base, double age, double life,
                       const track_argument_t& argument, const float* first, const float* second) {
    const float c = curve_of(argument)(age / life);
    for (int i = 0; i < 3; ++i)
        out[i] = base[i] + (first[i] - base[i] + second[i]) * c - second[i] * (c * c);
    return true;
}

bool TrackArcThroughMid(float* out, const float* base, double age, double life,
                        const track_argument_t&, const float* first, const float* second) {
    const float t = static_cast<float>(age / life);
    for (int i = 0; i < 3; ++i) {
        const float mid = (first[i] + base[i]) * 0.5f + second[i];
        // The two control points lie this far before and after mid, so both halves pass through it
        // with the same slope and the joint is smooth. With base 0, first 8 and second 4, mid is 8
        // and the controls are 6 and 10; t = 0.25 gives 5 and t = 0.75 gives 9.
        const float quarter = (first[i] - base[i]) * 0.25f;
        float u = 0.0f;
        float start = 0.0f;
        float control = 0.0f;
        float end = 0.0f;
        if (t < 0.5f) {
            u = 2.0f * t;
            start = base[i];
            control = mid - quarter;
            end = mid;
        } else {
            u = 2.0f * t - 1.0f;
            start = mid;
            control = mid + quarter;
            end = first[i];
        }
        out[i] = start + 2.0f * u * (control - start) + u * u * (end - 2.0f * control + start);
    }
    // The height is absolute, not relative to the base, so a base at y 0 or lower already returns
    // false at age 0.
    return out[1] > 0.0f;
}

bool TrackDoubleHop(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float*) {
    const float c = curve_of(argument)(age / life);
    if (c < 0.5f) {
        // The loop moves all three components along the displacement, then y is replaced by the
        // hop. base[1] is read again after out[1] was written, so `out` must not be the same array
        // as `base`. At c = 0.25 the point is 35 % along and at full height.
        const float k = 2.0f * c * 0.7f;
        for (int i = 0; i < 3; ++i)
            out[i] = base[i] + first[i] * k;
        out[1] = base[1] + first[1] * static_cast<float>(std::sin((2.0f * c) * kTrackPiF));
    } else {
        const float u = (c - 0.5f) * 2.0f;
        // Starts at 0.7, where the first hop ends, so x and z run on without a jump; the sine is
        // near 0 on both sides, so y meets at the base height. At c = 0.75 the point is 85 %
        // along.
        const float k = u * 0.3f + 0.7f;
        for (int i = 0; i < 3; ++i)
            out[i] = base[i] + first[i] * k;
        out[1] = base[1] + (first[1] * 0.5f) * static_cast<float>(std::sin(u * kTrackPiF));
    }
    return true;
}

bool TrackLerpHop(float* out, const float* base, double age, double life, const track_argument_t&,
                  const float* first, const float*) {
    const double t = age / life;
    const float tf = static_cast<float>(t);
    out[0] = base[0] + (first[0] - base[0]) * tf;
    out[2] = base[2] + (first[2] - base[2]) * tf;
    // The absolute value keeps y on the same side of the base past the lifetime, where x and z run
    // on beyond the target.
    out[1] =
        base[1] + (first[1] - base[1]) * static_cast<float>(std::fabs(std::sin(t * kTrackPiF)));
    return true;
}

bool TrackSizeGrowBlink(float* out, const float*, double age, double life, const track_argument_t&,
                        const float* first, const float*) {
    const double t = age / life;
    // The factor is 1 / 0.3: at t = 0.15 the size is half of `first`.
    const float g = static_cast<float>(std::fmin(1.0, t * 3.3333333333333335));
    out[0] = g * first[0];
    out[1] = g * first[1];
    // The factors are 1 / 0.6 and 4π, so the absolute sine makes four arches: the width is 0 at t
    // = 0.075 and back at t = 0.15. The cap holds the angle at 4π, where the sine is near 0. Only
    // the width blinks, so the height shows the plain growth.
    const double blink = std::fmin(1.0, t * 1.6666666666666667) * 12.566370964050293;
    out[0] = out[0] * (1.0f - static_cast<float>(std::fabs(std::sin(blink))));
    return true;
}

bool TrackDashDriftHold(float* out, const float* base, double age, double life,
                        const track_argument_t& argument, const float* first, const float* second) {
    const float t = static_cast<float>(age / life);
    double s = 0.0;
    if (t < 0.15f) {
        // The square root makes the dash fast at first: a quarter of the window, t = 0.0375,
        // already covers half the way.
        const float f = std::sqrt(t / 0.15f);
        for (int i = 0; i < 3; ++i)
            out[i] = base[i] + (first[i] - base[i]) * f;
        // This is the age at which the dash ends, so the sway runs on without a jump when s
        // becomes the age. The sway is also added during the dash, so x at age 0 can lie up to 0.3
        // off the base.
        s = life * 0.15;
    } else if (t < 0.6f) {
        // The power 1.5 makes the drift start slowly: a quarter of the window gives 0.125 of the
        // way.
        const float f = static_cast<float>(std::pow((t - 0.15f) / 0.45000002f, 1.5));
        for (int i = 0; i < 3; ++i)
            out[i] = first[i] + (second[i] - first[i]) * f;
        s = age;
    } else {
        for (int i = 0; i < 3; ++i)
            out[i] = second[i];
        s = life * 0.6;
    }
    out[0] = out[0] + sway(phase_of(argument), s);
    return true;
}

bool TrackDashDrift(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float* second) {
    const float t = static_cast<float>(age / life);
    double s = 0.0;
    if (t < 0.25f) {
        const float f = std::sqrt(t * 4.0f);
        for (int i = 0; i < 3; ++i)
            out[i] = base[i] + (first[i] - base[i]) * f;
        s = life * 0.25;
    } else {
        // Not capped: past the lifetime the quotient exceeds 1, so the value runs on beyond
        // `second` while the sway continues.
        const float f = static_cast<float>(std::pow((t - 0.25f) / 0.75f, 1.5));
        for (int i = 0; i < 3; ++i)
            out[i] = first[i] + (second[i] - first[i]) * f;
        s = age;
    }
    out[0] = out[0] + sway(phase_of(argument), s);
    return true;
}

bool TrackFlipHold(float* out, const float* base, double age, double life, const track_argument_t&,
                   const float* first, const float* second) {
    const float t = static_cast<float>(age / life);
    float angle = second[0];
    // Tested before the angle is used, so the value ends at the base whatever angle the turn has
    // reached.
    if (t >= 0.6f) {
        out[0] = base[0];
        out[1] = base[1];
        return true;
    }
    // Before this point the angle stays at second[0]. second[1] is the whole turn over the window,
    // not a turn per second: with Q = (0, π), t = 0.375 gives π / 2 and so the full `first`.
    if (t >= 0.15f)
        angle = second[0] + (t - 0.15f) / 0.45000002f * second[1];
    const float k = std::fabs(std::sin(angle));
    for (int i = 0; i < 2; ++i)
        out[i] = base[i] + (first[i] - base[i]) * k;
    return true;
}

bool TrackFlip(float* out, const float* base, double age, double life, const track_argument_t&,
               const float* first, const float* second) {
    const float t = static_cast<float>(age / life);
    float angle = second[0];
    // There is no return to the base here: the value at the end follows from the angle, which
    // keeps turning past the lifetime.
    if (t >= 0.25f)
        angle = second[0] + (t - 0.25f) / 0.75f * second[1];
    const float k = std::fabs(std::sin(angle));
    for (int i = 0; i < 2; ++i)
        out[i] = base[i] + (first[i] - base[i]) * k;
    return true;
}

bool TrackOrbit(float* out, const float* base, double age, double life,
                const track_argument_t& argument, const float* first, const float* second) {
    // One u drives azimuth, elevation and radius together, so they arrive at the same time. The
    // base is the centre and not the start: azimuth 0, elevation 0 and radius 2 give base + (2, 0,
    // 0).
    const float u = curve_of(argument)(age / life);
    const float azimuth = first[0] + (second[0] - first[0]) * u;
    const float elevation = first[1] + (second[1] - first[1]) * u;
    const float radius = first[2] + (second[2] - first[2]) * u;
    const float across = std::cos(elevation);
    out[0] = base[0] + radius * (std::cos(azimuth) * across);
    out[1] = base[1] + radius * std::sin(elevation);
    out[2] = base[2] + radius * (std::sin(azimuth) * across);
    return true;
}

}  // namespace tavrin::effect
