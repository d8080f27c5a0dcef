#pragma once

// Healing and enchantment:
//
//   efEffect::CHeal          two streams of light spiralling up around a
//                            unit for 0.7 s, plain ("ball_05") or sparkling
//                            ("cross_00"); the sparkling style bursts into
//                            32 crosses at the top and may go on with
//                            pairs of cross flashes 0.05 s apart
//   efEffect::CSimpleHeal    crosses falling around a unit for 0.4 s with
//                            two steps of cross flashes (not registered)
//   efEffect::CEffectEnchant streaks shooting up and out from a unit every
//                            0.05 s until its owner deletes it (not
//                            registered)
//   efEffect::CHealing       twinkling crosses spiralling up and sinking,
//                            a fountain of crosses at 7/15 s and, for the
//                            stronger heals, pairs of cross flashes
//   efEffect::CAreaHealing   blue crosses rising and flickering in a
//                            cylinder for 7/15 s, then a central flash
//                            and six bursts of cross flashes 0.05 s apart
//   efEffect::CPointCure     light rings spinning round a point for 0.3 s,
//                            then at 0.4 s sparks and one or two crosses
//   efEffect::CCombo         a burst of light: a ground ring, rising
//                            streaks, four narrowing cylinders and three
//                            rings; ends at 0.4 s
//   efEffect::CAria          an aura of sparks in three colours with
//                            pulsing circles for its duration
//
// The registered ones take update group 2 inside the runtime's spawn scope
// and 1 outside it, draw mask 1. Their owners may move them with
// SetPosition: what they spawn afterwards starts at the new point, what is
// already out stays. Random values come from the runtime's presentation
// state in the order each function lists.
//
//   new efEffect::CHeal(runtime, position, 0xC85050F0u, 1.0f, 1.0f, 2, true);
//
// User-interface thread only.

#include <cstdint>

#include "device/effect_request.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;

namespace efEffect {

// Category 16, registered (mode 1). Plays "ef071".
class CHeal final : public CEffect {
public:
    // Holds "cross_00", "cross_01" and "circle_01" for its life.
    CHeal(runtime_t& runtime, const float position[3], std::uint32_t colour, float height,
          float particleSize, std::int32_t flashesToMake, bool sparkling);
    ~CHeal() override;

    void SetPosition(const float position[3]) override;
    // 0 stops it at its next update.
    void SetParam3(std::uint32_t value) override;
    // Phase 0: two particles per 0.02 s step on the spiral (radius 3 height
    // narrowing to 0, height 5 height, two turns in 0.7 s); from 0.7 s the
    // plain style ends, the sparkling one bursts and ends, or with flashes
    // to make plays "ef108" and restarts its clock for phase 1: two cross
    // flashes per 0.05 s step until that many steps are made.
    bool Update(double dt) override;

    CResourceHolder resources;
    std::int32_t phase = 0;
    float position[3];
    float height;
    float particleSize;
    std::uint32_t colour;
    std::uint32_t colourRGB;
    std::int32_t alpha;
    std::int32_t flashesToMake;
    std::int32_t flashesMade = 0;
    std::uint8_t sparkling;
    std::uint8_t stopped = 0;

private:
    void spiral_step(double instant);
    void burst();
};

// Category 16, update mask 1, draw mask 1, not registered: its owner steps
// and deletes it.
class CSimpleHeal final : public CEffect {
public:
    CSimpleHeal(runtime_t& runtime, const float position[3], float scale);

    void SetPosition(const float position[3]) override;
    // 0 stops it at its next update.
    void SetParam3(std::uint32_t value) override;
    // One falling cross per 0.01 s step; while flashes made < flashes to
    // make, two cross flashes per 0.1 s step. False from 0.4 s.
    bool Update(double dt) override;

    float position[3];
    float scale;
    std::uint32_t colourRGB = 0x5050F0u;
    std::int32_t alpha = 200;
    std::int32_t flashesToMake = 2;
    std::int32_t flashesMade = 0;
    std::uint8_t stopped = 0;
};

// Category 5, not registered: its owner steps and deletes it.
class CEffectEnchant final : public CEffect {
public:
    CEffectEnchant(runtime_t& runtime, float size, const float position[3], std::uint32_t colour);

    void SetPosition(const float position[3]) override;
    // SpawnEnchantStreak (position, colour, size, size) per 0.05 s step.
    // True: it lasts until its owner deletes it.
    bool Update(double dt) override;

    float position[3];
    float size;
    std::uint32_t colour;  // RGB 0: rainbow streaks
};

// Category 16, registered (mode 1). Plays "ef071".
class CHealing final : public CEffect {
public:
    // Cross size L = baseSize (1 + max(0, spread - 3) / 6). Holds
    // "cross_00", "cross_01" and "circle_01" for its life.
    CHealing(runtime_t& runtime, const float position[3], float baseSize, std::uint32_t colour,
             std::int32_t flashSteps, float flashSize, float spread, float height);
    ~CHealing() override;

    void SetPosition(const float position[3]) override;
    // The alpha of later crosses; 0 stops it at its next update.
    //
    // Mended: a value past 255 made the twinkling alpha's product overflow;
    // the alpha is held to 0..255.
    void SetParam3(std::uint32_t value) override;
    // The spiral per 1/150 s step while the flash clock is 0 (two turns up
    // to the height in 7/15 s, narrowing to 0); 32 crosses bursting from
    // the top at 7/15 s, then the end without flash steps, else a large
    // flash with "ef112" (flash size > 0) or "ef108", and two cross flashes
    // per 0.05 s of the flash clock until the flash steps are made.
    bool Update(double dt) override;

    CResourceHolder resources;
    float position[3];
    float spread;
    float height;
    float crossSize;
    std::uint32_t colourRGB;
    std::int32_t alpha;
    double flashClock = 0.0;
    std::int32_t flashSteps;
    std::int32_t flashStepsMade = 0;
    float flashSize;

private:
    void spiral_step(double instant);
    void burst();
};

// Category 16, registered (mode 1). Plays "ef071". Draws nothing itself.
class CAreaHealing final : public CEffect {
public:
    // Cross scale = (max(0, radius - 3) / 6 + 1) × size factor; a flash
    // size of 0 or less makes no central flash. Holds "cross_00",
    // "cross_01" and "circle_01" for its life.
    CAreaHealing(runtime_t& runtime, const float position[3], float radius, float height,
                 float sizeFactor, float flashSize);
    ~CAreaHealing() override;

    // The centre of the base; crosses already out stay where they are.
    void SetPosition(const float position[3]) override;
    // The alpha of later crosses (SetAlpha); 0 hides them, the area runs on.
    //
    // Mended: a value past 255 made the twinkling alpha's product overflow;
    // the alpha is held to 0..255.
    void SetParam3(std::uint32_t value) override;
    // Two rising crosses per 1/150 s while the step starts before 7/15 s;
    // at 7/15 s the end without bursts, else the central flash with "ef112"
    // (or "ef108" without one); then two cross flashes per 0.05 s of the
    // burst clock, false with the last burst.
    bool Update(double dt) override;

    CResourceHolder resources;
    float position[3];
    float radius;
    float height;
    float crossScale;
    std::uint32_t colourRGB = 0x6464C8u;
    std::int32_t alpha = 200;
    std::uint8_t sounds = 1;
    double burstClock = 0.0;
    std::int32_t bursts = 6;
    std::int32_t burstsDone = 0;
    float flashSize;

private:
    void rising_cross();
    void burst();
};

// Category 16, registered (mode 1). Plays "ef70z".
class CPointCure final : public CEffect {
public:
    CPointCure(runtime_t& runtime, const float position[3], std::uint32_t colour,
               std::uint8_t ringFlag, float crossScale, float size);

    void SetPosition(const float position[3]) override;
    // The colour's alpha byte = the value's low byte.
    void SetParam3(std::uint32_t value) override;
    // A tilted "wind_00" ring per 0.03 s step while time < 0.3; in the
    // update that reaches 0.4 s 32 sparks, a cross (two and a "circle_30"
    // ring with the ring flag), "ef014" or "ef228" 0.1 s late, and false.
    bool Update(double dt) override;

    float position[3];
    float size;
    std::uint32_t colour;
    std::uint8_t ringFlag;
    float crossScale;
};

// Category 16, registered (mode 1).
class CCombo final : public CEffect {
public:
    // The position is raised by 0.3; everything it spawns goes into
    // `category`.
    CCombo(runtime_t& runtime, float size, const float position[3], std::uint32_t colour,
           std::uint32_t streakColour, bool withSound, std::int32_t category);

    // First update: a "circle_02" ground ring (and "ef802" with sound).
    // Then a streak per 0.02 s step, a "circle_18" flare and a cylinder per
    // 0.1 s step up to four, a floor ring and a ring cylinder per 0.07 s
    // step up to three. False with the fourth cylinder.
    bool Update(double dt) override;

    double duration = 0.35;
    float position[3];
    float size;
    std::uint32_t colour;
    std::uint32_t streakColour;
    std::int32_t drawCategory;
    std::int32_t cylindersMade = 0;
    std::int32_t ringsMade = 0;
    std::uint8_t withSound;
    std::uint8_t started = 0;

private:
    void streak();
    void cylinder();
    void ring();
};

// Category 16, registered (mode 1). Plays "ef805".
class CAria final : public CEffect {
public:
    // The position's z is lowered by 1; size = 0.75 × `size`.
    CAria(runtime_t& runtime, const float position[3], std::uint32_t firstColour,
          std::uint32_t secondColour, std::uint32_t thirdColour, double duration, float size);

    // Copies the position as given (without the constructor's lowering).
    void SetPosition(const float position[3]) override;
    // The strength, the float of the value's bits.
    void SetParam1(std::uint32_t value) override;
    // The alpha of later sparks and circles.
    //
    // Mended: a value past 255 made the sparks' alpha product overflow and
    // spill into the circles' colour; the alpha is held to 0..255.
    void SetParam3(std::uint32_t value) override;
    // Circles on when `first` is not 0.
    void SetOption1(std::uint32_t first, std::uint32_t second) override;
    // A "circle_17" circle per 0.2 s step while circles are on and 0.3 <
    // time < duration - 0.1; three sparks per 0.03 s step. False from the
    // duration on.
    bool Update(double dt) override;

    CResourceHolder resources;
    double duration;
    float position[3];
    float size;
    float strength = 1.0f;
    std::uint32_t colours[3];
    std::int32_t alpha = 255;
    std::uint8_t circlesOn = 1;
};

}  // namespace efEffect

// One streak of the enchantment: a "ball_02" primitive in category 5 that
// flies up and out from a point on the circle of up to `radius` round the
// position, 0.4 s. A colour of RGB 0 takes the next rainbow colour (its
// alpha kept).
void SpawnEnchantStreak(runtime_t& runtime, const float position[3], std::uint32_t colour,
                        float radius, float size);
// The seven rainbow colours in the order the streaks take them, and the
// runtime's index into them (shared by every streak of the runtime).
std::uint32_t EnchantRainbowColour(std::uint32_t index);
// Starts the rainbow again at its first colour (for traces and tests).
void ResetEnchantRainbow(runtime_t& runtime);

// A purple CHealing of base size 1, six flash steps, flash size 3.6 t,
// spread t and height 2 t.
efEffect::CHealing* SpawnPurpleHealing(runtime_t& runtime, const float position[3], float t);

// A CAreaHealing of radius `scale`, size factor 1 and flash size
// 1.2 × scale.
efEffect::CAreaHealing* SpawnAreaHealing(runtime_t& runtime, const float position[3], float scale,
                                         float height);
// A healing area of radius `size` and height `height` with three "leaf00"
// fountains 0.2 s apart.
void SpawnLeafHealing(runtime_t& runtime, const float position[3], float size, float height);
// A CHealing of spread `scale`, base size 0.9, no flash steps and no flash,
// blue (0xC86464C8) or purple (0xC8A050F0).
efEffect::CHealing* SpawnBlueHealing(runtime_t& runtime, const float position[3], float scale,
                                     float height);
efEffect::CHealing* SpawnPurpleHealingNoBurst(runtime_t& runtime, const float position[3],
                                              float scale, float height);
// Forty light drops falling over 1.6 s and forty sparkling crosses, each
// 0.02 s after the one before, over the disc of 1.3 × scale, and a purple
// CHealing (as SpawnPurpleHealingNoBurst) 0.3 s late.
void SpawnHealingRain(runtime_t& runtime, const float position[3], float scale, float height);

// The aria's colours by type (1..7; any other white), RGB only.
void AriaColours(std::int32_t type, std::uint32_t out[3]);
// A CAria of the type's colours.
efEffect::CAria* SpawnAriaByType(runtime_t& runtime, const float position[3], std::int32_t type,
                                 float size, double duration);
// SpawnAriaByType with the request's position, type = its first value
// truncated (held to 0..1000; NaN and infinities 0), size = its scale and
// duration = its second value, or 1.2 when that is 0.
efEffect::CAria* SpawnAriaFromRequest(runtime_t& runtime, const EffectRequest& request);

}  // namespace tavrin::effect
