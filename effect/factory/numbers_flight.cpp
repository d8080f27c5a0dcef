// The leaf scatters (404, 405), the whirlwind (466) and the curse rain
// (422); the spears and blades (436, 438, 439, 440, 448, 449) and the
// charging aura (444); the charm cards (445, 446, 447, 450); the galaxy
// balls (424, 669), the magic circle (415), and the energy ball (687) and
// magma (689) handed back inactive.

#include <cmath>

#include "effect/aliases.h"
#include "effect/catalogue/flight/balls.h"
#include "effect/catalogue/flight/cards.h"
#include "effect/catalogue/flight/rain.h"
#include "effect/catalogue/flight/spears.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// Packed with alpha in the top byte: 0xC8 is 200 of 255, and the largest colour byte, 0xFA, is the
// green one. Both leaf numbers pass it to their pillar, so a change here shows in 404 and 405
// alike.
constexpr std::uint32_t kLeafGreen = 0xC864FA14u;

EffectHandle leaf_scatter(runtime_t& runtime, const EffectRequest& request) {
    const float s = request.scale[0];
    SpawnKyperScatter(runtime, request.position, 0.6, 0.0, s, s, 1.0f);
    // The sound flag is false because the two sounds are played below; leaf_column passes true and
    // plays none itself. The pointer isn't kept, so nothing here can move or end the pillar
    // afterwards.
    new efEffect::CUpper(runtime, request.position, s * 0.8f, kLeafGreen, 1.0f, false, 5);
    PlaySE(runtime, u"ef064", 100, 0.0);
    PlaySE(runtime, u"ef109", 100, 0.0);
    return {};
}

EffectHandle leaf_column(runtime_t& runtime, const EffectRequest& request) {
    const float* const p = request.position;
    const float s = request.scale[0];
    for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        // The spacing grows with the scale, but the size step is a fixed 0.1. At scale 2 the three
        // scatters sit 0, 0.8 and 1.6 above the point with sizes 2, 2.1 and 2.2, and their 0.3 * i
        // argument runs 0, 0.3, 0.6.
        const float at[3] = {p[0], p[1] + 0.4f * s * fi, p[2]};
        const float grown = s + 0.1f * fi;
        SpawnKyperScatter(runtime, at, 0.6, 0.3 * i, grown, grown, 1.0f);
    }
    SpawnRisingStreaks(runtime, p, 0.4f, s, 0.0);
    new efEffect::CUpper(runtime, p, s, kLeafGreen, 1.0f, true, 5);
    return {};
}

EffectHandle whirlwind(runtime_t& runtime, const EffectRequest& request) {
    SpawnWhirlwind(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle curse_rain(runtime_t& runtime, const EffectRequest& request) {
    SpawnCurseRain(runtime, request.position, request.scale[0]);
    return {};
}

// One spear from behind the caster: up 0.5 s, held 0.5 s, thrown in 0.25 s
// with three wakes.
EffectHandle wake_spear(runtime_t& runtime, const EffectRequest& request) {
    float hover[3];
    // Fills hover, which is uninitialised until this call, so it must come before the spear is
    // built.
    ThrownSpearHover(runtime, request.position, request.target, hover);
    // The three times add up to 1.25 s from the start of the rise to the end of the throw.
    new efEffect::CFireSpear(runtime, u"spear_p", request.position, hover, request.target, 5.0f,
                             0.0f, 3, 0.5, 0.5, 0.25, -1.0);
    PlaySE(runtime, u"ef075b", 100, 0.0);
    PlaySE(runtime, u"ef109b", 100, 0.0);
    return {};
}

EffectHandle spear_rain(runtime_t& runtime, const EffectRequest& request) {
    // The overload without a target; blade_storm (440) calls the one that takes the target too.
    SpawnBladeStorm(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle flame_spear_fan(runtime_t& runtime, const EffectRequest& request) {
    SpawnFlameSpearFan(runtime, request.position, request.target, request.scale[0]);
    return {};
}

EffectHandle blade_storm(runtime_t& runtime, const EffectRequest& request) {
    SpawnBladeStorm(runtime, request.position, request.target, request.scale[0]);
    return {};
}

// The texture is a template argument so that both numbers share one body while each still wires as
// a plain function.
template <const char16_t* Texture>
EffectHandle thrown_spear(runtime_t& runtime, const EffectRequest& request) {
    SpawnThrownSpear(runtime, Texture, request.position, request.target);
    return {};
}

// Named arrays are needed because a string literal can't be a template argument of pointer type.
constexpr char16_t kSpear[] = u"spear_n";
constexpr char16_t kSword[] = u"sword_n";

// The aura p1 above the point.
EffectHandle power_charge(runtime_t& runtime, const EffectRequest& request) {
    // Mended: a NaN or infinite height put the aura's pieces at NaN; it is
    // read as 0.
    const float height = std::isfinite(request.param1()) ? request.param1() : 0.0f;
    // Only NaN and infinities were replaced, so a negative or very large finite height still
    // arrives here unchanged.
    SpawnPowerCharge(runtime, request.position, height, request.scale[0]);
    return {};
}

// The point of card i of six on a ring of the scale round the target, at
// the height y.
void ring_point(const EffectRequest& request, int i, float y, float out[3]) {
    const float s = request.scale[0];
    // 1.0471976 is a sixth of a turn in radians, so six cards close the ring; a different card
    // count needs a different step. With scale 2, card 0 lies at x + 2 and card 1 at about x + 1,
    // z + 1.73. Scale 0 puts every card on the target's axis.
    const float angle = static_cast<float>(i) * 1.0471976f;
    out[0] = request.target[0] + s * std::cos(angle);
    // The height is absolute: the target's own y is not added.
    out[1] = y;
    out[2] = request.target[2] + s * std::sin(angle);
}

EffectHandle card_hold(runtime_t& runtime, const EffectRequest& request) {
    for (int i = 0; i < 6; ++i) {
        float end[3];
        // The cards end at world height 3 whatever the scale, which sets only the ring's radius.
        ring_point(request, i, 3.0f, end);
        new efEffect::CHakutoHold(runtime, request.position, end, 0.0f, 0.3, 1.5, 1.0f);
    }
    PlaySE(runtime, u"ef037", 100, 0.0);
    PlaySE(runtime, u"ef044", 100, 0.0);
    return {};
}

EffectHandle charm_hearts(runtime_t& runtime, const EffectRequest& request) {
    SpawnCharmHearts(runtime, request.position, request.scale[0]);
    return {};
}

EffectHandle card_thunder(runtime_t& runtime, const EffectRequest& request) {
    for (int i = 0; i < 6; ++i) {
        float end[3];
        ring_point(request, i, 12.0f, end);
        // The angle is minus a quarter turn in radians, where card_hold passes 0.
        new efEffect::CHakutoGourai(runtime, request.position, end, -1.5707964f, 0.3, 1.7, 1.0f);
    }
    // A seventh card goes to the middle of the ring, straight over the target at the same absolute
    // height of 12.
    const float above[3] = {request.target[0], 12.0f, request.target[2]};
    new efEffect::CHakutoGourai(runtime, request.position, above, -1.5707964f, 0.3, 1.7, 1.0f);
    PlaySE(runtime, u"ef933", 100, 0.0);
    return {};
}

EffectHandle card_attack(runtime_t& runtime, const EffectRequest& request) {
    // A single card goes to the target itself, so neither ring_point nor the scale is used.
    new efEffect::CHakutoAttack(runtime, request.position, request.target, -1.5707964f, 0.3, 1.0f);
    PlaySE(runtime, u"ef037", 100, 0.0);
    return {};
}

// The duration is an int because floating-point template arguments aren't allowed before C++20; it
// is widened to double for the call. Number 424 gets 3.0 and 669 gets 2.0.
template <bool Variant, int Duration>
EffectHandle galaxy_ball(runtime_t& runtime, const EffectRequest& request) {
    SpawnGalaxyBall(runtime, request.position, Variant, request.scale[0],
                    static_cast<double>(Duration));
    return {};
}

EffectHandle magic_circle(runtime_t& runtime, const EffectRequest& request) {
    SpawnMagicCircle(runtime, request.position, request.scale[0]);
    return {};
}

// Handed back unregistered; the caller activates, moves and deletes it.
EffectHandle energy_ball(runtime_t& runtime, const EffectRequest& request) {
    // Unlike the numbers that return an empty handle, this result must be kept by the caller,
    // since the handle owns the ball.
    return EffectHandle::Inactive(
        new efEffect::CEnergyBall(runtime, request.position, request.scale[0], request.variant));
}

EffectHandle magma(runtime_t& runtime, const EffectRequest& request) {
    // Owned through the handle in the same way as the energy ball, but the request's variant is
    // not passed on.
    return EffectHandle::Inactive(
        new efEffect::CMagma(runtime, request.position, request.scale[0]));
}

}  // namespace

// Ties each effect number to its function. Each template instance is a separate function, so 448
// and 449, or 424 and 669, differ only in the arguments fixed here.
void WireFlightNumbers(effect_case_table_t& table) {
    table.wire(404, leaf_scatter);
    table.wire(405, leaf_column);
    table.wire(466, whirlwind);
    table.wire(422, curse_rain);
    table.wire(436, wake_spear);
    table.wire(438, spear_rain);
    table.wire(439, flame_spear_fan);
    table.wire(440, blade_storm);
    table.wire(448, thrown_spear<kSpear>);
    table.wire(449, thrown_spear<kSword>);
    table.wire(444, power_charge);
    table.wire(445, card_hold);
    table.wire(446, charm_hearts);
    table.wire(447, card_thunder);
    table.wire(450, card_attack);
    table.wire(424, galaxy_ball<true, 3>);
    table.wire(669, galaxy_ball<false, 2>);
    table.wire(415, magic_circle);
    table.wire(687, energy_ball);
    table.wire(689, magma);
}

}  // namespace tavrin::effect
