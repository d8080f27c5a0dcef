// The blood splashes: "blood_00" sprite sheets thrown out around a hit.

#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// A sheet of 4 x 4 frames of 0.25 x 0.25, four frames from `first`, held
// on the last over 0.5 s.
SpriteAnimParam splash_frames(std::uint32_t first) {
    SpriteAnimParam sprite;
    sprite.mode = 2;
    sprite.duration = 0.5;
    sprite.frame_width = 0.25f;
    sprite.frame_height = 0.25f;
    sprite.columns = 4;
    sprite.rows = 4;
    sprite.count = 4;
    sprite.first = first;
    sprite.curve = curve_t(CurveLinear);
    return sprite;
}

// A 0.5 s sprite in category 2 of the sheet from `first`, registered with
// "blood_00"; null when it does not register.
CBBSprite* splash_sprite(runtime_t& runtime, const BillboardParam& param, std::uint32_t first) {
    auto* const sprite = new CBBSprite(runtime, param, 2, 0.5);
    sprite->sprite = splash_frames(first);
    return register_with(u"blood_00", sprite);
}

// The twelve drops; `big` takes the first frames by odd and even.
CBillboard* splash(runtime_t& runtime, const float position[3], float size, bool big) {
    CBillboard* last = nullptr;
    for (int i = 0; i < 12; ++i) {
        const float b = (0.3f + 0.3f * draw_u(runtime)) * size;
        const float rotation = kTwoPi * draw_u(runtime);
        const bool twelve = big ? i % 2 != 0 : i % 4 != 0;
        CBBSprite* const drop = splash_sprite(
            runtime, record(position, b, b, 0xFFFFFFFFu, rotation, 0.0f, 0.9f), twelve ? 12 : 4);
        if (drop == nullptr)
            continue;
        set_track<2>(drop->size_track, TrackLerp2, curve_t(CurveLinear), {2.0f * b, 2.0f * b});
        set_track<2>(drop->pivot_track, TrackLerp2, curve_t(CurveLinear), {0.0f, 1.1f});
        set_envelope(drop->alpha_track, 0.1f, 0.8f);
        drop->depth_test = 0;
        drop->time = -0.005 * i;
        last = drop;
    }
    return last;
}

}  // namespace

CBillboard* SpawnBloodSplash(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBloodSplash", position, size);
    return splash(runtime, position, size, false);
}

CBillboard* SpawnBloodSplashBig(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBloodSplashBig", position, size);
    CBillboard* last = splash(runtime, position, size, true);
    const float s = 0.9f * size;
    if (CBBSprite* const centre = splash_sprite(runtime, record(position, s, s, 0xFFFFFFFFu), 0)) {
        set_track<2>(centre->size_track, TrackLerp2, curve_t(CurveLinear),
                     {1.8f * size, 1.8f * size});
        set_envelope(centre->alpha_track, 0.1f, 0.8f);
        centre->depth_test = 0;
        last = centre;
    }
    return last;
}

}  // namespace tavrin::effect
