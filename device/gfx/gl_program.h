#pragma once

// The OpenGL back end's fixed-function programs: one GLSL program per state
// key (device/gfx/gl_program_key.h) carries out the pipeline for draws with
// that key, from the sources of device/gfx/gl_program_source.h. Pre-
// transformed or transformed positions with Direct3D's pixel-centre and
// depth conventions, per-vertex lighting (device/gfx/fixed_function_
// lighting.h), the texture stages' colour and alpha combiner, specular add,
// fog and alpha test.
//
// Vertex attributes: 0 position (xyz, with rhw or w as fourth), 1 diffuse
// colour, 2 first texture coordinates (for programs), 6 + n texture
// coordinate set n, 14 specular colour, 15 normal.

#include <cstdint>
#include <string>

#include "device/gfx/gl_program_key.h"

namespace gfx {

struct GlProgram {
    std::uint32_t program = 0;
    int target_size = -1;  // uniform locations; -1 where the key reads none
    int viewport_size = -1;
    int world_view_projection = -1;
    int alpha_ref = -1;
    int texture_factor = -1;
    int constants[kKeyStageCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texture_transforms[kKeyStageCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Lighting and fog.
    int world_view = -1;
    int normal_matrix = -1;
    int ambient = -1;
    int material = -1;
    int lights = -1;
    int fog = -1;
    int fog_color = -1;
    // User clip planes.
    int world = -1;
    int clip_planes = -1;
};

inline constexpr std::uint32_t kAttribPosition = 0;
inline constexpr std::uint32_t kAttribDiffuse = 1;
inline constexpr std::uint32_t kAttribTexCoord0 = 2;
inline constexpr std::uint32_t kAttribTexCoordSet0 = 6;
inline constexpr std::uint32_t kAttribFixedSpecular = 14;
inline constexpr std::uint32_t kAttribFixedNormal = 15;
// Texture units of the stages' cube maps (2D textures use unit s).
inline constexpr std::uint32_t kCubeUnit0 = 16;

// Compiles and links the program of `key` (the context must be current) and
// points its samplers at their units. False with the compiler's message in
// `error` on failure.
bool BuildFixedFunctionProgram(const FixedFunctionKey& key, GlProgram* out, std::string* error);
void DestroyProgram(GlProgram* program);

}  // namespace gfx
