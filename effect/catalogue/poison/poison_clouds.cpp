// The status clouds: the poison cloud, the failed item's smoke and the
// blinding bursts.

#include "base/math/random.h"
#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/poison/poison_local.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// A direction from an elevation and an azimuth of 2π u each, drawn in that
// order.
void draw_direction(runtime_t& runtime, float out[3]) {
    // Builds the smoke and bubble clouds that play over a unit for a limited time. Each effect
    // class is an emitter: its Update converts the step into a number of due periods, spawns
    // independent pieces for them and returns false when the effect is over. The poison cloud and
    // the failed item share SpawnPoisonSmoke, while the blinding effect borrows the bubble
    // fountain with a count of zero. Pieces take their random values from one shared sequence, so
    // the order of the draws is part of the result.
    const float elevation = kTwoPi * draw_u(runtime);
    const float azimuth = kTwoPi * draw_u(runtime);
    DirectionFromAngles(elevation, azimuth, out);
}

}  // namespace

void SpawnPoisonSmoke(runtime_t& runtime, const float position[3], float size, float heightFactor,
                      std::uint32_t colour) {
    const call_scope_t reported(runtime, "SpawnPoisonSmoke", position, size, heightFactor, colour);
    float n[3];
    draw_direction(runtime, n);
    // Each draw goes into its own local, which fixes the order; draws written as arguments of one
    // call could be evaluated in a different order.
    const float u3 = draw_u(runtime);
    const float u4 = draw_u(runtime);
    const float u5 = draw_u(runtime);
    const float a = size;
    const float b = heightFactor;
    const float r = 3.0f - 2.0f * u3;
    // r lies in 1 to 3, so the height factor r * n[1] + 5 stays within 2 to 8 and the smoke starts
    // above the point whatever the direction. The horizontal drift is minus half the starting
    // offset, which pulls the smoke inwards.
    const float point[3] = {position[0] + r * n[0] * a, position[1] + (r * n[1] + 5.0f) * a * b,
                            position[2] + r * n[2] * a};
    const float drift[3] = {-0.5f * r * n[0] * a, (-3.0f - 2.0f * u5) * b, -0.5f * r * n[2] * a};
    SpawnSmokePuffTrio(runtime, point, colour, (1.0f + u4) * a, drift, 0.0, 1.0);
}

CBBSprite* SpawnPoisonBubble(runtime_t& runtime, const float position[3], float z,
                             std::uint32_t colour, std::int32_t layer) {
    const call_scope_t reported(runtime, "SpawnPoisonBubble", position, z, colour, layer);
    auto* const sprite = new CBBSprite(runtime, record(position, z, z, colour), layer, 1.0);
    // The sheet is set up before registration because register_with may return null, after which
    // there is no sprite to configure. Two columns by two rows of half-size cells give the count
    // of 4.
    sprite->sprite.mode = 2;
    sprite->sprite.duration = 1.0;
    sprite->sprite.frame_width = 0.5f;
    sprite->sprite.frame_height = 0.5f;
    sprite->sprite.columns = 2;
    sprite->sprite.rows = 2;
    sprite->sprite.count = 4;
    sprite->sprite.first = 0;
    sprite->sprite.curve = curve_t(CurveLinear);
    return register_with(u"bubble_00", sprite);
}

void RiseBubble(CBBSprite& bubble, float rise, double delay) {
    // The target is an absolute position, so x and z are repeated from the sprite's own start to
    // keep the path vertical. Callers must rule out a null sprite before they can pass a
    // reference.
    const float* const at = bubble.base.position;
    set_track<3>(bubble.position_track, TrackLerp3, curve_t(CurveLinear),
                 {at[0], at[1] + rise, at[2]});
    set_envelope(bubble.alpha_track, 0.1f, 0.7f);
    bubble.depth_test = 0;
    bubble.time = -delay;
}

namespace efEffect {

CBatPoison::CBatPoison(runtime_t& runtime, const float position[3], float size, float heightFactor,
                       std::uint32_t smokeColour, std::uint32_t bubbleColour,
                       std::int32_t bubbleLayer)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      heightFactor(heightFactor),
      smokeColour(smokeColour),
      bubbleColour(bubbleColour),
      bubbleLayer(bubbleLayer) {
    const call_scope_t reported(runtime, this, "CBatPoison", position, size, heightFactor,
                                smokeColour, bubbleColour, bubbleLayer);
    // Held for the whole effect and given back in the destructor, so the texture is kept across
    // the separate smoke triples.
    hold_texture(runtime, resources, u"smoke_00");
}

CBatPoison::~CBatPoison() {
    ReleaseHolder(resources);
}

bool CBatPoison::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t n = EmissionCount(time, dt, kPeriod);
    for (std::uint32_t k = 0; k < n; ++k) {
        // The test uses the time of the step, not of each period, so one step makes either smoke
        // or bubbles. If a step to 0.62 s has two periods due, both become bubbles, even if one
        // fell before 0.6 s.
        if (time < kSmokeEnd) {
            SpawnPoisonSmoke(rt, position, size, heightFactor, smokeColour);
            continue;
        }
        float d[3];
        draw_direction(rt, d);
        const float u3 = draw_u(rt);
        const float u4 = draw_u(rt);
        const float a = size;
        // r lies in 2 to 6, so the vertical factor runs from -3.5 to 8.5 and some bubbles start
        // below the point.
        const float r = 6.0f - 4.0f * u3;
        const float point[3] = {position[0] + r * d[0] * a,
                                position[1] + (r * d[1] + 2.5f) * a * heightFactor,
                                position[2] + r * d[2] * a};
        const float z = (0.3f + 0.19999999f * u4) * a;
        CBBSprite* const bubble = SpawnPoisonBubble(rt, point, z, bubbleColour, bubbleLayer);
        if (bubble == nullptr)
            continue;
        // This fifth draw happens only for a registered bubble; a refusal shifts the random values
        // of later pieces.
        const float rise = (1.5f + draw_u(rt)) * a * heightFactor;
        RiseBubble(*bubble, rise, 0.0);
    }
    return time < kEnd;
}

CBatFailItem::CBatFailItem(runtime_t& runtime, const float position[3], float size,
                           float heightFactor, std::uint32_t colour, std::uint32_t unused)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      heightFactor(heightFactor),
      colour(colour) {
    // The second colour is taken and not used; the record shows it as
    // passed.
    const call_scope_t reported(runtime, this, "CBatFailItem", position, size, heightFactor, colour,
                                unused);
}

bool CBatFailItem::Update(double dt) {
    runtime_t& rt = runtime();
    if (PassedMark(kSoundMark)) {
        PlaySE(rt, u"ef072", 100, 0.0);
        PlaySE(rt, u"ef103", 100, 0.0);
        PlaySE(rt, u"ef098", 100, 0.0);
    }
    // Half the poison cloud's period with no switch to bubbles: about sixty triples over the 1.2
    // s.
    const std::uint32_t n = EmissionCount(time, dt, kPeriod);
    for (std::uint32_t k = 0; k < n; ++k)
        SpawnPoisonSmoke(rt, position, size, heightFactor, colour);
    // Checked after the emission, so the last step still makes its smoke.
    return time < kEnd;
}

CBatBlind::CBatBlind(runtime_t& runtime, const float position[3], float size, std::uint32_t colour)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      size(size),
      colour(colour) {
    const call_scope_t reported(runtime, this, "CBatBlind", position, size, colour);
}

bool CBatBlind::Update(double dt) {
    // Only the first update makes a burst without a boundary; a step that
    // passes several boundaries still makes one.
    if (bursts != 0 && EmissionCount(time, dt, kPeriod) == 0)
        return true;
    // A count of 0 skips the bubble loop, and with it the division by the count, leaving the smoke
    // puff and the smoke clouds.
    SpawnBubbleFountain(runtime(), position, size, colour, 0);
    // The counter does two jobs: zero marks the first update, and reaching kBursts ends the
    // effect.
    ++bursts;
    return bursts < kBursts;
}

}  // namespace efEffect

}  // namespace tavrin::effect
