// The shine and sparkle numbers: 320 eight spreading rings 0.07 s apart,
// 331 the light burst of element p1 in group 2, 373 white ground sparks
// under two rings, 437, 627, 628, 656 and 657 the shine hits, 454 a green
// hit flash and 455 five orange ones round the point, 461 the ball burst by
// variant, 464 rising motes under seven rounds of wind puffs, 505-507 the
// spark fountains, 570-574 and 703 the sparkle rings, 580 a ring under a
// grey smoke cloud, 617 and 618 the hit star bursts. None hands back an
// effect.

#include <array>
#include <cstdint>
#include <initializer_list>

#include "base/math/math_helpers.h"
#include "effect/aliases.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/shared/emission.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_common.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

using spawn::draw_u;
using spawn::kTwoPi;

// 320: eight blue-green rings of 3 s, ring i 0.07 i s late.
EffectHandle spreading_rings(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    for (int i = 0; i < 8; ++i) {
        if (CEffectModel* const ring = SpawnCylinderModel(runtime, request.position, 0x3C6464C8u,
                                                          3.0f * s, 0x4664FA14u, 1.0f, 0.7))
            ring->time = -(0.07 * i);
    }
    for (const char16_t* key : {u"ef70z2", u"ef933"})
        PlaySE(runtime, key, 100, 0.0);
    return {};
}

// The colour pairs of 331 by element 1..6; other elements take the last
// pair.
constexpr std::array<std::uint32_t, 7> kComboFirst{
    0x64C86432u, 0x646464C8u, 0x6464FA14u, 0x64969632u, 0x64643296u, 0x64C86432u, 0x646464C8u};
constexpr std::array<std::uint32_t, 7> kComboSecond{
    0x78C83232u, 0x783232C8u, 0x78145014u, 0x78502814u, 0x7828143Cu, 0x78502814u, 0x786464C8u};

// 331: the light burst with its sound in the colours of element int p1
// (through the checked conversion), in group 2.
//
// Mended: the case cleared the group-2 flag after the burst; the caller's
// value comes back.
EffectHandle element_combo(runtime_t& runtime, const EffectRequest& request) {
    const std::int32_t element = CountFromValue(request.param1());
    const std::uint32_t first =
        PaletteColour(std::span(kComboFirst).first<6>(), element, 1, kComboFirst[6]);
    const std::uint32_t second =
        PaletteColour(std::span(kComboSecond).first<6>(), element, 1, kComboSecond[6]);
    {
        const group2_guard_t group2(runtime, true);
        new efEffect::CCombo(runtime, request.scale[0], request.position, first, second, true, 5);
    }
    PlaySE(runtime, u"ef109", 100, 0.0);
    return {};
}

// 373: white ground sparks and two "circle_30" rings 0.04 s apart.
EffectHandle white_ground_sparks(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnHitSparksAt(runtime, request.position, 0xC8FFFFFFu, 0.6f * s, 12, 1.0f, 0.8, 0.0);
    for (int i = 0; i < 2; ++i) {
        if (CBillboard* const ring = SpawnBillboard(runtime, u"circle_30", request.position, 0.32,
                                                    1.8f * s, 0x64FFFFFFu, 5))
            ring->time = -(0.04 * i);
    }
    PlaySE(runtime, u"sc015", 100, 0.0);
    return {};
}

// The shine hits: hit sparks, two shines, optional streak sparks and impact
// rings.
struct shine_hit_t {
    std::uint32_t sparks;    // hit spark colour
    float thickness;         // of the hit sparks
    float length;            // of the hit sparks, times s
    double lifetime;         // of the hit sparks
    std::uint32_t shine;     // shine colour
    std::uint32_t shineEnd;  // shine end colour
    std::uint32_t streaks;   // streak spark colour; 0: none
    std::uint32_t rings;     // ring colour
    std::int32_t ringCount;
};

template <const shine_hit_t& Row>
EffectHandle shine_hit(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float* const p = request.position;
    SpawnHitSparks(runtime, p, Row.sparks, Row.thickness, s * Row.length, Row.lifetime, 0.0);
    SpawnShine(runtime, p, Row.shine, s * 1.5f, Row.shineEnd, 0.2, 0.0);
    SpawnShine(runtime, p, Row.shine, s * 2.0f, Row.shineEnd, 0.2, 0.0);
    if (Row.streaks != 0)
        SpawnHitSparksN(runtime, p, Row.streaks, s * 1.2f, 12, 1.0f, 0.8, 0.0);
    SpawnImpactRings(runtime, p, Row.rings, s, Row.ringCount, 1.0f, 0.0);
    return {};
}

constexpr shine_hit_t kShine437{0xC8C86496u, 0.1f,        1.0f,        1.0, 0x00C86496u,
                                0x00C83232u, 0xF028143Cu, 0xF0643296u, 2};
constexpr shine_hit_t kShine627{0xC83232C8u, 0.15f, 1.4f,        0.6, 0x006464C8u,
                                0x003232C8u, 0,     0xF06464C8u, 1};
constexpr shine_hit_t kShine628{0xC86464C8u, 0.1f,        1.0f,        1.0, 0x006464C8u,
                                0x003232C8u, 0xF03232C8u, 0xF06464C8u, 2};
constexpr shine_hit_t kShine656{0xC832C832u, 0.15f, 1.4f,        0.6, 0x0064FA14u,
                                0x0032C832u, 0,     0xF064FA14u, 1};
constexpr shine_hit_t kShine657{0xC864FA14u, 0.1f,        1.0f,        1.0, 0x0064FA14u,
                                0x0032C832u, 0xF032C832u, 0xF064FA14u, 2};

// 454: a green hit flash turned by 0.7 π with ball streaks, streak sparks
// and two impact rings.
EffectHandle green_hit_flash(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float* const p = request.position;
    SpawnHitFlash(runtime, 0xC832C832u, 1.0f, 1, 0.0, p, 0x8C32C832u, s, 2.1991148f);
    SpawnBallStreaks(runtime, p, 0x8C64FA14u, 0.15f, s * 1.1f, 8, 0.6, 0.0);
    SpawnHitSparksN(runtime, p, 0xF0145014u, s * 1.2f, 12, 0.5f, 0.8, 0.0);
    SpawnImpactRings(runtime, p, 0xC832C832u, s, 2, 1.0f, 0.0);
    PlaySE(runtime, u"sb021", 100, 0.0);
    return {};
}

// 455: five orange hit flashes 0.07 s apart, the first at the point, the
// others one random direction (anywhere on the sphere) times s away; each
// flash turned by a random angle, with ball streaks, one impact ring and
// its "sb020".
EffectHandle orange_hit_flashes(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float* const p = request.position;
    for (int i = 0; i < 5; ++i) {
        float at[3] = {p[0], p[1], p[2]};
        if (i > 0) {
            float d[3];
            RandomDirection(d, runtime.random);
            for (int k = 0; k < 3; ++k)
                at[k] = p[k] + d[k] * s;
        }
        const double delay = 0.07 * i;
        const float turn = kTwoPi * draw_u(runtime);
        SpawnHitFlash(runtime, 0xDCC85032u, 1.2f, 1, delay, at, 0xA0C85032u, s, turn);
        SpawnBallStreaks(runtime, at, 0x8CC86432u, 0.15f, 1.1f * s, 8, 0.6, delay);
        SpawnImpactRings(runtime, at, 0xDCC85032u, s, 1, 1.0f, delay);
        PlaySE(runtime, u"sb020", 100, delay);
    }
    return {};
}

// The burst and ring colours of 461 by variant 1..6; others keep the
// number's own.
constexpr std::array<std::uint32_t, 6> kBallBurst{0xC8C85032u, 0xC86464C8u, 0xC864FA14u,
                                                  0xC8969632u, 0xC8643296u, 0xC8C86432u};
constexpr std::array<std::uint32_t, 6> kBallRing{0xF0C83232u, 0xF03232C8u, 0xF0145014u,
                                                 0xF03C3C14u, 0xF050283Cu, 0xF0C85032u};

// 461: the ball burst, two impact rings and streak sparks.
EffectHandle ball_burst_by_variant(runtime_t& runtime, const EffectRequest& request) {
    const std::uint32_t burst = PaletteColour(kBallBurst, request.variant, 1, 0xC8C86432u);
    const std::uint32_t ring = PaletteColour(kBallRing, request.variant, 1, 0xF0C83232u);
    const float s = request.scale[0];
    SpawnBallBurst(runtime, request.position, burst, s, request);
    SpawnImpactRings(runtime, request.position, ring, s, 2, 1.4f, 0.0);
    SpawnHitSparksN(runtime, request.position, ring, 1.2f * s, 12, 1.0f, 0.8, 0.0);
    return {};
}

// 464: violet and black rising motes, then seven rounds of the wind pair
// (a puff from 0.4 to 1 and one from 0.2 to 0.7 of a random size, both of
// one random lifetime), round k 0.1 k s late.
EffectHandle motes_under_wind(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float* const p = request.position;
    SpawnRisingMotes(runtime, p, s, 0xC8643296u, 5);
    SpawnRisingMotes(runtime, p, s, 0xC8000000u, 2);
    for (int k = 0; k < 7; ++k) {
        const double life = 0.7 + 0.2 * static_cast<double>(draw_u(runtime));
        const float z = (0.8f + 0.4f * draw_u(runtime)) * 1.6f * s;
        for (const float from : {0.4f, 0.2f}) {
            const float to = from == 0.4f ? z : 0.7f * z;
            if (CPrimitive* const puff =
                    SpawnWindPuff(runtime, p, 0x50643296u, life, from * z, to, 5))
                puff->time = -(0.1 * k);
        }
    }
    return {};
}

EffectHandle blue_fountain(runtime_t& runtime, const EffectRequest& request) {
    SpawnSparkFountain(runtime, request.position, 0xC86464C8u, request.scale[0], 0.0);
    return {};
}

// 506, 507: a fountain and three rounds of six streak sparks 0.03 s apart.
template <std::uint32_t Colour>
EffectHandle fountain_sparks(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnSparkFountain(runtime, request.position, Colour, s, 0.0);
    for (int i = 0; i < 3; ++i)
        SpawnHitSparksN(runtime, request.position, Colour, s, 6, 0.7f, 0.8, 0.03 * i);
    PlaySE(runtime, u"sb005", 100, 0.0);
    return {};
}

// A sparkle ring of radius s, spark size p1.
template <CBillboard* (*Ring)(runtime_t&, const float*, float, float)>
EffectHandle sparkle_ring(runtime_t& runtime, const EffectRequest& request) {
    Ring(runtime, request.position, request.scale[0], request.param1());
    return {};
}

// 574: in the colour of element int p2 (outside the table nothing shows).
EffectHandle element_sparkle_ring(runtime_t& runtime, const EffectRequest& request) {
    SpawnElementSparkleRing(runtime, request.position, SaturatingTruncate(request.param2),
                            request.scale[0], request.param1());
    return {};
}

// 703: in the colour and layer of the variant.
EffectHandle typed_sparkle_ring(runtime_t& runtime, const EffectRequest& request) {
    SpawnTypedSparkleRing(runtime, request.position, request.variant, request.scale[0],
                          request.param1());
    return {};
}

// 580: a fading ring 0.3 above the point, a grey smoke cloud 3 above it.
EffectHandle ring_under_smoke(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    const float* const p = request.position;
    const float low[3] = {p[0], p[1] + 0.3f, p[2]};
    SpawnCylinderModelFade(runtime, low, 0xA06464C8u, s * 3.0f, 0xC8C85032u, 1.0f, 0.7);
    const float high[3] = {p[0], p[1] + 3.0f, p[2]};
    SpawnGreySmokeCloud(runtime, high, s, 0xA0C8C8C8u, 0.7);
    PlaySE(runtime, u"sb006", 100, 0.0);
    return {};
}

EffectHandle hit_star_burst(runtime_t& runtime, const EffectRequest& request) {
    SpawnHitStarBurst(runtime, request.position, request.scale[0], request.param1());
    return {};
}

// 618: the hit star burst and orange streak sparks 0.2 s late.
EffectHandle hit_star_burst_sparks(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnHitStarBurst(runtime, request.position, s, request.param1());
    SpawnHitSparksN(runtime, request.position, 0xF0C85032u, s * 1.2f, 12, 0.5f, 0.8, 0.2);
    return {};
}

}  // namespace

void WireSparkleNumbers(effect_case_table_t& table) {
    table.wire(320, spreading_rings);
    table.wire(331, element_combo);
    table.wire(373, white_ground_sparks);
    table.wire(437, shine_hit<kShine437>);
    table.wire(627, shine_hit<kShine627>);
    table.wire(628, shine_hit<kShine628>);
    table.wire(656, shine_hit<kShine656>);
    table.wire(657, shine_hit<kShine657>);
    table.wire(454, green_hit_flash);
    table.wire(455, orange_hit_flashes);
    table.wire(461, ball_burst_by_variant);
    table.wire(464, motes_under_wind);
    table.wire(505, blue_fountain);
    table.wire(506, fountain_sparks<0xC8C86432u>);
    table.wire(507, fountain_sparks<0xC86464C8u>);
    table.wire(570, sparkle_ring<SpawnSparkleRingOrange>);
    table.wire(571, sparkle_ring<SpawnSparkleRing>);
    table.wire(572, sparkle_ring<SpawnSparkleRingBlue>);
    table.wire(573, sparkle_ring<SpawnBallSparkRing>);
    table.wire(574, element_sparkle_ring);
    table.wire(703, typed_sparkle_ring);
    table.wire(580, ring_under_smoke);
    table.wire(617, hit_star_burst);
    table.wire(618, hit_star_burst_sparks);
}

}  // namespace tavrin::effect
