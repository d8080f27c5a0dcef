// The ground ring stacks with their curves and the flat spiral track.

#include <cmath>
#include <utility>

#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

// Lays coloured rings flat over the ground and animates them with custom curves. The curves map
// the elapsed share of a ring's life to a blend value, and the tracks use that value to move or
// resize the ring. The spawn functions choose rings, curves and sounds together: the delays of the
// later sounds match the moments where a curve changes phase, so lifetimes, curve limits and
// delays must be changed as a set.
float CurveHoldFall60(double t) {
    if (t < 0.2)
        return 1.0f;
    if (t >= 0.6)
        return 0.0f;
    return static_cast<float>(1.0 - (t - 0.2) / 0.4);
}

float CurveLateRamp65(double t) {
    if (t < 0.65)
        return 0.0f;
    // Halfway up at t = 0.825, since 0.175 / 0.35 = 0.5.
    return static_cast<float>((t - 0.65) / 0.35);
}

float CurveLateRamp30(double t) {
    if (t < 0.3)
        return 0.0f;
    return static_cast<float>((t - 0.3) / 0.7);
}

// The pieces meet at their limits, so the size does not jump: the half sine peaks at t = 0.4 and
// is back near 0 at 0.6, where the quarter sine starts; at 0.7 that gives about 0.71.
float CurvePulseSettle(double t) {
    // The divisors are the differences 0.6 - 0.2 and 0.8 - 0.6 as doubles.
    if (t < 0.2)
        return 0.0f;
    if (t < 0.6)
        return static_cast<float>(std::sin((t - 0.2) / 0.39999999999999997 * 3.1415927410125732));
    if (t < 0.8)
        return static_cast<float>(std::sin((t - 0.6) / 0.20000000000000007 * 1.5707963705062866));
    return 1.0f;
}

bool TrackFlatSpiral(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float*) {
    // The life must not be zero. One curve value drives both radius and angle, so a curve falling
    // from 1 to 0 winds the ring onto the axis. With r0 = 2, a0 = 2.0944 and a full turn, c = 0.5
    // gives radius 1 and angle 5.236, an offset of about (-0.87, 0, 0.5).
    const float c = curve_of(argument)(age / life);
    const float r = c * first[0];
    const float alpha = first[1] + c * first[2];
    out[0] = base[0] + r * static_cast<float>(std::sin(static_cast<double>(alpha)));
    out[1] = base[1] + 0.0f;
    out[2] = base[2] + r * static_cast<float>(std::cos(static_cast<double>(alpha)));
    return true;
}

namespace {

// A quad lying flat on the ground at `position`, of size (s, s), in
// category 5; null when refused.
CPrimitive* ground_quad(runtime_t& runtime, const char16_t* key, const float position[3], float s,
                        std::uint32_t colour, double lifetime) {
    return register_with(
        key, new CPrimitive(runtime, record(position, s, s, colour), 5, 0, kUpAxis, lifetime));
}

// Three pairs of rings stacked s / 4 apart, each living 1.4 s (single
// precision) and resized by `curve` to `end`.
void ring_stack(runtime_t& runtime, const float position[3], float s, std::uint32_t first,
                std::uint32_t second, curve_t::plain_t curve, float end, float fall) {
    for (int i = 0; i < 3; ++i) {
        const float at[3] = {position[0], position[1] + static_cast<float>(i) * s / 4.0f,
                             position[2]};
        // Both rings of a pair share place, size and curve, and differ only in texture and colour.
        // A refused ring leaves its partner unaffected.
        for (const auto& [key, colour] :
             {std::pair{u"circle_17", first}, std::pair{u"circle_11", second}}) {
            CPrimitive* const ring = ground_quad(runtime, key, at, s, colour, 1.399999976158142);
            if (ring == nullptr)
                continue;
            set_track<2>(ring->size_track, TrackLerp2, curve_t(curve), {end, end});
            set_envelope(ring->alpha_track, 0.2f, fall);
        }
    }
}

}  // namespace

void SpawnSpiralRings(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnSpiralRings", position, scale);
    const float s = scale;
    for (int i = 0; i < 3; ++i) {
        const float at[3] = {position[0], position[1] + static_cast<float>(i) * s / 4.0f,
                             position[2]};
        CPrimitive* const ring = ground_quad(runtime, u"circle_17", at, s, 0xFF643296u, 2.0);
        if (ring == nullptr)
            continue;
        // The values are read by index as radius, start angle and turn, so their order matters.
        // Under this curve a ring holds its place for 0.4 s of its 2 s and reaches the axis at 1.2
        // s.
        set_track<3>(ring->position_track, TrackFlatSpiral, curve_t(CurveHoldFall60),
                     {2.0f * s, static_cast<float>(i) * 2.0943952f, kTwoPi});
        // Shrinking starts at 0.65 of 2 s, which is 1.3 s: after the ring has reached the axis,
        // and together with the last two sounds.
        set_track<2>(ring->size_track, TrackLerp2, curve_t(CurveLateRamp65), {0.0f, 0.0f});
        set_envelope(ring->alpha_track, 0.2f, 1.0f);
    }
    PlaySE(runtime, u"ef075", 100, 0.0);
    PlaySE(runtime, u"ef075b", 100, 0.15);
    PlaySE(runtime, u"ef075b", 100, 0.3);
    PlaySE(runtime, u"ef098", 100, 1.3);
    PlaySE(runtime, u"ef103", 100, 1.3);
}

void SpawnShrinkingRingStack(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnShrinkingRingStack", position, scale);
    ring_stack(runtime, position, scale, 0xFFC86432u, 0xFFC83232u, CurveLateRamp30, 0.0f, 1.0f);
    PlaySE(runtime, u"ef098", 100, 0.0);
    // The delay is 0.3 of the 1.4 s life, the moment CurveLateRamp30 leaves 0 and the rings begin
    // to shrink.
    PlaySE(runtime, u"ef103", 100, 0.4199999928474426);
}

void SpawnPulsingRingStack(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnPulsingRingStack", position, scale);
    // The end size must follow the scale, as the track takes an absolute size. At scale 2 the
    // rings go from 2 to 1, back to 2, then settle at 1.
    ring_stack(runtime, position, scale, 0xFFC86496u, 0xFF50283Cu, CurvePulseSettle, 0.5f * scale,
               0.9f);
    PlaySE(runtime, u"ef098", 100, 0.0);
    // The two delays are 0.2 and 0.6 of the 1.4 s life, where the two shrinking phases of
    // CurvePulseSettle begin.
    PlaySE(runtime, u"se027", 100, 0.27999999523162844);
    PlaySE(runtime, u"se027", 100, 0.8399999856948852);
}

}  // namespace tavrin::effect
