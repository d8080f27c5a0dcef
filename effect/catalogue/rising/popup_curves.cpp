/*
 * Shapes the motion of the pop-up billboards with piecewise functions that hold their last value
 * once the movement is over.
 */
#include "effect/catalogue/rising/popup_curves.h"

#include <cmath>

namespace tavrin::effect {
namespace {

// π in single precision, widened to double.
constexpr double kPiF = 3.1415927410125732;

}  // namespace

float CurvePopBounce(double x) {
    if (x < 0.3) {
        const double y = x / 0.3;
        const double k = std::fabs(std::sin(y * kPiF));
        // The pieces meet without a jump: both give 1 at y = 0.5, and the second falls to 0.5 at y
        // = 1.
        return static_cast<float>(y < 0.5 ? k : 0.5 + 0.5 * k);
    }
    if (x < 0.5)
        return static_cast<float>(0.5 + 0.25 * std::fabs(std::sin((x - 0.3) / 0.2 * kPiF)));
    return 0.5f;
}

float CurvePopRamp(double x) {
    return x < 0.3 ? static_cast<float>(x / 0.3) : 1.0f;
}

float CurvePopEaseIn(double x) {
    const double y = x / 0.2;
    return x < 0.2 ? static_cast<float>(y * y) : 1.0f;
}

}  // namespace tavrin::effect
