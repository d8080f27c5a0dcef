#pragma once

// The OpenGL back end's one GLSL program that carries out the fixed-function
// pipeline for a draw: pre-transformed or transformed positions with
// Direct3D's pixel-centre and depth conventions, the eight texture stages'
// colour and alpha combiner, specular add and alpha test.
//
// Vertex attributes: 0 position (xyz, with rhw or w as fourth), 1 diffuse
// colour, 2 first texture coordinates (for programs), 6 + s the coordinates
// that stage s reads (its D3DTSS_TEXCOORDINDEX set), 14 specular colour.

#include <cstdint>
#include <string>

#include "device/gfx/device_state.h"

namespace gfx {

struct GlProgram {
    std::uint32_t program = 0;
    int pretransformed = -1;  // uniform locations
    int target_size = -1;
    int viewport_size = -1;
    int world_view_projection = -1;
    int alpha_func = -1;
    int alpha_ref = -1;
    // Per stage: colour op, alpha op, result to temp (1) or current (0),
    // texture kind (0 none, 1 2D, 2 cube).
    int stage_ops = -1;
    int stage_color_args = -1;  // arg1, arg2, arg0
    int stage_alpha_args = -1;
    int stage_constant = -1;
    int texture_factor = -1;
    int specular_enable = -1;
};

inline constexpr std::uint32_t kAttribPosition = 0;
inline constexpr std::uint32_t kAttribDiffuse = 1;
inline constexpr std::uint32_t kAttribTexCoord0 = 2;
inline constexpr std::uint32_t kAttribStageTexCoord0 = 6;
inline constexpr std::uint32_t kAttribFixedSpecular = 14;
// Texture units of the stages' cube maps (2D textures use unit s).
inline constexpr std::uint32_t kCubeUnit0 = 16;

// Compiles and links the program (the context must be current) and points
// its samplers at their units. False with the compiler's message in `error`
// on failure.
bool BuildFixedFunctionProgram(GlProgram* out, std::string* error);
void DestroyProgram(GlProgram* program);

}  // namespace gfx
