#pragma once

// Spells:
//
//   efEffect::CCureBadStatus a short fountain of spinning "cross_00" crosses
//                            and "ball_03" motes with after-images rising
//                            round a point (in a ball, or a disc at three
//                            times the rate above radius 1), 7/17 s
//   efEffect::CRevival       two scrolling light columns, crosses falling
//                            until 1 s, cross flares at 1.2 s and wind puff
//                            pairs until the tenth
//   efEffect::CFortune       a light pillar with twinkling crosses falling
//                            round it for 0.4 s
//   efEffect::CLimeBomb      a shrinking ring that turns from green to
//                            orange, a second ring pulsing at 0.2 of its
//                            lifetime and, at 0.3 of it, 33 burning
//                            fragments scattered over two circles and the
//                            centre; then it ends
//   efEffect::CLimeBombFire  a fragment: embers until its fuse runs out, a
//                            ground glow from half a second before, then a
//                            burst of sparks and a meteor
//   efEffect::CLimeBombMeteo a fire ball on a beam trail that drops from the
//                            sky onto its point or is lobbed up and falls
//                            back, shedding flame strips on the way down,
//                            and explodes on impact
//
// Beside them the white cure, the cure rain, the fortune aura, the cross
// sparkle burst and the flame strip the meteors shed. Every effect is in
// category 16, update group 1 (2 inside the runtime's spawn scope), draw
// mask 1, and registers itself; random values come from the runtime's
// presentation state in the order each function lists.
//
//   new efEffect::CLimeBomb(runtime, position, 17.0f, 3.0);
//
// User-interface thread only.

#include <array>
#include <cstdint>

#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class CEffectBeam;
class CPrimitive;

namespace efEffect {

class CCureBadStatus final : public CEffect {
public:
    // Holds "ball_03" and "cross_00" for its life and plays "ef109". The
    // pieces go into category 5 when the colour has red, green or blue,
    // else into 2.
    CCureBadStatus(runtime_t& runtime, const float position[3], float size, std::uint32_t colour,
                   float radius);

    // A cross and a mote per 0.4 / 17 s period (three above radius 1);
    // true while t < 7 / 17.
    bool Update(double dt) override;

    CResourceHolder resources;
    float position[3];
    float quarter;  // size / 4
    float radius;
    std::uint32_t colour;
    bool coloured;

private:
    void emit();
};

class CRevival final : public CEffect {
public:
    // The two columns and "ef107". `light` picks the light colours, else
    // the deep ones.
    CRevival(runtime_t& runtime, const float position[3], float size, std::int32_t waves,
             float flashSize, bool light);

    // In order: crosses per 0.02 s while t <= 1; in the step passing 1.2 s
    // the white flare (flash size above 0), two flares per wave 0.05 s
    // apart and, with waves, "ef108" and "ef112"; from 1.2 s a wind puff
    // pair per 0.1 s, false at once at the tenth.
    bool Update(double dt) override;

    float position[3];
    float size;
    std::int32_t puffPairs = 0;
    std::int32_t waves;
    float flashSize;
    bool light;

private:
    void cross();
};

class CFortune final : public CEffect {
public:
    CFortune(runtime_t& runtime, const float position[3], std::uint32_t colourA,
             std::uint32_t colourB, double pillarLifetime, float size);

    // The first update makes the two pillars and plays "ef107"; sparkles
    // per 0.02 s while t <= 0.4. False once t passes 0.4.
    bool Update(double dt) override;

    double pillarLifetime;
    float position[3];
    float size;
    std::uint32_t colourA;
    std::uint32_t colourB;
    // Red, green and blue over 255 lifted by 0.3, alpha over 255: the
    // sparkles' colours only.
    std::array<float, 4> liftedA;
    std::array<float, 4> liftedB;
    std::uint8_t started = 0;

private:
    void sparkle();
};

class CLimeBomb final : public CEffect {
public:
    // The ring: "s_ring0" at 0.1 above the position, half size 6 size
    // shrinking to size within the first fifth of `lifetime` L.
    CLimeBomb(runtime_t& runtime, const float position[3], float size, double lifetime);

    // The second ring in the step that reaches 0.2 L; in the step that
    // reaches 0.3 L sixteen outer and sixteen inner fragments, the centre
    // one and "ef063", "ef064", "ef077", and false. A step across both marks
    // makes the ring first.
    bool Update(double dt) override;

    double lifetime;
    float position[3];
    float size;
};

class CLimeBombFire final : public CEffect {
public:
    CLimeBombFire(runtime_t& runtime, const float position[3], double lifetime,
                  double secondDuration, float size, std::uint8_t fromAbove, std::uint8_t sound);

    // Embers (20 a second) while the step starts before the lifetime,
    // unless from above; a ground glow in the step reaching lifetime - 0.5;
    // once the time reaches the lifetime the spark burst and a meteor of
    // 1 s and 0.7 size from 30 up, and false.
    bool Update(double dt) override;

    double lifetime;
    double secondDuration;  // kept, never read
    float position[3];
    float size;
    std::uint8_t fromAbove;
    std::uint8_t sound;
};

class CLimeBombMeteo final : public CEffect {
public:
    // Makes the trail (when it can) with its first point (`height` above
    // the position from above, else the position) and its head glow; plays
    // "ef933" with sound on.
    CLimeBombMeteo(runtime_t& runtime, const float position[3], float height,
                   std::uint8_t fromAbove, std::uint8_t sound, double lifetime, float size);

    // The impact in the step reaching the lifetime T; while the trail
    // lives, the flight: the head at height × |sin(πr)|, r = min(1, t / T)
    // (from above only in the second half), a trail point per 1/60 s tick
    // crossed (one per step at most) and flame strips 100 a second from
    // T / 2 to T. True while t < T + the tail time.
    bool Update(double dt) override;

    double lifetime;
    double tailTime = 0.6;
    float position[3];
    float size;
    float height;
    std::uint8_t fromAbove;
    std::uint8_t sound;
    // The trail; it registers itself and the registry deletes it, so it is
    // used only while `beamHandle` is alive. Null when it could not be made.
    CEffectBeam* beam = nullptr;
    effect_handle_t beamHandle;
};

}  // namespace efEffect

// A white cure: size `scale`, colour 0x78FFFFFF, radius 1.
efEffect::CCureBadStatus* SpawnWhiteCure(runtime_t& runtime, const float position[3], float scale);
// Sixty light streaks falling onto the ground within `scale` of the
// position, 0.01 s apart, then a white cure of size max(1, scale / 4) and
// radius `scale` starting 0.6 s late (returned).
efEffect::CCureBadStatus* SpawnCureRain(runtime_t& runtime, const float position[3], float scale);

// Three fortune pillars of 0.8 s starting 0, 0.3 and 0.6 s late.
void SpawnFortuneAura(runtime_t& runtime, const float position[3], float scale);
// An expanding "circle_11" ring, a cross flash and 32 "cross_00" sparkles
// with after-images flying out over the half sphere that faces the camera;
// "ef906" and "se070" 0.08 s late.
void SpawnCrossSparkleBurst(runtime_t& runtime, const float position[3], float scale);

// One flame strip: an "effect06" primitive in category 5 of half width
// (0.02 + 0.04 u) size and half length (0.8 + 0.8 u) size, starting on the
// circle of (0.7 + 0.2 u) size around the position and flying outward and
// (2 + u) size up along its own length, turned to the camera, living
// (0.4 + 0.2 u) × `durationScale`; alpha 0.6 to 1 of full, fading in over
// 0.2 and out from 0.8 of its life. Null when it does not register.
CPrimitive* SpawnFlameWisp(runtime_t& runtime, const float position[3], double durationScale,
                           float size);

}  // namespace tavrin::effect
