#pragma once

// The field's two shader effects, written for this system as GLSL programs
// (device/gfx/gfx_program.h) with the parameters, techniques and passes
// that the field's code sets, and registered under their effect files'
// names (device/texture/shader_effects.h): the effect is made only when its
// file (file kind 12, "shader\NAME") exists.
//
// "ShadowMap", technique "RenderShadowScene":
//   pass 0 writes the light-space depth z / w of the casters ("mWVP";
//     "SceneTex" through "mTex0" gives the alpha that the alpha test cuts);
//   pass 1 gives the receivers' shadow term, LightAmbient where the shadow
//     map ("ShadowTex", "TexSize" texels, "mLVP", "Bias") holds a nearer
//     caster and 1 elsewhere, filtered over 2 x 2 texels ("mWV", "mP").
//   Parameters: "mLVP", "mWVP", "mWV", "mP", "mTex0", "mTex1", "SceneTex",
//   "ShadowTex", "TexSize", "Bias", "LightAmbient".
//
// "NormalMap", the field materials: techniques "DefaultMap" (the decal
// texture lit per pixel by "LightObj" in object space), "DefaultMap2" (the
// decal texture twice, through "mTex0" and "mTex1", alpha doubled per
// stage), "NormalMap" (normals from "NormalMap", tangents from the
// texture coordinates' slopes), "ParallaxMap" (the same with the texture
// coordinates shifted by the height in the normal map's alpha times
// "HeightScale"), "ReflectMap" (normal mapped, with the reflection target
// "ReflectMap" and the cube map "CubeMap" where enabled, both shifted by
// "WaterWave"), "WaterMap" (a water surface: the reflection over the decal
// colour by a Fresnel term), "UnderMap" (the under-water target "UnderMap"
// shifted by "UnderWave" behind the decal colour) and "WaterUnderMap"
// (both). Each draws one pass with "mWV" and "mP", applies the linear fog
// factor of "vFog" and the alpha test.
//   Parameters: "mWV", "mP", "vEyePos", "AmbientColor", "LightObj",
//   "Material", "LightSpecular", "Power", "vFog", "DecaleTex", "mTex0",
//   "mTex1", "NormalMap", "WaterWave", "ReflectMap", "Aspect",
//   "ReflectEnable", "CubeMap", "CubeEnable", "UnderMap", "UnderWave",
//   "HeightScale".

#include "base/files/file_kinds.h"
#include "base/ref.h"
#include "device/texture/shader_effects.h"

class D3DEffect;

namespace tavrin::field {

// The effect files' names (file kind 12).
inline constexpr char16_t kNormalMapEffect[] = u"NormalMap";
inline constexpr char16_t kShadowMapEffect[] = u"ShadowMap";

gfx::ShaderEffect NormalMapShaderEffect();
gfx::ShaderEffect ShadowMapShaderEffect();

// Registers both shader effects under their files' names.
void RegisterFieldEffects();

// The effect of file kind 12's `name` in `kinds`: the one already loaded
// from that path (one more reference), else a new one; none when it cannot
// be made (no file, no registered shader effect; logged by the loader).
Ref<D3DEffect> LoadFieldEffect(const ReadKindTable& kinds, const char16_t* name);

}  // namespace tavrin::field
