// The sword spirals and bursts (188, 198, 202, 253-255, 258), the stone
// breaks (62, 192), the knife skills, combos and flurries (66, 206, 207,
// 228-230, 246, 378, 389) and the web trap (278-280).

#include <cmath>
#include <cstdint>

#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/blades/blades.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

constexpr std::uint32_t kFlurryBlue = 0xA06464C8u;

EffectHandle sword_spiral(runtime_t& runtime, const EffectRequest& request) {
    SpawnSwordSkill05(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle sword_spiral_whoosh(runtime_t& runtime, const EffectRequest& request) {
    SpawnSwordSkill05(runtime, request.position, request.scale[0]);
    PlaySE(runtime, u"ef077", 100, 0.0);
    return {};
}

// A disc of rising smoke of its own, a hundred puffs 0.01 s apart, then
// spark streaks and the sword spiral.
EffectHandle sword_spiral_smoke(runtime_t& runtime, const EffectRequest& request) {
    const float* const P = request.position;
    const float s = request.scale[0];
    for (int i = 0; i < 100; ++i) {
        const float theta = spawn::kTwoPi * spawn::draw_u(runtime);
        const float k = (0.4f + 0.1f * spawn::draw_u(runtime)) * 0.8f * s;
        const float r = k * (0.5f + 0.5f * spawn::draw_u(runtime));
        const float at[3] = {P[0] + r * std::cos(theta), P[1], P[2] + r * std::sin(theta)};
        if (CBillboard* const puff =
                SpawnRisingSmoke(runtime, at, 0x64C83232u, 0.4, k / 3.0f, 4.0f * s, 10.0f))
            puff->time = -0.01 * i;
    }
    SpawnSparkStreakBurst(runtime, P, s, 0u);
    SpawnSwordSkill05(runtime, P, s);
    PlaySE(runtime, u"ef077", 100, 0.0);
    return {};
}

EffectHandle thunder_sword(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderSwordBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle rotate_blow_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateBlowBurst(runtime, request.position, request.scale[0]);
    return {};
}

// The stone break of size `Size` (0: the request's scale) along the
// request's angle.
template <int Size>
EffectHandle stone_break(runtime_t& runtime, const EffectRequest& request) {
    const float size = Size != 0 ? static_cast<float>(Size) : request.scale[0];
    SpawnStoneBreak(runtime, request.position, size, request.rotation[0]);
    return {};
}

EffectHandle knife_blade(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeSkill04(runtime, request.position, request.scale[0], request.rotation[0]);
    return {};
}

// Fixed flurries of size 8 (not the request's scale): `Count` hits 0.03 s
// apart, with spark sprays when `Sparks`.
template <int Count, bool Sparks>
EffectHandle knife_flurry_fixed(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeFlurry(runtime, request.position, Count, 8.0f, Sparks, kFlurryBlue, 0.03);
    return {};
}

EffectHandle knife_flurry(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeFlurryDefault(runtime, request.position, request.scale[0]);
    return {};
}

// The counted forms: count = p1 through the checked conversion, interval
// = p2.
EffectHandle knife_combo(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeSkillCombo(runtime, request.position,
                         RequestCount(runtime, request, request.param1()), request.scale[0],
                         request.param2);
    return {};
}

EffectHandle knife_flurry_slow(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeFlurrySlow(runtime, request.position,
                         RequestCount(runtime, request, request.param1()), request.scale[0],
                         request.param2);
    return {};
}

EffectHandle knife_flurry_fast(runtime_t& runtime, const EffectRequest& request) {
    SpawnKnifeFlurryFast(runtime, request.position,
                         RequestCount(runtime, request, request.param1()), request.scale[0],
                         request.param2);
    return {};
}

// The set trap's marker, handed back: its caller keeps the handle and ends
// it with SetAlpha(0). The registry deletes it once it has faded, so a
// caller tests the handle (IsEffectAlive) before it uses the pointer.
EffectHandle set_trap(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(
        new efEffect::CSetTrap(runtime, request.position, request.scale[0]));
}

EffectHandle spider_web(runtime_t& runtime, const EffectRequest& request) {
    SpawnSpiderWeb(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle wind_sparks(runtime_t& runtime, const EffectRequest& request) {
    SpawnWindSparkBurst(runtime, request.position, request.scale[0], request.param1());
    return {};
}

}  // namespace

void WireBladeNumbers(effect_case_table_t& table) {
    table.wire(198, sword_spiral_whoosh);
    table.wire(253, sword_spiral);
    table.wire(254, sword_spiral);
    table.wire(255, sword_spiral_smoke);
    table.wire(202, thunder_sword);
    table.wire(188, rotate_blow_burst);
    table.wire(258, rotate_blow_burst);
    table.wire(62, stone_break<15>);
    table.wire(192, stone_break<0>);
    table.wire(206, knife_blade);
    table.wire(66, knife_flurry_fixed<16, false>);
    table.wire(389, knife_flurry_fixed<24, true>);
    table.wire(207, knife_flurry);
    table.wire(228, knife_combo);
    table.wire(229, knife_flurry_slow);
    table.wire(246, knife_flurry_slow);
    table.wire(230, knife_flurry_fast);
    table.wire(378, knife_flurry_fast);
    table.wire(278, set_trap);
    table.wire(279, spider_web);
    table.wire(280, wind_sparks);
}

}  // namespace tavrin::effect
