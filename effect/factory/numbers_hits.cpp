// The hit and explosion numbers: 1 the burst of puffs, 6 the gathering
// rings with their streaks, 12 to 18 and 161 to 174 the fixed hits, 154
// and 290 to 302 the element hits, 481 to 491 the big explosions and 591
// the cross burst.

#include <algorithm>
#include <array>
#include <utility>

#include "base/math/math_helpers.h"
#include "base/math/random_range.h"
#include "effect/aliases.h"
#include "effect/catalogue/shared/element_colours.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// The element type of a request value: truncated toward zero, saturated,
// NaN 0 (a type outside the tables takes their default row).
std::int32_t element_of(float value) {
    return SaturatingTruncate(value);
}

EffectHandle explosion_burst(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    new efEffect::CExplode(runtime, request.position, std::max(1.3f, s * 0.3f), 0.0f, s, 1,
                           0x8CC85032u, 1, 0, 0.5);
    return {};
}

constexpr std::array<std::uint32_t, 6> kGatherColours{0x64C85050u, 0x646464C8u, 0x5064FA14u,
                                                      0x64969632u, 0x78643296u, 0x64C86432u};

EffectHandle gathering_rings(runtime_t& runtime, const EffectRequest& request) {
    const std::uint32_t c = PaletteColour(kGatherColours, request.variant, 1, 0x64FFFFFFu);
    const float* const p = request.position;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            if (CBillboard* const ring = SpawnBillboard(runtime, u"circle_11", p, 0.4, 40.0f, c, 5))
                ring->time = -(0.08 * j + 0.1 * i);
        }
        if (CBillboard* const glow =
                SpawnBillboard(runtime, u"circle_04", p, 0.4, 80.0f, 0x64FFFFFFu, 5))
            glow->time = -(0.1 * i);
        // The streaks' life and period are single-precision values widened.
        auto* const streaks =
            new efEffect::CConcentrate(runtime, p, 40.0f, 0.2f, 0x786464C8u, 5,
                                       static_cast<double>(0.15f), static_cast<double>(0.005f));
        streaks->time = -(0.1 * i);
    }
    return {};
}

EffectHandle blast_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnBlastHit(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle spark_hit_rings(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkHit(runtime, request.position, request.scale[0]);
    SpawnImpactRings(runtime, request.position, 0xF0C85032u, request.scale[0], 2, 1.0f, 0.0);
    return {};
}

EffectHandle spark_hit(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkHit(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle spark_hit_flare(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkHitFlare(runtime, request.position, request.scale[0]);
    return {};
}

// The flash of element 3, then int p1 - 1 more moved at random (x in
// -1..1, then y in -0.5..0.5), 0.05 s apart, each with its "sb024".
EffectHandle element_flash_volley(runtime_t& runtime, const EffectRequest& request) {
    EffectRequest flash = request;
    flash.param2 = 3.0f;
    SpawnElementHitFlash(runtime, flash, 0.0);
    PlaySE(runtime, u"sb024", 100, 0.0);
    // Mended: the count was param1 converted unchecked; it takes the
    // checked conversion (NaN 0, held to 0..1000).
    const std::int32_t count = RequestCount(runtime, request, request.param1());
    for (std::int32_t i = 1; i < count; ++i) {
        EffectRequest moved = flash;
        moved.position[0] += RandomFloatRange(std::pair{-1.0f, 1.0f}, runtime.random);
        moved.position[1] += RandomFloatRange(std::pair{-0.5f, 0.5f}, runtime.random);
        SpawnElementHitFlash(runtime, moved, 0.05 * i);
        PlaySE(runtime, u"sb024", 100, 0.05 * i);
    }
    return {};
}

EffectHandle element_flash_se(runtime_t& runtime, const EffectRequest& request) {
    SpawnElementHitFlashSE(runtime, request);
    return {};
}

EffectHandle element_spark_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnElementSparkBurstForRequest(runtime, request);
    return {};
}

// The spark burst in the colours of element int p1 (the flare from the
// second colour, which the row reads), then ground sparks of `Sparks`
// tenths of the size and "sb005" (295); with `Rings` (296) two "circle_11"
// rings of the first colour at half its alpha, 0.05 s apart, and "sb006".
template <int Sparks, bool Rings>
EffectHandle element_spark_ground(runtime_t& runtime, const EffectRequest& request) {
    const std::int32_t type = element_of(request.param1());
    const float s = request.scale[0];
    const std::uint32_t first = ElementSparkColour(type);
    SpawnElementSparkBurst(runtime, request.position, first, s, ElementShineColour(type),
                           ElementShineEndColour(type));
    SpawnHitSparksAt(runtime, request.position, first, static_cast<float>(Sparks) / 10.0f * s, 12,
                     1.0f, 1.0, 0.0);
    if constexpr (Rings) {
        const std::uint32_t half = ((first >> 25) << 24) | (first & 0x00FFFFFFu);
        for (int i = 0; i < 2; ++i) {
            if (CBillboard* const ring =
                    SpawnBillboard(runtime, u"circle_11", request.position, 0.4, 1.5f * s, half, 5))
                ring->time = -0.05 * i;
        }
    }
    PlaySE(runtime, Rings ? u"sb006" : u"sb005", 100, 0.0);
    return {};
}

// A hit flash of set A's colours of element int p2 turned by p1 degrees
// (mirrored for a negative angle), ball streaks, and with `sparks` streak
// sparks of the fourth colour.
template <bool Sparks>
EffectHandle element_slash(runtime_t& runtime, const EffectRequest& request) {
    std::uint32_t c[4] = {};
    ElementColourSetA(element_of(request.param2), &c[0], &c[1], &c[2], &c[3]);
    const float s = request.scale[0];
    const float turn = ElementHitFlashRotation(request.param1(), request.rotation[0]);
    SpawnHitFlash(runtime, c[1], 1.2f, 1, 0.0, request.position, c[0], s, turn);
    SpawnBallStreaks(runtime, request.position, c[2], 0.15f, 1.1f * s, 8, 0.6, 0.0);
    if (Sparks)
        SpawnHitSparksN(runtime, request.position, c[3], 1.2f * s, 12, 0.5f, 0.8, 0.0);
    PlaySE(runtime, Sparks ? u"sb021" : u"sb020", 100, 0.0);
    return {};
}

// The element bursts of sets B and C: which pieces, their sizes and
// sounds.
struct element_burst_t {
    bool set_b;         // set B, else C
    float burst_size;   // of the hit burst, times s; 0: none
    bool sparks;        // streak sparks of the fourth colour
    float ring_size;    // of the ring pulse, times s
    bool second_sound;  // "sb023" after the first
};

template <const element_burst_t& Row>
EffectHandle element_burst(runtime_t& runtime, const EffectRequest& request) {
    std::uint32_t c[4] = {};
    const std::int32_t type = element_of(request.param1());
    if (Row.set_b)
        ElementColourSetB(type, &c[0], &c[1], &c[2], &c[3]);
    else
        ElementColourSetC(type, &c[0], &c[1], &c[2], &c[3]);
    const float s = request.scale[0];
    const float* const p = request.position;
    if (Row.burst_size > 0.0f)
        SpawnHitBurst(runtime, p, c[2], Row.burst_size * s, 0.0);
    SpawnBallStreaks(runtime, p, c[0], 0.15f, 1.1f * s, 8, 0.6, 0.0);
    if (Row.sparks)
        SpawnHitSparksN(runtime, p, c[3], 1.2f * s, 12, 0.5f, 0.8, 0.0);
    SpawnCircleFlash(runtime, p, Row.ring_size * s, c[1], 0.0);
    PlaySE(runtime, Row.sparks ? u"sb021" : u"sb024", 100, 0.0);
    if (Row.second_sound)
        PlaySE(runtime, u"sb023", 100, 0.0);
    return {};
}

constexpr element_burst_t kBurst297{false, 0.0f, false, 0.8f, false};
constexpr element_burst_t kBurst298{false, 1.0f, false, 0.8f, true};
constexpr element_burst_t kBurst299{false, 1.0f, true, 0.8f, true};
constexpr element_burst_t kBurst300{true, 0.5f, false, 1.0f, false};
constexpr element_burst_t kBurst301{true, 1.0f, false, 1.0f, true};
constexpr element_burst_t kBurst302{true, 1.0f, true, 1.0f, true};

template <void (*Slash)(runtime_t&, const float*, float, float)>
EffectHandle slash_hit(runtime_t& runtime, const EffectRequest& request) {
    Slash(runtime, request.position, request.scale[0], request.param1());
    return {};
}

EffectHandle slash_hit_orange_sparks(runtime_t& runtime, const EffectRequest& request) {
    SpawnSlashHitOrangeSparks(runtime, request.position, request.scale[0], request.param1(), 0.0);
    return {};
}

EffectHandle blood_splash(runtime_t& runtime, const EffectRequest& request) {
    SpawnBloodSplash(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle blood_splash_big(runtime_t& runtime, const EffectRequest& request) {
    SpawnBloodSplashBig(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle cross_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnCrossSlash(runtime, request.position, request.scale[0]);
    return {};
}

// The big explosions: their size, colour and sounds after the blast.
struct big_explosion_t {
    float size;
    std::uint32_t colour;
    std::int32_t sounds;  // 0 none, 1 "ef073", 2 "ef073" and "ef803"
};

template <const big_explosion_t& Row>
EffectHandle big_explosion(runtime_t& runtime, const EffectRequest& request) {
    SpawnExplosionBlast(runtime, request.position, Row.colour, Row.size);
    if (Row.sounds >= 1)
        PlaySE(runtime, u"ef073", 100, 0.0);
    if (Row.sounds >= 2)
        PlaySE(runtime, u"ef803", 100, 0.0);
    return {};
}

constexpr big_explosion_t kBlast481{4.0f, 0xC8C85032u, 0};
constexpr big_explosion_t kBlast482{8.0f, 0xC8C85032u, 1};
constexpr big_explosion_t kBlast483{13.0f, 0xC8C85032u, 2};
constexpr big_explosion_t kBlast484{4.0f, 0xC8643296u, 0};
constexpr big_explosion_t kBlast485{8.0f, 0xC8643296u, 1};
constexpr big_explosion_t kBlast486{13.0f, 0xC8643296u, 2};
constexpr big_explosion_t kBlast490{3.5f, 0xC8969632u, 0};
constexpr big_explosion_t kBlast491{6.0f, 0xC8969632u, 1};

}  // namespace

void WireHitNumbers(effect_case_table_t& table) {
    table.wire(1, explosion_burst);
    table.wire(6, gathering_rings);
    table.wire(12, blast_hit);
    table.wire(161, blast_hit);
    table.wire(18, spark_hit_rings);
    table.wire(163, spark_hit);
    table.wire(162, spark_hit_flare);
    table.wire(154, element_flash_volley);
    table.wire(291, element_flash_se);
    table.wire(290, element_spark_burst);
    table.wire(294, element_spark_burst);
    table.wire(295, element_spark_ground<10, false>);
    table.wire(296, element_spark_ground<12, true>);
    table.wire(292, element_slash<false>);
    table.wire(293, element_slash<true>);
    table.wire(166, slash_hit<SpawnSlashHitOrange>);
    table.wire(167, slash_hit_orange_sparks);
    table.wire(169, slash_hit<SpawnSlashHitRose>);
    table.wire(170, slash_hit<SpawnSlashHitBlue>);
    table.wire(171, slash_hit<SpawnSlashHitBlueSparks>);
    table.wire(173, blood_splash);
    table.wire(174, blood_splash_big);
    table.wire(591, cross_burst);
    table.wire(481, big_explosion<kBlast481>);
    table.wire(487, big_explosion<kBlast481>);
    table.wire(482, big_explosion<kBlast482>);
    table.wire(483, big_explosion<kBlast483>);
    table.wire(484, big_explosion<kBlast484>);
    table.wire(485, big_explosion<kBlast485>);
    table.wire(486, big_explosion<kBlast486>);
    table.wire(490, big_explosion<kBlast490>);
    table.wire(491, big_explosion<kBlast491>);
    table.wire(297, element_burst<kBurst297>);
    table.wire(298, element_burst<kBurst298>);
    table.wire(299, element_burst<kBurst299>);
    table.wire(300, element_burst<kBurst300>);
    table.wire(301, element_burst<kBurst301>);
    table.wire(302, element_burst<kBurst302>);
}

}  // namespace tavrin::effect
