#pragma once

// The other names under which effects and their callers know some of the
// effect runtime's things. Each forwards to the thing it names, with that
// thing's meaning.
//
// An effect's "draw layer" is its draw category (CEffect::category): the
// draw passes draw the effects one layer, that is one category, at a time.

#include <cstdint>
#include <initializer_list>

#include "base/math/random.h"
#include "device/sound/ds_sound.h"
#include "effect/catalogue/arrow/arrow.h"
#include "effect/catalogue/arrow/flash.h"
#include "effect/catalogue/blows/blows.h"
#include "effect/catalogue/burst/burst.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/flight/spears.h"
#include "effect/catalogue/heal/heal.h"
#include "effect/catalogue/ice/ice.h"
#include "effect/catalogue/impact/impact.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/missile/missile.h"
#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/poison/poison.h"
#include "effect/catalogue/poison/wind_column.h"
#include "effect/catalogue/shared/element_colours.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/shared/hits.h"
#include "effect/catalogue/shared/small_spawns.h"
#include "effect/catalogue/shared/spawn_billboards.h"
#include "effect/catalogue/shared/spawn_particles.h"
#include "effect/catalogue/shared/spawn_sparks.h"
#include "effect/catalogue/skill/skill.h"
#include "effect/catalogue/status/status.h"
#include "effect/catalogue/thunder/thunder.h"
#include "effect/catalogue/upper/upper.h"
#include "effect/catalogue/volley/volley.h"
#include "effect/catalogue/wind/wind.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {

// CurveFlicker: 0 or t by one draw of `random`.
inline float CurveRandomBlink(double t, RandomState128& random) {
    return CurveFlicker(t, random);
}

// The track functions under the names the effects give them.
inline constexpr TrackFunction TrackLerp = TrackLerpScalar;         // one float
inline constexpr TrackFunction TrackLerp4 = TrackLerpColor;         // a colour
inline constexpr TrackFunction TrackLerp4UV = TrackLerpRect;        // a texture rectangle
inline constexpr TrackFunction TrackRate = TrackRateScalar;         // one float per second
inline constexpr TrackFunction TrackEnvelope = TrackFadeInHoldOut;  // an alpha envelope
inline constexpr TrackFunction TrackArc = TrackArcThroughMid;       // false on the ground
inline constexpr TrackFunction TrackBounce = TrackDoubleHop;        // two hops

// The spawn scope (runtime_t::spawn_scope): while it is set, new effects
// go into update group 2.
inline std::uint8_t& effect_force_group2(runtime_t& runtime) {
    return runtime.spawn_scope;
}

// The spawn helpers under the names other effects call them by, with the
// same arguments in the same order.
inline bool SpawnSmokeTriple(runtime_t& runtime, const float position[3], std::uint32_t colour,
                             float size, const float* velocityOffset, double startTime,
                             double rate) {
    const call_scope_t reported(runtime, "SpawnSmokeTriple", position, colour, size, velocityOffset,
                                startTime, rate);
    return SpawnSmokePuffTrio(runtime, position, colour, size, velocityOffset, startTime, rate);
}
inline bool SpawnWindOrbit(runtime_t& runtime, float radius, float azimuth, std::int32_t category,
                           double lifetime, const float centre[3], std::uint32_t colour, float size,
                           float endSize) {
    const call_scope_t reported(runtime, "SpawnWindOrbit", radius, azimuth, category, lifetime,
                                centre, colour, size, endSize);
    return SpawnWindSwirl(runtime, radius, azimuth, category, lifetime, centre, colour, size,
                          endSize);
}
inline CBillboard* SpawnWindWhorl(runtime_t& runtime, const float position[3], float startSize,
                                  float endSize, std::uint32_t colour, std::int32_t category,
                                  double lifetime) {
    const call_scope_t reported(runtime, "SpawnWindWhorl", position, startSize, endSize, colour,
                                category, lifetime);
    return SpawnWindSpin(runtime, position, startSize, endSize, colour, category, lifetime);
}
inline CPrimitive* SpawnGroundRing(runtime_t& runtime, const float position[3], double lifetime,
                                   float startSize, float endSize, std::uint32_t colour,
                                   std::int32_t category, std::uint8_t depth) {
    const call_scope_t reported(runtime, "SpawnGroundRing", position, lifetime, startSize, endSize,
                                colour, category, depth);
    return SpawnRingPrimitive(runtime, position, lifetime, startSize, endSize, colour, category,
                              depth);
}
// The other ring of the spark pairs (SpawnSparkleRing keeps its own name).
inline CBillboard* SpawnBallSparkRing(runtime_t& runtime, const float centre[3], float radius,
                                      float scale) {
    const call_scope_t reported(runtime, "SpawnBallSparkRing", centre, radius, scale);
    return SpawnSparkleRingDeepBlue(runtime, centre, radius, scale);
}

// The sparkles in the first catalogue's order of arguments (category,
// delay, position, colour, size).
inline void SpawnBallSparkle(runtime_t& runtime, std::int32_t category, double delay,
                             const float position[3], std::uint32_t colour, float size) {
    const call_scope_t reported(runtime, "SpawnBallSparkle", category, delay, position, colour,
                                size);
    SpawnBallSparkle(runtime, position, size, colour, category, delay);
}

// The catalogue's effects under the names the actors, the puppets and the
// first catalogue call them by, with the arguments of the effect they name,
// in its order.
inline void SpawnMapleLeafImpact(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnMapleLeafImpact", position, size);
    SpawnMapleHit(runtime, position, size);
}
inline void SpawnGreySmoke(runtime_t& runtime, const float point[3], float size) {
    const call_scope_t reported(runtime, "SpawnGreySmoke", point, size);
    SpawnGreySmokeBurst(runtime, point, size);
}

// The hits and explosions under the names the later catalogue and the
// factory's rows call them by, with the arguments of the hit they name, in
// its order.
inline void SpawnHitBurstRings(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnHitBurstRings", position, size);
    SpawnBlastHit(runtime, position, size);
}
inline void SpawnShineHit(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnShineHit", position, size);
    SpawnSparkHit(runtime, position, size);
}
inline void SpawnShineSparks(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnShineSparks", position, size);
    SpawnSparkHitFlare(runtime, position, size);
}
inline CBillboard* SpawnHitBalls(runtime_t& runtime, const EffectRequest& request, double delay) {
    const call_scope_t reported(runtime, "SpawnHitBalls", request, delay);
    return SpawnElementHitFlash(runtime, request, delay);
}
inline CBillboard* SpawnHitBallsAt(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnHitBallsAt", request);
    return SpawnElementHitFlashSE(runtime, request);
}
inline void SpawnMagicBall(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnMagicBall", request);
    SpawnElementSparkBurstForRequest(runtime, request);
}
inline void SpawnMagicBallSparks(runtime_t& runtime, const float position[3],
                                 std::uint32_t sparkColour, float size, std::uint32_t flareColour,
                                 std::uint32_t flareEndColour) {
    const call_scope_t reported(runtime, "SpawnMagicBallSparks", position, sparkColour, size,
                                flareColour, flareEndColour);
    SpawnElementSparkBurst(runtime, position, sparkColour, size, flareColour, flareEndColour);
}
inline std::uint32_t MagicBallColor(std::int32_t type) {
    return ElementSparkColour(type);
}
inline std::uint32_t MagicBallColor2(std::int32_t type) {
    return ElementShineColour(type);
}
inline std::uint32_t MagicBallColor3(std::int32_t type) {
    return ElementShineEndColour(type);
}
inline void ElementPalette1(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                            std::uint32_t* third, std::uint32_t* fourth) {
    ElementColourSetA(type, first, second, third, fourth);
}
inline void ElementPalette2(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                            std::uint32_t* third, std::uint32_t* fourth) {
    ElementColourSetB(type, first, second, third, fourth);
}
inline void ElementPalette3(std::int32_t type, std::uint32_t* first, std::uint32_t* second,
                            std::uint32_t* third, std::uint32_t* fourth) {
    ElementColourSetC(type, first, second, third, fourth);
}
inline void SpawnStreakHit(runtime_t& runtime, const float position[3], float size,
                           float rotation) {
    const call_scope_t reported(runtime, "SpawnStreakHit", position, size, rotation);
    SpawnSlashHitOrange(runtime, position, size, rotation);
}
inline void SpawnStreakHitSparks(runtime_t& runtime, const float position[3], float size,
                                 float rotation, double delay) {
    const call_scope_t reported(runtime, "SpawnStreakHitSparks", position, size, rotation, delay);
    SpawnSlashHitOrangeSparks(runtime, position, size, rotation, delay);
}
inline void SpawnStreakHitSparks2(runtime_t& runtime, const float position[3], float size,
                                  float rotation) {
    const call_scope_t reported(runtime, "SpawnStreakHitSparks2", position, size, rotation);
    SpawnSlashHitRose(runtime, position, size, rotation);
}
inline void SpawnStreakHit2(runtime_t& runtime, const float position[3], float size,
                            float rotation) {
    const call_scope_t reported(runtime, "SpawnStreakHit2", position, size, rotation);
    SpawnSlashHitBlue(runtime, position, size, rotation);
}
inline void SpawnStreakHitSparks3(runtime_t& runtime, const float position[3], float size,
                                  float rotation) {
    const call_scope_t reported(runtime, "SpawnStreakHitSparks3", position, size, rotation);
    SpawnSlashHitBlueSparks(runtime, position, size, rotation);
}
inline void SpawnExplosionBlast(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                float size) {
    const call_scope_t reported(runtime, "SpawnExplosionBlast", position, colour, size);
    SpawnBigExplosion(runtime, position, colour, size);
}
inline CBillboard* SpawnBloodSpray(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBloodSpray", position, size);
    return SpawnBloodSplashBig(runtime, position, size);
}
// The ring pulse with its size before its colour.
inline CBillboard* SpawnCircleFlash(runtime_t& runtime, const float position[3], float size,
                                    std::uint32_t colour, double delay) {
    const call_scope_t reported(runtime, "SpawnCircleFlash", position, size, colour, delay);
    return SpawnRingPulse(runtime, position, colour, size, delay);
}

// The spark spray under the name the projectiles' arrival calls it by.
inline efEffect::CAutoLight* SpawnArrowImpactSparks(runtime_t& runtime, const float position[3],
                                                    std::uint32_t colour, float size) {
    const call_scope_t reported(runtime, "SpawnArrowImpactSparks", position, colour, size);
    return SpawnSparkSpray(runtime, position, colour, size);
}

// The status clouds under the names the factory's rows call them by, with
// the arguments of the cloud they name, in its order. (The rows' two-value
// SpawnStatusCloud is SpawnStatusCloudRainbow, not the cloud of that name.)
inline efEffect::CBatStatus* SpawnStatusAura(runtime_t& runtime, const float position[3],
                                             std::uint32_t smokeColour, float height, float size,
                                             std::uint32_t bubbleColour,
                                             std::int32_t bubbleCategory) {
    const call_scope_t reported(runtime, "SpawnStatusAura", position, smokeColour, height, size,
                                bubbleColour, bubbleCategory);
    return SpawnStatusCloudSparkle(runtime, position, smokeColour, height, size, bubbleColour,
                                   bubbleCategory);
}
inline efEffect::CBatStatus* SpawnStatusAuraDark(runtime_t& runtime, const float position[3],
                                                 float size) {
    const call_scope_t reported(runtime, "SpawnStatusAuraDark", position, size);
    return SpawnStatusCloudDark(runtime, position, size);
}
inline efEffect::CBatStatus* SpawnStatusAuraYellow(runtime_t& runtime, const float position[3],
                                                   float size) {
    const call_scope_t reported(runtime, "SpawnStatusAuraYellow", position, size);
    return SpawnStatusCloudYellow(runtime, position, size);
}

// The fire shots and the ground flame's curve under the names the
// factory's rows call them by. (The rows' CFireBreath of five values is
// SpawnFireBreathFan, not the breath of that name.)
inline efEffect::CFireShoot* SpawnFireShoot(runtime_t& runtime, const EffectRequest& request,
                                            std::uint32_t colour, std::uint8_t arc,
                                            std::uint8_t groundFlames) {
    const call_scope_t reported(runtime, "SpawnFireShoot", request, colour, arc, groundFlames);
    return SpawnFireShot(runtime, request, colour, arc, groundFlames);
}
inline efEffect::CFireShoot* SpawnFireShootShine(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnFireShootShine", request);
    return SpawnFireShotFlare(runtime, request);
}
inline float CurveSqrtRampQuarter(double t) {
    return CurveRoot2Quarter(t);
}

// The web trap's growth: √(t / 0.15) up to 0.15, then 1.
inline float CurveSqrtRamp15(double t) {
    return CurveRoot2ThreeTwentieths(t);
}

// The end hook of the crushing ice crystals: the ice spikes' shatter.
inline bool ShatterModelAtEnd(CEffectModel& model) {
    return ShatterIceSpike(model);
}

// The blows' builders under the names the factory's rows and the other
// catalogues call them by, with the arguments of the builder they name, in
// its order; each hands back what its builder hands back. (The later
// catalogue's wind swirl of a blow is SpawnWindRing, and its spark spray
// from a request SpawnPoisonStreaks: those names are taken by other
// helpers.)
inline CEffect* SpawnSparkCylinder(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnSparkCylinder", request);
    return SpawnUpperSlashBurst(runtime, request);
}
inline void SpawnSparkBurst(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnSparkBurst", request);
    SpawnUpperSlashBurstWide(runtime, request);
}
inline CEffect* SpawnThunderSparkCylinder(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnThunderSparkCylinder", request);
    return SpawnUpperLightningBurst(runtime, request);
}
inline CEffect* SpawnStoneBurst(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnStoneBurst", request);
    return SpawnDebrisBurst(runtime, request);
}
inline CEffect* SpawnSmokeSparkBurst(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnSmokeSparkBurst", request);
    return SpawnThrustSmokeLine(runtime, request);
}
inline CEffect* SpawnVoltCylinder(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnVoltCylinder", request);
    return SpawnUpperTwinkleLine(runtime, request);
}
inline efEffect::CRotateHit* SpawnRotateHitAt(runtime_t& runtime, const float position[3]) {
    const call_scope_t reported(runtime, "SpawnRotateHitAt", position);
    return SpawnRotateHit(runtime, position);
}
inline efEffect::CRotateHit* SpawnRotateHitCylinder(runtime_t& runtime, const float position[3],
                                                    float angle) {
    const call_scope_t reported(runtime, "SpawnRotateHitCylinder", position, angle);
    return SpawnRotateDash(runtime, position, angle);
}
inline efEffect::CRotateHit* SpawnRotateHitSE(runtime_t& runtime, const float position[3],
                                              std::uint8_t flag) {
    const call_scope_t reported(runtime, "SpawnRotateHitSE", position, flag);
    return SpawnRotateHitBurst(runtime, position, flag);
}
inline void SpawnSpinCylinder(runtime_t& runtime, const float point[3], const float direction[3],
                              double delay) {
    const call_scope_t reported(runtime, "SpawnSpinCylinder", point, direction, delay);
    SpawnDashCones(runtime, point, direction, delay);
}
// The flash burst of the rotating hits is the flame column.
inline void SpawnTileBurst(runtime_t& runtime, const float position[3], std::uint8_t depth,
                           float sizeA, float sizeB, std::uint8_t red, double lifetime,
                           double startTime) {
    const call_scope_t reported(runtime, "SpawnTileBurst", position, depth, sizeA, sizeB, red,
                                lifetime, startTime);
    SpawnFlameColumn(runtime, position, depth, sizeA, sizeB, red, lifetime, startTime);
}

// The wind sonic's spin form under the name the factory's rows call it by.
inline efEffect::CWindSonic* SpawnWindSonicSE(runtime_t& runtime, const float position[3],
                                              float scale) {
    const call_scope_t reported(runtime, "SpawnWindSonicSE", position, scale);
    return SpawnWindSonicSpin(runtime, position, scale);
}

// The lightning under the names the factory's rows and the later catalogue
// call it by, with the arguments of the function it names, in its order.
inline void SpawnThunderBallSE(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnThunderBallSE", position, size);
    SpawnThunderFlash(runtime, position, size);
}
inline efEffect::CLightningVolt* SpawnLightningVolt(runtime_t& runtime,
                                                    const EffectRequest& request,
                                                    std::uint8_t registerNow) {
    const call_scope_t reported(runtime, "SpawnLightningVolt", request, registerNow);
    return SpawnLightningSpray(runtime, request, registerNow);
}
inline float CurveRiseHoldFall90(double t) {
    return CurveRise5Fall90(t);
}
// The pillars' rise over 5 %, hold and fall over the last 30 %.
inline float CurveRiseHoldFall(double t) {
    return CurveRiseHoldFall_5_70(t);
}

// The flashes and bursts under the names the factory's rows and the later
// catalogue call them by, with the arguments of the function each names, in
// its order.
inline void SpawnShineCross(runtime_t& runtime, const float position[3], std::uint32_t colour,
                            float size) {
    const call_scope_t reported(runtime, "SpawnShineCross", position, colour, size);
    SpawnStarFlash(runtime, position, colour, size);
}
inline void SpawnConcentrateGlow(runtime_t& runtime, const float position[3],
                                 std::int32_t colourIndex) {
    const call_scope_t reported(runtime, "SpawnConcentrateGlow", position, colourIndex);
    SpawnChargeGather(runtime, position, colourIndex);
}
inline bool SpawnSparkShower(runtime_t& runtime, const char16_t* key, const float position[3],
                             float radius, float lift, float size, std::uint32_t colour,
                             std::int32_t category, std::int32_t count, bool depthTest,
                             double delay) {
    const call_scope_t reported(runtime, "SpawnSparkShower", key, position, radius, lift, size,
                                colour, category, count, depthTest, delay);
    return SpawnThrownDebris(runtime, key, position, radius, lift, size, colour, category, count,
                             depthTest, delay);
}
inline CPrimitive* SpawnArrowHit2(runtime_t& runtime, bool energy, double lifetime,
                                  const float from[3], const float to[3], float size) {
    const call_scope_t reported(runtime, "SpawnArrowHit2", energy, lifetime, from, to, size);
    return SpawnArrowHit(runtime, energy, lifetime, from, to, size);
}
inline CPrimitive* SpawnArrowHit3(runtime_t& runtime, bool energy, double lifetime,
                                  const float from[3], const float to[3], float size) {
    const call_scope_t reported(runtime, "SpawnArrowHit3", energy, lifetime, from, to, size);
    return SpawnArrowHitLarge(runtime, energy, lifetime, from, to, size);
}
inline void SpawnArrowShotA(runtime_t& runtime, const float from[3], const float to[3],
                            float arcHeight, float size, double lifetime) {
    const call_scope_t reported(runtime, "SpawnArrowShotA", from, to, arcHeight, size, lifetime);
    SpawnArrowShot1(runtime, from, to, arcHeight, size, lifetime);
}
inline void SpawnArrowShotB(runtime_t& runtime, const float from[3], const float to[3],
                            float arcHeight, float size, double lifetime) {
    const call_scope_t reported(runtime, "SpawnArrowShotB", from, to, arcHeight, size, lifetime);
    SpawnArrowShot2(runtime, from, to, arcHeight, size, lifetime);
}
inline void SpawnArrowShotC(runtime_t& runtime, bool burst, double lifetime, const float from[3],
                            const float to[3], float arcHeight, float size) {
    const call_scope_t reported(runtime, "SpawnArrowShotC", burst, lifetime, from, to, arcHeight,
                                size);
    SpawnArrowShot3(runtime, burst, lifetime, from, to, arcHeight, size);
}
inline void SpawnArrowShotD(runtime_t& runtime, const float from[3], const float to[3],
                            float arcHeight, float size, double lifetime) {
    const call_scope_t reported(runtime, "SpawnArrowShotD", from, to, arcHeight, size, lifetime);
    SpawnEnergyArrowShot(runtime, from, to, arcHeight, size, lifetime);
}
inline bool SpawnStoneImpact(runtime_t& runtime, const float position[3], std::int32_t mode,
                             bool depthTest, double lifetime, float size, float height) {
    const call_scope_t reported(runtime, "SpawnStoneImpact", position, mode, depthTest, lifetime,
                                size, height);
    return SpawnEruption(runtime, position, mode, depthTest, lifetime, size, height);
}

// The healing effects under the names the factory's rows and the later
// catalogue call them by, with the arguments of the function each names, in
// its order.
inline void SpawnBallHalo(runtime_t& runtime, const float position[3], std::uint32_t colour,
                          float radius, float size) {
    const call_scope_t reported(runtime, "SpawnBallHalo", position, colour, radius, size);
    SpawnEnchantStreak(runtime, position, colour, radius, size);
}
inline efEffect::CHealing* SpawnHealingAt(runtime_t& runtime, const float position[3], float t) {
    const call_scope_t reported(runtime, "SpawnHealingAt", position, t);
    return SpawnPurpleHealing(runtime, position, t);
}
inline efEffect::CAria* SpawnAria(runtime_t& runtime, const float position[3], std::int32_t type,
                                  float size, double duration) {
    const call_scope_t reported(runtime, "SpawnAria", position, type, size, duration);
    return SpawnAriaByType(runtime, position, type, size, duration);
}
inline efEffect::CAria* SpawnAriaAt(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnAriaAt", request);
    return SpawnAriaFromRequest(runtime, request);
}

// The ice and fire of the matter catalogue under the names the factory's
// rows call them by, with the arguments of the function each names, in
// its order.
inline efEffect::CGlaciation* SpawnGlaciationAt(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnGlaciationAt", request);
    return SpawnGlaciation(runtime, request);
}
inline efEffect::CIce* SpawnIceShard(runtime_t& runtime, const float origin[3], float angle,
                                     float scale, float spacing) {
    const call_scope_t reported(runtime, "SpawnIceShard", origin, angle, scale, spacing);
    return SpawnIce(runtime, origin, angle, scale, spacing);
}
inline CEffectModel* SpawnIceShatter(runtime_t& runtime, const float position[3],
                                     const float lean[3], float scale) {
    const call_scope_t reported(runtime, "SpawnIceShatter", position, lean, scale);
    return SpawnIceSpike(runtime, position, lean, scale);
}
inline void SpawnIceStorm(runtime_t& runtime, const float position[3], std::int32_t count,
                          float size, std::int32_t loud) {
    const call_scope_t reported(runtime, "SpawnIceStorm", position, count, size, loud);
    SpawnIceCluster(runtime, position, count, size, loud);
}
inline void SpawnIceField(runtime_t& runtime, const float position[3], float size,
                          std::int32_t loud) {
    const call_scope_t reported(runtime, "SpawnIceField", position, size, loud);
    SpawnIceRain(runtime, position, size, loud);
}
inline void SpawnIceSphere(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnIceSphere", position, size);
    SpawnIceBall(runtime, position, size);
}
inline efEffect::CSpecialFire* SpawnSpecialFireAt(runtime_t& runtime,
                                                  const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnSpecialFireAt", request);
    return SpawnSpecialFire(runtime, request);
}

// The skill bursts, the whirl and the blood scatter under the names the
// factory's rows and the later catalogue call them by, with the arguments
// of the function each names, in its order. (The rows' SpawnBloodBurst is
// the blood scatter; SpawnBloodSplash keeps the hits' splash.)
inline void SpawnBallFlare(runtime_t& runtime, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnBallFlare", request);
    SpawnRisingWhirl(runtime, request);
}
inline void SpawnBloodBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBloodBurst", position, size);
    SpawnBloodScatter(runtime, position, size);
}
inline void SpawnDuradBurst(runtime_t& runtime, const float position[3], float rotation) {
    const call_scope_t reported(runtime, "SpawnDuradBurst", position, rotation);
    SpawnSkillSlash(runtime, position, rotation);
}
inline efEffect::CDuradSkill1* SpawnDuradSkill(runtime_t& runtime, const float position[3],
                                               bool lightning, float size, float length,
                                               float rotation) {
    const call_scope_t reported(runtime, "SpawnDuradSkill", position, lightning, size, length,
                                rotation);
    return SpawnSkillBurst(runtime, position, lightning, size, length, rotation);
}
inline void SpawnDuradSkillLarge(runtime_t& runtime, const float position[3], bool lightning,
                                 float size) {
    const call_scope_t reported(runtime, "SpawnDuradSkillLarge", position, lightning, size);
    SpawnSkillBurstShort(runtime, position, lightning, size);
}
inline void SpawnDuradSkillSparks(runtime_t& runtime, const float position[3], bool lightning,
                                  float size) {
    const call_scope_t reported(runtime, "SpawnDuradSkillSparks", position, lightning, size);
    SpawnSkillBurstLong(runtime, position, lightning, size);
}

// The impacts and the fire bomb's tiers under the names the factory's rows
// call them by, with the arguments of the function each names, in its
// order.
inline void SpawnDownHitBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnDownHitBurst", position, size);
    SpawnDownHitRingBurst(runtime, position, size);
}
inline void SpawnHitCircleBurst(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnHitCircleBurst", position, size);
    SpawnGroundSparkBurst(runtime, position, size);
}
inline efEffect::CMolotov* SpawnMolotov(runtime_t& runtime, const float position[3], float h) {
    const call_scope_t reported(runtime, "SpawnMolotov", position, h);
    return SpawnMolotovSmall(runtime, position, h);
}
inline efEffect::CMolotov* SpawnMolotovFire(runtime_t& runtime, const float position[3], float h) {
    const call_scope_t reported(runtime, "SpawnMolotovFire", position, h);
    return SpawnMolotovMedium(runtime, position, h);
}
inline efEffect::CMolotov* SpawnMolotovGlow(runtime_t& runtime, const float position[3], float h) {
    const call_scope_t reported(runtime, "SpawnMolotovGlow", position, h);
    return SpawnMolotovLarge(runtime, position, h);
}

// The rising pillar in the order the first catalogue lists its
// constructor's arguments (a height factor of 0 means 1), and the smoke
// drift of the factory's rows, with the arguments of the function each
// names, in its order.
inline efEffect::CUpper* NewUpper(runtime_t& runtime, const float position[3], std::uint32_t colour,
                                  float heightScale, bool playSounds, std::int32_t drawLayer,
                                  float radius) {
    return new efEffect::CUpper(runtime, position, radius, colour, heightScale, playSounds,
                                drawLayer);
}
// The small blast of rings, balls and sparks that number 160 makes: the
// same literals as the small blast hit, whose name the hit builders use.
inline void SpawnBurstRings(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnBurstRings", position, size);
    SpawnBlastHitSmall(runtime, position, size);
}
inline CBillboard* SpawnSmokeDrift(runtime_t& runtime, const float position[3],
                                   std::uint32_t colour, float size, const float* drift,
                                   double lifetime) {
    const call_scope_t reported(runtime, "SpawnSmokeDrift", position, colour, size, drift,
                                lifetime);
    return SpawnSmokeBillboardAt(runtime, position, colour, size, drift, lifetime);
}

// The two compositions the factory's rows call by name before anything else
// did, built from the catalogue's pieces with these values:
//
// SpawnGreySmokeCloud: one smoke cloud as SpawnSmokeRingQuick makes it
// (spread 1, radius growing from 0 to `size`, no drift, a puff every
// 0.012 s); a smoke cloud emits for the first 0.6 s of its time, so its
// time starts at 0.6 - `lifetime`, the lifetime held to 0..0.6 (NaN 0): the
// cloud emits for `lifetime` seconds and no longer than a whole cloud.
inline efEffect::CSmoke* SpawnGreySmokeCloud(runtime_t& runtime, const float position[3],
                                             float size, std::uint32_t colour, double lifetime) {
    const call_scope_t reported(runtime, "SpawnGreySmokeCloud", position, size, colour, lifetime);
    auto* const smoke =
        new efEffect::CSmoke(runtime, position, 1.0f, 0.0f, size, colour, nullptr, 0.012);
    const double held = lifetime > 0.6 ? 0.6 : (lifetime > 0.0 ? lifetime : 0.0);
    smoke->time = 0.6 - held;
    return smoke;
}
// SpawnHitStarBurst: in this order a shine of 1.5 `size` (0x00C86496 to
// 0x00C83232 over 0.2 s); ball streaks of 0xF028143C (thickness 0.15, size
// 1.2 `size`, 12 of them, lifetime 0.8); the hit star, twelve hit sparks of
// 0xC8C86496 (width 0.1, length `size`, lifetime 1) at 0, 0.2 and 0.6 s; and
// two impact rings of 0xF0643296 (size `size`, flare 1). `parameter` is
// read by nothing.
inline void SpawnHitStarBurst(runtime_t& runtime, const float position[3], float size,
                              float parameter) {
    const call_scope_t reported(runtime, "SpawnHitStarBurst", position, size, parameter);
    SpawnShine(runtime, position, 0x00C86496u, size * 1.5f, 0x00C83232u, 0.2, 0.0);
    SpawnBallStreaks(runtime, position, 0xF028143Cu, 0.15f, size * 1.2f, 12, 0.8, 0.0);
    for (const double delay : {0.0, 0.2, 0.6})
        SpawnHitSparks(runtime, position, 0xC8C86496u, 0.1f, size, 1.0, delay);
    SpawnImpactRings(runtime, position, 0xF0643296u, size, 2, 1.0f, 0.0);
}

// The blizzards, the snow vortex, the element orbs, the rainbow status
// cloud and the cross burst under the names the factory's rows call them
// by, with the arguments of the function each names, in its order.
// The status aura and the ball burst as the factory's rows call them, with
// the request handed on (read for nothing more).
inline efEffect::CBatStatus* SpawnStatusAura(runtime_t& runtime, const float position[3],
                                             std::uint32_t smokeColour, float height, float size,
                                             std::uint32_t bubbleColour,
                                             std::int32_t bubbleCategory,
                                             const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnStatusAura", position, smokeColour, height, size,
                                bubbleColour, bubbleCategory, request);
    return SpawnStatusCloudSparkle(runtime, position, smokeColour, height, size, bubbleColour,
                                   bubbleCategory);
}
inline void SpawnBallBurst(runtime_t& runtime, const float position[3], std::uint32_t colour,
                           float scale, const EffectRequest& request) {
    const call_scope_t reported(runtime, "SpawnBallBurst", position, colour, scale, request);
    SpawnBallBurst(runtime, position, colour, scale);
}
// The spear rain under the name (and the arguments) of the blade storm's
// row without a target.
inline void SpawnBladeStorm(runtime_t& runtime, const float point[3], float impactSize) {
    const call_scope_t reported(runtime, "SpawnBladeStorm", point, impactSize);
    SpawnSpearRain(runtime, point, impactSize);
}
inline void SpawnBlizzardCircle(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnBlizzardCircle", position, scale);
    SpawnBlizzard(runtime, position, scale);
}
inline void SpawnBlizzardCircleSE(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnBlizzardCircleSE", position, scale);
    SpawnBlizzardDouble(runtime, position, scale);
}
inline void SpawnBlizzardPlain(runtime_t& runtime, const float position[3], float scale) {
    const call_scope_t reported(runtime, "SpawnBlizzardPlain", position, scale);
    SpawnBlizzardSilent(runtime, position, scale);
}
inline void SpawnIceBlast(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnIceBlast", position, size);
    SpawnSnowVortex(runtime, position, size);
}
inline void SpawnElementOrbs(runtime_t& runtime, const float centre[3], std::int32_t type,
                             float size) {
    const call_scope_t reported(runtime, "SpawnElementOrbs", centre, type, size);
    SpawnOrbRing(runtime, centre, type, size);
}
inline CEffect* SpawnStatusCloud(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnStatusCloud", position, size);
    return SpawnStatusCloudRainbow(runtime, position, size);
}
inline CBillboard* SpawnCrossSlash(runtime_t& runtime, const float position[3], float size) {
    const call_scope_t reported(runtime, "SpawnCrossSlash", position, size);
    return SpawnCrossBurst(runtime, position, size);
}

}  // namespace tavrin::effect

// Plays a loaded sound's buffer from its current position; the play flags'
// bit 0 (DSBPLAY_LOOPING) loops it (DSSound::Play).
inline HRESULT PlaySoundBuffer(DSSound& sound, std::uint32_t flags) {
    return sound.Play((flags & 1u) != 0);
}
