// Light effects and handing them device lights.

#include "effect/runtime/effect_light.h"

#include <algorithm>
#include <cfloat>

#include "device/gfx/gfx.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// Lets effects add lights to the fixed-function device. A light joins runtime.lights when
// constructed and leaves it when destroyed; in between, its Update turns the fade level into range
// and attenuation, and ApplyEffectLights copies the result to a device light. An auto light is a
// separate timer that finds its light through a handle and starts the fade-out when the hold ends.
// The device's own enable flags serve as the record of which indexes are taken.
gfx::Device* light_device(runtime_t& runtime) {
    effect_device_t* const owner = runtime.device();
    return owner != nullptr ? owner->draw_device() : nullptr;
}

// The first index from 1 below `limit` whose light is not enabled; -1 when
// there is none.
std::int32_t free_light_index(gfx::Device& device, std::uint32_t limit) {
    for (std::uint32_t index = 1; index < limit; ++index) {
        std::int32_t enabled = 0;
        const HRESULT read = device.GetLightEnable(index, &enabled);
        // Direct3D 9 answers D3DERR_INVALIDCALL for an index that never had a light set, so that
        // index is usable. After other failures `enabled` is still 0, which also counts as free.
        if (read != D3DERR_INVALIDCALL && enabled != 0)
            continue;
        return static_cast<std::int32_t>(index);
    }
    return -1;
}

}  // namespace

namespace efEffect {

CLight::CLight(runtime_t& runtime, const float position[3], const float colour[4], float strength,
               double fadeIn)
    : CEffect(runtime, 16, 1, 1, 0.0, 1), strength(strength), fade_in(fadeIn) {
    const call_scope_t reported(runtime, this, "CLight", position, colour, strength, fadeIn);
    light.Type = D3DLIGHT_POINT;
    light.Falloff = 1.0f;
    // Huge attenuations make the light contribute practically nothing until an Update gives it a
    // real range.
    light.Attenuation0 = FLT_MAX;
    light.Attenuation1 = FLT_MAX;
    light.Attenuation2 = FLT_MAX;
    light.Position = D3DVECTOR{position[0], position[1], position[2]};
    const D3DCOLORVALUE value{colour[0], colour[1], colour[2], colour[3]};
    light.Diffuse = value;
    light.Specular = value;
    light.Ambient = value;
    // The list holds plain pointers, so the destructor must take this one out or ApplyEffectLights
    // would follow a dangling pointer.
    runtime.lights.push_back(this);
}

CLight::~CLight() {
    std::vector<CLight*>& lights = runtime().lights;
    lights.erase(std::remove(lights.begin(), lights.end(), this), lights.end());
    // Disabling the device light is also what makes its index available to another effect light.
    if (device_index >= 0) {
        if (gfx::Device* const device = light_device(runtime()))
            device->LightEnable(static_cast<std::uint32_t>(device_index), 0);
        device_index = -1;
    }
}

bool CLight::Update(double) {
    float level = 0.0f;
    // A fade-out takes precedence over the fade-in, and `time` then counts from the start of the
    // fade-out.
    if (fade_out != 0.0) {
        if (time > fade_out)
            return ending == 0;
        level = 1.0f - static_cast<float>(std::min(1.0, time / fade_out));
    } else if (fade_in == 0.0) {
        return true;
    } else {
        level = static_cast<float>(std::min(1.0, time / fade_in));
    }
    fade_level = level;
    const float f = curve(level) * strength;
    // Direct3D ignores range and attenuation for directional lights, so just fade_level is kept up
    // to date for them.
    if (light.Type == D3DLIGHT_DIRECTIONAL)
        return true;
    // With attenuation factor 1, f = 1 gives range 9.87 and attenuations of 6.28; f = 2 doubles
    // the range and cuts both to 1.57. Zero is handled apart because f² is a divisor.
    if (f != 0.0f) {
        light.Attenuation0 = 1.0f;
        light.Range = f * 9.869605f;
        light.Attenuation1 = 6.2831855f / (f * f);
        light.Attenuation2 = light.Attenuation1 * attenuation_factor;
    } else {
        light.Range = 0.0f;
        light.Attenuation0 = FLT_MAX;
        light.Attenuation1 = FLT_MAX;
        light.Attenuation2 = FLT_MAX;
    }
    return true;
}

CAutoLight::CAutoLight(runtime_t& runtime, double holdEnd, double fadeOut)
    : CEffect(runtime, 16, 1, 1, 0.0, 1), hold_end(holdEnd), fade_out(fadeOut) {
    const call_scope_t reported(runtime, this, "CAutoLight", holdEnd, fadeOut);
}

bool CAutoLight::Update(double) {
    if (time < hold_end)
        return true;
    // The light may have ended before the hold did, so the handle is checked before its pointer is
    // used.
    if (IsEffectAlive(runtime(), light)) {
        // The handle names a live CLight: only SpawnAutoLight fills it.
        auto* const target = const_cast<CLight*>(static_cast<const CLight*>(light.effect));
        target->fade_out = fade_out;
        target->ending = 1;
        // Sets the clock back to where the fade-out has the level already reached. A level of 0.6
        // with a 0.5 s fade-out gives time 0.2, and the light's Update then computes 1 - 0.2 / 0.5
        // = 0.6, so the brightness does not jump.
        target->time = (1.0 - static_cast<double>(target->fade_level)) * fade_out;
    }
    // The light finishes its fade by itself once it has been handed over.
    return false;
}

}  // namespace efEffect

efEffect::CAutoLight* SpawnAutoLight(runtime_t& runtime, const float position[3],
                                     const float colour[4], float strength, double fadeIn,
                                     double hold, double fadeOut) {
    const call_scope_t reported(runtime, "SpawnAutoLight", position, colour, strength, fadeIn, hold,
                                fadeOut);
    auto* const automatic = new efEffect::CAutoLight(runtime, fadeIn + hold, fadeOut);
    auto* const light = new efEffect::CLight(runtime, position, colour, strength, fadeIn);
    automatic->light = light->handle();
    return automatic;
}

void ApplyEffectLights(runtime_t& runtime) {
    gfx::Device* const device = light_device(runtime);
    if (device == nullptr)
        return;
    // If the capabilities cannot be read the limit stays 0: no new index is given out, but lights
    // that already have one are still refreshed.
    std::uint32_t limit = 0;
    D3DCAPS9 caps{};
    if (SUCCEEDED(device->GetDeviceCaps(&caps)))
        limit = caps.MaxActiveLights;
    for (efEffect::CLight* const light : runtime.lights) {
        if (light->device_index >= 0) {
            const auto index = static_cast<std::uint32_t>(light->device_index);
            // Sent again on each call because Update changes range and attenuation. A light that
            // loses its index here looks for a new one at the next call.
            if (FAILED(device->SetLight(index, &light->light)) ||
                FAILED(device->LightEnable(index, 1)))
                light->device_index = -1;
            continue;
        }
        const std::int32_t index = free_light_index(*device, limit);
        if (index < 0)
            continue;
        const auto slot = static_cast<std::uint32_t>(index);
        // The index is kept only when both calls succeed. Enabling it also makes free_light_index
        // pass over it for the next light in this loop.
        if (SUCCEEDED(device->SetLight(slot, &light->light)) &&
            SUCCEEDED(device->LightEnable(slot, 1)))
            light->device_index = index;
    }
}

}  // namespace tavrin::effect
