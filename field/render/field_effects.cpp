// The field's shader effects: their GLSL programs and parameters, their
// registration and loading.

#include "field/render/field_effects.h"

#include <string>

#include "device/texture/d3d_effect.h"

namespace tavrin::field {

namespace {

using gfx::EffectValueType;

// Default of every matrix parameter in both effects below: a texture matrix the caller leaves
// unset passes the coordinates through unshifted instead of collapsing them to zero. The identity
// reads the same by rows and by columns, so the order of the sixteen floats does not matter here.
const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// --- "ShadowMap" -------------------------------------------------------------

constexpr const char* kDepthVertex = R"(
uniform mat4 mWVP;
uniform mat4 mTex0;
out vec2 v_depth;
out vec2 v_uv;
out float v_alpha;
void main() {
    vec4 clip = mWVP * vec4(a_position.xyz, 1.0);
    v_depth = clip.zw;
    v_uv = (mTex0 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    v_alpha = a_diffuse.a;
    gl_Position = d3d_clip(clip);
}
)";

// Takes z and w from the vertex program separately and divides per pixel, because the quotient
// does not interpolate linearly along with the other perspective-corrected values. The depth goes
// to the red channel, the one kShadowPixel fetches. The alpha test comes before the write, so the
// holes of a cut-out texture cast no shadow.
constexpr const char* kDepthPixel = R"(
in vec2 v_depth;
in vec2 v_uv;
in float v_alpha;
uniform sampler2D SceneTex;
out vec4 o_color;
void main() {
    float alpha = texture(SceneTex, v_uv).a * v_alpha;
    d3d_alpha_test(alpha);
    o_color = vec4(v_depth.x / v_depth.y, 0.0, 0.0, alpha);
}
)";

// Places the surface twice: through "mWV" and "mP" for the screen, and through "mLVP" for its
// position in the shadow map. "mLVP" is applied to the object-space position, so it has to contain
// the world matrix as well. Subtracting 1.0e-5 * w before the perspective divide moves the depth
// by the same 1.0e-5 at any distance, for example from 0.5 to 0.49999. The texture matrix gets (u,
// v, 1, 0), so its offset is taken from the third column.
constexpr const char* kShadowVertex = R"(
uniform mat4 mWV;
uniform mat4 mP;
uniform mat4 mLVP;
uniform mat4 mTex0;
out vec4 v_light;
out vec2 v_uv;
out float v_alpha;
void main() {
    vec4 position = vec4(a_position.xyz, 1.0);
    vec4 clip = mP * (mWV * position);
    // The colour pass drew this surface through other matrices: a hair
    // nearer, its depth passes the test where the two round apart.
    clip.z -= 1.0e-5 * clip.w;
    v_light = mLVP * position;
    v_uv = (mTex0 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    v_alpha = a_diffuse.a;
    gl_Position = d3d_clip(clip);
}
)";

constexpr const char* kShadowPixel = R"(
in vec4 v_light;
in vec2 v_uv;
in float v_alpha;
uniform sampler2D SceneTex;
uniform sampler2D ShadowTex;
uniform float TexSize;
uniform float Bias;
uniform float LightAmbient;
out vec4 o_color;
// 1 where texel t of the shadow map holds nothing nearer than `depth`.
float lit_at(ivec2 t, ivec2 size, float depth) {
    if (t.x < 0 || t.y < 0 || t.x >= size.x || t.y >= size.y)
        return 1.0;
    return depth - Bias > texelFetch(ShadowTex, t, 0).r ? 0.0 : 1.0;
}
void main() {
    float alpha = texture(SceneTex, v_uv).a * v_alpha;
    d3d_alpha_test(alpha);
    float shade = 1.0;
    ivec2 size = textureSize(ShadowTex, 0);
    if (v_light.w > 0.0 && TexSize > 0.0) {
        vec3 p = v_light.xyz / v_light.w;
        if (p.z >= 0.0 && p.z <= 1.0 && abs(p.x) <= 1.0 && abs(p.y) <= 1.0) {
            vec2 texels = vec2(TexSize, float(size.y));
            vec2 at = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5) * texels - 0.5;
            vec2 corner = floor(at);
            vec2 w = at - corner;
            ivec2 t = ivec2(corner);
            float l00 = lit_at(t, size, p.z);
            float l10 = lit_at(t + ivec2(1, 0), size, p.z);
            float l01 = lit_at(t + ivec2(0, 1), size, p.z);
            float l11 = lit_at(t + ivec2(1, 1), size, p.z);
            float lit = mix(mix(l00, l10, w.x), mix(l01, l11, w.x), w.y);
            shade = mix(LightAmbient, 1.0, lit);
        }
    }
    o_color = vec4(shade, shade, shade, 1.0);
}
)";

// --- "NormalMap" -------------------------------------------------------------

constexpr const char* kMaterialVertex = R"(
uniform mat4 mWV;
uniform mat4 mP;
uniform mat4 mTex0;
uniform mat4 mTex1;
uniform vec4 vFog;
out vec3 v_position;
out vec3 v_normal;
out vec2 v_uv0;
out vec2 v_uv1;
out vec4 v_diffuse;
out vec4 v_clip;
out float v_fog;
void main() {
    vec4 position = vec4(a_position.xyz, 1.0);
    vec4 eye = mWV * position;
    vec4 clip = mP * eye;
    v_position = a_position.xyz;
    v_normal = a_normal;
    v_uv0 = (mTex0 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    v_uv1 = (mTex1 * vec4(a_tex0.xy, 1.0, 0.0)).xy;
    v_diffuse = a_diffuse;
    v_clip = clip;
    v_fog = vFog.x + vFog.y * eye.z;
    gl_Position = d3d_clip(clip);
}
)";

// The pixel program of every technique; the technique's switches are
// defined in front of it.
constexpr const char* kMaterialPixel = R"(
in vec3 v_position;
in vec3 v_normal;
in vec2 v_uv0;
in vec2 v_uv1;
in vec4 v_diffuse;
in vec4 v_clip;
in float v_fog;
uniform vec4 vEyePos;
uniform vec4 AmbientColor;
uniform int LightObj[208];
uniform int Material[17];
uniform vec4 LightSpecular;
uniform float Power;
uniform sampler2D DecaleTex;
uniform sampler2D NormalMap;
uniform sampler2D ReflectMap;
uniform samplerCube CubeMap;
uniform sampler2D UnderMap;
uniform float WaterWave;
uniform float Aspect;
uniform bool ReflectEnable;
uniform bool CubeEnable;
uniform float UnderWave;
uniform float HeightScale;
out vec4 o_color;

float light_value(int i) {
    return intBitsToFloat(LightObj[i]);
}
vec4 material_color(int first) {
    return vec4(intBitsToFloat(Material[first]), intBitsToFloat(Material[first + 1]),
                intBitsToFloat(Material[first + 2]), intBitsToFloat(Material[first + 3]));
}

// The lights of "LightObj" (26 words each) on a surface at `p` facing `n`,
// seen from the eye: the diffuse colour (emissive and ambient included) and
// the specular colour.
void shade(vec3 p, vec3 n, vec4 diffuse_material, out vec3 diffuse, out vec3 specular) {
    vec4 ambient_material = material_color(4);
    diffuse = AmbientColor.rgb * ambient_material.rgb + material_color(12).rgb;
    specular = vec3(0.0);
    vec3 to_eye = normalize(vEyePos.xyz - p);
    for (int i = 0; i < 8; ++i) {
        int b = i * 26;
        int type = LightObj[b];
        vec3 light_diffuse = vec3(light_value(b + 1), light_value(b + 2), light_value(b + 3));
        vec3 light_specular = vec3(light_value(b + 5), light_value(b + 6), light_value(b + 7));
        vec3 light_ambient = vec3(light_value(b + 9), light_value(b + 10), light_value(b + 11));
        vec3 position = vec3(light_value(b + 13), light_value(b + 14), light_value(b + 15));
        vec3 direction = vec3(light_value(b + 16), light_value(b + 17), light_value(b + 18));
        float attenuation = 1.0;
        vec3 to_light;
        if (type == 3) {
            // Theta and phi: (1, 0) lit, (0, 1) unlit (full diffuse).
            if (light_value(b + 25) > 0.5) {
                diffuse += light_diffuse * diffuse_material.rgb;
                continue;
            }
            to_light = -direction;
        } else if (type == 1 || type == 2) {
            vec3 way = position - p;
            float d = length(way);
            to_light = way / max(d, 1.0e-6);
            float a = light_value(b + 21) + light_value(b + 22) * d + light_value(b + 23) * d * d;
            attenuation = 1.0 / max(a, 1.0e-6);
            if (type == 2) {
                float inner = cos(light_value(b + 24) * 0.5);
                float outer = cos(light_value(b + 25) * 0.5);
                float rho = dot(-to_light, direction);
                float cone = rho > inner ? 1.0 : (rho <= outer ? 0.0 :
                    pow(clamp((rho - outer) / max(inner - outer, 1.0e-6), 0.0, 1.0),
                        max(light_value(b + 20), 1.0e-6)));
                attenuation *= cone;
            }
        } else {
            diffuse += light_ambient * ambient_material.rgb;
            continue;
        }
        diffuse += light_ambient * ambient_material.rgb * attenuation;
        float facing = max(dot(n, to_light), 0.0);
        diffuse += light_diffuse * diffuse_material.rgb * facing * attenuation;
        if (Power > 0.0 && facing > 0.0) {
            vec3 half_way = normalize(to_light + to_eye);
            specular += light_specular * LightSpecular.rgb *
                        pow(max(dot(n, half_way), 0.0), Power) * attenuation;
        }
    }
}

// Tangent, binormal and normal from the slopes of the position and the
// texture coordinates across the pixel.
mat3 tangent_frame(vec3 n, vec3 p, vec2 uv) {
    vec3 dp1 = dFdx(p);
    vec3 dp2 = dFdy(p);
    vec2 duv1 = dFdx(uv);
    vec2 duv2 = dFdy(uv);
    vec3 dp2_side = cross(dp2, n);
    vec3 dp1_side = cross(n, dp1);
    vec3 t = dp2_side * duv1.x + dp1_side * duv2.x;
    vec3 b = dp2_side * duv1.y + dp1_side * duv2.y;
    float largest = max(dot(t, t), dot(b, b));
    float scale = largest > 0.0 ? inversesqrt(largest) : 0.0;
    return mat3(t * scale, b * scale, n);
}

// The screen position of the pixel as texture coordinates of a target of
// the screen's view.
vec2 screen_uv() {
    vec2 ndc = v_clip.xy / v_clip.w;
    return vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
}

void main() {
    vec3 n = normalize(v_normal);
    vec2 uv = v_uv0;
    vec3 to_eye = normalize(vEyePos.xyz - v_position);
#if BUMPED
    mat3 frame = tangent_frame(n, v_position, v_uv0);
#if PARALLAX
    float height = texture(NormalMap, uv).a * HeightScale - HeightScale * 0.5;
    vec3 eye_tangent = transpose(frame) * to_eye;
    uv += height * eye_tangent.xy;
#endif
    vec3 bump = texture(NormalMap, uv).xyz * 2.0 - 1.0;
    vec3 bent = frame * bump;
    if (dot(bent, bent) > 0.0)
        n = normalize(bent);
#endif
    vec4 base = texture(DecaleTex, uv);
    vec4 diffuse_material = material_color(0) * v_diffuse;
    vec3 diffuse;
    vec3 specular;
    shade(v_position, n, diffuse_material, diffuse, specular);
#if TWO_STAGES
    // Two stages of one texture: colour modulated, alpha doubled per stage.
    vec4 second = texture(DecaleTex, v_uv1);
    vec3 color = clamp(base.rgb * diffuse, 0.0, 1.0) * second.rgb;
    float alpha = clamp(2.0 * second.a * clamp(2.0 * base.a * diffuse_material.a, 0.0, 1.0),
                        0.0, 1.0);
#else
    vec3 color = clamp(base.rgb * diffuse, 0.0, 1.0);
    float alpha = base.a * diffuse_material.a;
#endif
    vec2 wave = n.xz * vec2(Aspect, 1.0);
#if UNDER
    vec3 under = texture(UnderMap, screen_uv() + wave * UnderWave).rgb;
    color = mix(under, color, alpha);
    alpha = 1.0;
#endif
#if REFLECTIVE
    vec3 reflection = vec3(0.0);
    float sources = 0.0;
    if (ReflectEnable) {
        reflection += texture(ReflectMap, screen_uv() + wave * WaterWave).rgb;
        sources += 1.0;
    }
    if (CubeEnable) {
        vec3 r = reflect(-to_eye, n);
        r += vec3(wave.x, 0.0, wave.y) * WaterWave;
        reflection += texture(CubeMap, r).rgb;
        sources += 1.0;
    }
    if (sources > 0.0) {
#if WATER
        float fresnel = 0.02 + 0.98 * pow(1.0 - clamp(dot(n, to_eye), 0.0, 1.0), 5.0);
        color = mix(color, reflection / sources, clamp(0.25 + fresnel, 0.0, 1.0));
#else
        color = mix(color, reflection / sources, 0.5);
#endif
    }
#endif
    color = clamp(color + specular, 0.0, 1.0);
    d3d_alpha_test(alpha);
    o_color = vec4(d3d_fog(color, v_fog), alpha);
}
)";

// Compile-time switches of kMaterialPixel, one set per technique. MaterialPixel turns them into
// preprocessor values, so a branch that is off costs nothing in the finished program. A new switch
// needs a field here, a column in kTechniques and a define in MaterialPixel.
struct technique_switches_t {
    const char* name;
    // Bends the normal by the normal map. The tangent frame comes from screen-space derivatives,
    // so the mesh needs no tangents; where the bent normal has zero length, the vertex normal
    // stays in use.
    bool bumped;
    // Takes effect only together with bumped, as its block is nested there. The height is centred
    // on zero: with HeightScale 0.03 an alpha of 1 gives 0.03 - 0.015 = 0.015, an alpha of 0.5
    // gives no shift, and an alpha of 0 gives -0.015.
    bool parallax;
    // Samples the decal texture through both texture matrices and doubles the alpha at each step,
    // so 0.5 is the neutral value. With a material alpha of 1, two samples of 0.5 give 1.0, while
    // two samples of 0.25 give 0.5 and then 2 * 0.25 * 0.5 = 0.25.
    bool two_stages;
    // Averages whichever of the screen-space target and the cube map are enabled, then mixes the
    // result into the colour. With neither enabled the colour stays as it was, which also avoids a
    // division by zero sources.
    bool reflective;
    // Read only inside the reflective block. It replaces the fixed half-and-half mix by an
    // angle-dependent one: looking straight down at the surface takes 0.25 + 0.02 = 0.27 of the
    // reflection, and a grazing view reaches the clamp at 1.
    bool water;
    // Blends the under-water target behind the surface by the surface's alpha and then sets alpha
    // to 1, because the background is already in the colour and must not be blended in again by
    // the device.
    bool under;
};

// The columns follow the fields of technique_switches_t, and as they are all plain bools, a
// swapped pair would compile silently. NormalMapShaderEffect adds the techniques in this row
// order.
constexpr technique_switches_t kTechniques[] = {
    {"DefaultMap", false, false, false, false, false, false},
    {"DefaultMap2", false, false, true, false, false, false},
    {"NormalMap", true, false, false, false, false, false},
    {"ParallaxMap", true, true, false, false, false, false},
    {"ReflectMap", true, false, false, true, false, false},
    {"WaterMap", true, false, false, true, true, false},
    {"UnderMap", true, false, false, false, true, true},
    {"WaterUnderMap", true, false, false, true, true, true},
};

// Builds the full pixel source by putting the six defines in front of the shared body. They have
// to come first, as the body's #if lines read them.
std::string MaterialPixel(const technique_switches_t& t) {
    // Writes a 0 for a switch that is off instead of leaving the name out: GLSL, unlike C, does
    // not take an undefined name in #if as 0. The newline ends the directive, so the next define
    // starts on its own line.
    const auto define = [](const char* name, bool on) {
        return std::string("#define ") + name + (on ? " 1\n" : " 0\n");
    };
    return define("BUMPED", t.bumped) + define("PARALLAX", t.parallax) +
           define("TWO_STAGES", t.two_stages) + define("REFLECTIVE", t.reflective) +
           define("WATER", t.water) + define("UNDER", t.under) + kMaterialPixel;
}

}  // namespace

// Describes the two passes with one shared parameter list. Both read "SceneTex" and "mTex0" for
// the alpha test; the depth pass adds "mWVP", the shadow pass "mWV", "mP", "mLVP" and the shadow
// values.
gfx::ShaderEffect ShadowMapShaderEffect() {
    gfx::ShaderEffect shader;
    // Each entry gives name, type, number of values and default. The names must match the uniforms
    // in the GLSL text, and a matrix counts as 16 floats.
    shader.parameters = {
        {"mLVP", EffectValueType::kFloat, 16, kIdentity},
        {"mWVP", EffectValueType::kFloat, 16, kIdentity},
        {"mWV", EffectValueType::kFloat, 16, kIdentity},
        {"mP", EffectValueType::kFloat, 16, kIdentity},
        {"mTex0", EffectValueType::kFloat, 16, kIdentity},
        {"mTex1", EffectValueType::kFloat, 16, kIdentity},
        // Sampler 0, the base texture of the draw (stage 0's).
        {"SceneTex", EffectValueType::kTexture, 1, {}},
        {"ShadowTex", EffectValueType::kTexture, 1, {}},
        {"TexSize", EffectValueType::kFloat, 1, {1024.0f}},
        {"Bias", EffectValueType::kFloat, 1, {0.01f}},
        {"LightAmbient", EffectValueType::kFloat, 1, {0.3f}},
    };
    // The position in this list is the pass number: 0 fills the shadow map and 1 reads it, so the
    // casters have to be drawn before the receivers.
    shader.techniques = {
        {"RenderShadowScene",
         {{"depth", kDepthVertex, kDepthPixel, {}}, {"shadow", kShadowVertex, kShadowPixel, {}}}}};
    return shader;
}

// Describes the material effect: one parameter list and one vertex program for all techniques,
// with a pixel program per row of kTechniques.
gfx::ShaderEffect NormalMapShaderEffect() {
    gfx::ShaderEffect shader;
    // The value counts must equal the GLSL array sizes: 8 lights of 26 words make LightObj[208],
    // so light 2 starts at word 52 with its type and has its diffuse red at word 53. Zero defaults
    // are harmless: a light of type 0 adds just its ambient colour, here black, and a Power of 0
    // skips the specular part.
    shader.parameters = {
        {"mWV", EffectValueType::kFloat, 16, kIdentity},
        {"mP", EffectValueType::kFloat, 16, kIdentity},
        {"vEyePos", EffectValueType::kFloat, 4, {0, 0, 0, 1}},
        {"AmbientColor", EffectValueType::kFloat, 4, {}},
        // D3DLIGHT9 and D3DMATERIAL9 words as they lie in memory: integers,
        // so that the light type and the float bits pass unchanged.
        {"LightObj", EffectValueType::kInt, 8 * 26, {}},
        {"Material", EffectValueType::kInt, 17, {}},
        {"LightSpecular", EffectValueType::kFloat, 4, {}},
        {"Power", EffectValueType::kFloat, 1, {}},
        {"vFog", EffectValueType::kFloat, 4, {}},
        // Samplers 0 to 4 in this order.
        {"DecaleTex", EffectValueType::kTexture, 1, {}},
        {"NormalMap", EffectValueType::kTexture, 1, {}},
        {"ReflectMap", EffectValueType::kTexture, 1, {}},
        {"CubeMap", EffectValueType::kTexture, 1, {}},
        {"UnderMap", EffectValueType::kTexture, 1, {}},
        {"mTex0", EffectValueType::kFloat, 16, kIdentity},
        {"mTex1", EffectValueType::kFloat, 16, kIdentity},
        {"WaterWave", EffectValueType::kFloat, 1, {0.06f}},
        {"Aspect", EffectValueType::kFloat, 1, {1.0f}},
        {"ReflectEnable", EffectValueType::kBool, 1, {0}},
        {"CubeEnable", EffectValueType::kBool, 1, {0}},
        {"UnderWave", EffectValueType::kFloat, 1, {0.02f}},
        {"HeightScale", EffectValueType::kFloat, 1, {0.03f}},
    };
    // Every technique gets a single pass, so selecting the technique is enough to select the
    // program.
    for (const technique_switches_t& t : kTechniques)
        shader.techniques.push_back({t.name, {{"p0", kMaterialVertex, MaterialPixel(t), {}}}});
    return shader;
}

// Has to run before LoadFieldEffect, which can only make an effect whose shader description is
// already registered under its name.
void RegisterFieldEffects() {
    gfx::RegisterShaderEffect(kNormalMapEffect, NormalMapShaderEffect());
    gfx::RegisterShaderEffect(kShadowMapEffect, ShadowMapShaderEffect());
}

// Looks the effect up by its full path first, so several users of one name share a single effect
// and the parameter values set on it.
Ref<D3DEffect> LoadFieldEffect(const ReadKindTable& kinds, const char16_t* name) {
    const char16_t* path = CreateFileName(kinds, 12, name);
    if (!path || !*path)
        return {};
    // The effect found belongs to its earlier users too, so the returned Ref takes a reference of
    // its own. Adopting it here would later release a reference that someone else holds.
    if (D3DEffect* found = D3D_FindEffect(path))
        return Ref<D3DEffect>::share(found);
    D3DEffect* made = nullptr;
    if (FAILED(D3D_CreateEffect(&made, path)))
        return {};
    // The new effect already carries the reference from its creation; adopt takes that one over,
    // where share would add a second that nobody releases.
    return Ref<D3DEffect>::adopt(made);
}

}  // namespace tavrin::field
