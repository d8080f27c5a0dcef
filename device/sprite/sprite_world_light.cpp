// The one normal through which a lit world sprite takes its brightness from
// the device's lights.

#include <algorithm>
#include <vector>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/sprite/sprite_world_local.h"

namespace {

constexpr std::uint32_t kLightSlots = 8;

// Built per light that counts, so the list can be sorted by weight before the blend.
struct CountedLight {
    float weight;
    D3DXVECTOR3 half;  // halfway between the light's direction and the view
};

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

}  // namespace

D3DXVECTOR3 SpriteLightNormal(gfx::Device* device, const D3DXVECTOR3& world,
                              const D3DXVECTOR3& eye) {
    const D3DXVECTOR3 to_eye = Normalized(eye - world);
    // Runs from the eye to the sprite, the same sense as the light's direction of travel, so each
    // half vector points away from the viewer.
    const D3DXVECTOR3 view = Normalized(world - eye);
    std::vector<CountedLight> lights;
    for (std::uint32_t i = 0; i < kLightSlots; ++i) {
        std::int32_t enabled = 0;
        D3DLIGHT9 light{};
        if (FAILED(device->GetLightEnable(i, &enabled)) || !enabled ||
            FAILED(device->GetLight(i, &light)))
            continue;
        const bool directional = light.Type == D3DLIGHT_DIRECTIONAL;
        float factor = 1.0f;
        if (!directional) {
            const D3DXVECTOR3 apart = D3DXVECTOR3(light.Position) - world;
            const float d = D3DXVec3Length(&apart);
            if (light.Range < d)
                continue;
            factor =
                1.0f / (light.Attenuation0 + light.Attenuation1 * d + light.Attenuation2 * d * d);
            // Written as a negated test so that NaN is skipped too.
            if (!(factor > 0.0f))
                continue;
        }
        const D3DCOLORVALUE& c = light.Diffuse;
        // Mean of the strongest and weakest channel: (1, 0.5, 0) gives 0.5.
        const float intensity = (std::max({c.r, c.g, c.b}) + std::min({c.r, c.g, c.b})) * 0.5f;
        const float weight = intensity * factor;
        // A NaN or vanishing weight counts as no light.
        if (!(intensity > 0.0f) || !(weight > 0.0f))
            continue;
        // From a light with a position, the light travels from that position to the sprite.
        const D3DXVECTOR3 direction =
            directional ? D3DXVECTOR3(light.Direction) : world - D3DXVECTOR3(light.Position);
        const D3DXVECTOR3 sum = (Normalized(direction) + view) * 0.5f;
        lights.push_back({weight, Normalized(sum)});
    }
    if (lights.empty())
        return to_eye;
    // Strongest first, which keeps the blend share below at one half or less; equal weights stay
    // in slot order.
    std::stable_sort(
        lights.begin(), lights.end(),
        [](const CountedLight& a, const CountedLight& b) { return a.weight > b.weight; });
    D3DXVECTOR3 n = lights[0].half;
    float running = lights[0].weight;
    for (std::size_t i = 1; i < lights.size(); ++i) {
        // Weights 4 and 2 give f = 2 / 4 / 2 = 0.25: the normal moves a quarter of the way and the
        // running weight becomes 3.5.
        const float f = lights[i].weight / running / 2.0f;
        if (!(running > 0.0f) || !(f > 0.0f))
            break;
        running += (lights[i].weight - running) * f;
        n = Normalized(n + (lights[i].half - n) * f);
    }
    // The blended vectors point away from the viewer, so the sign is turned to face the eye and
    // lights.
    return -n;
}
