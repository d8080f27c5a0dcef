#include "device/gfx/gl_program.h"

#include <epoxy/gl.h>

#include "device/gfx/gl_compile.h"

namespace gfx {
namespace {

// Positions: pre-transformed vertices are render-target pixels whose centres
// lie on integers, with z as depth and 1/w as fourth value; transformed ones
// go through the row-vector matrix into Direct3D's clip space (y up, z 0..1)
// and are moved half a pixel so that pixel centres fall where Direct3D puts
// them. The render target is stored with Direct3D's top row first, so clip y
// is turned over for transformed vertices only.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_diffuse;
layout(location = 6) in vec4 a_stage0;
layout(location = 7) in vec4 a_stage1;
layout(location = 8) in vec4 a_stage2;
layout(location = 9) in vec4 a_stage3;
layout(location = 10) in vec4 a_stage4;
layout(location = 11) in vec4 a_stage5;
layout(location = 12) in vec4 a_stage6;
layout(location = 13) in vec4 a_stage7;
layout(location = 14) in vec4 a_specular;
uniform int u_pretransformed;
uniform vec2 u_target_size;
uniform vec2 u_viewport_size;
uniform mat4 u_world_view_projection;
out vec4 v_diffuse;
out vec4 v_specular;
out vec4 v_stage[8];
void main() {
    if (u_pretransformed != 0) {
        float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
        vec2 ndc = (a_position.xy + 0.5) * 2.0 / u_target_size - 1.0;
        gl_Position = vec4(ndc * w, (2.0 * a_position.z - 1.0) * w, w);
    } else {
        vec4 clip = u_world_view_projection * vec4(a_position.xyz, 1.0);
        gl_Position = vec4(clip.x + clip.w / u_viewport_size.x,
                           -clip.y + clip.w / u_viewport_size.y,
                           2.0 * clip.z - clip.w, clip.w);
    }
    v_diffuse = a_diffuse;
    v_specular = a_specular;
    v_stage[0] = a_stage0;
    v_stage[1] = a_stage1;
    v_stage[2] = a_stage2;
    v_stage[3] = a_stage3;
    v_stage[4] = a_stage4;
    v_stage[5] = a_stage5;
    v_stage[6] = a_stage6;
    v_stage[7] = a_stage7;
}
)";

// The stage combiner. Arguments: D3DTA_ selector in the low bits,
// COMPLEMENT (16) and ALPHAREPLICATE (32). Operations by their D3DTOP_
// numbers; the bump-mapping ones and PREMODULATE give their first argument.
// A colour op of DISABLE ends the stages; an alpha op of DISABLE keeps the
// current alpha. Alpha test: Direct3D compares the 8-bit alpha with the
// reference 0..255.
constexpr const char* kFragmentHead = R"(#version 330 core
in vec4 v_diffuse;
in vec4 v_specular;
in vec4 v_stage[8];
uniform ivec4 u_stage_ops[8];
uniform ivec4 u_stage_color_args[8];
uniform ivec4 u_stage_alpha_args[8];
uniform vec4 u_stage_constant[8];
uniform vec4 u_texture_factor;
uniform int u_specular_enable;
uniform int u_alpha_func;
uniform float u_alpha_ref;
uniform sampler2D u_tex2d[8];
uniform samplerCube u_cube[8];
out vec4 o_color;
bool alpha_passes(float alpha) {
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    if (u_alpha_func == 1) return false;
    if (u_alpha_func == 2) return a < u_alpha_ref;
    if (u_alpha_func == 3) return a == u_alpha_ref;
    if (u_alpha_func == 4) return a <= u_alpha_ref;
    if (u_alpha_func == 5) return a > u_alpha_ref;
    if (u_alpha_func == 6) return a != u_alpha_ref;
    if (u_alpha_func == 7) return a >= u_alpha_ref;
    return true;
}
vec4 stage_arg(int a, vec4 current, vec4 tex, vec4 temp, vec4 k) {
    int sel = a & 15;
    vec4 v = current;
    if (sel == 0) v = v_diffuse;
    else if (sel == 2) v = tex;
    else if (sel == 3) v = u_texture_factor;
    else if (sel == 4) v = v_specular;
    else if (sel == 5) v = temp;
    else if (sel == 6) v = k;
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}
vec4 combine(int op, vec4 a1, vec4 a2, vec4 a0, float tex_a, float cur_a) {
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return 2.0 * a1 * a2;
    if (op == 6) return 4.0 * a1 * a2;
    if (op == 7) return a1 + a2;
    if (op == 8) return a1 + a2 - 0.5;
    if (op == 9) return 2.0 * (a1 + a2 - 0.5);
    if (op == 10) return a1 - a2;
    if (op == 11) return a1 + a2 - a1 * a2;
    if (op == 12) return mix(a2, a1, v_diffuse.a);
    if (op == 13) return mix(a2, a1, tex_a);
    if (op == 14) return mix(a2, a1, u_texture_factor.a);
    if (op == 15) return a1 + a2 * (1.0 - tex_a);
    if (op == 16) return mix(a2, a1, cur_a);
    if (op == 18) return vec4(a1.rgb + a1.a * a2.rgb, a1.a);
    if (op == 19) return vec4(a1.rgb * a2.rgb + a1.a, a1.a);
    if (op == 20) return vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a);
    if (op == 21) return vec4((1.0 - a1.rgb) * a2.rgb + a1.a, a1.a);
    if (op == 24) return vec4(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5));
    if (op == 25) return a0 + a1 * a2;
    if (op == 26) return a0 * a1 + (1.0 - a0) * a2;
    return a1;
}
void run_stage(int i, vec4 tex, inout vec4 current, inout vec4 temp) {
    ivec4 ops = u_stage_ops[i];
    ivec4 ca = u_stage_color_args[i];
    ivec4 aa = u_stage_alpha_args[i];
    vec4 k = u_stage_constant[i];
    vec4 c = combine(ops.x, stage_arg(ca.x, current, tex, temp, k),
                     stage_arg(ca.y, current, tex, temp, k),
                     stage_arg(ca.z, current, tex, temp, k), tex.a, current.a);
    float a = current.a;
    if (ops.y != 1) {
        a = combine(ops.y, stage_arg(aa.x, current, tex, temp, k),
                    stage_arg(aa.y, current, tex, temp, k),
                    stage_arg(aa.z, current, tex, temp, k), tex.a, current.a).a;
    }
    vec4 result = clamp(vec4(c.rgb, a), 0.0, 1.0);
    if (ops.z == 1) temp = result; else current = result;
}
void main() {
    vec4 current = v_diffuse;
    vec4 temp = vec4(0.0);
    bool live = true;
)";

// One block per stage: sampler arrays may only be indexed by constants.
std::string StageBlock(int i) {
    const std::string n = std::to_string(i);
    return "    if (live && u_stage_ops[" + n +
           "].x == 1) live = false;\n"
           "    if (live) {\n"
           "        vec4 tex = vec4(1.0);\n"
           "        if (u_stage_ops[" +
           n + "].w == 1) tex = texture(u_tex2d[" + n + "], v_stage[" + n +
           "].xy);\n"
           "        else if (u_stage_ops[" +
           n + "].w == 2) tex = texture(u_cube[" + n + "], v_stage[" + n +
           "].xyz);\n"
           "        run_stage(" +
           n +
           ", tex, current, temp);\n"
           "    }\n";
}

constexpr const char* kFragmentTail =
    R"(    if (u_specular_enable != 0) current.rgb = clamp(current.rgb + v_specular.rgb, 0.0, 1.0);
    if (!alpha_passes(current.a)) discard;
    o_color = current;
}
)";

}  // namespace

bool BuildFixedFunctionProgram(GlProgram* out, std::string* error) {
    std::string fragment = kFragmentHead;
    for (int i = 0; i < static_cast<int>(kTextureStageCount); ++i)
        fragment += StageBlock(i);
    fragment += kFragmentTail;

    error->clear();
    const GLuint program = CompileAndLinkProgram(kVertexShader, fragment, error);
    if (!program)
        return false;
    out->program = program;
    out->pretransformed = glGetUniformLocation(program, "u_pretransformed");
    out->target_size = glGetUniformLocation(program, "u_target_size");
    out->viewport_size = glGetUniformLocation(program, "u_viewport_size");
    out->world_view_projection = glGetUniformLocation(program, "u_world_view_projection");
    out->alpha_func = glGetUniformLocation(program, "u_alpha_func");
    out->alpha_ref = glGetUniformLocation(program, "u_alpha_ref");
    out->stage_ops = glGetUniformLocation(program, "u_stage_ops");
    out->stage_color_args = glGetUniformLocation(program, "u_stage_color_args");
    out->stage_alpha_args = glGetUniformLocation(program, "u_stage_alpha_args");
    out->stage_constant = glGetUniformLocation(program, "u_stage_constant");
    out->texture_factor = glGetUniformLocation(program, "u_texture_factor");
    out->specular_enable = glGetUniformLocation(program, "u_specular_enable");
    glUseProgram(program);
    GLint units[kTextureStageCount];
    for (GLint i = 0; i < static_cast<GLint>(kTextureStageCount); ++i)
        units[i] = i;
    glUniform1iv(glGetUniformLocation(program, "u_tex2d"), kTextureStageCount, units);
    for (GLint i = 0; i < static_cast<GLint>(kTextureStageCount); ++i)
        units[i] = static_cast<GLint>(kCubeUnit0) + i;
    glUniform1iv(glGetUniformLocation(program, "u_cube"), kTextureStageCount, units);
    return true;
}

void DestroyProgram(GlProgram* program) {
    if (program->program)
        glDeleteProgram(program->program);
    *program = GlProgram{};
}

}  // namespace gfx
