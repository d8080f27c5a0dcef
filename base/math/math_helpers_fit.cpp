// The three-point parabola fit of arches and thrown objects.

#include <array>
#include <cmath>

#include "base/math/math_helpers.h"

namespace tavrin {

float quadratic_fit_t::at(float x) const {
    const float u = x + shift;
    return a * u * u + b * u + c;
}

quadratic_fit_t fit_quadratic(float x0, float y0, float x1, float y1, float x2, float y2) {
    quadratic_fit_t fit;
    // x + s is 0 only for s = -x exactly, so this runs at most twice.
    while (x0 + fit.shift == 0.0f || x1 + fit.shift == 0.0f) {
        fit.shift += 1.0f;
    }
    const float u[3] = {x0 + fit.shift, x1 + fit.shift, x2 + fit.shift};
    const float y[3] = {y0, y1, y2};
    // Row r, column c at c x 3 + r, as the battle's double-precision solver.
    std::array<float, 12> w{};
    const auto at = [&w](int row, int column) -> float& { return w[column * 3 + row]; };
    for (int r = 0; r < 3; ++r) {
        at(r, 0) = u[r] * u[r];
        at(r, 1) = u[r];
        at(r, 2) = 1.0f;
        at(r, 3) = y[r];
    }
    const auto flat = [&fit, y0]() {
        fit.a = 0.0f;
        fit.b = 0.0f;
        fit.c = y0;
        return fit;
    };
    for (int k = 0; k < 3; ++k) {
        const float pivot = at(k, k);
        // Mended: a zero pivot would put infinities into the curve.
        if (pivot == 0.0f || !std::isfinite(pivot))
            return flat();
        for (int c = 0; c < 4; ++c) {
            at(k, c) /= pivot;
        }
        for (int r = 0; r < 3; ++r) {
            if (r == k)
                continue;
            const float factor = at(r, k);
            for (int c = 0; c < 4; ++c) {
                at(r, c) -= factor * at(k, c);
            }
        }
    }
    if (!std::isfinite(at(0, 3)) || !std::isfinite(at(1, 3)) || !std::isfinite(at(2, 3)))
        return flat();
    fit.a = at(0, 3);
    fit.b = at(1, 3);
    fit.c = at(2, 3);
    return fit;
}

}  // namespace tavrin
