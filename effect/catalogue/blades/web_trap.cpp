// The web trap: the set trap's marker, the web springing and the wind
// sparks.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "base/math/d3dx_math.h"
#include "base/math/random.h"
#include "device/gfx/d3d_constants.h"
#include "device/texture/graphic_guards.h"
#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

using namespace spawn;

namespace {

// Colours are packed with alpha in the top byte, so this is alpha 200 with red 100, green 100 and
// blue 200.
constexpr std::uint32_t kWebBlue = 0xC86464C8u;
constexpr double kFadeTime = 0.5;

// A quad lying on the floor at P (upright axis, mode 0, pivot 0), of half
// size (w, w).
CPrimitive* flat(runtime_t& runtime, const float P[3], float w, std::uint32_t colour,
                 std::int32_t category, double lifetime, float rotation = 0.0f) {
    // The result is a raw, unregistered allocation, so each caller must hand it on at once: owned
    // puts it in a unique_ptr, web_flash and SpawnSpiderWeb pass it to register_with.
    return new CPrimitive(runtime, record(P, w, w, colour, rotation), category, 0, kUpAxis,
                          lifetime);
}

// An owned primitive: textured, never registered, growing to (w, w) within
// the first 15 % of its life.
std::unique_ptr<CPrimitive> owned(runtime_t& runtime, const char16_t* key, const float P[3],
                                  float w, std::uint32_t colour, std::int32_t category) {
    // Built with size 0 because the size track supplies the growth. Of the 2.0 s life, 15 % is 0.3
    // s. The unique_ptr takes hold before the texture and track are set up.
    std::unique_ptr<CPrimitive> made(flat(runtime, P, 0.0f, colour, category, 2.0));
    LoadEffectTexture(runtime, made->texture, key);
    set_track<2>(made->size_track, TrackLerp2, curve_t(CurveRoot2ThreeTwentieths), {w, w});
    return made;
}

// A registered web or ring of half size w fading in to 0.4 and out from
// 0.6 of its life; null when it did not register.
CPrimitive* web_flash(runtime_t& runtime, const char16_t* key, const float P[3], float w,
                      double lifetime) {
    // Registration can fail, so the pointer is tested before its alpha track is touched, and
    // callers that go on to use the result must test it again.
    CPrimitive* const made = register_with(key, flat(runtime, P, w, kWebBlue, 5, lifetime));
    if (made != nullptr)
        set_envelope(made->alpha_track, 0.4f, 0.6f);
    return made;
}

}  // namespace

namespace efEffect {

// Keeps three pieces of its own, which Update ages and Draw renders in the order pushed here: the
// dark disc first, then the web and the ring over it. Category 6 marks the disc and 5 the other
// two; Update picks the fade colour by it and Draw the blend mode, so a new piece needs the
// matching category.
CSetTrap::CSetTrap(runtime_t& runtime, const float position[3], float size)
    : CEffect(runtime, 5, 1, 1, 0.0, 1) {
    const call_scope_t reported(runtime, this, "CSetTrap", position, size);
    const float* const P = position;
    const float S = size;
    primitives.push_back(owned(runtime, u"circle_02", P, S, darkColour, 6));
    primitives.push_back(owned(runtime, u"s_spiderweb", P, 0.8f * S, webColour, 5));
    primitives.push_back(owned(runtime, u"circle_17", P, 1.2f * S, webColour, 5));
    // The web and the ring flash from 1.0 s to 2.0 s.
    for (const auto& [key, w] : {std::pair{u"s_spiderweb", 0.8f}, std::pair{u"circle_17", 1.2f}}) {
        // These two are registered instead of being stored in primitives, so the trap's own fade
        // and Draw do not touch them.
        if (CPrimitive* const flash = web_flash(runtime, key, P, w * S, 1.0))
            flash->time = -1.0;
    }
    PlaySE(runtime, u"ef109b", 100, 0.0);
    PlaySE(runtime, u"ef075", 100, 0.0);
    // The 1.0 here equals the delay given to the two flashes above and should change together with
    // it.
    PlaySE(runtime, u"ef107", 100, 1.0);
}

CSetTrap::~CSetTrap() = default;

// Zero starts the fade-out and other values do nothing. A second zero does not restart it, because
// fadeElapsed is left alone.
void CSetTrap::SetParam3(std::uint32_t value) {
    if (value == 0)
        fadeDuration = kFadeTime;
}

// A trap whose update group is not in the run mask gets a step of 0, so both its fade and its
// pieces stand still. The fade alone decides when the trap ends; the 2.0 s lifetime of the pieces
// does not.
bool CSetTrap::Update(double dt) {
    const double d = (updateMask & runtime().run_mask) != 0 ? dt : 0.0;
    // Held to fadeDuration so that the factor below cannot drop under 0, which would make the
    // conversion to an unsigned alpha undefined.
    if (fadeDuration > 0.0)
        fadeElapsed = std::min(fadeDuration, fadeElapsed + d);
    for (const std::unique_ptr<CPrimitive>& primitive : primitives) {
        if (primitive == nullptr)
            continue;
        if (fadeDuration > 0.0) {
            const float f = static_cast<float>(1.0 - fadeElapsed / fadeDuration);
            // Starts from the full colour in every update, so the factor does not compound. For
            // example, 0.125 s into a 0.5 s fade f is 0.75, and an alpha of 200 becomes 150.
            const std::uint32_t c = primitive->category == 6 ? darkColour : webColour;
            const auto a = static_cast<std::uint32_t>(static_cast<float>(c >> 24) * f);
            // The base colour, the current colour and base_alpha (the same alpha in 0..1) are
            // written together so that they agree when the primitive updates.
            primitive->base.colour = with_alpha(c, a);
            primitive->current.colour = with_alpha(c, a);
            primitive->base_alpha = static_cast<float>(a) / 255.0f;
        }
        // The pieces are not registered, so the trap moves their clocks itself, by the masked
        // step.
        primitive->time += d;
        primitive->Update(d);
    }
    // Without a fade the trap lives on. The update that completes the fade has already set the
    // pieces to alpha 0 before it returns false.
    return !(fadeDuration > 0.0 && fadeElapsed >= fadeDuration);
}

bool CSetTrap::Draw() {
    // Clears whatever world matrix an earlier draw left behind, as the pieces carry their own
    // positions.
    if (effect_device_t* const owner = runtime().device()) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        owner->set_world(identity);
    }
    for (const std::unique_ptr<CPrimitive>& primitive : primitives) {
        if (primitive == nullptr)
            continue;
        if (primitive->category != 6) {
            primitive->DrawNow();
            continue;
        }
        // The disc darkens the floor by its own colour. A blend state that
        // cannot be read is neither changed nor restored.
        const graphic::render_state_guard_t source(D3DRS_SRCBLEND);
        // Both guards must outlive DrawNow. They go out of scope at the end of this pass of the
        // loop, so the web and the ring are drawn with the earlier blend again.
        const graphic::render_state_guard_t destination(D3DRS_DESTBLEND);
        // With a zero source factor and an inverse source colour destination factor, the result is
        // floor * (1 - disc): a disc channel of 0.25 leaves 75 % of the floor's.
        if (source.ok())
            graphic::set_render_state(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        if (destination.ok())
            graphic::set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        primitive->DrawNow();
    }
    return true;
}

}  // namespace efEffect

void SpawnSpiderWeb(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnSpiderWeb", position, size);
    const float* const P = position;
    const float S = size;
    web_flash(runtime, u"s_spiderweb", P, 0.8f * S, 1.2);
    web_flash(runtime, u"circle_17", P, 1.2f * S, 1.2);
    for (int i = 0; i < 6; ++i) {
        // Drawn before the web is made, so a web that fails to register still uses up its random
        // value.
        const float rotation = draw_u(runtime) * kTwoPi;
        CPrimitive* const web =
            register_with(u"s_spiderweb", flat(runtime, P, 0.0f, 0x646464C8u, 5, 0.6, rotation));
        if (web == nullptr)
            continue;
        set_track<2>(web->size_track, TrackLerp2, curve_t(CurveRoot2), {1.5f * S, 1.5f * S});
        set_envelope(web->alpha_track, 0.0f, 0.6f);
        // Starts are 0.1 s apart: the sixth web waits 0.5 s and lives 0.6 s, ending at 1.1 s, just
        // inside the 1.2 s of the two flashes above.
        web->time = -0.1 * i;
    }
    for (const char16_t* key : {u"ef107", u"ef075b", u"ef098", u"ef103"})
        PlaySE(runtime, key, 100, 0.0);
}

void SpawnWindSparkBurst(runtime_t& runtime, const float position[3], float size, double duration) {
    const call_scope_t reported(runtime, "SpawnWindSparkBurst", position, size, duration);
    const float* const P = position;
    const float S = size;
    // Mended: a NaN or huge duration became a wild puff count; the count
    // is checked as the catalogue's counts are (NaN 0, held to 0..1000).
    const std::int32_t puffs = CountFromValue(duration / 0.1);
    for (std::int32_t i = 0; i < puffs; ++i) {
        // One puff starts every 0.1 s, so a duration of 0.5 s gives five, the last delayed by 0.4
        // s.
        if (CPrimitive* const puff =
                SpawnWindPuff(runtime, P, 0xA06464C8u, 0.8, 0.1f * S, 1.2f * S, 5))
            puff->time = -0.1 * i;
    }
    for (int i = 0; i < 20; ++i) {
        const float k = 0.1f + 0.4f * draw_u(runtime);
        // Gives 140 to 254, which fits the alpha byte.
        const std::uint32_t alpha = 140u + XorShift128Next(runtime.random) % 115u;
        const double lifetime = 0.6 + 0.3 * RandomUnit(runtime.random);
        CBillboard* const spark = register_with(
            u"ball_03",
            new CBillboard(runtime, record(P, k, k, with_alpha(0x6464C8u, alpha)), 5, lifetime));
        // Skipping here also skips the five draws below, so a failed spark changes the random
        // values that later ones receive.
        if (spark == nullptr)
            continue;
        float dir[3];
        const float elevation = draw_u(runtime) * kTwoPi;
        const float azimuth = draw_u(runtime) * kTwoPi;
        DirectionFromAngles(elevation, azimuth, dir);
        const float m = 5.0f - 4.0f * draw_u(runtime);
        const float v = (1.0f + draw_u(runtime)) * S / 8.0f;
        const float up = (15.0f + 15.0f * draw_u(runtime)) * S / 8.0f;
        // At size 8, v is 1 to 2 and up is 15 to 30. Only the sideways part is scaled by v; the
        // vertical scatter m * dir[1] and the pull of -30 do not depend on size.
        set_track<3>(spark->position_track, TrackBallistic, curve_t(CurveLinear),
                     {m * dir[0] * v, up + m * dir[1], m * dir[2] * v}, {0.0f, -30.0f, 0.0f});
        set_envelope(spark->alpha_track, 0.0f, 0.7f);
    }
    PlaySE(runtime, u"ef600", 100, 0.0);
}

}  // namespace tavrin::effect
