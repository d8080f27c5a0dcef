// The resonance pulses, the strobe rings and the thunder hit burst.

#include <cstdint>

#include "device/texture/d3d_texture.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/circles/circles.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Every entry has the alpha 0xC8, that is 200, which the factor 0.625 in `pulse` brings down to
// 125.
constexpr std::uint32_t kResonanceColours[efEffect::CResonance::kPulses] = {
    0xC8C83232u, 0xC8C86432u, 0xC8969632u, 0xC832C832u, 0xC86464C8u, 0xC83232C8u, 0xC8643296u};

// One pulse: a ground ring shifting from `colour` to `next`, and a
// translucent cylinder widening and flattening while it turns by π/20.
void pulse(runtime_t& runtime, const float position[3], float s, std::uint32_t colour,
           std::uint32_t next) {
    // The ring may come back null, and the cylinder is still made then. That is why both colour
    // changes to the ring are guarded separately.
    CPrimitive* const ring =
        SpawnRingPrimitive(runtime, position, 0.4, 0.64f * s, 3.2f * s, colour, 5, 1);
    if (ring != nullptr)
        set_track<4>(ring->colour_track, TrackLerpColor, curve_t(CurveLinear), colour_floats(next));

    const float q = draw_u(runtime) * kTwoPi;
    const std::uint32_t faded = alpha_times(colour, 0.625f);
    EffectModelParam param;
    for (int i = 0; i < 3; ++i)
        param.position[i] = position[i];
    // Against the targets set below, the width grows fivefold, from 0.4 s to 2 s, while the height
    // falls to a third, from 0.3 s to 0.1 s.
    param.scale[0] = 0.4f * s;
    param.scale[1] = 0.3f * s;
    param.scale[2] = 0.4f * s;
    param.angle = q;
    param.first_colour = faded;
    param.last_colour = faded;
    param.uv[0] = 0.0f;
    param.uv[1] = 0.0f;
    param.uv[2] = 4.0f;
    param.uv[3] = 1.0f;
    auto* const cylinder = new CEffectModel(runtime, &param, 0.4, 5);
    // A cylinder that cannot be built stays for its life, bare; the ring
    // then keeps the next colour at its full alpha.
    if (!cylinder->model.BuildCylinder(24, 1.3f, 1.0f))
        return;
    LoadEffectTexture(runtime, cylinder->texture, u"effect01");
    // Clearing the alpha of the first colour alone makes the wall run from transparent at one end
    // to `faded` at the other. The base copy and the working copy are changed together so that
    // they agree.
    cylinder->base.first_colour = with_alpha(cylinder->base.first_colour, 0);
    cylinder->first_colour = with_alpha(cylinder->first_colour, 0);
    set_track<3>(cylinder->scale_track, TrackLerp3, curve_t(CurveLinear),
                 {2.0f * s, 0.1f * s, 2.0f * s});
    set_track<1>(cylinder->angle_track, TrackLerpScalar, curve_t(CurveLinear),
                 {q + 0.15707963705062866f});
    set_track<1>(cylinder->alpha_track, TrackFadeInHoldOut, curve_t(CurvePow2), {0.2f}, {0.6f});
    // With culling off, the inner side of the wall is drawn as well, so the far half of the open
    // cylinder stays visible.
    cylinder->cull = 0;
    // This replaces the colour track set at the top, now that the cylinder is there to add its own
    // light to the ring's.
    if (ring != nullptr)
        set_track<4>(ring->colour_track, TrackLerpColor, curve_t(CurveLinear),
                     colour_floats(alpha_times(next, 0.625f)));
}

// A strobe flash: no depth test, a quick fade in and a late fade out.
void strobe(runtime_t& runtime, const char16_t* key, const float position[3], float s,
            std::uint32_t colour, double time) {
    CBillboard* const b =
        register_with(key, new CBillboard(runtime, record(position, s, s, colour), 5, 0.13));
    if (b == nullptr)
        return;
    b->depth_test = 0;
    set_envelope(b->alpha_track, 0.2f, 0.9f);
    b->time = time;
}

}  // namespace

namespace efEffect {

// Position and size are not constructor arguments. Update reads both members whenever it makes a
// pulse, so values set between construction and the first update reach the first pulse.
CResonance::CResonance(runtime_t& runtime) : CEffect(runtime, 16, 1, 1, 0.0, 5) {
    const call_scope_t reported(runtime, this, "CResonance");
}

bool CResonance::Update(double dt) {
    // An index set below 0 starts the table from its first colour.
    if (colour_index < 0)
        colour_index = 0;
    // The loop stops at the emission count or at the end of the table, whichever comes first, so a
    // long step cannot read past the last colour. The modulo lets the last pulse shift toward the
    // first colour.
    const std::uint32_t n = EmissionCount(time, dt, 0.09);
    for (std::uint32_t k = 0; k < n && colour_index < kPulses; ++k) {
        pulse(runtime(), position, size, kResonanceColours[colour_index],
              kResonanceColours[(colour_index + 1) % kPulses]);
        ++colour_index;
    }
    // The effect ends as soon as the last pulse is made, and the pulses finish on their own. A
    // colour_index that starts above 0 shortens the sequence, and one at or past kPulses makes no
    // pulse at all.
    return colour_index < kPulses;
}

}  // namespace efEffect

// An index outside the table gives 0, which is fully transparent black, so a caller can pass any
// value.
std::uint32_t ResonanceColors(std::int32_t index) {
    return index >= 0 && index < efEffect::CResonance::kPulses ? kResonanceColours[index] : 0u;
}

void SpawnStrobeRings(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnStrobeRings", position, size);
    for (int i = 0; i < 3; ++i) {
        // The step is a third of a flash's 0.13 s life, so neighbouring flashes overlap. The
        // "circle_02" flashes start at 0, 0.043 and 0.087 s, and the "circle_11" ones follow the
        // same rhythm 0.104 s later.
        const double step = 0.043333333333333335 * i;
        strobe(runtime, u"circle_02", position, size, 0xFFFFFFFFu, -step);
        strobe(runtime, u"circle_11", position, size, 0xA0FFFFFFu, -0.104 - step);
    }
}

void SpawnThunderHitBurst(runtime_t& runtime, const float position[3], float size, double delay) {
    const call_scope_t reported(runtime, "SpawnThunderHitBurst", position, size, delay);
    const float s = size;
    // Every part shares this extra 0.1 s. With a delay of 0 the shells start at 0.1 and 0.17 s,
    // and the flashes at 0.1 and 0.15 s.
    const double d = delay + 0.1;
    for (int i = 0; i < 2; ++i) {
        if (CEffectModel* const shell = SpawnCylinderModel(runtime, position, 0x506464C8u, 2.0f * s,
                                                           0x64969632u, 1.0f, 0.4))
            shell->time = -0.07 * i - d;
    }
    for (int j = 0; j < 2; ++j) {
        CBillboard* const flash = register_with(
            u"hit1", new CBillboard(runtime, record(position, 0.0f, 0.0f, 0xC8A0A032u), 5, 0.2));
        if (flash == nullptr)
            continue;
        flash->depth_test = 0;
        // A clock set by hand takes the delay negated, while the spawn helpers and PlaySE below
        // take it as a positive number of seconds. Mixing the two would put the parts out of step.
        flash->time = -0.05 * j - d;
        set_track<2>(flash->size_track, TrackLerp2, curve_t(CurveRoot2), {1.4f * s, 1.4f * s});
        set_envelope(flash->alpha_track, 0.0f, 0.7f);
    }
    SpawnHitSparks(runtime, position, 0xC8FFD700u, 0.1f, s, 1.0, d);
    SpawnLightningBurst(runtime, position, 0.6f * s, d, 0.1);
    PlaySE(runtime, u"ef044", 100, d);
    PlaySE(runtime, u"ef048", 100, d);
}

}  // namespace tavrin::effect
