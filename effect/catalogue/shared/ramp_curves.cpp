// The windowed ramps.

#include "effect/catalogue/shared/ramp_curves.h"

#include <algorithm>
#include <cmath>

namespace tavrin::effect {

// At t = 0.05 the result is 0.5.
float CurveRoot2Fifth(double t) {
    return t < 0.2 ? static_cast<float>(std::sqrt(t / 0.2)) : 1.0f;
}

// At t = 0.35 the ramp is half done, and min holds it at 1 afterwards.
float CurveDelayedRamp(double t) {
    if (t < 0.2)
        return 0.0f;
    return static_cast<float>(std::min(1.0, (t - 0.2) / 0.3));
}

}  // namespace tavrin::effect
