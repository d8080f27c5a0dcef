#pragma once

// Spells:
//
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
// Beside them the flame strip the meteors shed. Every effect is in
// category 16, update group 1 (2 inside the runtime's spawn scope), draw
// mask 1, and registers itself; random values come from the runtime's
// presentation state in the order each function lists.
//
//   new efEffect::CLimeBomb(runtime, position, 17.0f, 3.0);
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/effect.h"

namespace tavrin::effect {

class CEffectBeam;
class CPrimitive;

namespace efEffect {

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

// One flame strip: an "effect06" primitive in category 5 of half width
// (0.02 + 0.04 u) size and half length (0.8 + 0.8 u) size, starting on the
// circle of (0.7 + 0.2 u) size around the position and flying outward and
// (2 + u) size up along its own length, turned to the camera, living
// (0.4 + 0.2 u) × `durationScale`; alpha 0.6 to 1 of full, fading in over
// 0.2 and out from 0.8 of its life. Null when it does not register.
CPrimitive* SpawnFlameWisp(runtime_t& runtime, const float position[3], double durationScale,
                           float size);

}  // namespace tavrin::effect
