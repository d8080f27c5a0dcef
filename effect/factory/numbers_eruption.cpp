// The eruption numbers: 330 and 394 the fatal hits, 55 and 381 the flame
// burst hit, 545 the doubled flame column.

#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/factory/factory_cases.h"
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

}  // namespace

void WireEruptionNumbers(effect_case_table_t& table) {
    table.wire(330, fatal_hit_red);
    table.wire(394, fatal_hit_thunder);
    table.wire(55, flame_burst_hit);
    table.wire(381, flame_burst_hit);
    table.wire(545, flame_column_twice);
}

}  // namespace tavrin::effect
