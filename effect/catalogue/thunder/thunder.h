#pragma once

// Lightning:
//
//   efEffect::CThunder        thirty-five strikes rained on a 6 x 6 grid
//                             around a point, one every 0.01 s
//   efEffect::CThunderVolt    one strike from the sky with its ring, ball
//                             and, after a wait, the glow of the wait
//   efEffect::CLightningVolt  three running bolts shot sideways from a point
//                             (not the runtime's bolt of that name, which
//                             is tavrin::effect::CLightningVolt)
//   efEffect::CRailgun        a long scrolling beam with muzzle bursts
//
// A strike is three runtime volts between the same two points, one wide
// and two thin. The volts, the railgun and the thunder volt keep a private
// invisible billboard, the holder, that is never registered: its life is
// the effect's and its rectangle marks the effect on the screen. The
// holder-driven update steps it by the masked dt (HolderDrivenUpdate).
// Each effect takes update group 2 inside the runtime's spawn scope and 1
// outside it, draw mask 1; the registry deletes a registered effect when
// its update reports the end. Random values come from the runtime's
// presentation state in the order each function lists.
//
//   efEffect::CLightningVolt* volt = SpawnLightningSpray(runtime, request, 1);
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "device/effect_request.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {

class runtime_t;
class CLightningVolt;

// The holder-driven update: the holder's time grows by dt, or by 0 when
// the effect's update mask shares no bit with the runtime's run mask, and
// the holder updates with that step; the result is whether the holder
// lives. Without a holder the effect ends (false).
bool HolderDrivenUpdate(const CEffect& effect, CBillboard* holder, double dt);
// The holder's screen rectangle grown by half its height at the top and at
// the bottom (same width, twice as high).
screen_rect_t HolderRectTwiceHigh(const CBillboard& holder);
// The holder's screen rectangle widened by half its width on each side
// (same height, twice as wide).
screen_rect_t HolderRectTwiceWide(const CBillboard& holder);

// 2t below 0.5, 1 up to 0.85, then (1 - t) / 0.15.
float CurveRise50Fall85(double t);
// t / 0.05 below 0.05, 1 up to 0.9, then (1 - t) / 0.1.
float CurveRise5Fall90(double t);

namespace efEffect {

// Thirty-five strikes on a 6 x 6 grid of cells 6 units wide centred on the
// position (the centre cell, row 3 column 3, counts as struck from the
// start); each strike a bolt from `height` above its cell with a thunder
// ball, and a ring after every second strike. Category 16, registered.
class CThunder final : public CEffect {
public:
    CThunder(runtime_t& runtime, const float position[3], float height, float size, float ringSize);

    // One strike per 0.01 s crossed (not held back by the run mask): a free
    // cell found in up to 10000 random tries, else a random point within
    // 18 of the centre. False at once when the 36th cell is struck.
    bool Update(double dt) override;

    float position[3];
    float size;
    float ringSize;
    std::int32_t grid[36] = {};  // row-major; 1 = struck
    std::int32_t struck = 1;
    float height;
};

// A strike from 40 above the ground point, `delay` seconds late, with its
// ring, its ball and (for a delay) a glow that shows while it waits.
// Category 5, registered.
class CThunderVolt final : public CEffect {
public:
    // Tinted: blue-white; untinted: orange with "thunder_04" bolts.
    CThunderVolt(runtime_t& runtime, const float position[3], std::uint8_t tinted, double delay,
                 double startTime, float size);
    ~CThunderVolt() override;

    // The holder-driven update, the holder held back while its time is
    // negative (the effect lives meanwhile); ends with the holder, 1 s after
    // the delay.
    bool Update(double dt) override;
    // Once the holder's time is not negative, its rectangle twice as wide.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> holder;
    float position[3];
    float size;
    std::uint8_t tinted;
    double delay;
};

// Three running "thunder_04" bolts shot `length` units along `angle` in the
// ground plane, living 0.02 s per unit of length. Category 5; registered
// only when asked to: an unregistered volt belongs to its creator, who
// steps and deletes it (or activates it).
class CLightningVolt final : public CEffect {
public:
    CLightningVolt(runtime_t& runtime, const float position[3], float size,
                   std::uint8_t registerNow, double startTime, float angle, float length);
    ~CLightningVolt() override;

    // The holder-driven update.
    bool Update(double dt) override;
    // The holder's rectangle twice as high.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> holder;
    std::uint8_t registered;
};

// A beam 2 × `length` units long to the side of the muzzle (+x for a
// direction of 0 or more, -x below), `life` seconds, with a ring and a spinning cylinder
// at the muzzle every 0.05 s until 0.9 of the life. Category 16,
// registered.
class CRailgun final : public CEffect {
public:
    // Tinted: blue-violet and "beam_00"; untinted: orange and "beam_02".
    CRailgun(runtime_t& runtime, const float position[3], float width, std::uint8_t tinted,
             double life, float direction, float length);
    ~CRailgun() override;

    // The holder-driven update; bursts on the 0.05 s boundaries up to 0.9
    // of the life.
    bool Update(double dt) override;
    // The holder's rectangle twice as high.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    std::unique_ptr<CBillboard> holder;
    double life;
    float position[3];
    float direction;
    float length;
    float width;
    std::uint8_t tinted;

private:
    void burst();
};

}  // namespace efEffect

// Three runtime volts from `top` over the midpoint to `ground`, widths b,
// b / 2 and b / 2, default jitter and segment count, 1 s, pointed ends. The
// bolts in order (a bolt that did not register is skipped).
std::vector<CLightningVolt*> SpawnThunderStrike(runtime_t& runtime, const float top[3],
                                                const float ground[3], float b);
// A registered "circle_11" ring in category 5 growing to (size, size)
// along CurveRoot2, fading from 0.7 of the lifetime, drawn over the scene;
// false when it did not register.
bool SpawnThunderRing(runtime_t& runtime, const float position[3], std::uint32_t colour,
                      double lifetime, float size);
// "ef153" and a blue thunder ball of 1.5 size + 5.5 living 0.5 s.
void SpawnThunderFlash(runtime_t& runtime, const float position[3], float size);
// A shine, six short runs fanned about the position away from the
// request's angle (mirrored by side, 0.02 s apart by step) and a
// CLightningVolt of the request's scale, start time, angle and length p1.
// An unregistered volt (registerNow 0) belongs to the caller.
efEffect::CLightningVolt* SpawnLightningSpray(runtime_t& runtime, const EffectRequest& request,
                                              std::uint8_t registerNow);
// The railgun of the request: p1 its life D, a non-zero p2 the tinted
// colours. Seven sounds, two shines, trunc(max(1, 0.9 D / 0.2)) volleys
// (held to 0..1000) of six lightning runs 0.2 s apart, and the beam 1.0
// nearer in z, 150 long. Returns the railgun.
efEffect::CRailgun* SpawnRailgun(runtime_t& runtime, const EffectRequest& request);

}  // namespace tavrin::effect
