#pragma once

// Vertex layouts that drawing code fills in user memory.

#include <cstdint>

namespace tavrin::graphic {

// A lit vertex: world position and ARGB colour.
struct l_vertex_t {
    float x;
    float y;
    float z;
    std::uint32_t colour;

    static constexpr std::uint32_t fvf = 0x002u | 0x040u;  // XYZ | DIFFUSE
};

// `V` followed by one texture coordinate pair.
template <class V>
struct textured_vertex_t : V {
    float u;
    float v;

    static constexpr std::uint32_t fvf = V::fvf | 0x100u;  // | TEX1
};

static_assert(sizeof(textured_vertex_t<l_vertex_t>) == 24);
static_assert(textured_vertex_t<l_vertex_t>::fvf == 0x142u);

}  // namespace tavrin::graphic
