#pragma once

// The OpenGL back end's one GLSL program that carries out the fixed-function
// pipeline for a draw: pre-transformed or transformed positions with
// Direct3D's pixel-centre and depth conventions, vertex colour, alpha test.
// Vertex attributes: 0 position (xyz, with rhw or w as fourth), 1 diffuse
// colour, 2 first texture coordinates.

#include <cstdint>
#include <string>

namespace gfx {

struct GlProgram {
    std::uint32_t program = 0;
    int pretransformed = -1;  // uniform locations
    int target_size = -1;
    int viewport_size = -1;
    int world_view_projection = -1;
    int alpha_func = -1;
    int alpha_ref = -1;
};

inline constexpr std::uint32_t kAttribPosition = 0;
inline constexpr std::uint32_t kAttribDiffuse = 1;
inline constexpr std::uint32_t kAttribTexCoord0 = 2;

// Compiles and links the program (the context must be current). False with
// the compiler's message in `error` on failure.
bool BuildFixedFunctionProgram(GlProgram* out, std::string* error);
void DestroyProgram(GlProgram* program);

}  // namespace gfx
