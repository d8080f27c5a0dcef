#pragma once

// The GLSL 3.30 sources of the fixed-function program of one state key
// (device/gfx/gl_program_key.h): straight-line code for exactly the key's
// stages, with no branch on a uniform.
//
// Vertex attributes: 0 position (xyz, with rhw or w as fourth), 1 diffuse
// colour, 6 + n texture coordinate set n, 14 specular colour; only those the
// key reads are declared.
//
// Uniforms (declared only when the key reads them): u_target_size (pre-
// transformed), u_viewport_size and u_world_view_projection (transformed),
// u_constant<s> (D3DTSS_CONSTANT of stage s), u_texture_factor, u_alpha_ref
// (0..255), and the samplers u_texture<s> (2D, unit s) and u_cube<s> (cube,
// unit 16 + s).

#include <string>

#include "device/gfx/gl_program_key.h"

namespace gfx {

struct FixedFunctionSource {
    std::string vertex;
    std::string pixel;
};

FixedFunctionSource FixedFunctionSourceOf(const FixedFunctionKey& key);

}  // namespace gfx
