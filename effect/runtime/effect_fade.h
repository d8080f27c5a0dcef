#pragma once

// The full-screen colour fade and the field-fade timer effect.
//
//   SpawnScreenFade(runtime, 0x80000000, 2.0, 0.25, 0.75);  // half black
//
// User-interface thread only.

#include <cstdint>

#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {
namespace efEffect {

// A colour over the whole target (category 8, draw mask 1) whose alpha
// rises over the first `riseEnd` of its duration, holds until `fallStart`
// and falls to 0 at the end.
class CScreenFade final : public CEffect {
public:
    static constexpr std::int32_t kBlendAlpha = 2;   // SRCALPHA / INVSRCALPHA
    static constexpr std::int32_t kBlendAdd = 5;     // SRCALPHA / ONE
    static constexpr std::int32_t kBlendDarken = 6;  // ZERO / INVSRCCOLOR, premultiplied

    // Registered; blend mode kBlendAlpha; the envelope's fractions are the
    // doubles narrowed to float.
    CScreenFade(runtime_t& runtime, std::uint32_t argb, double duration, double riseEnd,
                double fallStart);

    // Alive while time < duration.
    bool Update(double dt) override;
    // Fills the target with the colour at the envelope's alpha, with stage 0
    // MODULATE, no depth test or depth writes and the blend mode's factors
    // (all restored afterwards).
    bool Draw() override;

    // The envelope's level 0..1 at the current time.
    float Level() const;

    double duration;
    std::uint32_t colour;
    std::int32_t alpha;  // the colour's alpha byte
    std::int32_t blend_mode = kBlendAlpha;
    // TrackFadeInHoldOut with CurveLinear: block 1 the rise end, block 2
    // the fall start.
    BillboardTrack<1> envelope;
};

// A timer that draws nothing (category 16): alive while time < delay, then
// while (time - delay) / duration, capped at 1, is below 1; dead at the
// delay when the duration is 0. The field renderer reads its level.
class CFieldFade final : public CEffect {
public:
    CFieldFade(runtime_t& runtime, double duration, float level, double delay);

    bool Update(double dt) override;

    double duration;
    double delay;
    float factor = 1.0f;
    float level;
};

}  // namespace efEffect

// A registered screen fade (update group 2 inside the spawn scope, else 1).
efEffect::CScreenFade* SpawnScreenFade(runtime_t& runtime, std::uint32_t argb, double duration,
                                       double riseEnd, double fallStart);

// A registered field fade with factor 1; null when duration and delay are
// both 0.
efEffect::CFieldFade* SpawnFieldFade(runtime_t& runtime, double duration, float level,
                                     double delay);

}  // namespace tavrin::effect
