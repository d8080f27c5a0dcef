// The piercing hits (181, 184, 223, 224, 374, 433), the whirling attacks
// (182, 240, 241), the sword thrusts (194, 195) and the lightning pillars
// (196, 344, 463, 548, 633, 634).

#include <cmath>

#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The request's scale passes straight through, and the empty handle returned leaves the caller
// nothing to stop or move later.
EffectHandle skill_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnSkillHit10(runtime, request.position, request.scale[0], 0.0);
    return {};
}

// The hit and six small ones built in place on a ring of 0.8 s.
EffectHandle skill_hit_ring_of_six(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    SpawnSkillHit10(runtime, p, s, 0.0);
    for (int i = 0; i < 6; ++i) {
        // The step is a sixth of a full turn in radians, so six hits close the ring evenly: i = 0
        // lies at x + 0.8 s and i = 3 at x - 0.8 s. The height stays p[1], which keeps the ring
        // flat on the ground plane.
        const float angle = static_cast<float>(i) * 1.0471976f;
        const float at[3] = {p[0] + 0.8f * s * std::cos(angle), p[1],
                             p[2] + 0.8f * s * std::sin(angle)};
        auto* const hit = new efEffect::CSkillHit10(runtime, at, spawn::kUpAxis, true, 0.06f * s);
        // Set after construction so that the reach is chosen apart from the 0.06 s size; at s = 2
        // the hit has size 0.12 and reach 1.44.
        SetField(runtime, "reach", hit->reach, 0.72f * s);
    }
    // Outside the loop, so the two sounds are requested once and not once for each small hit.
    PlaySE(runtime, u"ef078c", 100, 0.0);
    PlaySE(runtime, u"ef079", 100, 0.0);
    return {};
}

EffectHandle skill_hit_glows(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    SpawnSkillHit10(runtime, p, s, 0.0);
    // Two equal glows, the second held back by starting its clock at -0.08. The spawn can give
    // null, so the clock is touched only after the check.
    for (const double late : {0.0, 0.08}) {
        if (CPrimitive* const glow =
                SpawnGlowPrimitive(runtime, u"circle_11", p, 0.4, 2.0f * s, 0x64C86432u, nullptr))
            glow->time = -late;
    }
    SpawnGlowPrimitive(runtime, u"circle_04", p, 0.4, 4.0f * s, 0x64FFFFFFu, nullptr);
    return {};
}

EffectHandle skill_hit_ring(runtime_t& runtime, const EffectRequest& request) {
    SpawnSkillHit10Ring(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle skill_hit_cross(runtime_t& runtime, const EffectRequest& request) {
    SpawnSkillHit10Cross(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle rotate_attack(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateAttack(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle rotate_attack_double(runtime_t& runtime, const EffectRequest& request) {
    SpawnRotateAttackDouble(runtime, request.position, request.scale[0]);
    return {};
}

// The thrust along the request's angle; the shards and bow 1.5 s (plain)
// or 2.5 s (with lightning).
template <bool Lightning>
EffectHandle sword_skill(runtime_t& runtime, const EffectRequest& request) {
    // Lightning is a template argument so that each variant is a plain function the table can
    // hold. At s = 2 the last argument is 3 without lightning and 5 with it.
    const float s = request.scale[0];
    new efEffect::CSwordSkill(runtime, request.position, request.rotation[0], Lightning, s,
                              s * (Lightning ? 2.5f : 1.5f));
    return {};
}

EffectHandle pillar_blue(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CRurevSkill7(runtime, request.position, request.scale[0], true, 0.0);
    return {};
}

// The orange pillar p1 seconds late, its children with it.
EffectHandle pillar_late(runtime_t& runtime, const EffectRequest& request) {
    // The one delay is used twice, for the constructor and negated for the pillar's own clock.
    // Change both together, or the pillar and its children fall out of step.
    const double late = DelayFromValue(request.param1());
    auto* const pillar = new efEffect::CRurevSkill7(runtime, request.position,
                                                    1.75f * request.scale[0], false, late);
    pillar->time = -late;
    return {};
}

// Seven blue pillars on a ring of 15 and one in the middle, all 1 s late.
EffectHandle pillar_ring(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    // The radius of 15 is fixed while s reaches only the pillars, so a larger scale makes them
    // bigger without moving them apart. The angle step is 2π/7, about 51 degrees.
    for (int i = 0; i < 7; ++i) {
        const float angle = spawn::kTwoPi * static_cast<float>(i) / 7.0f;
        const float at[3] = {p[0] + 15.0f * std::cos(angle), p[1], p[2] + 15.0f * std::sin(angle)};
        auto* const pillar = new efEffect::CRurevSkill7(runtime, at, s, true, 1.0);
        pillar->time = -1.0;
    }
    auto* const pillar = new efEffect::CRurevSkill7(runtime, p, s, true, 1.0);
    pillar->time = -1.0;
    // The first sound goes with the request itself; the other two carry the same 1.0 as the
    // pillars' delay and have to follow it if it changes.
    PlaySE(runtime, u"ef077", 100, 0.0);
    PlaySE(runtime, u"ef146b", 100, 1.0);
    PlaySE(runtime, u"ef930b", 100, 1.0);
    return {};
}

// The rings of the large pillars: two "circle_11" of `size`, the second
// 0.08 s late, and a white "circle_04" twice as large.
void pillar_rings(runtime_t& runtime, const float position[3], float size, std::uint32_t colour) {
    for (const double late : {0.0, 0.08}) {
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_11", position, 0.4, size, colour, 5))
            ring->time = -late;
    }
    // Only the two rings take the caller's colour; this one keeps its own and starts without a
    // delay.
    SpawnBillboard(runtime, u"circle_04", position, 0.4, 2.0f * size, 0x64FFFFFFu, 5);
}

// The request's scale is not read here: the pillar is always 6 and the rings 18, three times as
// large.
EffectHandle crackling_pillar_6(runtime_t& runtime, const EffectRequest& request) {
    pillar_rings(runtime, request.position, 18.0f, 0x646464C8u);
    new efEffect::CHoumeizan(runtime, request.position, 6.0f);
    return {};
}

EffectHandle crackling_pillar(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CHoumeizan(runtime, request.position, ScaleOr(request, 6.0f));
    return {};
}

// Five orange pillars on a ring of s' each 0.2 s late round a larger one.
EffectHandle pillar_five(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    // With s' = 6 the rings get size 18, the five pillars stand 6 from the centre, 72 degrees
    // apart, and the middle one has scale 9. Radius and pillar size grow together, so the layout
    // keeps its proportions.
    const float s = ScaleOr(request, 6.0f);
    pillar_rings(runtime, p, 3.0f * s, 0x64C86432u);
    for (int i = 0; i < 5; ++i) {
        const float angle = spawn::kTwoPi * static_cast<float>(i) / 5.0f;
        const float at[3] = {p[0] + s * std::cos(angle), p[1], p[2] + s * std::sin(angle)};
        new efEffect::CRurevSkill7(runtime, at, s, false, 0.2);
    }
    new efEffect::CRurevSkill7(runtime, p, 1.5f * s, false, 0.0);
    return {};
}

}  // namespace

// Numbers that share a function behave identically, such as 224 with 374 and 182 with 240, so an
// edit to one of those functions changes both.
void WirePillarNumbers(effect_case_table_t& table) {
    table.wire(181, skill_hit);
    table.wire(184, skill_hit_ring_of_six);
    table.wire(223, skill_hit_glows);
    table.wire(224, skill_hit_ring);
    table.wire(374, skill_hit_ring);
    table.wire(433, skill_hit_cross);
    table.wire(182, rotate_attack);
    table.wire(240, rotate_attack);
    table.wire(241, rotate_attack_double);
    table.wire(194, sword_skill<false>);
    table.wire(195, sword_skill<true>);
    table.wire(196, pillar_blue);
    table.wire(344, pillar_late);
    table.wire(463, pillar_ring);
    table.wire(548, crackling_pillar_6);
    table.wire(633, crackling_pillar);
    table.wire(634, pillar_five);
}

}  // namespace tavrin::effect
