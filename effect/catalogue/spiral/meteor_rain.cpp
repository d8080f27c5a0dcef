// The meteor rain: thirty meteors on random points of a circle, each a
// glow on the ground, two streaks falling onto it and an explosion.

#include <cmath>

#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/spiral/spiral.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

void SpawnMeteorRain(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnMeteorRain", position, size);
    runtime_t& rt = runtime;
    const float* const P = position;
    const float x = size;
    for (int i = 0; i < 30; ++i) {
        const double t = 0.075 * i;
        // The strike point: anywhere within 20 units, whatever the size.
        const float phi = kTwoPi * draw_u(rt);
        const float rho = 20.0f * std::sqrt(draw_u(rt));
        const float G[3] = {P[0] + rho * std::cos(phi), P[1], P[2] + rho * std::sin(phi)};
        const float A[3] = {G[0] + 5.0f, G[1] + 20.0f, G[2]};

        // The glow grows to full size by half its life.
        if (CPrimitive* const glow = register_with(
                u"ball_05",
                new CPrimitive(rt, record(G, 0.0f, 0.0f, 0xF0C85032u), 5, 0, kUpAxis, 2.0))) {
            set_track<2>(glow->size_track, TrackLerp2Within, curve_t(CurveLinear),
                         {7.0f * x, 7.0f * x}, {0.5f, 0.0f});
            set_envelope(glow->alpha_track, 0.5f, 0.95f);
            glow->depth_test = 1;
            glow->time = -t;
        }
        for (int k = 0; k < 2; ++k) {
            auto* const streak = new efEffect::CByako(rt, A, G, 2.0f * x, 1, 0.1);
            streak->time = -(t + 1.0);
        }
        if (i % 2 == 0) {
            for (const char16_t* key : {u"ef044", u"ef082", u"ef933"})
                PlaySE(rt, key, 100, t + 1.0);
        }
        auto* const impact = new efEffect::CExplosion(rt, G, 8.0f * x, i % 3 == 0, 0.3f, 1);
        impact->time = -(t + 1.1);
    }
    for (int k = 0; k < 3; ++k) {
        for (const char16_t* key : {u"ef077", u"ef147", u"ef148"})
            PlaySE(rt, key, 100, 0.9 * k);
    }
    PlaySE(rt, u"ef104", 100, 0.0);
}

}  // namespace tavrin::effect
