#pragma once

// The point lights that effects add to the fixed-function lighting. A light
// effect holds a D3DLIGHT9 whose range and attenuation follow its fade
// level; ApplyEffectLights gives every live light a free device light
// (never index 0, which belongs to the scene) before the draw passes.
//
//   SpawnAutoLight(runtime, position, colour, 1.0f, 0.2, 1.0, 0.5);
//
// User-interface thread only.

#include <cstdint>

#include "device/gfx/d3d_records.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect.h"

namespace tavrin::effect {
namespace efEffect {

// A light (category 16) in the runtime's light list while it lives.
class CLight final : public CEffect {
public:
    // Registered and appended to the light list: index -1, a point light
    // (falloff 1, attenuations FLT_MAX) at `position` with `colour` as its
    // diffuse, specular and ambient colours; attenuation factor 1, level 0,
    // no fade-out, CurveLinear.
    CLight(runtime_t& runtime, const float position[3], const float colour[4], float strength,
           double fadeIn);
    // Leaves the light list and disables its device light when it has one.
    ~CLight() override;

    // Fades in over the fade-in time, or out over the fade-out time once
    // one is set; f = curve(level) × strength gives Range f × 9.869605,
    // Attenuation0 1, Attenuation1 6.2831855 / f², Attenuation2
    // Attenuation1 × the factor (f = 0: range 0, attenuations FLT_MAX).
    // Past the fade-out time it ends when `ending` is set.
    bool Update(double dt) override;

    D3DLIGHT9 light{};
    std::int32_t device_index = -1;  // -1: no device light
    float strength;
    float attenuation_factor = 1.0f;
    float fade_level = 0.0f;
    double fade_in;
    double fade_out = 0.0;
    std::uint8_t ending = 0;
    curve_t curve{CurveLinear};
};

// Holds a light at full strength until fade-in + hold, then hands it its
// fade-out (from the level it reached) and ends (category 16).
class CAutoLight final : public CEffect {
public:
    CAutoLight(runtime_t& runtime, double holdEnd, double fadeOut);

    bool Update(double dt) override;

    effect_handle_t light;
    double hold_end;
    double fade_out;
};

}  // namespace efEffect

// An auto light and its light, both registered (update group 2 inside the
// spawn scope, else 1); returns the auto light.
efEffect::CAutoLight* SpawnAutoLight(runtime_t& runtime, const float position[3],
                                     const float colour[4], float strength, double fadeIn,
                                     double hold, double fadeOut);

// For every light in list order: one with a device index sets it and
// enables it again (a failure drops the index); one without takes the first
// index from 1 below the device's MaxActiveLights that is not enabled (an
// index whose enable state cannot be read counts as free). Nothing without
// a device.
void ApplyEffectLights(runtime_t& runtime);

}  // namespace tavrin::effect
