// The healing numbers: 318 and 319 the plain healing spiral, 348 and 349
// the sparkling one with p1 flash steps (handed back); 281 the simple heal
// and 372, 675 an enchantment aura (each handed back unregistered: the
// caller owns it, and a dropped result is deleted with the handle); 691
// two enchant streaks and six sparks; 7, 8, 10, 178 and 675 light bursts;
// 129, 332 and 666 an aria aura (handed back); 21, 22, 515-522, 524-526,
// 622, 623 and 698-700 the healing spiral with its fountain, 523 and 603 the
// purple one; 213 and 214 a point cure above the point (handed back),
// 693-697 one at the point; 23 the area heal, 20 and 24 (and 621) the blue
// and purple healing without bursts, 390 the healing rain, 392 the blue
// healing with two leaf fountains, 393 the leaf healing.

#include <cmath>
#include <cstdint>

#include "effect/aliases.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

using spawn::draw_u;
using spawn::half_alpha;
using spawn::kTwoPi;

// The plain spiral: height p2 (1 when 0), particle size the scale.
template <std::uint32_t Colour>
EffectHandle plain_heal(runtime_t& runtime, const EffectRequest& request) {
    const float height = request.param2 != 0.0f ? request.param2 : 1.0f;
    new efEffect::CHeal(runtime, request.position, Colour, height, request.scale[0], 0, false);
    return {};
}

// The sparkling spiral with p1 flash steps (the checked count).
template <std::uint32_t Colour>
EffectHandle sparkling_heal(runtime_t& runtime, const EffectRequest& request) {
    const float height = request.param2 != 0.0f ? request.param2 : 1.0f;
    return EffectHandle::Active(new efEffect::CHeal(runtime, request.position, Colour, height,
                                                    request.scale[0],
                                                    CountFromValue(request.param1()), true));
}

// Built in place, not activated: the position and scale by the
// constructor, then the colour, alpha and flash counts and the stop flag.
EffectHandle simple_heal(runtime_t& runtime, const EffectRequest& request) {
    auto* const heal = new efEffect::CSimpleHeal(runtime, request.position, request.scale[0]);
    EffectHandle handle = EffectHandle::Inactive(heal);
    SetField(runtime, "colourRGB", heal->colourRGB, 0x5050F0u);
    SetField(runtime, "alpha", heal->alpha, 200);
    SetField(runtime, "flashesToMake", heal->flashesToMake, 2);
    SetField(runtime, "flashesMade", heal->flashesMade, 0);
    SetField(runtime, "stopped", heal->stopped, 0);
    return handle;
}

// 372: a dark rising pillar and a rainbow aura of size p2 × s.
EffectHandle rainbow_enchant(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    new efEffect::CUpper(runtime, request.position, s, 0xC8000000u, request.param2, true, 5);
    return EffectHandle::Inactive(
        new efEffect::CEffectEnchant(runtime, request.param2 * s, request.position, 0x64000000u));
}

// 675: a burst and a pillar of the variant's colours in group 2, then an
// aura of the first colour at half its alpha.
EffectHandle coloured_enchant(runtime_t& runtime, const EffectRequest& request) {
    std::uint32_t c = 0xC832C832u;
    std::uint32_t c2 = 0x78145014u;
    switch (request.variant) {
        case 1:
            c = 0xC8C86432u;
            c2 = 0x78C83232u;
            break;
        case 4:
            c = 0xC8969632u;
            c2 = 0x78502814u;
            break;
        case 5:
            c = 0xC8643296u;
            c2 = 0x7828143Cu;
            break;
        case 7:
            c = 0xC86464C8u;
            c2 = 0x783232C8u;
            break;
        default:
            break;
    }
    const std::uint32_t faint = half_alpha(c);
    const float s = request.scale[0];
    {
        const group2_guard_t group2(runtime, true);
        new efEffect::CCombo(runtime, s, request.position, faint, c2, true, 5);
        new efEffect::CUpper(runtime, request.position, s, c, s / 3.0f, true, 5);
    }
    return EffectHandle::Inactive(
        new efEffect::CEffectEnchant(runtime, s, request.position, faint));
}

// 691: two streaks (radius s, size p1), then six sparks on the circle of
// radius s in turn orange and yellow.
EffectHandle enchant_sparks(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float size = request.param1();
    SpawnBallHalo(runtime, request.position, 0x64C86432u, s, size);
    SpawnBallHalo(runtime, request.position, 0x64969632u, s, size);
    for (int i = 0; i < 6; ++i) {
        const float theta = kTwoPi * draw_u(runtime);
        const float at[3] = {request.position[0] + s * std::cos(theta), request.position[1],
                             request.position[2] + s * std::sin(theta)};
        SpawnBallSpark(runtime, i % 2 == 0 ? 0x5AC86432u : 0x3C969632u, 0, 5, 1.0, at, 0.5f * size);
    }
    return {};
}

// A coloured light burst and its black twin (with the sound), the rising
// sparkles, "ef082" and "ef109".
template <std::uint32_t Colour, std::uint32_t Streak, std::uint32_t DarkColour,
          std::uint32_t DarkStreak, std::int32_t DarkCategory, std::uint32_t Sparkle>
EffectHandle burst_pair(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    new efEffect::CCombo(runtime, s, request.position, Colour, Streak, false, 5);
    new efEffect::CCombo(runtime, s, request.position, DarkColour, DarkStreak, true, DarkCategory);
    SpawnBallSparkle(runtime, request.position, s, Sparkle, 5, 0.0);
    PlaySE(runtime, u"ef082", 100, 0.0);
    PlaySE(runtime, u"ef109", 100, 0.0);
    return {};
}

// 10: the red and orange pair in group 2.
EffectHandle burst_pair_group2(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    {
        const group2_guard_t group2(runtime, true);
        new efEffect::CCombo(runtime, s, request.position, 0x64C85050u, 0x78C83232u, false, 5);
        new efEffect::CCombo(runtime, s, request.position, 0x64C86432u, 0x78502814u, true, 5);
        SpawnBallSparkle(runtime, request.position, s, 0xC8C86432u, 5, 0.0);
    }
    PlaySE(runtime, u"ef082", 100, 0.0);
    PlaySE(runtime, u"ef109", 100, 0.0);
    return {};
}

// 178, 179: one burst of the colours in group 2, and its sound.
template <std::uint32_t Ring, std::uint32_t Glow>
EffectHandle burst_group2(runtime_t& runtime, const EffectRequest& request) {
    {
        const group2_guard_t group2(runtime, true);
        new efEffect::CCombo(runtime, request.scale[0], request.position, Ring, Glow, true, 5);
    }
    PlaySE(runtime, u"ef109", 100, 0.0);
    return {};
}

EffectHandle aria_from_request(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(SpawnAriaAt(runtime, request));
}

// 666: the type from the request's integer field, the duration p1 as it
// is.
EffectHandle aria_by_variant(runtime_t& runtime, const EffectRequest& request) {
    return EffectHandle::Active(
        SpawnAria(runtime, request.position, request.variant, request.scale[0], request.param1()));
}

// The healing spiral: spread the scale, height p1 (or 2 s when
// `TwiceScale`), flash size 3.6 s when `Flash`.
template <std::uint32_t Colour, int BaseTenths, std::int32_t Steps, bool Flash, bool TwiceScale>
EffectHandle healing(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float height = TwiceScale ? s * 2.0f : request.param1();
    const float base = BaseTenths == 10 ? 1.0f : 0.9f;
    new efEffect::CHealing(runtime, request.position, base, Colour, Steps, Flash ? s * 3.6f : 0.0f,
                           s, height);
    return {};
}

EffectHandle purple_healing(runtime_t& runtime, const EffectRequest& request) {
    SpawnHealingAt(runtime, request.position, request.scale[0]);
    return {};
}

// 603: the purple healing and two rising pillars, the second with sounds.
EffectHandle purple_healing_pillars(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnHealingAt(runtime, request.position, s);
    new efEffect::CUpper(runtime, request.position, s, 0x64643296u, 1.0f, false, 5);
    new efEffect::CUpper(runtime, request.position, s, 0x64969632u, 1.0f, true, 5);
    return {};
}

// 213, 214: a cure one scale above the point, handed back.
template <std::uint32_t Colour, std::uint8_t Ring>
EffectHandle raised_cure(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float at[3] = {request.position[0], s + request.position[1], request.position[2]};
    return EffectHandle::Active(new efEffect::CPointCure(runtime, at, Colour, Ring, 1.0f, s));
}

// 693-697: a cure at the point; cross scale in tenths.
template <std::uint32_t Colour, std::uint8_t Ring, int ScaleTenths>
EffectHandle point_cure(runtime_t& runtime, const EffectRequest& request) {
    const float k = ScaleTenths == 10 ? 1.0f : 1.2f;
    new efEffect::CPointCure(runtime, request.position, Colour, Ring, k, request.scale[0]);
    return {};
}

// 20, 23, 24, 621: the healing of radius s and height p1.
template <auto Spawn>
EffectHandle healing_area(runtime_t& runtime, const EffectRequest& request) {
    Spawn(runtime, request.position, request.scale[0], request.param1());
    return {};
}

// 392: the blue healing of radius s and height p1, then two leaf fountains at
// the point, the second 0.2 s late.
//
// Mended: the leaf count 13 s became a loop count unchecked (a NaN or huge
// scale gave a wild count); it goes through the checked conversion.
EffectHandle blue_leaf_healing(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnBlueHealing(runtime, request.position, s, request.param1());
    const std::int32_t limit = CountFromValue(13.0f * s);
    for (int i = 0; i < 2; ++i) {
        new efEffect::CSakura(runtime, u"leaf00", request.position, 0.5f, 0xD2FFFFFFu, 1.82f * s,
                              limit, request.position[1], 2, true, 3.0, 0.2 * i);
    }
    return {};
}

}  // namespace

void WireHealNumbers(effect_case_table_t& table) {
    table.wire(318, plain_heal<0xC828C828u>);
    table.wire(319, plain_heal<0xC85014F0u>);
    table.wire(348, sparkling_heal<0xC85050F0u>);
    table.wire(349, sparkling_heal<0xC89664F0u>);
    table.wire(281, simple_heal);
    table.wire(372, rainbow_enchant);
    table.wire(675, coloured_enchant);
    table.wire(691, enchant_sparks);
    table.wire(7, burst_pair<0x64C85050u, 0x78C83232u, 0x64000000u, 0x78000000u, 2, 0xC8C83232u>);
    table.wire(8, burst_pair<0x643232C8u, 0x783232C8u, 0x32FFFFFFu, 0x3CFFFFFFu, 2, 0xC83232C8u>);
    table.wire(10, burst_pair_group2);
    table.wire(178, burst_group2<0x64C86432u, 0x78C83232u>);
    table.wire(179, burst_group2<0x646464C8u, 0x783232C8u>);
    table.wire(129, aria_from_request);
    table.wire(332, aria_from_request);
    table.wire(666, aria_by_variant);
    table.wire(21, healing<0xC86464C8u, 10, 4, false, false>);
    table.wire(22, healing<0xC86464C8u, 10, 6, true, false>);
    table.wire(515, healing<0xC8969632u, 9, 0, false, true>);
    table.wire(516, healing<0xC8969632u, 10, 4, false, true>);
    table.wire(517, healing<0xC8969632u, 10, 6, true, true>);
    table.wire(518, healing<0xC86464C8u, 9, 0, false, true>);
    table.wire(519, healing<0xC86464C8u, 10, 4, false, true>);
    table.wire(520, healing<0xC86464C8u, 10, 6, true, true>);
    table.wire(521, healing<0xC8643296u, 9, 0, false, true>);
    table.wire(522, healing<0xC8643296u, 10, 4, false, true>);
    table.wire(524, healing<0xC8C83296u, 9, 0, false, true>);
    table.wire(525, healing<0xC8C83296u, 10, 4, false, true>);
    table.wire(526, healing<0xC8C83296u, 10, 6, true, true>);
    table.wire(622, healing<0xC8A050F0u, 10, 4, false, false>);
    table.wire(623, healing<0xC8A050F0u, 10, 6, true, false>);
    table.wire(91, healing<0xC8C86496u, 9, 0, false, false>);
    table.wire(698, healing<0xC850C810u, 9, 0, false, false>);
    table.wire(699, healing<0xC850C810u, 10, 4, false, false>);
    table.wire(700, healing<0xC850C810u, 10, 6, true, false>);
    table.wire(523, purple_healing);
    table.wire(603, purple_healing_pillars);
    table.wire(213, raised_cure<0xC8C86496u, 0>);
    table.wire(214, raised_cure<0xC8C85032u, 1>);
    table.wire(693, point_cure<0xC864FA14u, 0, 10>);
    table.wire(694, point_cure<0xC864FA14u, 1, 12>);
    table.wire(695, point_cure<0xC8FFD700u, 0, 10>);
    table.wire(696, point_cure<0xFFFF6446u, 0, 10>);
    table.wire(697, point_cure<0xFFFF6446u, 1, 12>);
    table.wire(20, healing_area<SpawnBlueHealing>);
    table.wire(23, healing_area<SpawnAreaHealing>);
    table.wire(24, healing_area<SpawnPurpleHealingNoBurst>);
    table.wire(621, healing_area<SpawnPurpleHealingNoBurst>);
    table.wire(390, healing_area<SpawnHealingRain>);
    table.wire(392, blue_leaf_healing);
    table.wire(393, healing_area<SpawnLeafHealing>);
}

}  // namespace tavrin::effect
