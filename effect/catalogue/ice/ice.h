#pragma once

// Ice:
//
//   efEffect::CIceNeedle   a row of ice needles started 0.18 s apart, each
//                          five "ice_00" crystal models growing out of the
//                          ground with two glows and two wind puffs; the
//                          models shatter into fragments and "ice_01"
//                          shards at the end of their 0.8 s life
//   efEffect::CIceSpecial  the covering column of the large ice burst
//
// Both keep invisible column billboards (never registered, no texture)
// whose only use is CollectScreenRects: the screen area the ice covers as
// it grows. Both take category 5, update group 2 inside the runtime's
// spawn scope and 1 outside it, draw mask 1. Random values come from the
// runtime's presentation state in the order each function lists.
//
//   EffectRequest request;        // position, scale, angle, first value
//   efEffect::CIceNeedle* row = SpawnIceNeedle(runtime, request);
//   row->Activate(5);             // or owned and stepped by the caller
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "device/effect_request.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_resources.h"

namespace tavrin::effect {

class runtime_t;
class CEffectModel;

namespace efEffect {

class CIceNeedle final : public CEffect {
public:
    // time = startTime; registered (mode 5) only when registerNow is not 0.
    // A count below 1 makes one needle. Holds "ice_00", "cross_00" and
    // "wind_00" for its life.
    CIceNeedle(runtime_t& runtime, const float origin[3], std::int32_t count,
               std::uint8_t registerNow, double startTime, float step, float size);
    ~CIceNeedle() override;

    // Advances the columns by the masked dt, starts the needles whose
    // interval mark the step passed (the first in the first update), and
    // from the needle life on asks for "ef095". False from (count - 1) ×
    // interval + needle life on.
    bool Update(double dt) override;
    // Every live column's screen rectangle, unshrunk.
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    double needleLife = 0.8;
    double interval = 0.18;
    CResourceHolder resources;
    float origin[3];
    float step;          // spacing factor; its sign gives the side
    float direction[3];  // (step, 3, 0) normalised: the needles' axis
    float size;          // the last needle's size
    std::uint32_t made = 0;
    std::uint32_t count;
    std::vector<std::unique_ptr<CBillboard>> columns;  // null after their end

private:
    void start_needle();
};

class CIceSpecial final : public CEffect {
public:
    // Not registered. top, height and width as SpawnIceSpecial works them
    // out.
    CIceSpecial(runtime_t& runtime, double startTime, double life, const float top[3], float height,
                float width);
    ~CIceSpecial() override;

    // Advances the column by the masked dt; makes it in the first update
    // (growing down from the top over 40 % of the life). False from the
    // life on.
    bool Update(double dt) override;
    void CollectScreenRects(std::vector<screen_rect_t>& rects) override;

    double life;
    float top[3];
    float height;
    float width;
    std::vector<std::unique_ptr<CBillboard>> columns;
};

}  // namespace efEffect

// sqrt(t / 0.2) while t < 0.2, then 1.
float CurveRoot2Fifth(double t);
// sqrt(t / 0.4) while t < 0.4, then 1.
float CurveRoot2TwoFifths(double t);

// The end hook of the needles' crystal models: shatters the model into
// fragments (power 13, life 1 s) and, for a strength (the hook's word)
// above 0, sends out two cross streaks and four "ice_01" shards. False:
// the model ends.
bool ShatterIceModel(CEffectModel& model);

// A row of |trunc(first value)| needles (held to 1..1000; NaN and
// infinities make one) along the request's angle, negated for a negative
// value; size the scale, from the request's time. Not registered.
efEffect::CIceNeedle* SpawnIceNeedle(runtime_t& runtime, const EffectRequest& request);
// Eighteen registered single needles in six rows (the lower 0.04 s later
// each) and three columns, and the unregistered covering column, which it
// returns.
efEffect::CIceSpecial* SpawnIceSpecial(runtime_t& runtime, const EffectRequest& request);

// The word a model's shatter strength is kept in: trunc(value), NaN and
// values below 0 as 0, past the range the largest word.
std::uint32_t ShatterStrength(float value);

}  // namespace tavrin::effect
