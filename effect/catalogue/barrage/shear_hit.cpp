// The shear hits and the explosion bursts.

#include <array>
#include <cstdint>

#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/barrage/barrage.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// One quartered "recite_0" flash of the shear hit.
struct flash_row_t {
    std::array<float, 4> uv;
    std::uint32_t colour;
    double lifetime;
    std::int32_t category;
    float growth;  // end size = size × 30 × growth
};

// The first and third rows show the same quarter of the texture, once in red and once in faint
// white, and the white one grows further. CShearHit is given 0.2 of the hit's size, so a hit of
// size 10 arrives here as 2 and the flashes end at 2 × 30 × 0.25 = 15, 24 and 24.
constexpr flash_row_t kFlashes[3] = {
    {{0.5f, 0.5f, 1.0f, 1.0f}, 0xA0C83232u, 0.4, 5, 0.25f},
    // The second lifetime is the single-precision 0.28 widened.
    {{0.0f, 0.5f, 0.5f, 1.0f}, 0xA0C83232u, static_cast<double>(0.28f), 5, 0.4f},
    {{0.5f, 0.5f, 1.0f, 1.0f}, 0x3CFFFFFFu, 0.4, 6, 0.4f},
};

// The shear hit's surroundings in the explosions' and sparks' colours.
void shear_hit(runtime_t& runtime, const float position[3], float size,
               std::uint32_t explosionColour, std::uint32_t sparkColour) {
    const float* const P = position;
    const float s = size;
    SpawnCylinderModel(runtime, P, 0xFFC86432u, 1.8f * s, 0x3C6464C8u, 1.0f, 0.5);
    new efEffect::CExplode(runtime, P, 0.3f * s, 0.0f, 0.3f * s, 1, explosionColour, 1, 0, 0.4);
    new efEffect::CExplode(runtime, P, 0.3f * s, 0.3f * s, 0.5f * s, 1, explosionColour, 1, 0, 0.4);
    SpawnSparkStreakBurst(runtime, P, s, 0);
    SpawnHitSparks(runtime, P, sparkColour, 0.3f, 1.2f * s, 1.0, 0.0);
    // The factor 0.2 offsets the large multipliers inside CShearHit: its ball spray, for one,
    // takes 8 × 0.2 = 1.6 times the size given here.
    new efEffect::CShearHit(runtime, P, 0.2f * s);
}

}  // namespace

namespace efEffect {

// The sounds start at construction, while the flashes wait for the first update. The point is
// copied, so the caller's array need not outlive the call.
CShearHit::CShearHit(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size) {
    const call_scope_t reported(runtime, this, "CShearHit", position, size);
    for (const char16_t* key : {u"ef073", u"ef060", u"ef061", u"ef704", u"ef803"})
        PlaySE(runtime, key, 100, 0.0);
}

// A one-shot: the step is ignored and the result is false, so the whole hit is made in a single
// update. Returning true would add three more flashes and another spray on each further update.
bool CShearHit::Update(double) {
    runtime_t& rt = runtime();
    for (const flash_row_t& row : kFlashes) {
        // Both start sizes are 0 because the size track does the growing. The three zeros after
        // the colour are passed only to reach the texture rectangle behind them.
        CBillboard* const flash = register_with(
            u"recite_0",
            new CBillboard(rt, record(position, 0.0f, 0.0f, row.colour, 0.0f, 0.0f, 0.0f, row.uv),
                           row.category, row.lifetime));
        if (flash == nullptr)
            continue;
        const float end = size * 30.0f * row.growth;
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {end, end});
        set_envelope(flash->alpha_track, 0.0f, 0.7f);
        flash->depth_test = 0;
    }
    SpawnBallSpray(rt, position, 0xFFC83232u, 8.0f * size);
    return false;
}

}  // namespace efEffect

void SpawnShearHit(runtime_t& runtime, const float position[3], float size) {
    // The scope object has a name so that it lives until the function returns and the spawns below
    // run inside it; an unnamed temporary would end on this line.
    const call_scope_t reported(runtime, "SpawnShearHit", position, size);
    shear_hit(runtime, position, size, 0x8CC85032u, 0xC8C86432u);
}

// Only the two explosions and the hit sparks turn green, with the same alphas, 0x8C and 0xC8, as
// the plain hit. The cylinder and the flashes of CShearHit keep their own fixed colours.
void SpawnShearHitGreen(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnShearHitGreen", position, size);
    shear_hit(runtime, position, size, 0x8C32C832u, 0xC832C832u);
}

void SpawnExplosionBurst(runtime_t& runtime, const float position[3], float size, bool large) {
    const call_scope_t reported(runtime, "SpawnExplosionBurst", position, size, large);
    const float* const P = position;
    const float s = size;
    // The factor enlarges the shine, the second spark burst, the sheets and the three explosions.
    // The first sparks, the concentrates, the spacing of the sheets and the circles keep their
    // size in a large burst.
    const float q = large ? 1.2f : 1.0f;

    SpawnHitSparks(runtime, P, 0xC8C86432u, 0.1f, 1.2f * s, 1.0, 0.0);
    SpawnShine(runtime, P, 0x00C86432u, 2.5f * s * q, 0x00C83232u, 0.2, 0.0);
    SpawnHitSparksN(runtime, P, 0xF0C83232u, 1.5f * s * q, 16, 0.7f, 0.8, 0.0);

    // The streaks' life and period are single-precision values widened.
    new efEffect::CConcentrate(runtime, P, 8.0f * s, 0.2f, 0x786464C8u, 5,
                               static_cast<double>(0.15f), static_cast<double>(0.005f));
    if (large)
        new efEffect::CConcentrate(runtime, P, 8.0f * s, 0.2f, 0x78C86432u, 5,
                                   static_cast<double>(0.15f), static_cast<double>(0.005f));

    // Sheet i lies i s / 40 out along its own direction, 6 ms after the
    // one before.
    for (int i = 0; i < 20; ++i) {
        // Each draw goes into its own variable, which fixes the order as elevation, azimuth, then
        // sheet size; as arguments of one call they could be evaluated in any order.
        const float elevation = kTwoPi * draw_u(runtime);
        const float azimuth = kTwoPi * draw_u(runtime);
        float n[3];
        DirectionFromAngles(elevation, azimuth, n);
        // Sheet 0 lies on the point itself and sheet 19 at 19 / 40 = 0.475 of the size, so 4.75
        // out for a size of 10.
        const float out = static_cast<float>(i) * s / 40.0f;
        const float at[3] = {P[0] + n[0] * out, P[1] + n[1] * out, P[2] + n[2] * out};
        const float sheet = (0.2f + 0.2f * draw_u(runtime)) * s * q;
        // A negative start time is a delay: the last sheet begins 19 × 0.006 = 0.114 s after the
        // first.
        SpawnExplosionSprites(runtime, at, false, 0.7, sheet, -0.006 * i);
    }

    for (int i = 0; i < 3; ++i)
        new efEffect::CExplode(runtime, P, 0.3f * s * q, 0.0f, s * q, 1, 0x8CC85032u, 1, 0, 0.7);

    for (const double late : {0.0, 0.08}) {
        // The spawn can return null, so the delay is set only on a ring that exists.
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_11", P, 0.4, 2.0f * s, 0x64C83232u, 5))
            ring->time = -late;
    }
    SpawnBillboard(runtime, u"circle_04", P, 0.4, 4.0f * s, 0x64FFFFFFu, 5);

    for (const char16_t* key :
         {u"ef073", u"ef060", u"ef061", u"ef704", u"ef803", u"ef703", u"ef078c"})
        PlaySE(runtime, key, 100, 0.0);
}

}  // namespace tavrin::effect
