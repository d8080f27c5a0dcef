// The poison spawns: green clouds with sparkles, the poison strike and the
// bubble fountains.

#include <cmath>

#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/poison/poison_local.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Assembles the green poison effects from smaller parts: the timed poison cloud, sparkles, smoke
// clouds, slash flashes and sounds. The spawn functions build on each other, with SpawnGreenPoison
// as the common base and green_cloud as the larger combination that the strike also uses. Nothing
// is returned to the caller; the parts run on by themselves once made. Scales are converted at
// each level, so a caller passes its own scale on and must not divide it beforehand.
constexpr std::uint32_t kGreenSmoke = 0xA032C832u;
// Differs from the smoke colour only in the top byte, 0x78 against 0xA0.
constexpr std::uint32_t kGreenBubble = 0x7832C832u;

// A smoke cloud `height` above the point, of `size`, started 0.4 s into its
// life.
void smoke_cloud(runtime_t& runtime, const float position[3], float height, float size,
                 std::uint32_t colour) {
    const float raised[3] = {position[0], position[1] + height, position[2]};
    auto* const smoke =
        new efEffect::CSmoke(runtime, raised, 1.0f, 0.0f, size, colour, nullptr, 0.015);
    // Set after construction, so the cloud skips its opening phase and is already developed when
    // it appears.
    smoke->time = 0.4;
}

// The cloud's pieces for s' = 0.6 s + 2.
void green_cloud(runtime_t& runtime, const float position[3], float scale) {
    // The constant 2 keeps small scales visible: scale 0 gives 2 and scale 5 gives 5. All sizes
    // below use this converted value, so at scale 5 the sparkles get 3 and the smoke sits 1.25 up.
    const float s = 0.6f * scale + 2.0f;
    SpawnGreenPoison(runtime, position, s);
    SpawnBallSparkle(runtime, position, 0.6f * s, kGreenBubble, 5, 0.0);
    PlaySE(runtime, u"ef098", 100, 0.0);
    smoke_cloud(runtime, position, 0.25f * s, s, kGreenSmoke);
    PlaySE(runtime, u"ef098", 100, 0.0);
}

}  // namespace

void SpawnGreenPoison(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnGreenPoison", position, scale);
    // The pointer can be dropped because the effect registers itself during construction and the
    // registry deletes it when its update reports the end. A scale of 3 gives size 1, so with the
    // height factor 0.6 the smoke starts 1.2 to 4.8 above the point.
    new efEffect::CBatPoison(runtime, position, scale / 3.0f, 0.6f, kGreenSmoke, kGreenBubble, 5);
    PlaySE(runtime, u"ef072", 100, 0.0);
    PlaySE(runtime, u"ef807z", 100, 0.0);
}

void SpawnGreenPoisonSparkle(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnGreenPoisonSparkle", position, scale);
    SpawnGreenPoison(runtime, position, scale);
    SpawnBallSparkle(runtime, position, 0.6f * scale, kGreenBubble, 5, 0.0);
    PlaySE(runtime, u"ef098", 100, 0.0);
}

void SpawnGreenPoisonCloud(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnGreenPoisonCloud", position, scale);
    green_cloud(runtime, position, scale);
}

void SpawnPoisonStrike(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnPoisonStrike", position, scale);
    const float s = scale;
    const float q[3] = {position[0], position[1] + 1.4f * s, position[2]};
    // Equals the lift of q, so at scale 5 the flashes are centred 7 up with size 7, the streaks
    // get 7.7 and the sparks 8.4.
    const float size = 1.4f * s;
    // The flashes' spacing delays the streaks and sparks.
    const double d = SpawnSlashFlashes(runtime, q, 0x8C64FA14u, size, 3.926991f, 0xC864FA14u);
    SpawnBallStreaks(runtime, q, 0x8C32C832u, 0.15f, 1.1f * size, 8, 0.6, d);
    SpawnHitSparksAt(runtime, q, 0xF0145014u, 1.2f * size, 12, 0.5f, 0.8, d);
    PlaySE(runtime, u"sb020", 100, 0.0);
    PlaySE(runtime, u"sb023", 100, 0.0);
    // Takes the original point and the unconverted scale: the cloud belongs at the base, not at
    // the raised q, and green_cloud applies its own conversion.
    green_cloud(runtime, position, s);
}

void SpawnBubbleFountain(runtime_t& runtime, const float position[3], float scale,
                         std::uint32_t colour, std::int32_t count) {
    const call_scope_t reported(runtime, "SpawnBubbleFountain", position, scale, colour, count);
    const float s = scale;
    for (std::int32_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(count);
        const float theta = kTwoPi * draw_u(runtime);
        // The root of an evenly growing f gives each bubble about the same share of the disc. With
        // 60 bubbles and scale 3, bubble 15 has f = 0.25, rho = 2 and so a radius of 2; bubble 0
        // sits on the axis.
        const auto rho = static_cast<float>(4.0 * std::sqrt(static_cast<double>(f)));
        const float c = cos_of(theta);
        const float sn = sin_of(theta);
        const float up = 2.5f * draw_u(runtime) * s / 3.0f;
        const float at[3] = {position[0] + rho * c * s / 3.0f, position[1] + up,
                             position[2] + rho * sn * s / 3.0f};
        const float z = (0.15f + 0.09999999f * draw_u(runtime)) * s / 3.0f;
        CBBSprite* const bubble = SpawnPoisonBubble(runtime, at, z, colour, 5);
        if (bubble == nullptr)
            continue;
        // Drawn only after the null check, so a refused bubble uses three random values instead of
        // four. The rise is 0.25 to about 0.42 of the scale.
        const float rise = (1.5f + draw_u(runtime)) * s / 6.0f;
        RiseBubble(*bubble, rise, 0.02 * i);
    }
    SpawnSmokePuff(runtime, nullptr, 0.0, position, colour, s);
    // Runs for a count of 0 too, which is what the blinding bursts rely on.
    smoke_cloud(runtime, position, 0.15f * s, 0.6f * s, colour);
    smoke_cloud(runtime, position, 0.2f * s, 0.8f * s, colour);
    smoke_cloud(runtime, position, 0.25f * s, s, colour);
    smoke_cloud(runtime, position, 0.25f * s, s, colour);
}

void SpawnGreenBubbleFountain(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnGreenBubbleFountain", position, scale);
    // One colour serves both bubbles and smoke here. With 60 bubbles 0.02 s apart, the last starts
    // after 1.18 s, while the sounds get no delay.
    SpawnBubbleFountain(runtime, position, scale, kGreenSmoke, 60);
    PlaySE(runtime, u"ef072", 100, 0.0);
    PlaySE(runtime, u"ef807z", 100, 0.0);
    PlaySE(runtime, u"ef098", 100, 0.0);
    PlaySE(runtime, u"ef077b", 100, 0.0);
}

}  // namespace tavrin::effect
