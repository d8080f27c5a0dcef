/*
 * Computes Direct3D's fixed-function vertex lighting and fog on the CPU. LightVertex moves the
 * vertex into camera space, sums the contributions of the lights that ShiningLights lets through,
 * and combines the sums with colours from the material or the vertex. It reads the packed rows of
 * CameraLightOf by index, so a change of row layout must be made in both. Fog is separate from
 * lighting: VertexFogDistance gives a distance and FogFactor turns a distance into a blend factor.
 */
#include "device/gfx/fixed_function_lighting.h"

#include <algorithm>
#include <cmath>

#include "device/gfx/device_state.h"

namespace gfx {
namespace {

// The colour is packed as ARGB from the high byte down: 0xFF804020 gives r 128/255, g 64/255, b
// 32/255 and a 1.
D3DCOLORVALUE ValueOf(D3DCOLOR c) {
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
            static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
            static_cast<float>(c >> 24) / 255.0f};
}

void Put(float row[4], float x, float y, float z, float w) {
    row[0] = x;
    row[1] = y;
    row[2] = z;
    row[3] = w;
}

void Put(float row[4], const D3DCOLORVALUE& c) {
    Put(row, c.r, c.g, c.b, c.a);
}

// A zero vector comes back unchanged, which avoids a division by zero when, say, the vertex sits
// exactly on the light.
D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
    const float length = D3DXVec3Length(&v);
    return length > 0.0f ? v * (1.0f / length) : v;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

D3DCOLORVALUE MaterialColor(ColorSource source, const D3DCOLORVALUE& material,
                            const LightingVertex& v) {
    switch (source) {
        case ColorSource::kDiffuse:
            return ValueOf(v.diffuse);
        case ColorSource::kSpecular:
            return ValueOf(v.specular);
        default:
            return material;
    }
}

}  // namespace

// Returns null for a usable light, otherwise the reason as a phrase. Directional lights pass at
// once because range, attenuation and cone do not apply to them.
const char* LightFault(const D3DLIGHT9& light) {
    if (light.Type == D3DLIGHT_DIRECTIONAL)
        return nullptr;
    if (!(light.Range > 0.0f))
        return "a range of 0";
    if (light.Attenuation0 == 0.0f && light.Attenuation1 == 0.0f && light.Attenuation2 == 0.0f)
        return "attenuation factors that are all 0";
    if (light.Type == D3DLIGHT_SPOT && light.Phi < light.Theta)
        return "a spot cone with phi below theta";
    return nullptr;
}

std::uint32_t ShiningLights(const DeviceState& state, std::uint32_t indices[8]) {
    std::uint32_t enabled[kMaxActiveLights];
    const std::uint32_t count = state.EnabledLights(enabled);
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!LightFault(state.light(enabled[i])))
            indices[n++] = enabled[i];
    }
    return n;
}

CameraLight CameraLightOf(const D3DLIGHT9& light, const D3DXMATRIX& view) {
    CameraLight out;
    Put(out.rows[0], light.Diffuse);
    Put(out.rows[1], light.Specular);
    Put(out.rows[2], light.Ambient);
    const D3DXVECTOR3 world_position(light.Position);
    D3DXVECTOR3 position;
    D3DXVec3TransformCoord(&position, &world_position, &view);
    Put(out.rows[3], position.x, position.y, position.z, light.Range);
    const D3DXVECTOR3 world_direction(light.Direction);
    D3DXVECTOR3 direction;
    // The position above goes through the full view matrix, but a direction must not pick up the
    // translation, so only the upper 3x3 part applies here.
    D3DXVec3TransformNormal(&direction, &world_direction, &view);
    direction = Normalised(direction);
    Put(out.rows[4], direction.x, direction.y, direction.z, light.Falloff);
    Put(out.rows[5], light.Attenuation0, light.Attenuation1, light.Attenuation2, 0.0f);
    // Theta and Phi are full cone angles, so the half angles are taken; as cosines they compare
    // directly with the dot product in LightVertex.
    Put(out.rows[6], std::cos(light.Theta * 0.5f), std::cos(light.Phi * 0.5f), 0.0f, 0.0f);
    return out;
}

// A source that names a vertex colour counts only if the vertex carries that colour; otherwise the
// material is used.
ColorSource MaterialSourceOf(const DeviceState& state, std::uint32_t state_value, bool has_diffuse,
                             bool has_specular) {
    if (!state.render_state(D3DRS_COLORVERTEX))
        return ColorSource::kMaterial;
    if (state_value == D3DMCS_COLOR1 && has_diffuse)
        return ColorSource::kDiffuse;
    if (state_value == D3DMCS_COLOR2 && has_specular)
        return ColorSource::kSpecular;
    return ColorSource::kMaterial;
}

// The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a scale of 2
// along x scales a normal's x by 0.5. A matrix without an inverse is used as it is.
D3DXMATRIX NormalMatrixOf(const D3DXMATRIX& world_view) {
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &world_view))
        return world_view;
    D3DXMATRIX out;
    D3DXMatrixTranspose(&out, &inverse);
    return out;
}

LitColors LightVertex(const DeviceState& state, const LightingVertex& v) {
    const D3DXMATRIX view(state.transform(D3DTS_VIEW));
    const D3DXMATRIX world_view = D3DXMATRIX(state.transform(D3DTS_WORLD)) * view;
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &v.position, &world_view);
    // Without a normal this stays zero, so every n dot l is 0 and only ambient and emissive light
    // remain.
    D3DXVECTOR3 n(0.0f, 0.0f, 0.0f);
    if (v.has_normal) {
        const D3DXMATRIX normal_matrix = NormalMatrixOf(world_view);
        D3DXVec3TransformNormal(&n, &v.normal, &normal_matrix);
        if (state.render_state(D3DRS_NORMALIZENORMALS))
            n = Normalised(n);
    }
    // Camera space has the viewer at the origin looking along +z, hence -p or the fixed -z
    // direction.
    const D3DXVECTOR3 to_viewer =
        state.render_state(D3DRS_LOCALVIEWER) ? Normalised(-p) : D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    const bool specular_on = state.render_state(D3DRS_SPECULARENABLE) != 0;
    const D3DMATERIAL9& material = state.material();

    float ambient[3] = {}, diffuse[3] = {}, specular[3] = {};
    std::uint32_t indices[kMaxActiveLights];
    const std::uint32_t count = ShiningLights(state, indices);
    for (std::uint32_t i = 0; i < count; ++i) {
        const D3DLIGHT9& light = state.light(indices[i]);
        const CameraLight c = CameraLightOf(light, view);
        const D3DXVECTOR3 direction(c.rows[4][0], c.rows[4][1], c.rows[4][2]);
        D3DXVECTOR3 l;
        float factor = 1.0f;
        if (light.Type == D3DLIGHT_DIRECTIONAL) {
            l = -direction;
        } else {
            const D3DXVECTOR3 to_light = D3DXVECTOR3(c.rows[3][0], c.rows[3][1], c.rows[3][2]) - p;
            const float d = D3DXVec3Length(&to_light);
            l = Normalised(to_light);
            const float sum =
                light.Attenuation0 + light.Attenuation1 * d + light.Attenuation2 * d * d;
            // With factors 1, 0.5, 0 at distance 2 the sum is 2 and the factor 0.5. Beyond the
            // range the light gives nothing, and a sum of 0, possible at distance 0, is not
            // divided by.
            factor = d <= light.Range && sum > 0.0f ? 1.0f / sum : 0.0f;
            if (light.Type == D3DLIGHT_SPOT) {
                const D3DXVECTOR3 back = -direction;
                const float rho = D3DXVec3Dot(&back, &l);
                const float inner = c.rows[6][0];
                const float outer = c.rows[6][1];
                float spot = 0.0f;
                // The wider cone has the smaller cosine. With inner 0.9, outer 0.7, falloff 1 and
                // rho 0.8 the result is 0.5. If inner equals outer the middle branch cannot be
                // reached, so it never divides by zero.
                if (rho > inner)
                    spot = 1.0f;
                else if (rho > outer)
                    spot = std::pow((rho - outer) / (inner - outer), light.Falloff);
                factor *= spot;
            }
        }
        const float n_dot_l = D3DXVec3Dot(&n, &l);
        const float lit = n_dot_l > 0.0f ? n_dot_l * factor : 0.0f;
        float shine = 0.0f;
        if (specular_on && n_dot_l > 0.0f) {
            const D3DXVECTOR3 h = Normalised(l + to_viewer);
            const float n_dot_h = D3DXVec3Dot(&n, &h);
            shine = n_dot_h > 0.0f ? std::pow(n_dot_h, material.Power) * factor : 0.0f;
        }
        for (int k = 0; k < 3; ++k) {
            // Ambient light fades with distance and cone but ignores the normal.
            ambient[k] += c.rows[2][k] * factor;
            diffuse[k] += c.rows[0][k] * lit;
            specular[k] += c.rows[1][k] * shine;
        }
    }

    const bool d = v.has_diffuse, s = v.has_specular;
    const D3DCOLORVALUE cd = MaterialColor(
        MaterialSourceOf(state, state.render_state(D3DRS_DIFFUSEMATERIALSOURCE), d, s),
        material.Diffuse, v);
    const D3DCOLORVALUE ca = MaterialColor(
        MaterialSourceOf(state, state.render_state(D3DRS_AMBIENTMATERIALSOURCE), d, s),
        material.Ambient, v);
    const D3DCOLORVALUE cs = MaterialColor(
        MaterialSourceOf(state, state.render_state(D3DRS_SPECULARMATERIALSOURCE), d, s),
        material.Specular, v);
    const D3DCOLORVALUE ce = MaterialColor(
        MaterialSourceOf(state, state.render_state(D3DRS_EMISSIVEMATERIALSOURCE), d, s),
        material.Emissive, v);
    const D3DCOLORVALUE global = ValueOf(state.render_state(D3DRS_AMBIENT));
    const float cd_rgb[3] = {cd.r, cd.g, cd.b}, ca_rgb[3] = {ca.r, ca.g, ca.b};
    const float cs_rgb[3] = {cs.r, cs.g, cs.b}, ce_rgb[3] = {ce.r, ce.g, ce.b};
    const float global_rgb[3] = {global.r, global.g, global.b};
    float out_d[3], out_s[3];
    for (int k = 0; k < 3; ++k) {
        out_d[k] =
            Clamp01(ca_rgb[k] * (global_rgb[k] + ambient[k]) + cd_rgb[k] * diffuse[k] + ce_rgb[k]);
        out_s[k] = specular_on ? Clamp01(cs_rgb[k] * specular[k]) : 0.0f;
    }
    LitColors out;
    out.diffuse = {out_d[0], out_d[1], out_d[2], Clamp01(cd.a)};
    out.specular = {out_s[0], out_s[1], out_s[2], specular_on ? Clamp01(cs.a) : 0.0f};
    return out;
}

float FogFactor(std::uint32_t mode, float start, float end, float density, float distance) {
    switch (mode) {
        case D3DFOG_LINEAR:
            // Equal ends would divide by zero, so the fog becomes a hard step there.
            if (end == start)
                return distance < end ? 1.0f : 0.0f;
            return Clamp01((end - distance) / (end - start));
        case D3DFOG_EXP:
            return Clamp01(std::exp(-density * distance));
        case D3DFOG_EXP2: {
            const float dd = density * distance;
            return Clamp01(std::exp(-dd * dd));
        }
        default:
            return 1.0f;
    }
}

// Range fog uses the true distance from the viewer, otherwise the depth: camera point (3, 0, 4)
// gives 5 or 4.
float VertexFogDistance(const DeviceState& state, const D3DXVECTOR3& position) {
    const D3DXMATRIX world_view =
        D3DXMATRIX(state.transform(D3DTS_WORLD)) * D3DXMATRIX(state.transform(D3DTS_VIEW));
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &position, &world_view);
    return state.render_state(D3DRS_RANGEFOGENABLE) ? D3DXVec3Length(&p) : p.z;
}

}  // namespace gfx
