/*
 * Turns a numbered request into effects by looking the number up in a table of case functions and
 * calling the one found. The table is built on the first lookup and then shared by SpawnEffect and
 * HasEffectCase, which therefore agree on which numbers have a case. The shorter spawn forms build
 * a request and go through SpawnEffect too.
 */
#include "effect/factory/factory.h"

#include "effect/catalogue/shared/markers.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

const effect_case_table_t& cases() {
    // A local static is built once, on first use. The order of the calls matters if two of them
    // wire the same number, because the later one replaces the earlier.
    static const effect_case_table_t table = [] {
        effect_case_table_t made;
        WireMarkerNumbers(made);
        WireRisingNumbers(made);
        WireHitNumbers(made);
        WireStatusNumbers(made);
        WireFireNumbers(made);
        WireBlowNumbers(made);
        WireThunderNumbers(made);
        WireWindNumbers(made);
        WireArrowNumbers(made);
        WireIceNumbers(made);
        WireHealNumbers(made);
        WireMatterNumbers(made);
        WireSkillNumbers(made);
        WireImpactNumbers(made);
        WireStrikeNumbers(made);
        WirePillarNumbers(made);
        WireUpperNumbers(made);
        WireBarrageNumbers(made);
        WireBurstNumbers(made);
        WireSpawnNumbers(made);
        WireMissileNumbers(made);
        WireStormNumbers(made);
        WireBladeNumbers(made);
        WireGroundNumbers(made);
        WireCrushNumbers(made);
        WireSpellNumbers(made);
        WirePoisonNumbers(made);
        WireEruptionNumbers(made);
        WireSquallNumbers(made);
        WireVolleyNumbers(made);
        WireSpiralNumbers(made);
        WireFinisherNumbers(made);
        WireCircleNumbers(made);
        WireFlightNumbers(made);
        WireSparkNumbers(made);
        WireSparkleNumbers(made);
        return made;
    }();
    return table;
}

// The numbers that always make the default mark.
bool default_number(std::int32_t number) {
    return number == 106 || number == 108 || number == 109;
}

}  // namespace

bool HasEffectCase(std::int32_t number) {
    return !default_number(number) && cases().find(number) != nullptr;
}

EffectHandle SpawnEffect(runtime_t& runtime, const EffectRequest& request) {
    // These numbers skip the table, so wiring a case for one of them would have no effect. A null
    // body thus covers them, numbers out of range and numbers without a case.
    const effect_case_t body =
        default_number(request.number) ? nullptr : cases().find(request.number);
    if (body == nullptr) {
        SpawnSmokeTest(runtime, request.position, request.scale[0]);
        // The smoke is not handed back, so callers must expect an empty handle.
        return {};
    }
    return body(runtime, request);
}

EffectRequest EffectRequestAt(std::int32_t number, const float position[3], const float* target,
                              float scale) {
    EffectRequest request;
    request.number = number;
    for (int i = 0; i < 3; ++i) {
        request.position[i] = position[i];
        request.target[i] = target != nullptr ? target[i] : 0.0f;
    }
    // Only the first scale component is set, the one that the default mark reads.
    request.scale[0] = scale;
    return request;
}

EffectHandle SpawnEffectAt(runtime_t& runtime, std::int32_t number, const float position[3],
                           const float* target, float scale) {
    return SpawnEffect(runtime, EffectRequestAt(number, position, target, scale));
}

EffectHandle SpawnEffectSimple(runtime_t& runtime, std::int32_t number, const float position[3]) {
    return SpawnEffectAt(runtime, number, position, nullptr, 1.0f);
}

}  // namespace tavrin::effect
