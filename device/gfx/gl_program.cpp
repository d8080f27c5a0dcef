/*
 * Turns a state key into a linked GLSL program and looks up its uniform locations once, so that
 * draws need not ask for them by name. Sampler units are also set here, since a program object
 * keeps them. The GlProgram owns the GL program until DestroyProgram, which needs the same context
 * current.
 */
#include "device/gfx/gl_program.h"

#include <epoxy/gl.h>

#include "device/gfx/gl_compile.h"
#include "device/gfx/gl_program_source.h"

namespace gfx {

// On failure `out` is left as it was; on success it is reset first, so no location of an earlier
// program survives.
bool BuildFixedFunctionProgram(const FixedFunctionKey& key, GlProgram* out, std::string* error) {
    const FixedFunctionSource source = FixedFunctionSourceOf(key);
    const GLuint program = CompileAndLinkProgram(source.vertex, source.pixel, error);
    if (!program)
        return false;
    *out = GlProgram{};
    out->program = program;
    out->target_size = glGetUniformLocation(program, "u_target_size");
    out->viewport_size = glGetUniformLocation(program, "u_viewport_size");
    out->world_view_projection = glGetUniformLocation(program, "u_world_view_projection");
    out->alpha_ref = glGetUniformLocation(program, "u_alpha_ref");
    out->texture_factor = glGetUniformLocation(program, "u_texture_factor");
    out->world_view = glGetUniformLocation(program, "u_world_view");
    out->normal_matrix = glGetUniformLocation(program, "u_normal_matrix");
    out->ambient = glGetUniformLocation(program, "u_ambient");
    out->material = glGetUniformLocation(program, "u_material");
    out->lights = glGetUniformLocation(program, "u_lights");
    out->fog = glGetUniformLocation(program, "u_fog");
    out->fog_color = glGetUniformLocation(program, "u_fog_color");
    out->world = glGetUniformLocation(program, "u_world");
    out->clip_planes = glGetUniformLocation(program, "u_clip_planes");
    // glUniform1i needs the program in use, and it stays in use on return.
    glUseProgram(program);
    for (std::uint32_t s = 0; s < key.stage_count; ++s) {
        const std::string n = std::to_string(s);
        out->constants[s] = glGetUniformLocation(program, ("u_constant" + n).c_str());
        out->texture_transforms[s] =
            glGetUniformLocation(program, ("u_texture_transform" + n).c_str());
        const GLint texture = glGetUniformLocation(program, ("u_texture" + n).c_str());
        if (texture >= 0)
            glUniform1i(texture, static_cast<GLint>(s));
        // Samplers of different types may not share a unit in one draw, so stage 2 has its 2D
        // texture at unit 2 and its cube map at 18.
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
