#pragma once

// The easing curves of the floating numbers and labels. Each maps a double
// (the age in seconds for the bounce, the fraction of the life for the
// other two) to a single-precision value; π is the single-precision value
// and the sines are taken in double precision.

namespace tavrin::effect {

// The label's jump: up to 1 at 0.15, back to 0.5 at 0.3, a second hop to
// 0.75 at 0.4 and rest at 0.5 from 0.5 on.
//   x < 0.3:        y = x / 0.3, k = |sin(y π)|; k while y < 0.5, else 0.5 + 0.5 k
//   0.3 <= x < 0.5: 0.5 + 0.25 |sin((x - 0.3) / 0.2 π)|
//   x >= 0.5:       0.5
float CurvePopBounce(double x);
// x / 0.3 below 0.3, then 1.
float CurvePopRamp(double x);
// (x / 0.2)² below 0.2, then 1.
float CurvePopEaseIn(double x);

}  // namespace tavrin::effect
