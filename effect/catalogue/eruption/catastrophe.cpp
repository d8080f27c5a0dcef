// The thunder catastrophe: a fire storm and a glaciation, lightning on
// eight cells of a 5-unit grid, thirteen crushing pillars and eight huge
// shrinking wind whorls over it all.

#include <cstdint>
#include <cstdlib>

#include "effect/catalogue/crush/crush.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Starts every part of the catastrophe in one call and leaves the parts to run by themselves. The
// fire storm and glaciation are created without a delay here, while the bolts, rings, balls and
// pillars get a negative time of kStrikeLate, so the ground is hit 0.3 s later. The distance of a
// cell from the centre, counted in grid steps, decides what it receives.
constexpr double kStrikeLate = 0.3;
constexpr float kCellSpacing = 5.0f;

// Three bolts from 40 above the cell bending 20 above it, a "circle_11"
// ring and a plain thunder ball, all 0.3 s late.
void strike_cell(runtime_t& runtime, const float P[3], const float C[3]) {
    const float top[3] = {C[0], P[1] + 40.0f, C[2]};
    const float bend[3] = {C[0], P[1] + 20.0f, C[2]};
    for (const float width : {0.8f, 0.4f, 0.4f}) {
        auto* const bolt = new CLightningVolt(runtime, top, bend, C, width, 0.0f, 0, 1.0);
        bolt->pointed_ends = 1;
        // A bolt that did not register has no other owner and is deleted here; a registered one
        // must not be.
        if ((bolt->flags & CEffect::kRegistered) == 0) {
            delete bolt;
            continue;
        }
        bolt->time = -kStrikeLate;
    }
    if (CBillboard* const ring =
            SpawnBillboard(runtime, u"circle_11", C, 0.699999988079071, 6.5f, 0x806464C8u, 5))
        ring->time = -kStrikeLate;
    if (CThunderBall* const ball = SpawnThunderBall(runtime, C, 1, 1.0, 2.5f, 0.7f))
        ball->time = -kStrikeLate;
}

}  // namespace

void SpawnThunderCatastrophe(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnThunderCatastrophe", position);
    const float* const P = position;
    new efEffect::CFireStorm(runtime, P, false, 2.0f);
    new efEffect::CGlaciation(runtime, P, 1.0f, 0.6, 0.0);
    for (std::int32_t a = -3; a <= 3; ++a) {
        for (std::int32_t b = -3; b <= 3; ++b) {
            const std::int32_t e = std::abs(a) + std::abs(b);
            if (e > 3)
                continue;
            const float C[3] = {P[0] + kCellSpacing * static_cast<float>(b), P[1] + 0.0f,
                                P[2] + kCellSpacing * static_cast<float>(a)};
            // The cell a = -1, b = 1 has e = 2 and is struck at (+5, 0, -5) from the centre. The
            // four cells with e = 1 stay empty, leaving a gap round the central pillar.
            if (e == 2) {
                strike_cell(runtime, P, C);
            } else if (e == 0 || e == 3) {
                // SpawnCrushAt sinks the foot by the half width, so the central pillar starts 1.2
                // below the cell and is sized 2.4 by 4.8 by 2.4.
                efEffect::CCrush* const crush = SpawnCrushAt(runtime, C, e == 0 ? 1.2f : 0.8f);
                crush->time = -kStrikeLate;
            }
        }
    }
    for (int j = 0; j < 8; ++j) {
        // The draw comes before the spawn, so a refused whorl does not shift the next one's
        // lifetime.
        const double lifetime = 1.6f + 0.39999998f * draw_u(runtime);
        if (CBillboard* const whorl =
                SpawnWindSpin(runtime, P, 30.0f, 0.0f, 0x64FFFFFFu, 2, lifetime))
            whorl->time = -(0.2 * j);
    }
    // These sounds wait as long as the strikes do; the two after them play at once.
    for (const char16_t* key :
         {u"ef153", u"ef931", u"ef930", u"ef803", u"ef073", u"ef810", u"ef806"})
        PlaySE(runtime, key, 100, kStrikeLate);
    PlaySE(runtime, u"ef077", 100, 0.0);
    PlaySE(runtime, u"ef121", 100, 0.0);
}

}  // namespace tavrin::effect
