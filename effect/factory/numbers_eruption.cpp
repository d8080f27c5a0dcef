// The eruption numbers: 330 and 394 the fatal hits, 55 and 381 the flame
// burst hit, 545 the doubled flame column; 409 a crush over a flame
// column, 410 the crush cluster, 411 the crush field, 56 and 380 the large
// field; 88 the thunder catastrophe.

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/crush/crush.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/thunder_ball.h"

namespace tavrin::effect {
namespace {

EffectHandle fatal_hit_red(runtime_t& runtime, const EffectRequest& request) {
    SpawnFatalHit(runtime, request.position, 0xC8C83232u, request.scale[0], 0xC8C83232u);
    return {};
}

// The yellow fatal hit under a thunder ball.
EffectHandle fatal_hit_thunder(runtime_t& runtime, const EffectRequest& request) {
    SpawnFatalHit(runtime, request.position, 0xC8969632u, request.scale[0], 0xC8969632u);
    SpawnThunderBall(runtime, request.position, 1, 0.5, request.scale[0] * 1.1f + 7.0f, 0.7f);
    PlaySE(runtime, u"ef153", 100, 0.0);
    PlaySE(runtime, u"ef098", 100, 0.0);
    return {};
}

EffectHandle flame_burst_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnFlameBurstHit(runtime, request.position, request.scale[0]);
    return {};
}

// Two orange columns of width 3 and height 6, the second 0.02 s late.
EffectHandle flame_column_twice(runtime_t& runtime, const EffectRequest& request) {
    for (int i = 0; i < 2; ++i)
        SpawnFlameColumn(runtime, request.position, 0, 3.0f, 6.0f, 0, 0.3, -(0.02 * i));
    return {};
}

// A depth-tested orange column and one crush of half width
// v = s / 12 × 1.25, v below the position, sized (2 v, 4 v, 2 v); the case
// loads its mesh after the constructor, as the crush's creator does.
EffectHandle crush_on_column(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float* const p = request.position;
    SpawnFlameColumn(runtime, p, 1, 0.4f * s, 0.8f * s, 0, 0.3, 0.0);
    const float v = s / 12.0f * 1.25f;
    const float foot[3] = {p[0], p[1] - v, p[2]};
    const float size[3] = {2.0f * v, 4.0f * v, 2.0f * v};
    auto* const crush = new efEffect::CCrush(runtime, foot, size);
    LoadEffectMesh(runtime, crush->mesh, u"crush_break", u"crush_break");
    RecordField(runtime, "mesh", u"crush_break");
    PlaySE(runtime, u"ef060", 100, 0.0);
    PlaySE(runtime, u"ef061", 100, 0.0);
    return {};
}

EffectHandle crush_cluster(runtime_t& runtime, const EffectRequest& request) {
    SpawnCrushCluster(runtime, request.position, request.scale[0], 0.0);
    for (const char16_t* key : {u"ef073", u"ef810", u"ef803", u"ef806"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

EffectHandle crush_field(runtime_t& runtime, const EffectRequest& request) {
    SpawnCrushField(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle crush_field_large(runtime_t& runtime, const EffectRequest& request) {
    SpawnCrushFieldLarge(runtime, request.position, request.scale[0]);
    return {};
}

// At the request's position; its scale is not used.
EffectHandle thunder_catastrophe(runtime_t& runtime, const EffectRequest& request) {
    SpawnThunderCatastrophe(runtime, request.position);
    return {};
}

}  // namespace

void WireEruptionNumbers(effect_case_table_t& table) {
    table.wire(330, fatal_hit_red);
    table.wire(394, fatal_hit_thunder);
    table.wire(55, flame_burst_hit);
    table.wire(381, flame_burst_hit);
    table.wire(545, flame_column_twice);
    table.wire(409, crush_on_column);
    table.wire(410, crush_cluster);
    table.wire(411, crush_field);
    table.wire(56, crush_field_large);
    table.wire(380, crush_field_large);
    table.wire(88, thunder_catastrophe);
}

}  // namespace tavrin::effect
