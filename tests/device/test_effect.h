#pragma once

// The test effect: a shader effect with a colour, a matrix, a texture, a switch and
// three techniques, registered under "test_effect" for the effect tests.
//   "fill": pre-transformed vertices in g_color times their diffuse colour,
//     times g_texture where g_use_texture is set; alpha blending off.
//   "transform": g_world_view_projection applied to untransformed
//     positions, filled with g_color.
//   "two_passes": "a" turns culling off, "b" turns the depth test off.

#include "device/texture/shader_effects.h"

namespace effect_testing {

inline constexpr char16_t kTestEffectName[] = u"test_effect";

inline constexpr const char* kScreenVertex = R"(
out vec4 v_diffuse;
out vec2 v_uv;
void main() {
    gl_Position = d3d_screen(a_position);
    v_diffuse = a_diffuse;
    v_uv = a_tex0.xy;
}
)";

inline constexpr const char* kFillPixel = R"(
in vec4 v_diffuse;
in vec2 v_uv;
uniform vec4 g_color;
uniform sampler2D g_texture;
uniform bool g_use_texture;
out vec4 o_color;
void main() {
    vec4 c = g_color * v_diffuse;
    if (g_use_texture)
        c *= texture(g_texture, v_uv);
    o_color = c;
}
)";

inline constexpr const char* kTransformVertex = R"(
uniform mat4 g_world_view_projection;
void main() {
    gl_Position = d3d_clip(g_world_view_projection * vec4(a_position.xyz, 1.0));
}
)";

inline constexpr const char* kColorPixel = R"(
uniform vec4 g_color;
out vec4 o_color;
void main() {
    o_color = g_color;
}
)";

inline gfx::ShaderEffect TestShaderEffect() {
    using gfx::EffectValueType;
    gfx::ShaderEffect shader;
    shader.parameters = {
        {"g_color", EffectValueType::kFloat, 4, {1, 1, 1, 1}},
        {"g_world_view_projection",
         EffectValueType::kFloat,
         16,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"g_texture", EffectValueType::kTexture, 1, {}},
        {"g_use_texture", EffectValueType::kBool, 1, {0}},
        {"g_scale", EffectValueType::kFloat, 1, {0.5f}},
    };
    shader.techniques = {
        {"fill", {{"p0", kScreenVertex, kFillPixel, {{D3DRS_ALPHABLENDENABLE, 0}}}}},
        {"transform", {{"p0", kTransformVertex, kColorPixel, {}}}},
        {"two_passes",
         {{"a", kScreenVertex, kColorPixel, {{D3DRS_CULLMODE, D3DCULL_NONE}}},
          {"b", kScreenVertex, kColorPixel, {{D3DRS_ZENABLE, 0}}}}},
    };
    return shader;
}

// Registers the test effect for the life of the object.
class TestEffectRegistration {
public:
    TestEffectRegistration() { gfx::RegisterShaderEffect(kTestEffectName, TestShaderEffect()); }
    ~TestEffectRegistration() { gfx::UnregisterShaderEffect(kTestEffectName); }
    TestEffectRegistration(const TestEffectRegistration&) = delete;
    TestEffectRegistration& operator=(const TestEffectRegistration&) = delete;
};

}  // namespace effect_testing
