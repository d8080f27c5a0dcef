#pragma once

// The library of track functions: once per update, a track computes an
// animated value of a billboard or an effect model from the value given at
// creation (the base), the object's age and lifetime, an argument and two
// parameter blocks its creator filled in.
//
// Every function has the form TrackFunction: it writes all N components of
// `out` (N = the width of the value: position 3, size 2, pivot 2, rotation
// 1, colour 4 as red, green, blue, alpha in 0..1, alpha 1, texture
// rectangle 4) and returns whether the track still wants its object kept.
// Below, t = age / lifetime, c = the argument's curve at the stated input,
// B = base, P = block 1, Q = block 2; component arithmetic is in single
// precision unless a line says otherwise.

#include <cstdint>
#include <variant>

#include "effect/runtime/curves.h"

namespace tavrin::effect {

// The phase argument of the dash pair: hundredths of a second, which
// de-synchronise the sway of many objects.
struct track_phase_t {
    std::int32_t hundredths = 0;
    friend constexpr bool operator==(const track_phase_t&, const track_phase_t&) = default;
};

// A track's argument: an easing curve for most functions, a phase for
// TrackDashDriftHold and TrackDashDrift; unused by the rest.
using track_argument_t = std::variant<curve_t, track_phase_t>;

// The curve of an argument; no curve (which gives its input unchanged) for
// a phase.
curve_t curve_of(const track_argument_t& argument);
// The phase of an argument in hundredths; 0 for a curve.
std::int32_t phase_of(const track_argument_t& argument);

using TrackFunction = bool (*)(float* out, const float* base, double age, double life,
                               const track_argument_t& argument, const float* first,
                               const float* second);

// The default of every track: leaves `out` alone and returns true.
bool TrackDefault(float* out, const float* base, double age, double life,
                  const track_argument_t& argument, const float* first, const float* second);

// N = 1, curve of t: B + (P - B) × c.
bool TrackLerpScalar(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float* second);
// N = 1: B + (P - B) × c, c the curve of min(age, d) / d with d = Q[0] ×
// lifetime in single precision: at P from the fraction Q[0] of the life on.
//
// Mended: with Q[0] <= 0 the phase was 0/0 (or below the age); the value is
// at P.
bool TrackLerpScalarUntil(float* out, const float* base, double age, double life,
                          const track_argument_t& argument, const float* first,
                          const float* second);
// N = 1, curve of the age in seconds: B + P × c.
bool TrackRateScalar(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float* second);
// N = 1: B × c; the phase rises t / P[0] while t < P[0] (rise end), holds 1
// while t < Q[0] (fall start), then falls (1 - t) / (1 - Q[0]).
//
// Mended: with fall start 1 a track that runs past the lifetime divided by
// zero; its level is 0.
bool TrackFadeInHoldOut(float* out, const float* base, double age, double life,
                        const track_argument_t& argument, const float* first, const float* second);
// N = 2, curve of t: B + (P - B) × c.
bool TrackLerp2(float* out, const float* base, double age, double life,
                const track_argument_t& argument, const float* first, const float* second);
// N = 2, Q = (f, k), d = f × lifetime in single precision: while d > age,
// B + (P - B) × c(age / d); then P + ((k, k) - P) × c((age - d) / (lifetime
// - d)).
//
// Mended: with f = 1 the second stage divided by zero past the lifetime; the
// value is the final value (k, k).
bool TrackLerp2TwoStage(float* out, const float* base, double age, double life,
                        const track_argument_t& argument, const float* first, const float* second);
// N = 2, Q[0] = the arrival fraction f: B + (P - B) × min(1, c), c the
// curve of age / (f × lifetime) with f widened to double and the quotient in
// double; at P from the fraction f of the life on. Always true.
//
// Mended: with f × lifetime <= 0 the quotient was 0/0; the value is at P.
bool TrackLerp2Within(float* out, const float* base, double age, double life,
                      const track_argument_t& argument, const float* first, const float* second);
// N = 1: the same for one float.
bool TrackLerpScalarWithin(float* out, const float* base, double age, double life,
                           const track_argument_t& argument, const float* first,
                           const float* second);
// N = 3, curve of t: B + (P - B) × c.
bool TrackLerp3(float* out, const float* base, double age, double life,
                const track_argument_t& argument, const float* first, const float* second);
// N = 3, curve of t: the quadratic Bézier B + 2c (P - B) + c² (Q - 2P + B)
// from B by the control point P to the end point Q. Always true.
bool TrackQuadBezier(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float* second);
// N = 4, curve of t: B + (P - B) × c; put into billboard colour tracks.
bool TrackLerpColor(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float* second);
// N = 4, the same; put into four-component model tracks.
bool TrackLerpRect(float* out, const float* base, double age, double life,
                   const track_argument_t& argument, const float* first, const float* second);
// N = 3, curve of the age: B + P × c (a velocity, never stopping).
bool TrackRate3(float* out, const float* base, double age, double life,
                const track_argument_t& argument, const float* first, const float* second);
// N = 4, curve of the age: B + P × c (texture scrolling).
bool TrackRate4(float* out, const float* base, double age, double life,
                const track_argument_t& argument, const float* first, const float* second);
// N = 3, curve of the age: B + P × c + Q × 0.5 × c² (velocity,
// acceleration).
bool TrackBallistic(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float* second);
// N = 3, curve of t: B + (P - B + Q) × c - Q × c² (Q the bulge).
bool TrackParabolaLerp(float* out, const float* base, double age, double life,
                       const track_argument_t& argument, const float* first, const float* second);
// N = 3, no argument: a smooth two-piece arc from B over the midpoint of B
// and P lifted by Q to P (quadratic Bézier halves, t in single precision),
// extrapolating past the lifetime. Returns whether the value's y is above 0.
bool TrackArcThroughMid(float* out, const float* base, double age, double life,
                        const track_argument_t& argument, const float* first, const float* second);
// N = 3, curve of t: two hops along the displacement P, the first over 70 %
// of it at full height P.y, the second over the rest at half height.
bool TrackDoubleHop(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float* second);
// N = 3, no argument: straight from B to P in x and z, rising to P.y at
// half the life and back to B.y.
bool TrackLerpHop(float* out, const float* base, double age, double life,
                  const track_argument_t& argument, const float* first, const float* second);
// N = 2, no argument, B not used: grows to P by 0.3 of the life; the width
// blinks to 0 and back four times and stays full from 0.6 on.
bool TrackSizeGrowBlink(float* out, const float* base, double age, double life,
                        const track_argument_t& argument, const float* first, const float* second);
// N = 3, phase argument: a decelerating dash to P in the first 15 % of the
// life, an accelerating drift to Q until 60 %, then rest at Q; x sways by
// 0.3 sin((phase / 100 + s) × 4) with s held outside the drift.
bool TrackDashDriftHold(float* out, const float* base, double age, double life,
                        const track_argument_t& argument, const float* first, const float* second);
// N = 3, phase argument: as TrackDashDriftHold with the split at 0.25 and
// no rest.
bool TrackDashDrift(float* out, const float* base, double age, double life,
                    const track_argument_t& argument, const float* first, const float* second);
// N = 2, no argument, Q = (angle start, angle rate) in radians: B + (P - B)
// × |sin a|, the angle turning between 0.15 and 0.6 of the life; B from 0.6
// on.
bool TrackFlipHold(float* out, const float* base, double age, double life,
                   const track_argument_t& argument, const float* first, const float* second);
// N = 2: as TrackFlipHold turning from 0.25 on, with no rest.
bool TrackFlip(float* out, const float* base, double age, double life,
               const track_argument_t& argument, const float* first, const float* second);
// N = 3, curve of t: base + r (cos e cos a, sin e, sin a cos e), with
// azimuth a, elevation e and radius r each between P and Q (x, y, z).
bool TrackOrbit(float* out, const float* base, double age, double life,
                const track_argument_t& argument, const float* first, const float* second);

// x / 0.05 below 0.05, 1 up to and including 0.7, (1 - x) / 0.3 above: a
// rise over the first 5 % of the life, a hold and a fall over the last 30 %.
float CurveRiseHoldFall_5_70(double x);

// The name of a track function as its traces write it ("TrackLerp3");
// "unknown" for a function of no name here.
const char* track_function_name(TrackFunction function);
// The name of a curve ("CurveLinear", "CurveFlicker", "none"); "unknown"
// for a curve of no name here.
const char* curve_name(const curve_t& curve);

}  // namespace tavrin::effect
