#pragma once

// Layouts of flexible vertex formats: where each field of a vertex lies, and
// how many vertices a draw of n primitives reads.

#include <cstdint>

#include "device/gfx/d3d_constants.h"

namespace gfx {

inline constexpr int kFvfMaxTexCoords = 8;

struct FvfLayout {
    bool valid = false;                 // false for reserved bits or an unknown position kind
    std::uint32_t size = 0;             // bytes of one vertex
    std::uint32_t position_floats = 0;  // 3 (XYZ..), 4 (XYZRHW, XYZW) or 0 (none)
    bool pretransformed = false;        // XYZRHW: screen pixels and 1/w
    std::uint32_t blend_weights = 0;    // XYZB1..XYZB5 (the last may be indices)
    int normal = -1;                    // byte offsets; -1 when absent
    int point_size = -1;
    int diffuse = -1;
    int specular = -1;
    std::uint32_t tex_count = 0;
    int tex[kFvfMaxTexCoords] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::uint32_t tex_floats[kFvfMaxTexCoords] = {};  // 1..4 per set
};

FvfLayout DecodeFvf(std::uint32_t fvf);

// The vertices that `primitive_count` primitives of `type` read; 0 for an
// unknown type or no primitives.
std::uint64_t VertexCountOf(D3DPRIMITIVETYPE type, std::uint32_t primitive_count);

// One vertex's common fields, for tests and tools that look at vertex data.
// Absent fields read as Direct3D supplies them: diffuse white, the rest 0
// (rhw 1 for untransformed positions).
struct VertexFields {
    float x = 0, y = 0, z = 0, rhw = 1;
    D3DCOLOR diffuse = 0xFFFFFFFFu;
    float u = 0, v = 0;
};

// Reads vertex `index` of `data` (`stride` bytes apart); the caller makes
// sure that the vertex lies inside the data.
VertexFields ReadVertex(const void* data, std::uint32_t stride, const FvfLayout& layout,
                        std::uint32_t index);

}  // namespace gfx
