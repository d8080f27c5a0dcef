// The impact numbers: 553 the blow along the request's angle, 555 the
// ground spark burst, 610 the orange hit flash with a downward blow of
// half the scale, 611 its burst form with rings, 635 the ring burst; 333,
// 529 the small fire bomb, 334, 46 and 530 the medium one, 335 and 531 the large one, and 532-534
// the three tiers in the second colours, their sounds after the bomb. None hands back an effect.

#include <cmath>
#include <cstdint>

#include "effect/aliases.h"
#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/shared/hit_bursts.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

EffectHandle dir_impact(runtime_t& runtime, const EffectRequest& request) {
    const float a = request.rotation[0];
    const float direction[3] = {std::sin(a), 0.0f, std::cos(a)};
    new efEffect::CDirImpact(runtime, request.position, direction, 15.0f);
    return {};
}

EffectHandle ground_spark_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnHitCircleBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle orange_down_hit(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnOrangeHitFlash(runtime, request.position, s, 0.0f);
    new efEffect::CDownHitEx(runtime, request.position, s * 0.5f);
    return {};
}

EffectHandle orange_down_hit_rings(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnOrangeHitBurstRings(runtime, request.position, s, 0.0f);
    new efEffect::CDownHitEx(runtime, request.position, s * 0.5f);
    return {};
}

EffectHandle down_hit_ring_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnDownHitBurst(runtime, request.position, request.scale[0]);
    return {};
}

using tier_t = efEffect::CMolotov* (*)(runtime_t&, const float*, float);

// The tier at the request's scale, or at `Size` when it is not 0.
template <tier_t Tier, int Size>
EffectHandle molotov(runtime_t& runtime, const EffectRequest& request) {
    Tier(runtime, request.position, Size != 0 ? static_cast<float>(Size) : request.scale[0]);
    return {};
}

// The second colours: blue smoke, blue-violet sparks.
struct second_t {
    float smoke;
    float flame;
    float sparkSize;
    float sparkSpeed;
    std::int32_t count;
    double period;
    double lifetime;
    std::int32_t sounds;  // how many of "ef063", "ef064", "ef704", "ef703"
};
constexpr second_t k532{2.0f, 1.8f, 0.4f, 6.0f, 12, 0.04, 1.2, 2};
constexpr second_t k533{3.0f, 3.0f, 0.45f, 9.0f, 15, 0.035, 1.4, 3};
constexpr second_t k534{4.0f, 4.0f, 0.5f, 12.0f, 18, 0.03, 1.6, 4};

template <const second_t& Row>
EffectHandle molotov_second(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    if (Row.sounds == 4) {
        for (int i = 0; i < 2; ++i) {
            if (CPrimitive* const glow =
                    SpawnGlowPrimitive(runtime, u"circle_11", p, 0.4, 16.8f, 0x646464C8u, nullptr))
                glow->time = -(0.1 + 0.08 * i);
        }
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(runtime, u"circle_04", p, 0.4, 24.0f, 0x64FFFFFFu, nullptr))
            glow->time = -0.1;
    }
    new efEffect::CMolotov(runtime, p, Row.sparkSize, Row.sparkSpeed, Row.count, 0x786464C8u,
                           0xC83232C8u, Row.period, Row.lifetime, Row.smoke, Row.flame);
    constexpr const char16_t* kSounds[] = {u"ef063", u"ef064", u"ef704", u"ef703"};
    for (std::int32_t i = 0; i < Row.sounds; ++i)
        PlaySE(runtime, kSounds[i], 100, 0.0);
    return {};
}

}  // namespace

void WireImpactNumbers(effect_case_table_t& table) {
    table.wire(553, dir_impact);
    table.wire(555, ground_spark_burst);
    table.wire(610, orange_down_hit);
    table.wire(611, orange_down_hit_rings);
    table.wire(635, down_hit_ring_burst);
    table.wire(333, molotov<SpawnMolotov, 0>);
    table.wire(529, molotov<SpawnMolotov, 2>);
    table.wire(334, molotov<SpawnMolotovFire, 0>);
    table.wire(46, molotov<SpawnMolotovFire, 3>);
    table.wire(530, molotov<SpawnMolotovFire, 3>);
    table.wire(335, molotov<SpawnMolotovGlow, 0>);
    table.wire(531, molotov<SpawnMolotovGlow, 4>);
    table.wire(532, molotov_second<k532>);
    table.wire(533, molotov_second<k533>);
    table.wire(534, molotov_second<k534>);
}

}  // namespace tavrin::effect
