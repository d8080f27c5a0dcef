// The poison clouds (29-34, 360-363, 395, 583, 728), the failed item (37,
// 364), the blinding bursts (365), the wind column (35), the downers (38-40,
// 355-359, 391), the drain with poison (92), the spider webs (93, 396), the
// dark spirals (94, 397) and the ring stacks (388, 655, 665).

#include <initializer_list>

#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/poison/wind_column.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// Turns effect numbers into running effects, with WirePoisonNumbers entering one handler per
// number in the case table. A handler takes its place and size from the request, reading only
// scale[0] of the scale, then either calls a shared spawner or constructs an effect class directly
// on the runtime. Pointers to what was made are dropped or used only for a last adjustment, and
// each handler returns an empty handle, so a caller gets nothing through which to steer the
// effect. Sounds go through play, which gives a whole group of keys one delay; where visuals start
// late, that delay repeats their start time.
void play(runtime_t& runtime, std::initializer_list<const char16_t*> keys, double delay) {
    for (const char16_t* key : keys)
        PlaySE(runtime, key, 100, delay);
}

// The spawner is a template argument, so each instantiation is a plain function of the handler
// signature and can go straight into the table. It accepts only spawners that return void.
template <void (*Spawn)(runtime_t&, const float*, float)>
EffectHandle spawn_at(runtime_t& runtime, const EffectRequest& request) {
    Spawn(runtime, request.position, request.scale[0]);
    return {};
}

// Separate from spawn_at because a function returning CDowner* does not match a template parameter
// that returns void. The pointer is discarded.
template <efEffect::CDowner* (*Spawn)(runtime_t&, const float*, float)>
EffectHandle downer_at(runtime_t& runtime, const EffectRequest& request) {
    Spawn(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle pink_poison(runtime_t& runtime, const EffectRequest& request) {
    // The cloud gets a third of the request's scale, so a scale of 3 arrives as 1. The two colours
    // differ only in their top byte, A0 against 78.
    new efEffect::CBatPoison(runtime, request.position, request.scale[0] / 3.0f, 0.6f, 0xA0C86496u,
                             0x78C86496u, 5);
    play(runtime, {u"ef072", u"ef098"}, 0.0);
    return {};
}

EffectHandle wind_column(runtime_t& runtime, const EffectRequest& request) {
    // The column plays the row's three sounds itself.
    const float s = request.scale[0];
    // The fourth argument grows with the scale from a fixed base: 4.4 at scale 1, 5.5 at scale 2,
    // and still 3.3 at scale 0.
    SpawnWindColumn(runtime, request.position, s, s * 1.1f + 3.3f, 0.0);
    return {};
}

// Both colours are template arguments, so numbers that differ only in colour share this body
// without needing anything from the request.
template <std::uint32_t Colour, std::uint32_t Second>
EffectHandle fail_item(runtime_t& runtime, const EffectRequest& request) {
    new efEffect::CBatFailItem(runtime, request.position, request.scale[0] / 3.0f, 0.8f, Colour,
                               Second);
    return {};
}

template <std::uint32_t Colour>
EffectHandle downer(runtime_t& runtime, const EffectRequest& request) {
    // One is added rather than multiplied, so scale 1 gives 2 and scale 0 still gives 1.
    new efEffect::CDowner(runtime, request.position, 3.0f, request.scale[0] + 1.0f, Colour);
    return {};
}

EffectHandle poison_drain(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnGreenPoison(runtime, request.position, s * 3.0f);
    // The drain runs between two points, so this handler also needs request.target. It takes the
    // plain scale, while the cloud above takes three times that.
    SpawnDrainBlueDelayed(runtime, request.position, request.target, s, 0.0);
    return {};
}

EffectHandle dark_spiral(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    // 6.2831855 is one full turn in radians. The closing 0.9 is repeated as the delay of the
    // second sound group, so change both together.
    SpawnDarkSpiral(runtime, request.position, s, s * 4.0f, 6.2831855f, 0.9);
    play(runtime, {u"ef077c"}, 0.0);
    play(runtime, {u"ef807z", u"ef063", u"ef064", u"ef098", u"ef103"}, 0.9);
    return {};
}

EffectHandle bubble_fountain(runtime_t& runtime, const EffectRequest& request) {
    SpawnBubbleFountain(runtime, request.position, request.scale[0], 0xA0C86496u, 60);
    play(runtime, {u"ef072", u"ef098", u"ef077b"}, 0.0);
    return {};
}

EffectHandle blind(runtime_t& runtime, const EffectRequest& request) {
    // Built in place: the bursts made start at 0.
    auto* const blind =
        new efEffect::CBatBlind(runtime, request.position, request.scale[0], 0xA0C86432u);
    // The constructor's result is kept just for this write, which has to follow construction.
    SetField(runtime, "bursts", blind->bursts, 0);
    play(runtime, {u"ef072", u"ef103", u"ef098", u"ef077b"}, 0.0);
    return {};
}

EffectHandle web_burst_glows(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    for (int i = 0; i < 2; ++i) {
        // A negative time holds a billboard back: ring 0 starts at once, ring 1 0.08 s later. The
        // spawner's result is tested before the write because it may be null.
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_11", p, 0.4, 2.0f * s, 0x6487CDEBu, 5))
            ring->time = -(0.08 * i);
    }
    SpawnBillboard(runtime, u"s_spiderweb", p, 0.6, 8.0f * s, 0x28FFFFFFu, 5);
    // The streaks' life and period are single-precision values widened.
    new efEffect::CConcentrate(runtime, p, 8.0f * s, 0.2f, 0x786464C8u, 5,
                               static_cast<double>(0.15f), static_cast<double>(0.005f));
    // This is the whole of number 93, so a change to that spawner alters 396 as well.
    SpawnSpiderWebBurst(runtime, p, s);
    return {};
}

EffectHandle dark_spiral_large(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    // Larger than dark_spiral: two full turns (12.566371) instead of one, six times the scale
    // instead of four, and 1.3 in place of 0.9. The flash, the ring delays and the second sound
    // group below all build on that 1.3.
    SpawnDarkSpiral(runtime, p, s, s * 6.0f, 12.566371f, 1.3);
    if (CBillboard* const flash =
            SpawnBillboard(runtime, u"circle_04", p, 0.4, 4.0f * s, 0xA0F0F0F0u, 6))
        flash->time = -1.3;
    for (int i = 0; i < 6; ++i) {
        // These rings follow the flash in steps of 0.1 s, from 1.3 s for the first to 1.8 s for
        // the sixth.
        if (CBillboard* const ring =
                SpawnBillboard(runtime, u"circle_11", p, 0.6, 3.0f * s, 0xA0C8C8C8u, 6))
            ring->time = -(1.3 + 0.1 * i);
        SpawnBillboard(runtime, u"circle_11", p, 0.6, 3.0f * s, 0xA0643296u, 2);
    }
    play(runtime, {u"ef077c"}, 0.0);
    play(runtime, {u"ef807z", u"ef063", u"ef064", u"ef098", u"ef103"}, 1.3);
    return {};
}

EffectHandle black_purple_poison(runtime_t& runtime, const EffectRequest& request) {
    const float s3 = request.scale[0] / 3.0f;
    // Two clouds of equal size share one point, black first and then violet.
    new efEffect::CBatPoison(runtime, request.position, s3, 0.6f, 0xA0000000u, 0x78000000u, 2);
    new efEffect::CBatPoison(runtime, request.position, s3, 0.6f, 0xA0643296u, 0x78643296u, 5);
    play(runtime, {u"ef807z", u"ef063", u"ef064", u"ef098", u"ef103"}, 0.0);
    return {};
}

}  // namespace

// The only function here visible outside the file. Each number is wired once, and numbers listed
// together in a loop share one handler, so they cannot differ in behaviour unless they are split.
void WirePoisonNumbers(effect_case_table_t& table) {
    for (const std::int32_t number : {29, 360})
        table.wire(number, spawn_at<SpawnGreenPoison>);
    for (const std::int32_t number : {30, 361})
        table.wire(number, spawn_at<SpawnGreenPoisonSparkle>);
    for (const std::int32_t number : {31, 362})
        table.wire(number, spawn_at<SpawnGreenBubbleFountain>);
    for (const std::int32_t number : {32, 33})
        table.wire(number, spawn_at<SpawnGreenPoisonCloud>);
    table.wire(34, pink_poison);
    table.wire(35, wind_column);
    table.wire(37, fail_item<0xA0B4B4B4u, 0x78B4B4B4u>);
    table.wire(364, fail_item<0xA0C86432u, 0x78C86432u>);
    // These four differ in colour alone; the numbers that go through downer_at leave colour to
    // their spawner.
    table.wire(38, downer<0xC8969632u>);
    table.wire(357, downer<0xC8643296u>);
    table.wire(358, downer<0xC832C832u>);
    table.wire(359, downer<0xC83232C8u>);
    for (const std::int32_t number : {39, 355})
        table.wire(number, downer_at<SpawnRedDowner>);
    for (const std::int32_t number : {40, 356})
        table.wire(number, downer_at<SpawnOrangeDowner>);
    table.wire(391, downer_at<SpawnCrossDowner>);
    table.wire(92, poison_drain);
    table.wire(93, spawn_at<SpawnSpiderWebBurst>);
    table.wire(396, web_burst_glows);
    table.wire(94, dark_spiral);
    table.wire(397, dark_spiral_large);
    table.wire(363, bubble_fountain);
    table.wire(365, blind);
    table.wire(395, spawn_at<SpawnPoisonStrike>);
    table.wire(583, black_purple_poison);
    table.wire(728, spawn_at<SpawnDarkRedPoison>);
    table.wire(388, spawn_at<SpawnSpiralRings>);
    table.wire(655, spawn_at<SpawnShrinkingRingStack>);
    table.wire(665, spawn_at<SpawnPulsingRingStack>);
}

}  // namespace tavrin::effect
