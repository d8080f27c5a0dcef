#include "device/gfx/gl_program.h"

#include <epoxy/gl.h>

#include "device/gfx/gl_program_source.h"

namespace gfx {
namespace {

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

bool BuildFixedFunctionProgram(const FixedFunctionKey& key, GlProgram* out, std::string* error) {
    const FixedFunctionSource source = FixedFunctionSourceOf(key);
    const GLuint vs = Compile(GL_VERTEX_SHADER, source.vertex.c_str(), error);
    if (!vs)
        return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, source.pixel.c_str(), error);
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
    *out = GlProgram{};
    out->program = program;
    out->target_size = glGetUniformLocation(program, "u_target_size");
    out->viewport_size = glGetUniformLocation(program, "u_viewport_size");
    out->world_view_projection = glGetUniformLocation(program, "u_world_view_projection");
    out->alpha_ref = glGetUniformLocation(program, "u_alpha_ref");
    out->texture_factor = glGetUniformLocation(program, "u_texture_factor");
    glUseProgram(program);
    for (std::uint32_t s = 0; s < key.stage_count; ++s) {
        const std::string n = std::to_string(s);
        out->constants[s] = glGetUniformLocation(program, ("u_constant" + n).c_str());
        const GLint texture = glGetUniformLocation(program, ("u_texture" + n).c_str());
        if (texture >= 0)
            glUniform1i(texture, static_cast<GLint>(s));
        const GLint cube = glGetUniformLocation(program, ("u_cube" + n).c_str());
        if (cube >= 0)
            glUniform1i(cube, static_cast<GLint>(kCubeUnit0 + s));
    }
    return true;
}

void DestroyProgram(GlProgram* program) {
    if (program->program)
        glDeleteProgram(program->program);
    *program = GlProgram{};
}

}  // namespace gfx
