// The wind column and its wisps.

#include "effect/catalogue/poison/wind_column.h"

#include <cmath>

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Two full turns: the start angle of the wisps advances by this much over the whole column.
constexpr float kFourPi = 12.566371f;
constexpr float kEightPi = 25.132742f;

}  // namespace

// The three draws come in fixed order (spin angle, u mirror, v mirror) before registration, so a
// refused wisp advances the generator as far as an accepted one.
bool SpawnWindWisp(runtime_t& runtime, const float position[3], float startSize, float endSize,
                   float radius, float startAngle, double lifetime, double delay) {
    const call_scope_t reported(runtime, "SpawnWindWisp", position, startSize, endSize, radius,
                                startAngle, lifetime, delay);
    const float theta = kTwoPi * draw_u(runtime);
    // An even step mirrors the texture along that axis.
    const float b1 = static_cast<float>(1u - draw_bit(runtime));
    const float b2 = static_cast<float>(1u - draw_bit(runtime));
    // The last four values are the texture corners: b1 = 1 runs u from 0 to 1, b1 = 0 runs it from
    // 1 to 0, and b2 does the same for v.
    CPrimitive* const p = register_with(
        u"wind_00", new CPrimitive(runtime,
                                   record(position, startSize, startSize, 0x50C86432u, theta, 0.0f,
                                          0.0f, {1.0f - b1, 1.0f - b2, b1, b2}),
                                   5, 0, kUpAxis, lifetime));
    if (p == nullptr)
        return false;
    const auto life = static_cast<float>(lifetime);
    // The end angle scales with the lifetime, so the speed stays at 8π a second however long the
    // wisp lives: 1.2 s gives 9.6π, or 4.8 turns.
    set_track<3>(p->position_track, TrackOrbit, curve_t(CurveLinear), {startAngle, 0.0f, radius},
                 {startAngle + kEightPi * life, 0.0f, radius});
    set_track<2>(p->size_track, TrackLerp2, curve_t(CurvePow2), {endSize, endSize});
    set_track<1>(p->rotation_track, TrackLerpScalar, curve_t(CurveLinear), {theta + kTwoPi * life});
    set_envelope(p->alpha_track, 0.2f, 0.8f);
    // Only the alpha byte differs from the colour in the record, 0 in place of 0x50.
    p->current.colour = 0x00C86432u;
    p->time = -delay;
    return true;
}

void SpawnWindColumn(runtime_t& runtime, const float position[3], float scale, float height,
                     double delay) {
    const call_scope_t reported(runtime, "SpawnWindColumn", position, scale, height, delay);
    const float a = scale;
    for (int i = 0; i < 60; ++i) {
        // f runs from 0 to 59/60, so the pair at i = 0 has size 0 and radius 0.
        const float f = static_cast<float>(i) / 60.0f;
        const float s = (1.1f + 0.29999995f * draw_u(runtime)) * a * f;
        // With scale 2 the radius peaks at i = 30: sin(π/2) × 2 / 5 = 0.4.
        const float r = static_cast<float>(std::sin(static_cast<double>(kPi * f))) * a / 5.0f;
        const float a0 = kFourPi * f;
        // The lifetime is drawn after the size: its spread in single
        // precision, the sum in double.
        const double t = 1.2 + static_cast<double>(0.29999995f * draw_u(runtime));
        // One strand climbs from the base while the other descends from the top, and both are at
        // half height when i = 30.
        const float low[3] = {position[0], position[1] + f * height, position[2]};
        const float high[3] = {position[0], position[1] + (1.0f - f) * height, position[2]};
        // Both wisps of a pair share size, radius, angle and lifetime, but each makes its own
        // three draws; reordering these calls changes the random sequence.
        SpawnWindWisp(runtime, low, s, s, r, a0, t, delay);
        SpawnWindWisp(runtime, high, s, s, r, a0, t, delay);
    }
    PlaySE(runtime, u"ef073", 100, delay);
    PlaySE(runtime, u"ef810", 100, delay);
    PlaySE(runtime, u"ef098", 100, delay);
}

}  // namespace tavrin::effect
