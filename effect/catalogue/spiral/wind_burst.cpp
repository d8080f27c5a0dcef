// The wind swirl bursts: waves of a core swirl, an outer swirl and a white
// swirl, camera-facing or lying flat on the ground.

#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/spiral/spiral.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The swirls' turns: -0.4π and -1.3π in single precision.
constexpr float kTurnStart = -1.2566371f;
constexpr float kTurnEnd = -4.0840707f;
// The outer layers' delay after their core, as the swirls have always
// taken it: a hair over 0.12 s.
constexpr double kOuterLate = 0.12000000178813934;

// The colours of one burst's three layers.
struct layer_colours_t {
    std::uint32_t core;
    std::uint32_t outer;
    std::uint32_t white;
};

// One "wind_00" swirl of 0.6 s in category 5 without the depth test: a
// camera-facing billboard, or a quad lying flat; null when refused.
CBillboard* swirl(runtime_t& rt, bool flat, const float P[3], float size, float rotation,
                  std::uint32_t colour) {
    const BillboardParam param = record(P, size, size, colour, rotation);
    CBillboard* const made =
        flat ? new CPrimitive(rt, param, 5, 0, kUpAxis, 0.6) : new CBillboard(rt, param, 5, 0.6);
    CBillboard* const swirl = register_with(u"wind_00", made);
    if (swirl != nullptr)
        swirl->depth_test = 0;
    return swirl;
}

void burst(runtime_t& rt, bool flat, const float P[3], const layer_colours_t& colours, float S,
           std::int32_t count, float m) {
    for (std::int32_t i = 0; i < count; ++i) {
        const double d = 0.05 * i;
        // The core doubles and turns by -0.9π within the first fifth of its
        // life, then holds.
        if (CBillboard* const core = swirl(rt, flat, P, S, kTurnStart, colours.core)) {
            set_track<2>(core->size_track, TrackLerp2TwoStage, curve_t(CurveLinear),
                         {2.0f * S, 2.0f * S}, {0.2f, 2.0f * S});
            set_track<1>(core->rotation_track, TrackLerpScalarUntil, curve_t(CurveLinear),
                         {kTurnEnd}, {0.2f});
            set_envelope(core->alpha_track, 0.1f, 0.7f);
            core->time = -d;
        }
        if (CBillboard* const outer = swirl(rt, flat, P, 2.0f * S, kTurnEnd, colours.outer)) {
            const float end = 1.6f * (2.0f * S);
            set_track<2>(outer->size_track, TrackLerp2, curve_t(CurveLinear), {end, end});
            set_envelope(outer->alpha_track, 0.0f, 0.5f);
            outer->time = -(d + kOuterLate);
        }
        if (!(m > 0.0f))
            continue;
        if (CBillboard* const white = swirl(rt, flat, P, 2.0f * S, kTurnEnd, colours.white)) {
            const float end = 2.0f * S * m;
            set_track<2>(white->size_track, TrackLerp2, curve_t(CurveRoot2), {end, end});
            set_envelope(white->alpha_track, 0.0f, 0.5f);
            white->time = -(d + kOuterLate);
        }
    }
}

}  // namespace

void SpawnWindBurst(runtime_t& runtime, const float position[3], std::uint32_t colour, float size,
                    std::int32_t count, float spread) {
    const call_scope_t reported(runtime, "SpawnWindBurst", position, colour, size, count, spread);
    // The outer swirl's alpha: trunc(0.4 A).
    const auto alpha = static_cast<std::uint32_t>(0.4 * static_cast<double>(colour >> 24));
    burst(runtime, false, position, {colour, with_alpha(colour, alpha), 0x50FFFFFFu}, size, count,
          spread);
}

void SpawnGroundWindBurst(runtime_t& runtime, const float position[3], float size, float spread) {
    const call_scope_t reported(runtime, "SpawnGroundWindBurst", position, size, spread);
    burst(runtime, true, position, {0xC8C85032u, 0x50C85032u, 0x50FFFFFFu}, size, 3, spread);
}

}  // namespace tavrin::effect
