// The holder-driven update, the holders' rectangles and the curves of the
// holders' sizes.

#include "effect/catalogue/thunder/thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

// Serves the lightning effects that keep an invisible holder billboard: a masked step whose result
// says whether the effect lives on, enlarged screen rectangles, and two curves that shape sizes
// over a life running from 0 to 1.
bool HolderDrivenUpdate(const CEffect& effect, CBillboard* holder, double dt) {
    if (holder == nullptr)
        return false;
    const double step = (effect.updateMask & effect.runtime().run_mask) != 0 ? dt : 0.0;
    holder->time += step;
    return holder->Update(step);
}

screen_rect_t HolderRectTwiceHigh(const CBillboard& holder) {
    float r[4];
    holder.GetScreenRect(r);
    // r[1] is the larger edge: 10 and 6 give a half of 2 and edges of 12 and 4.
    const float half = (r[1] - r[3]) * 0.5f;
    return {r[0], r[1] + half, r[2], r[3] - half};
}

screen_rect_t HolderRectTwiceWide(const CBillboard& holder) {
    float r[4];
    holder.GetScreenRect(r);
    const float half = (r[2] - r[0]) * 0.5f;
    return {r[0] - half, r[1], r[2] + half, r[3]};
}

float CurveRise50Fall85(double t) {
    if (t < 0.5)
        return static_cast<float>(2.0 * t);
    if (t <= 0.85)
        return 1.0f;
    // Falls from 1 at 0.85 through 0.5 at 0.925 to 0 at 1.
    return static_cast<float>((1.0 - t) / 0.15);
}

float CurveRise5Fall90(double t) {
    if (t < 0.05)
        return static_cast<float>(t / 0.05);
    if (t <= 0.9)
        return 1.0f;
    return static_cast<float>((1.0 - t) / 0.1);
}

}  // namespace tavrin::effect
