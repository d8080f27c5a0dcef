#include "device/sound/sound_volume.h"

#include <algorithm>
#include <cmath>

namespace {

// 33.2 dB x 100 as the double product, 3320.0000000000005: with exactly 3320
// a volume of 0.1 would give -3319 after truncation.
constexpr double kHundredthsPerDecade = 33.2 * 100.0;

// Truncation toward zero of a value already known to lie in int32 range.
std::int32_t TruncateToInt32(double v) {
    return static_cast<std::int32_t>(std::trunc(v));
}

}  // namespace

std::int32_t LinearToDSVolume(double v) {
    if (!(v > 0.0)) {  // also NaN
        return -10000;
    }
    if (v >= 1.0) {
        return 0;
    }
    const double a = std::max(kHundredthsPerDecade * std::log10(v), -10000.0);
    return std::clamp(TruncateToInt32(a), -10000, 0);
}

double DSVolumeToLinear(std::int32_t a) {
    if (a <= -10000) {
        return 0.0;
    }
    if (a >= 0) {
        return 1.0;
    }
    return std::clamp(std::pow(10.0, a / 100.0 / 33.2), 0.0, 1.0);
}
