// The spark balls' extras: the smoke spiral, the ice shards and the
// lightning burst.

#include <algorithm>
#include <cmath>

#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The orientation of the effect view: about Y by its yaw, then about its
// side axis by its pitch, then about its direction by its roll.
D3DXMATRIX view_orientation(const CEffectView& view) {
    const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    D3DXQUATERNION yaw;
    D3DXQUATERNION pitch;
    D3DXQUATERNION roll;
    D3DXQuaternionRotationAxis(&yaw, &up, view.yaw);
    D3DXQuaternionRotationAxis(&pitch, &view.right, view.pitch);
    D3DXQuaternionRotationAxis(&roll, &view.direction, view.roll);
    D3DXQUATERNION q;
    // D3DXQuaternionMultiply applies its left operand first, so the yaw goes on the left here and
    // the roll on the right of the next product. Swapping operands would change the orientation
    // whenever more than one of the angles is non-zero.
    D3DXQuaternionMultiply(&q, &yaw, &pitch);
    D3DXQuaternionMultiply(&q, &q, &roll);
    D3DXMATRIX turn;
    D3DXMatrixRotationQuaternion(&turn, &q);
    return turn;
}

}  // namespace

void SpawnSmokeSpiral(runtime_t& runtime, const float position[3], float size, float angle,
                      std::uint32_t colour, float radius, double delay) {
    // The named object lives until the function returns, so the nested call below runs while it
    // still exists.
    const call_scope_t reported(runtime, "SpawnSmokeSpiral", position, size, angle, colour, radius,
                                delay);
    const D3DXMATRIX frame = CameraFrame(runtime);
    // Angle 0 points up the screen and π / 2 points to +x, because the sine goes to x and the
    // cosine to y.
    const D3DXVECTOR3 screen{std::sin(angle), std::cos(angle), 0.0f};
    D3DXVECTOR3 e;
    D3DXVec3TransformNormal(&e, &screen, &frame);
    // Only the sign of the turned direction's y matters. With an identity frame, angle 0 gives y =
    // 1 and a turn of -1, while angle π gives y = -1 and a turn of +1. A y of exactly 0 takes -1.
    SpawnSmokeSpiralTurned(runtime, position, size, e.y < 0.0f ? 1.0f : -1.0f, colour, radius,
                           delay);
}

void SpawnSmokeSpiralTurned(runtime_t& runtime, const float position[3], float size, float turn,
                            std::uint32_t colour, float radius, double delay) {
    const call_scope_t reported(runtime, "SpawnSmokeSpiralTurned", position, size, turn, colour,
                                radius, delay);
    const float* const P = position;
    const float k = turn;
    // The arms are laid out with the effect view's orientation, whereas SpawnSmokeSpiral picks the
    // turn's sign from CameraFrame.
    const D3DXMATRIX G = view_orientation(runtime.view);
    for (int l = 0; l < 40; ++l) {
        // f runs from 0 to 0.975, so the first four puffs share the centre and the outermost ring
        // stops just short of the full radius.
        const float f = static_cast<float>(l) / 40.0f;
        const double start = f * 0.5 + delay;
        const float r = f * radius;
        for (int j = 0; j < 4; ++j) {
            // For turn 1, l = 20 and j = 1, f is 0.5 and b is π / 2 + π / 2 = π: that puff sits
            // straight down the view, half the radius out and 0.25 s after the delay.
            const float b = k * f * kPi + static_cast<float>(j) * kPi / 2.0f;
            const D3DXVECTOR3 flat{std::sin(b), std::cos(b), 0.0f};
            D3DXVECTOR3 d;
            D3DXVec3TransformNormal(&d, &flat, &G);
            const float at[3] = {P[0] + d.x * r, P[1] + d.y * r, P[2] + d.z * r};
            // The size scales only the puffs; the spread comes from the radius alone.
            if (CBillboard* const puff =
                    SpawnFlameSmoke(runtime, at, colour, 0.3, 0.3f * size, false, 0.0, 5.0f, 5))
                puff->time = -start;
        }
    }
}

void SpawnIceShardBurst(runtime_t& runtime, const float position[3], float size, double delay) {
    const call_scope_t reported(runtime, "SpawnIceShardBurst", position, size, delay);
    const float* const P = position;
    const float s = size;
    for (int i = 0; i < 12; ++i) {
        // All six values are drawn before the shard is registered, so a refused shard uses up as
        // many draws as an accepted one and the following shards keep their values.
        const float q = (0.15f + 0.15f * draw_u(runtime)) * s;
        const float rotation = draw_u(runtime) * kTwoPi;
        const double life = 0.4 + 0.1 * draw_u(runtime);
        const double age = -(0.2 * draw_u(runtime) + delay);
        const float g = draw_u(runtime) * kTwoPi;
        const float h = 1.4f + 0.7f * draw_u(runtime);
        CBillboard* const shard = register_with(
            u"ice_01", new CBillboard(runtime, record(P, q, q, 0xC86464C8u, rotation), 5, life));
        if (shard == nullptr)
            continue;
        // For size 2 and a draw of 0.5, h is 1.75 and the shard travels 3.5 from the centre. The
        // offsets go straight onto world x and y, so the view does not turn them.
        const float reach = s * h;
        set_track<3>(shard->position_track, TrackLerp3, curve_t(CurveRoot2),
                     {P[0] + std::sin(g) * reach, P[1] + std::cos(g) * reach, P[2]});
        set_envelope(shard->alpha_track, 0.1f, 0.7f);
        shard->depth_test = 0;
        shard->time = age;
    }
}

void SpawnLightningBurst(runtime_t& runtime, const float position[3], float size, double delay,
                         double delayCut) {
    const call_scope_t reported(runtime, "SpawnLightningBurst", position, size, delay, delayCut);
    const float* const P = position;
    const float s = size;
    // Without the floor at 0, a delay of 0.1 and a cut of 0.3 would give -0.2, and runs could
    // begin partway through their life.
    const double held = std::max(0.0, delay - delayCut);
    for (int i = 0; i < 30; ++i) {
        const double duration = 0.15 + 0.1 * draw_u(runtime);
        const float segment = (0.1f + 0.1f * draw_u(runtime)) * s;
        const float width = (0.04f + 0.04f * draw_u(runtime)) * s;
        float D[3];
        // Each angle gets its own statement because C++ leaves the evaluation order of function
        // arguments open, and the draws must keep their order.
        const float elevation = draw_u(runtime) * kTwoPi;
        const float azimuth = draw_u(runtime) * kTwoPi;
        DirectionFromAngles(elevation, azimuth, D);
        const float reach = 2.0f * s;
        const float end[3] = {P[0] + reach * D[0], P[1] + reach * D[1], P[2] + reach * D[2]};
        float n[3];
        const float bendElevation = draw_u(runtime) * kTwoPi;
        const float bendAzimuth = draw_u(runtime) * kTwoPi;
        DirectionFromAngles(bendElevation, bendAzimuth, n);
        // m goes from s / 3 at a draw of 0 to s / 4 at a draw of 1; for size 12 a draw of 0.5
        // gives 3.5. It pushes the bend off the midpoint between centre and end.
        const float m = s / 3.0f + draw_u(runtime) * (s / 4.0f - s / 3.0f);
        const float bend[3] = {(P[0] + end[0]) / 2.0f + n[0] * m, (P[1] + end[1]) / 2.0f + n[1] * m,
                               (P[2] + end[2]) / 2.0f + n[2] * m};
        CLightningRun* const run = SpawnLightningRun(runtime, u"thunder_04", P, bend, end, width,
                                                     segment, 15, 0.5f, duration);
        if (run == nullptr)
            continue;
        run->depth_test = 0;
        // This draw follows the null check, so a refused run does not make it.
        run->time = -(0.3 * RandomUnit(runtime.random)) - held;
    }
}

}  // namespace tavrin::effect
