// The strike numbers: 508 and 509 the critical hits, 220 the laser, 221
// the last curse, 208 the quill strike, 180 the ground burst and 222 the
// ground burst with its glows. None hands an effect back.

#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle critical_hit(runtime_t& runtime, const EffectRequest& request) {
    PlaySE(runtime, u"ef933", 100, 0.0);
    new efEffect::CCriticalHit(runtime, request.position, 0x7864B4DCu, 0xA06464C8u, 0, 1.0f);
    return {};
}

EffectHandle critical_hit_red(runtime_t& runtime, const EffectRequest& request) {
    PlaySE(runtime, u"sb023", 100, 0.0);
    PlaySE(runtime, u"sb024", 100, 0.0);
    new efEffect::CCriticalHit(runtime, request.position, 0x78C83232u, 0xA0C83232u, 0, 1.0f);
    return {};
}

// The laser's five sounds, its shine, then the laser (scale s, 2 s,
// angle a, length 200).
EffectHandle laser(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    for (const char16_t* key : {u"ef925b", u"ef077c", u"ef048", u"ef082", u"ef810"})
        PlaySE(runtime, key, 100, 0.0);
    SpawnShine(runtime, p, 0xC86432u, 3.0f * s, 0x00C83232u, 2.0, 0.0);
    new efEffect::CLaser(runtime, p, s, 0, 2.0, request.rotation[0], 200.0f);
    return {};
}

// Built in place: the curse at the position, a tenth of the scale, in its
// first stage; then its two sounds.
EffectHandle last_curse(runtime_t& runtime, const EffectRequest& request) {
    auto* const curse =
        new efEffect::CLastCurse(runtime, request.position, request.scale[0] / 10.0f);
    SetField(runtime, "stage", curse->stage, 0);
    PlaySE(runtime, u"ef075", 100, 0.0);
    PlaySE(runtime, u"ef104", 100, 0.0);
    return {};
}

// Built in place: the constructor takes the point, the scale and the angle
// and loads and hides the model; the times, the model size, the drop
// height, the yaw and the spin are its fields as the case leaves them;
// then its sound.
EffectHandle quill_strike(runtime_t& runtime, const EffectRequest& request) {
    auto* const quill = new efEffect::CQuillStrike(runtime, request.position, request.scale[0],
                                                   request.rotation[0]);
    KeepField(runtime, "fallTime", quill->fallTime);
    KeepField(runtime, "squashTime", quill->squashTime);
    KeepField(runtime, "fadeTime", quill->fadeTime);
    KeepField(runtime, "modelSize", quill->modelSize);
    KeepField(runtime, "dropHeight", quill->dropHeight);
    KeepField(runtime, "yaw", quill->yaw);
    KeepField(runtime, "spin", quill->spin);
    PlaySE(runtime, u"ef70z", 100, 0.0);
    return {};
}

EffectHandle ground_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnGroundBurst(runtime, request.position, request.scale[0]);
    return {};
}

// The ground burst, then two flat orange glow rings (the second 0.08 s
// late) and a white one twice as large.
EffectHandle ground_burst_glow(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    SpawnGroundBurst(runtime, p, s);
    for (int i = 0; i < 2; ++i) {
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(runtime, u"circle_11", p, 0.4, 2.0f * s, 0x64C86432u, nullptr))
            glow->time = -0.08 * i;
    }
    SpawnGlowPrimitive(runtime, u"circle_04", p, 0.4, 4.0f * s, 0x64FFFFFFu, nullptr);
    return {};
}

}  // namespace

void WireStrikeNumbers(effect_case_table_t& table) {
    table.wire(508, critical_hit);
    table.wire(509, critical_hit_red);
    table.wire(220, laser);
    table.wire(221, last_curse);
    table.wire(208, quill_strike);
    table.wire(180, ground_burst);
    table.wire(222, ground_burst_glow);
}

}  // namespace tavrin::effect
