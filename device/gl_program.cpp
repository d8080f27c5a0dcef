#include "device/gl_program.h"

#include <epoxy/gl.h>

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
layout(location = 2) in vec4 a_tex0;
uniform int u_pretransformed;
uniform vec2 u_target_size;
uniform vec2 u_viewport_size;
uniform mat4 u_world_view_projection;
out vec4 v_diffuse;
out vec2 v_tex0;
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
    v_tex0 = a_tex0.xy;
}
)";

// Alpha test: Direct3D compares the 8-bit alpha with the reference 0..255.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_tex0;
uniform int u_alpha_func;
uniform float u_alpha_ref;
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
void main() {
    vec4 color = v_diffuse;
    if (!alpha_passes(color.a)) discard;
    o_color = color;
}
)";

GLuint Compile(GLenum kind, const char* source, std::string* error) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
    *error = log;
    glDeleteShader(shader);
    return 0;
}

}  // namespace

bool BuildFixedFunctionProgram(GlProgram* out, std::string* error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs)
        return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
        *error = log;
        glDeleteProgram(program);
        return false;
    }
    out->program = program;
    out->pretransformed = glGetUniformLocation(program, "u_pretransformed");
    out->target_size = glGetUniformLocation(program, "u_target_size");
    out->viewport_size = glGetUniformLocation(program, "u_viewport_size");
    out->world_view_projection = glGetUniformLocation(program, "u_world_view_projection");
    out->alpha_func = glGetUniformLocation(program, "u_alpha_func");
    out->alpha_ref = glGetUniformLocation(program, "u_alpha_ref");
    return true;
}

void DestroyProgram(GlProgram* program) {
    if (program->program)
        glDeleteProgram(program->program);
    *program = GlProgram{};
}

}  // namespace gfx
