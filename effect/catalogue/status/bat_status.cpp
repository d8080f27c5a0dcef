// The ailment cloud: sinking smoke, then rising bubbles.

#include "base/math/random.h"
#include "effect/catalogue/shared/effect_release.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/status/status.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace efEffect {

namespace {

// Seconds between pieces, shared by the smoke and the bubbles, so the pace does not change when
// one gives way to the other.
constexpr double kCloudPeriod = 0.04;

}  // namespace

CBatStatus::CBatStatus(runtime_t& runtime, const float position[3], std::uint32_t smokeColour,
                       std::uint32_t bubbleColour, std::int32_t bubbleCategory)
    : CEffect(runtime, 16, 1, 1, 0.0, 1),
      position{position[0], position[1], position[2]},
      smokeColour(smokeColour),
      bubbleColour(bubbleColour),
      bubbleCategory(bubbleCategory) {
    const call_scope_t reported(runtime, this, "CBatStatus", position, smokeColour, bubbleColour,
                                bubbleCategory);
    // The smoke texture is held from construction until the destructor releases it, so it spans
    // the whole smoke phase.
    hold_texture(runtime, resources, u"smoke_00");
    PlaySE(runtime, u"ef072", 100, 0.0);
    PlaySE(runtime, u"ef098", 100, 0.0);
}

CBatStatus::~CBatStatus() {
    ReleaseHolder(resources);
}

// Emits the pieces due in this step, choosing smoke or bubbles by the current time. The time does
// not change inside the loop, so one update never mixes the two.
bool CBatStatus::Update(double dt) {
    runtime_t& rt = runtime();
    const std::uint32_t n = EmissionCount(time, dt, kCloudPeriod);
    for (std::uint32_t k = 0; k < n; ++k) {
        float d[3];
        // The direction is drawn before the branch, so it comes first in both phases. The random
        // state is shared, and moving a draw changes the values that later draws receive.
        RandomDirection(d, rt.random);
        if (time < kSmokeEnd) {
            const float l = 3.0f - 2.0f * draw_u(rt);
            const float offset[3] = {l * d[0], l * d[1] + 5.0f, l * d[2]};
            const float point[3] = {position[0] + offset[0], position[1] + offset[1],
                                    position[2] + offset[2]};
            const float s = 1.0f + draw_u(rt);
            // The sideways velocity is minus half the offset, which pulls the puff in towards the
            // unit: an offset of 2 gives -1 per second, reaching the axis after 2 s at a steady
            // speed.
            const float velocity[3] = {-offset[0] / 2.0f, -3.0f - 2.0f * draw_u(rt),
                                       -offset[2] / 2.0f};
            SpawnSmokePuffTrio(rt, point, smokeColour, s, velocity, 0.0, 1.0);
            continue;
        }
        const float l = 6.0f - 4.0f * draw_u(rt);
        const float point[3] = {position[0] + l * d[0], position[1] + l * d[1] + 2.5f,
                                position[2] + l * d[2]};
        const float s = 0.3f + 0.2f * draw_u(rt);
        auto* const sprite =
            new CBBSprite(rt, record(point, s, s, bubbleColour), bubbleCategory, 1.0);
        // The frame settings depend on each other: 2 columns by 2 rows make the 4 frames, and each
        // frame is 1 / 2 of the texture each way. Change them together.
        sprite->sprite.mode = 2;
        sprite->sprite.duration = 1.0;
        sprite->sprite.frame_width = 0.5f;
        sprite->sprite.frame_height = 0.5f;
        sprite->sprite.columns = 2;
        sprite->sprite.rows = 2;
        sprite->sprite.count = 4;
        sprite->sprite.first = 0;
        sprite->sprite.curve = curve_t(CurveLinear);
        // From here on the returned pointer is used, not `sprite`. Null means the bubble was
        // refused, and then the draw for its rise is skipped too.
        CBBSprite* const bubble = register_with(u"bubble_00", sprite);
        if (bubble == nullptr)
            continue;
        const float rise = 1.5f + draw_u(rt);
        // The track's end is an absolute point with the same x and z, so the bubble climbs
        // straight up.
        set_track<3>(bubble->position_track, TrackLerp3, curve_t(CurveLinear),
                     {point[0], point[1] + rise, point[2]});
        set_envelope(bubble->alpha_track, 0.1f, 0.7f);
        bubble->depth_test = 0;
    }
    // The end is tested after the emission, so the update that reaches kEnd can still make its
    // last bubbles.
    return time < kEnd;
}

}  // namespace efEffect

}  // namespace tavrin::effect
