// The ground numbers: the ground fire (282) and smoke (283), the bubble
// (284) and its splash (287), the falling petals and leaves (718 to 721),
// the yin-yang sign (723) and the trap floor markers (402, 598, 599).

#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

constexpr double kRunAheadStep = 1.0 / 60.0;

// Runs the fire ahead by `steps` frames so that it starts fully burning:
// each frame's puffs are aged by the time still to run, as if they had been
// made in real time; the pre-run time is 0 again afterwards.
void run_ahead(runtime_t& runtime, efEffect::CGroundFire& fire, std::int32_t steps) {
    const call_hidden_t own_update(runtime);
    const double life = fire.puff_lifetime();
    for (std::int32_t i = 0; i < steps; ++i) {
        fire.time += kRunAheadStep;
        fire.set_prerun(static_cast<float>(life - i / 60.0));
        (void)fire.Update(kRunAheadStep);
    }
    fire.set_prerun(0.0f);
}

// Handed back unregistered; the caller steps it and stops it.
EffectHandle ground_fire(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    auto* const fire =
        new efEffect::CGroundFire(runtime, request.position, 0xA0C85032u, true, s, 4.0f * s);
    EffectHandle handle = EffectHandle::Inactive(fire);
    run_ahead(runtime, *fire, 36);
    return handle;
}

EffectHandle ground_smoke(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    auto* const fire = new efEffect::CGroundFire(runtime, request.position, 0xA0A0A0A0u, false, s,
                                                 12.0f * s + 15.0f);
    EffectHandle handle = EffectHandle::Inactive(fire);
    run_ahead(runtime, *fire, 180);
    return handle;
}

EffectHandle bubble(runtime_t& runtime, const EffectRequest& request) {
    SpawnBubble(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle bubble_splash(runtime_t& runtime, const EffectRequest& request) {
    SpawnBubbleSplash(runtime, request);
    return {};
}

// A petal fountain 2 s above the position falling to it; param1 the petal
// lifetime (2.0 when 0), param2 the delay (NaN and infinities read as 0).
EffectHandle petals(runtime_t& runtime, const EffectRequest& request, const char16_t* texture,
                    float size, std::uint32_t colour) {
    const float* const p = request.position;
    const float s = request.scale[0];
    const float at[3] = {p[0], p[1] + 2.0f * s, p[2]};
    new efEffect::CSakura(runtime, texture, at, size * s, colour, 10.0f * s, 120, p[1], 2, true,
                          Param1Or(request, 2.0f), DelayFromValue(request.param2));
    return {};
}

EffectHandle sakura(runtime_t& runtime, const EffectRequest& request) {
    return petals(runtime, request, u"sakura", 0.5f, 0xD2FFFFFFu);
}

EffectHandle maple(runtime_t& runtime, const EffectRequest& request) {
    return petals(runtime, request, u"maple", 0.8f, 0xE1FFFFFFu);
}

EffectHandle ginkgo(runtime_t& runtime, const EffectRequest& request) {
    return petals(runtime, request, u"ginkgo", 0.7f, 0xE1FFFFFFu);
}

EffectHandle plume(runtime_t& runtime, const EffectRequest& request) {
    return petals(runtime, request, u"plume", 0.8f, 0xD2FFFFFFu);
}

// Endless: handed back live; the caller ends it.
// Built in place: position and size, then the three toggles clear.
EffectHandle yinyang(runtime_t& runtime, const EffectRequest& request) {
    auto* const yinyang = new efEffect::CYinyang(runtime, request.position, request.scale[0]);
    SetField(runtime, "ring_toggle", yinyang->ring_toggle, false);
    SetField(runtime, "streak_toggle", yinyang->streak_toggle, false);
    SetField(runtime, "mote_toggle", yinyang->mote_toggle, false);
    return EffectHandle::Active(yinyang);
}

template <std::uint32_t Colour>
EffectHandle square_trap(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(
        new efEffect::CSquareTrap(runtime, request.position, request.scale[0], Colour));
}

// Built in place: position and size, then the flag word 1 over its two
// bytes: shown, not ended.
EffectHandle flower_light(runtime_t& runtime, const EffectRequest& request) {
    auto* const light = new efEffect::CFlowerLight(runtime, request.position, request.scale[0]);
    SetField(runtime, "visible", light->visible, true);
    SetField(runtime, "ended", light->ended, false);
    return EffectHandle::Active(light);
}

}  // namespace

void WireGroundNumbers(effect_case_table_t& table) {
    table.wire(282, ground_fire);
    table.wire(283, ground_smoke);
    table.wire(284, bubble);
    table.wire(287, bubble_splash);
    table.wire(718, sakura);
    table.wire(719, maple);
    table.wire(720, ginkgo);
    table.wire(721, plume);
    table.wire(723, yinyang);
    table.wire(402, flower_light);
    table.wire(598, square_trap<0xC832C832u>);
    table.wire(599, square_trap<0xC83232C8u>);
}

}  // namespace tavrin::effect
