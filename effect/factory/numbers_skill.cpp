// The skill numbers: 557 and 558 the slash cut-ins of pictures 10 and 20,
// 559 a cut-in of the first parameter's picture, 674 a lettered cut-in with
// a second picture in update group 2, 406 and 607 the spawned cut-ins (607
// with its sounds); 578 and 579 the poison bubbles, 141 the rising whirl,
// 26 and 514 the blood scatter, 467 the blood drip; 541 and 542 the skill
// slash, 543 and 631 the short skill burst, 547 and 632 the long one (the
// second of each pair with lightning). None hands its effect back.

#include <cmath>

#include "effect/aliases.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/skill/skill.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

constexpr float kUnitScale[2] = {1.0f, 1.0f};
constexpr float kCentre[3] = {0.0f, 0.0f, 0.0f};

EffectHandle cut_in_picture(runtime_t& runtime, std::int32_t picture) {
    new efEffect::CCutIn(runtime, picture, -1, 0, 1.0f, kCentre, kUnitScale, 10, 0, 0);
    return {};
}

EffectHandle cut_in_10(runtime_t& runtime, const EffectRequest&) {
    return cut_in_picture(runtime, 10);
}

EffectHandle cut_in_20(runtime_t& runtime, const EffectRequest&) {
    return cut_in_picture(runtime, 20);
}

EffectHandle cut_in_numbered(runtime_t& runtime, const EffectRequest& request) {
    return cut_in_picture(runtime, WholeFromValue(request.param1()));
}

// Mended: the case cleared the group-2 flag after the cut-in; the caller's
// value comes back.
EffectHandle cut_in_pair(runtime_t& runtime, const EffectRequest& request) {
    const group2_guard_t group2(runtime, true);
    const float pair[2] = {request.scale[0], request.scale[0]};
    new efEffect::CCutIn(runtime, WholeFromValue(request.param1()), 0,
                         WholeFromValue(request.param2), 1.0f, kCentre, pair, 10,
                         WholeFromValue(request.rotation[0]) < 0 ? 1 : 0, 0);
    return {};
}

void spawn_cut_in(runtime_t& runtime, const EffectRequest& request, std::uint8_t sound) {
    SpawnCutIn(runtime, WholeFromValue(request.param1()), WholeFromValue(request.param2),
               request.scale[0], WholeFromValue(request.rotation[0]), sound);
}

EffectHandle cut_in_quiet(runtime_t& runtime, const EffectRequest& request) {
    spawn_cut_in(runtime, request, 0);
    return {};
}

EffectHandle cut_in_sounded(runtime_t& runtime, const EffectRequest& request) {
    spawn_cut_in(runtime, request, 1);
    return {};
}

void bubbles(runtime_t& runtime, const EffectRequest& request, std::uint32_t colour) {
    const float a = request.rotation[0];
    const float direction[3] = {std::sin(a), 0.0f, std::cos(a)};
    new efEffect::CBubblePoison(runtime, request.position, direction, colour, request.scale[0]);
}

EffectHandle bubbles_green(runtime_t& runtime, const EffectRequest& request) {
    bubbles(runtime, request, 0xC832C832u);
    return {};
}

EffectHandle bubbles_orange(runtime_t& runtime, const EffectRequest& request) {
    bubbles(runtime, request, 0xC8C86432u);
    return {};
}

EffectHandle rising_whirl(runtime_t& runtime, const EffectRequest& request) {
    SpawnRisingWhirl(runtime, request);
    return {};
}

// The row hands on a third of the scale, which the scatter divides again.
EffectHandle blood_scatter_third(runtime_t& runtime, const EffectRequest& request) {
    SpawnBloodScatter(runtime, request.position, request.scale[0] / 3.0f);
    return {};
}

EffectHandle blood_scatter(runtime_t& runtime, const EffectRequest& request) {
    SpawnBloodBurst(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle blood_drip(runtime_t& runtime, const EffectRequest& request) {
    SpawnBloodDrip(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle skill_slash(runtime_t& runtime, const EffectRequest& request) {
    SpawnDuradBurst(runtime, request.position, -0.1f);
    return {};
}

EffectHandle skill_slash_steep(runtime_t& runtime, const EffectRequest& request) {
    SpawnDuradBurst(runtime, request.position, 1.4f);
    return {};
}

EffectHandle skill_short(runtime_t& runtime, const EffectRequest& request) {
    SpawnDuradSkillLarge(runtime, request.position, false, request.scale[0]);
    return {};
}

EffectHandle skill_short_lightning(runtime_t& runtime, const EffectRequest& request) {
    SpawnDuradSkillLarge(runtime, request.position, true, request.scale[0]);
    return {};
}

EffectHandle skill_long(runtime_t& runtime, const EffectRequest& request) {
    SpawnDuradSkillSparks(runtime, request.position, false, request.scale[0]);
    return {};
}

EffectHandle skill_long_lightning(runtime_t& runtime, const EffectRequest& request) {
    SpawnDuradSkillSparks(runtime, request.position, true, request.scale[0]);
    return {};
}

}  // namespace

void WireSkillNumbers(effect_case_table_t& table) {
    table.wire(557, cut_in_10);
    table.wire(558, cut_in_20);
    table.wire(559, cut_in_numbered);
    table.wire(674, cut_in_pair);
    table.wire(406, cut_in_quiet);
    table.wire(607, cut_in_sounded);
    table.wire(578, bubbles_green);
    table.wire(579, bubbles_orange);
    table.wire(141, rising_whirl);
    table.wire(26, blood_scatter_third);
    table.wire(514, blood_scatter);
    table.wire(467, blood_drip);
    table.wire(541, skill_slash);
    table.wire(542, skill_slash_steep);
    table.wire(543, skill_short);
    table.wire(631, skill_short_lightning);
    table.wire(547, skill_long);
    table.wire(632, skill_long_lightning);
}

}  // namespace tavrin::effect
