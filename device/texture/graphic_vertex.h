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

// A pre-transformed vertex: screen position with rhw and ARGB colour.
struct screen_vertex_t {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    std::uint32_t colour = 0xFFFFFFFFu;

    static constexpr std::uint32_t fvf = 0x004u | 0x040u;  // XYZRHW | DIFFUSE
};
static_assert(sizeof(screen_vertex_t) == 20);

// A pre-transformed vertex with one texture coordinate pair.
struct screen_textured_vertex_t {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    std::uint32_t colour = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;

    static constexpr std::uint32_t fvf = 0x004u | 0x040u | 0x100u;  // XYZRHW | DIFFUSE | TEX1
};
static_assert(sizeof(screen_textured_vertex_t) == 28);

}  // namespace tavrin::graphic
