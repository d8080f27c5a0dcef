// The field material effect's holder: techniques, and the parameters of one
// draw read from the device.

#include "field/render/field_shader.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_effect.h"

// Wraps the field's effect so that one mesh draw goes through Begin, SetParameters, the draw
// itself and End. Begin selects a technique by index, remembers it and opens pass 0. SetParameters
// then copies the device's current transforms, lights, material and fog into effect parameters,
// and uses the remembered technique to decide whether the map parameters apply. The device is
// therefore the source of most inputs: its states must already be set when SetParameters runs. The
// names below are looked up by technique index, so their order must match the FIELD_TECHNIQUE
// constants.
const char* const kFieldTechniqueNames[FIELD_TECHNIQUE_COUNT] = {
    "DefaultMap", "DefaultMap2", "NormalMap", "ParallaxMap",
    "ReflectMap", "WaterMap",    "UnderMap",  "WaterUnderMap",
};

namespace {

constexpr std::uint32_t kDisabledLight = 0x7FFFFFFFu;
// 26 words of 4 bytes: the type and 25 floats. PackLight writes exactly this much, and
// LightObjects steps through its buffer by it.
constexpr std::size_t kLightBytes = 104;

// One light in the layout of D3DLIGHT9: the type, the diffuse, specular
// and ambient colours, position, direction, range, falloff, the three
// attenuations, theta and phi.
void PackLight(const D3DLIGHT9& light, std::uint8_t* out) {
    std::uint32_t words[26];
    words[0] = static_cast<std::uint32_t>(light.Type);
    const float floats[25] = {
        light.Diffuse.r,    light.Diffuse.g,    light.Diffuse.b,    light.Diffuse.a,
        light.Specular.r,   light.Specular.g,   light.Specular.b,   light.Specular.a,
        light.Ambient.r,    light.Ambient.g,    light.Ambient.b,    light.Ambient.a,
        light.Position.x,   light.Position.y,   light.Position.z,   light.Direction.x,
        light.Direction.y,  light.Direction.z,  light.Range,        light.Falloff,
        light.Attenuation0, light.Attenuation1, light.Attenuation2, light.Theta,
        light.Phi};
    for (int i = 0; i < 25; ++i)
        words[i + 1] = std::bit_cast<std::uint32_t>(floats[i]);
    // Each word goes out low byte first, so a type of 3 becomes the bytes 3, 0, 0, 0.
    for (int i = 0; i < 26; ++i) {
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    }
}

// Fills a slot that has no usable light. The type matches none of the point, spot and directional
// cases, and everything else is zero except a constant attenuation of 1.
D3DLIGHT9 DisabledLight() {
    D3DLIGHT9 light{};
    light.Type = static_cast<D3DLIGHTTYPE>(kDisabledLight);
    light.Attenuation0 = 1.0f;
    return light;
}

D3DXMATRIX ShaderIdentity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// The device's texture transform of `stage` while its flags are set, else
// the identity.
D3DXMATRIX StageTransform(gfx::Device& device, std::uint32_t stage) {
    // The identity stays in place when the flags cannot be read or are 0, so a matrix left over on
    // a stage with its transform switched off does not reach the effect.
    D3DXMATRIX m = ShaderIdentity();
    std::uint32_t flags = 0;
    if (SUCCEEDED(device.GetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, &flags)) &&
        flags != 0)
        device.GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &m);
    return m;
}

D3DXVECTOR4 Vector(float x, float y, float z, float w) {
    return D3DXVECTOR4(x, y, z, w);
}

}  // namespace

namespace tavrin::field {

// Packs eight light slots, with positions and directions moved from world space into the object
// space of `world`. Slot i always holds device light i: an unusable light leaves a disabled entry
// and does not shift the later ones. The result must have room for 8 x 104 = 832 bytes.
std::array<std::uint8_t, kLightObjBytes> LightObjects(gfx::Device& device, const D3DXMATRIX& world,
                                                      std::uint32_t most_lights, bool lighting) {
    std::array<std::uint8_t, kLightObjBytes> bytes{};
    D3DXMATRIX inverse;
    // A world matrix without an inverse leaves the lights in world space.
    if (!D3DXMatrixInverse(&inverse, nullptr, &world))
        inverse = ShaderIdentity();
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::int32_t enabled = 0;
        D3DLIGHT9 light{};
        // The order matters: the index is checked against the device's limit first, and the light
        // is read only once it is known to be enabled.
        const bool usable = i < most_lights && SUCCEEDED(device.GetLightEnable(i, &enabled)) &&
                            enabled && SUCCEEDED(device.GetLight(i, &light));
        if (!usable) {
            PackLight(DisabledLight(), bytes.data() + i * kLightBytes);
            continue;
        }
        // With w = 0 the direction ignores the matrix's translation; with w = 1 the position takes
        // it in.
        const D3DXVECTOR4 direction(light.Direction.x, light.Direction.y, light.Direction.z, 0.0f);
        const D3DXVECTOR4 position(light.Position.x, light.Position.y, light.Position.z, 1.0f);
        D3DXVECTOR4 d, p;
        D3DXVec4Transform(&d, &direction, &inverse);
        D3DXVec4Transform(&p, &position, &inverse);
        D3DXVECTOR3 unit(d.x, d.y, d.z);
        // The inverse world matrix also carries scale: under a world scale of 2, (0, -1, 0)
        // becomes (0, -0.5, 0) and is brought back to unit length here. A zero direction has no
        // length to divide by and stays zero.
        if (D3DXVec3LengthSq(&unit) > 0.0f)
            D3DXVec3Normalize(&unit, &unit);
        light.Direction = {unit.x, unit.y, unit.z};
        light.Position = {p.x, p.y, p.z};
        // With lighting off, usable lights still keep their place and direction but carry plain
        // white diffuse and no specular or ambient.
        if (!lighting) {
            light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
            light.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
            light.Ambient = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        // Each type keeps only the fields that matter to it and gets fixed values in the rest, so
        // stale device values do not reach the effect.
        switch (light.Type) {
            case D3DLIGHT_POINT:
                light.Direction = {0.0f, 0.0f, 0.0f};
                light.Range = 1.0f;
                light.Falloff = 0.0f;
                light.Theta = 0.0f;
                light.Phi = 0.0f;
                break;
            // Range, falloff and both cone angles stay as the device has them; only the
            // attenuation is fixed, at a constant 1.
            case D3DLIGHT_SPOT:
                light.Attenuation0 = 1.0f;
                light.Attenuation1 = 0.0f;
                light.Attenuation2 = 0.0f;
                break;
            case D3DLIGHT_DIRECTIONAL:
                light.Position = {0.0f, 0.0f, 0.0f};
                light.Range = 0.0f;
                light.Falloff = 0.0f;
                light.Attenuation0 = 1.0f;
                light.Attenuation1 = 0.0f;
                light.Attenuation2 = 0.0f;
                // The effect reads these as "lit" and "unlit".
                light.Theta = lighting ? 1.0f : 0.0f;
                light.Phi = lighting ? 0.0f : 1.0f;
                break;
            // An unknown type becomes a disabled light that keeps only its three colours.
            default: {
                D3DLIGHT9 off = DisabledLight();
                off.Diffuse = light.Diffuse;
                off.Specular = light.Specular;
                off.Ambient = light.Ambient;
                light = off;
                break;
            }
        }
        PackLight(light, bytes.data() + i * kLightBytes);
    }
    return bytes;
}

}  // namespace tavrin::field

SFieldShader::SFieldShader(D3DApplication& owner) : owner_(owner) {}

HRESULT SFieldShader::Begin(std::int32_t index) {
    if (index < 0 || index >= FIELD_TECHNIQUE_COUNT)
        return E_FAIL;
    // Stored before the effect is checked, because SetParameters reads it to choose which
    // parameters to set.
    technique = index;
    gfx::Effect* fx = effect ? effect->effect.get() : nullptr;
    if (!fx)
        return E_FAIL;
    const D3DXHANDLE handle = fx->GetTechniqueByName(kFieldTechniqueNames[index]);
    if (!handle)
        return E_FAIL;
    HRESULT hr = fx->SetTechnique(handle);
    if (SUCCEEDED(hr))
        hr = effect->Begin();
    if (SUCCEEDED(hr))
        hr = fx->BeginPass(0);
    return FAILED(hr) ? hr : 0;
}

// Second size over first: sizes of 512 and 256 give 0.5.
float SFieldShader::ReflectAspect() const {
    // Both sizes start at 0; a first size of 0 is no ratio.
    if (sizes[0] == 0)
        return 1.0f;
    return static_cast<float>(sizes[1]) / static_cast<float>(sizes[0]);
}

// Call between Begin and End, since it depends on the technique Begin stored. Null textures are
// allowed; fails without an effect or a device.
HRESULT SFieldShader::SetParameters(const D3DTexture* decal, const D3DTexture* normal_map,
                                    const D3DTexture* reflect_map, const D3DTexture* cube_map,
                                    const D3DTexture* under_map, float water_wave, float under_wave,
                                    float height_scale) {
    gfx::Effect* fx = effect ? effect->effect.get() : nullptr;
    gfx::Device* device = owner_.device;
    if (!fx || !device)
        return E_FAIL;
    D3DXMATRIX world = ShaderIdentity();
    D3DXMATRIX view = ShaderIdentity();
    device->GetTransform(D3DTS_WORLD, &world);
    device->GetTransform(D3DTS_VIEW, &view);
    const D3DXMATRIX world_view = world * view;
    fx->SetMatrix("mWV", &world_view);

    D3DXMATRIX inverse;
    // The camera sits at the origin of view space, so sending that origin through the inverse
    // world-view matrix gives the eye in object space, the same space as the lights. Without an
    // inverse the eye stays at the object's origin.
    D3DXVECTOR4 eye(0.0f, 0.0f, 0.0f, 1.0f);
    if (D3DXMatrixInverse(&inverse, nullptr, &world_view)) {
        const D3DXVECTOR4 origin(0.0f, 0.0f, 0.0f, 1.0f);
        D3DXVec4Transform(&eye, &origin, &inverse);
    }
    fx->SetVector("vEyePos", &eye);

    std::uint32_t lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    std::uint32_t ambient = 0;
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    // The render state packs the colour as ARGB: 0x00FF8000 gives about (1, 0.5, 0). Alpha is
    // dropped.
    const D3DXVECTOR4 ambient_color =
        lighting ? Vector(static_cast<float>((ambient >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((ambient >> 8) & 0xFF) / 255.0f,
                          static_cast<float>(ambient & 0xFF) / 255.0f, 0.0f)
                 : Vector(0.0f, 0.0f, 0.0f, 0.0f);
    fx->SetVector("AmbientColor", &ambient_color);

    const std::array<std::uint8_t, kLightObjBytes> lights =
        tavrin::field::LightObjects(*device, world, owner_.caps.MaxActiveLights, lighting != 0);
    fx->SetValue("LightObj", lights.data(), static_cast<std::uint32_t>(lights.size()));

    D3DMATERIAL9 material{};
    device->GetMaterial(&material);
    const float material_words[17] = {material.Diffuse.r,  material.Diffuse.g,  material.Diffuse.b,
                                      material.Diffuse.a,  material.Ambient.r,  material.Ambient.g,
                                      material.Ambient.b,  material.Ambient.a,  material.Specular.r,
                                      material.Specular.g, material.Specular.b, material.Specular.a,
                                      material.Emissive.r, material.Emissive.g, material.Emissive.b,
                                      material.Emissive.a, material.Power};
    std::uint8_t material_bytes[sizeof material_words];
    std::memcpy(material_bytes, material_words, sizeof material_words);
    fx->SetValue("Material", material_bytes, sizeof material_bytes);
    const D3DXVECTOR4 specular =
        lighting ? Vector(material.Specular.r, material.Specular.g, material.Specular.b, 0.0f)
                 : Vector(0.0f, 0.0f, 0.0f, 0.0f);
    fx->SetVector("LightSpecular", &specular);
    fx->SetFloat("Power", lighting ? material.Power : 0.0f);

    std::uint32_t fog = 0;
    device->GetRenderState(D3DRS_FOGENABLE, &fog);
    D3DXVECTOR4 fog_values(0.0f, 0.0f, 0.0f, 0.0f);
    if (fog) {
        std::uint32_t start_bits = 0;
        std::uint32_t end_bits = 0;
        device->GetRenderState(D3DRS_FOGSTART, &start_bits);
        device->GetRenderState(D3DRS_FOGEND, &end_bits);
        // The device keeps these two floats as raw bits in integer render states, so they are
        // reinterpreted, not converted.
        const float start = std::bit_cast<float>(start_bits);
        const float end = std::bit_cast<float>(end_bits);
        // A fog that starts where it ends would divide by zero: a ramp of a
        // millionth of a unit stands for its step at the end.
        const float range = end - start != 0.0f ? end - start : 1e-6f;
        // For a distance d, x + y * d equals (end - d) / range. Start 10 and end 110 give (1.1,
        // -0.01): 1 at distance 10 and 0 at 110. With fog off the vector stays zero.
        fog_values = Vector(end / range, -1.0f / range, 0.0f, 0.0f);
    }
    fx->SetVector("vFog", &fog_values);

    fx->SetTexture("DecaleTex", decal ? decal->texture : nullptr);
    const D3DXMATRIX texture0 = StageTransform(*device, 0);
    const D3DXMATRIX texture1 = StageTransform(*device, 1);
    fx->SetMatrix("mTex0", &texture0);
    fx->SetMatrix("mTex1", &texture1);

    // The two default techniques skip the map parameters, which keep whatever an earlier draw set.
    if (technique != FIELD_TECHNIQUE_DEFAULT && technique != FIELD_TECHNIQUE_DEFAULT2) {
        if (normal_map)
            fx->SetTexture("NormalMap", normal_map->texture);
        if (reflect_map || cube_map)
            fx->SetFloat("WaterWave", water_wave);
        if (reflect_map) {
            fx->SetTexture("ReflectMap", reflect_map->texture);
            fx->SetFloat("Aspect", ReflectAspect());
        }
        // Set on every such draw, even to false: effect parameters persist, and the flag would
        // otherwise still be on from an earlier draw that had a reflection.
        fx->SetBool("ReflectEnable", reflect_map != nullptr);
        if (cube_map)
            fx->SetTexture("CubeMap", cube_map->texture);
        fx->SetBool("CubeEnable", cube_map != nullptr);
        if (under_map) {
            fx->SetTexture("UnderMap", under_map->texture);
            fx->SetFloat("UnderWave", under_wave);
        }
        fx->SetFloat("HeightScale", height_scale);
    }
    // The pass is already open, so changed parameters reach the device only through this call;
    // without it the draw would use the earlier values.
    return fx->CommitChanges();
}

// Closes in reverse order of Begin: the pass first, then the effect. Only the effect's result is
// returned.
HRESULT SFieldShader::End() {
    gfx::Effect* fx = effect ? effect->effect.get() : nullptr;
    if (!fx)
        return E_FAIL;
    fx->EndPass();
    return effect->End();
}
