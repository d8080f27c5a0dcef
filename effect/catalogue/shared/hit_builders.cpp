// The element spark burst, the hit builders, the slash hits and the ring
// pulse.

#include "base/math/math_helpers.h"
#include "effect/catalogue/shared/element_colours.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// The shine pair of the spark hits: 1.5 and 2 times the size.
void shine_pair(runtime_t& runtime, const float p[3], float s) {
    // Both flares share position, colours and timing and differ just in size, so for s = 2 they
    // are 3.0 and 4.0. SpawnSparkHitFlare and SpawnSparkHit both call this, and a change here
    // alters the two hits together.
    SpawnShine(runtime, p, 0xC86432u, 1.5f * s, 0x00C83232u, 0.2, 0.0);
    SpawnShine(runtime, p, 0xC86432u, 2.0f * s, 0x00C83232u, 0.2, 0.0);
}

}  // namespace

// Each spark is registered first and then given its tracks, so a refused one is dropped before its
// speed and direction are drawn. That spark uses up fewer random values, and the draws of later
// sparks shift accordingly.
void SpawnElementSparkBurst(runtime_t& runtime, const float position[3], std::uint32_t sparkColour,
                            float size, std::uint32_t flareColour, std::uint32_t flareEndColour) {
    const call_scope_t reported(runtime, "SpawnElementSparkBurst", position, sparkColour, size,
                                flareColour, flareEndColour);
    for (int i = 0; i < 16; ++i) {
        // The draws stand in separate statements to fix their order: lifetime, half size, speed,
        // direction. Reordering them changes the burst that a given random state produces. A draw
        // of 0 gives 0.35 s and a draw of 1 gives 0.5 s.
        const double lifetime = 0.35 + 0.15 * draw_U(runtime);
        const float b = 0.25f + 0.25f * draw_u(runtime);
        CBillboard* const spark = register_with(
            u"ball_03", new CBillboard(runtime, record(position, b, b, sparkColour), 5, lifetime));
        if (spark == nullptr)
            continue;
        // Speed runs from 0.6 to 1.2 times the size for draws of 0 to 1, which the factor 2.5
        // below turns into a push of 1.5 to 3.0 times the size.
        const float speed = (0.6f + 0.6f * draw_u(runtime)) * size;
        float d[3];
        RandomDirection(d, runtime.random);
        const float push = 2.5f * speed;
        // The extra 1.8 size lifts the whole burst. At size 1 a spark aimed straight down (d[1] =
        // -1) with the weakest push still rises at -1.5 + 1.8 = 0.3, while the strongest sinks at
        // -3.0 + 1.8 = -1.2. The -20 is not multiplied by the size, so sparks of a larger burst
        // fly farther in proportion.
        set_track<3>(spark->position_track, TrackBallistic, curve_t(CurveRoot2),
                     {push * d[0], push * d[1] + 1.8f * size, push * d[2]}, {0.0f, -20.0f, 0.0f});
        set_envelope(spark->alpha_track, 0.2f, 0.8f);
        spark->depth_test = 0;
    }
    SpawnShine(runtime, position, flareColour, size, flareEndColour, 0.2, 0.0);
    // The sound follows the loop and does not depend on how many sparks registered. A size of
    // exactly 3 still takes "sb002"; a NaN size fails the comparison and takes "sb000".
    PlaySE(runtime, size <= 3.0f ? u"sb002" : u"sb000", 100, 0.0);
}

// The type is converted once and used for all three table lookups, so spark, flare and flare end
// come from the same element. Of the request's scale just the first component counts.
void SpawnElementSparkBurstForRequest(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnElementSparkBurstForRequest", request);
    // Mended: the type was the float parameter converted unchecked, so a NaN
    // or huge value had no defined type; it takes the saturating
    // conversion (NaN 0), and a type outside the table the default row.
    const std::int32_t type = SaturatingTruncate(request.param1());
    SpawnElementSparkBurst(runtime, request.position, ElementSparkColour(type), request.scale[0],
                           ElementShineColour(type), ElementShineEndColour(type));
}

// One size drives all three pieces, with the streak sparks reaching 1.2 times as far in scale as
// the ball burst and rings. All start at once.
void SpawnBlastHit(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBlastHit", position, size);
    SpawnBallBurst(runtime, position, 0xC8C86432u, size);
    SpawnImpactRings(runtime, position, 0xF0C83232u, size, 2, 1.4f, 0.0);
    SpawnHitSparksN(runtime, position, 0xF0C83232u, 1.2f * size, 12, 1.0f, 0.8, 0.0);
}

// At equal size the ball burst is larger here than in SpawnBlastHit: size 2 gives 3.0 against 2.0.
// The hit is lighter because it has one ring instead of two and no streak sparks.
void SpawnBlastHitSmall(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBlastHitSmall", position, size);
    SpawnBallBurst(runtime, position, 0xC8C86432u, 1.5f * size);
    SpawnImpactRings(runtime, position, 0xF0C85032u, size, 1, 1.4f, 0.0);
}

// SpawnSparkHitRings builds on this form, so a change here also shows in that burst.
void SpawnSparkHitFlare(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSparkHitFlare", position, size);
    SpawnHitSparks(runtime, position, 0xC8C83232u, 0.15f, 1.4f * size, 0.6, 0.0);
    shine_pair(runtime, position, size);
}

// The streak sparks come last, after the shines. The helpers draw from the runtime's shared random
// state, so moving a call changes the values the later ones get.
void SpawnSparkHit(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSparkHit", position, size);
    SpawnHitSparks(runtime, position, 0xC8C86432u, 0.1f, size, 1.0, 0.0);
    shine_pair(runtime, position, size);
    SpawnHitSparksN(runtime, position, 0xF0C83232u, 1.2f * size, 12, 1.0f, 0.8, 0.0);
}

// The rotation turns the flash alone; the ball streaks receive no angle. The two flash colours
// share their RGB and differ in alpha, 0xDC against 0xA0, so a recolouring must change both.
void SpawnSlashHitOrange(runtime_t& runtime, const float position[3], float size, float rotation) {
    const call_scope_t reported(runtime, "SpawnSlashHitOrange", position, size, rotation);
    SpawnHitFlash(runtime, 0xDCC85032u, 1.2f, 1, 0.0, position, 0xA0C85032u, size, rotation);
    SpawnBallStreaks(runtime, position, 0x8CC86432u, 0.15f, 1.1f * size, 8, 0.6, 0.0);
}

// With a delay of 0 this is SpawnSlashHitOrange plus streak sparks. The delay goes to every piece,
// which keeps flash, streaks and sparks starting together.
void SpawnSlashHitOrangeSparks(runtime_t& runtime, const float position[3], float size,
                               float rotation, double delay) {
    const call_scope_t reported(runtime, "SpawnSlashHitOrangeSparks", position, size, rotation,
                                delay);
    SpawnHitFlash(runtime, 0xDCC85032u, 1.2f, 1, delay, position, 0xA0C85032u, size, rotation);
    SpawnBallStreaks(runtime, position, 0x8CC86432u, 0.15f, 1.1f * size, 8, 0.6, delay);
    SpawnHitSparksN(runtime, position, 0xF0C85032u, 1.2f * size, 12, 0.5f, 0.8, delay);
}

// Six ball streaks replace the eight of the orange hit, and the sparks take the same red as those
// of SpawnBlastHit, not the rose of the flash.
void SpawnSlashHitRose(runtime_t& runtime, const float position[3], float size, float rotation) {
    const call_scope_t reported(runtime, "SpawnSlashHitRose", position, size, rotation);
    SpawnHitFlash(runtime, 0xC8DC4669u, 2.0f, 0, 0.0, position, 0x78DC4669u, size, rotation);
    SpawnBallStreaks(runtime, position, 0x8CC86496u, 0.3f, 1.1f * size, 6, 0.6, 0.0);
    SpawnHitSparksN(runtime, position, 0xF0C83232u, 1.2f * size, 12, 0.5f, 0.8, 0.0);
}

// Four streaks at 0.8 of the size, where the Sparks form uses eight at 1.1. The two blue forms
// therefore differ in their streaks as well as in the sparks, unlike the orange pair.
void SpawnSlashHitBlue(runtime_t& runtime, const float position[3], float size, float rotation) {
    const call_scope_t reported(runtime, "SpawnSlashHitBlue", position, size, rotation);
    SpawnHitFlash(runtime, 0xC85A5AE6u, 1.0f, 1, 0.0, position, 0x8C5A5AE6u, size, rotation);
    SpawnBallStreaks(runtime, position, 0x8C6464C8u, 0.15f, 0.8f * size, 4, 0.6, 0.0);
}

void SpawnSlashHitBlueSparks(runtime_t& runtime, const float position[3], float size,
                             float rotation) {
    const call_scope_t reported(runtime, "SpawnSlashHitBlueSparks", position, size, rotation);
    SpawnHitFlash(runtime, 0xC85A5AE6u, 1.0f, 1, 0.0, position, 0x8C5A5AE6u, size, rotation);
    SpawnBallStreaks(runtime, position, 0x8C6464C8u, 0.15f, 1.1f * size, 8, 0.6, 0.0);
    SpawnHitSparksN(runtime, position, 0xF03232C8u, 1.2f * size, 12, 0.5f, 0.8, 0.0);
}

// If the second ring is refused, the first is returned; a null result means that neither
// registered.
CBillboard* SpawnRingPulse(runtime_t& runtime, const float position[3], std::uint32_t colour,
                           float size, double delay) {
    const call_scope_t reported(runtime, "SpawnRingPulse", position, colour, size, delay);
    CBillboard* last = nullptr;
    for (int i = 0; i < 2; ++i) {
        CBillboard* const ring = SpawnBillboard(runtime, u"circle_11", position, 0.4, 1.5f * size,
                                                half_alpha(colour), 5);
        if (ring == nullptr)
            continue;
        // A negative time holds a ring back until its clock reaches 0. With a delay of 0.5 the
        // rings start at -0.5 and -0.55.
        ring->time = -(0.05 * i) - delay;
        last = ring;
    }
    return last;
}

}  // namespace tavrin::effect
