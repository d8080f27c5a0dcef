#pragma once

// The holder of the field material effect "NormalMap": the effect, the
// technique a material draws with, and the two sizes whose ratio is the
// reflection's aspect. A material's draw brackets its subset with Begin
// (technique and pass 0), SetParameters (everything the technique reads,
// from the device's state and the material's textures) and End.
//
// User-interface thread only, inside the frame's draw.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "platform/win32_types.h"

class D3DApplication;
class D3DEffect;
class D3DTexture;
namespace gfx {
class Device;
}

// The techniques of the field material effect, by index.
enum FIELD_TECHNIQUE : std::int32_t {
    FIELD_TECHNIQUE_DEFAULT = 0,      // "DefaultMap"
    FIELD_TECHNIQUE_DEFAULT2 = 1,     // "DefaultMap2"
    FIELD_TECHNIQUE_NORMAL = 2,       // "NormalMap"
    FIELD_TECHNIQUE_PARALLAX = 3,     // "ParallaxMap"
    FIELD_TECHNIQUE_REFLECT = 4,      // "ReflectMap"
    FIELD_TECHNIQUE_WATER = 5,        // "WaterMap"
    FIELD_TECHNIQUE_UNDER = 6,        // "UnderMap"
    FIELD_TECHNIQUE_WATER_UNDER = 7,  // "WaterUnderMap"
    FIELD_TECHNIQUE_COUNT = 8,
};

// The technique names, by index.
extern const char* const kFieldTechniqueNames[FIELD_TECHNIQUE_COUNT];

// "LightObj": eight lights of 104 bytes each, in the layout of D3DLIGHT9.
inline constexpr std::size_t kLightObjBytes = 8 * 104;

struct SFieldShader {
    // Technique 2, no effect, sizes 0. Draws through the device of `owner`
    // (its lights, material, transforms and render states; the adapter's
    // active-light limit).
    explicit SFieldShader(D3DApplication& owner);

    // Selects technique `index` of the table (stored as the current one
    // first) and begins the effect and its pass 0. E_FAIL for an index
    // outside the table, a technique the effect lacks, or no effect; else
    // the first failure of the begin and the pass, or 0.
    HRESULT Begin(std::int32_t index);

    // Every parameter of one draw, then commits them:
    //   "mWV" = world x view; "vEyePos" = the eye in object space;
    //   "AmbientColor" = the ambient render state / 255 while lighting is
    //   on, else 0; "LightObj" (LightObjects); "Material" = the device's
    //   material; "LightSpecular" and "Power" = its specular colour and
    //   power while lighting is on, else 0; "vFog" = (end / (end - start),
    //   -1 / (end - start), 0, 0) while fog is on (linear fog factor x + y x
    //   distance), else 0; "DecaleTex" = `decal`; "mTex0", "mTex1" = the
    //   texture transforms of stages 0 and 1 while their flags are set,
    //   else identity.
    //   Only with a technique other than "DefaultMap" and "DefaultMap2":
    //   "NormalMap" when `normal_map` is given; "WaterWave" = `water_wave`
    //   when `reflect_map` or `cube_map` is; "ReflectMap" and "Aspect" =
    //   size 2 / size 1 when `reflect_map` is; "ReflectEnable";
    //   "CubeMap" when given and "CubeEnable"; "UnderMap" and "UnderWave"
    //   = `under_wave` when `under_map` is; "HeightScale" = `height_scale`.
    // E_FAIL without an effect or a device; else the commit's result.
    HRESULT SetParameters(const D3DTexture* decal, const D3DTexture* normal_map,
                          const D3DTexture* reflect_map, const D3DTexture* cube_map,
                          const D3DTexture* under_map, float water_wave, float under_wave,
                          float height_scale);

    // Ends pass 0, then the effect (the device layer's current-effect
    // record cleared under the resource lock when it is this effect); the
    // end's result, E_FAIL without an effect.
    HRESULT End();

    // The reflection's aspect as "Aspect" sends it: size 2 / size 1, and 1
    // while size 1 is 0 (the sizes start at 0, and 0 / 0 is no aspect).
    float ReflectAspect() const;

    Ref<D3DEffect> effect;  // "NormalMap"
    std::int32_t technique = FIELD_TECHNIQUE_NORMAL;
    std::uint32_t sizes[2] = {0, 0};

private:
    D3DApplication& owner_;
};

namespace tavrin::field {

// "LightObj" for a draw whose world transform is `world`: the device's
// lights 0..7 in object space. A light that is off, at or above the
// adapter's active-light limit (`most_lights`) or unreadable is sent
// disabled: type 0x7fffffff, attenuation (1, 0, 0), all else 0. An enabled
// one has its direction (unit length) and position taken through the
// inverse of `world` (the identity when it has none); with lighting off its
// diffuse colour is white and its specular and ambient colours zero. Then,
// by type: point lights without direction, range 1 and no falloff or cone;
// spot lights with attenuation (1, 0, 0); directional lights without
// position, range or falloff, attenuation (1, 0, 0), and theta, phi (1, 0)
// with lighting on, (0, 1) with it off; any other type disabled but for its
// colours. Bytes in the layout of D3DLIGHT9, little-endian.
std::array<std::uint8_t, kLightObjBytes> LightObjects(gfx::Device& device, const D3DXMATRIX& world,
                                                      std::uint32_t most_lights, bool lighting);

}  // namespace tavrin::field
