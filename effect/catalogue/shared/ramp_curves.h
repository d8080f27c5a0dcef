#pragma once

// Ramps that put a whole change into a window of a life: the growth of the
// ice needles' columns and crystals, and the bombs' rings that close in
// within the first fifth of their life while their colour turns between
// 0.2 and 0.5 of it. Plain curves, as the billboard tracks take them.

namespace tavrin::effect {

// sqrt(t / 0.2) while t < 0.2, then 1.
float CurveRoot2Fifth(double t);
// The same curve under the name the bombs' rings use: sqrt(min(1, t / 0.2)).
// One function, so a track holding either compares and traces alike.
inline constexpr float (*CurveSqrtRamp)(double) = CurveRoot2Fifth;

// 0 while t < 0.2, then min(1, (t - 0.2) / 0.3): the change runs between
// 0.2 and 0.5 of a life.
float CurveDelayedRamp(double t);

}  // namespace tavrin::effect
