/*
 * Turns a flexible vertex format code into byte offsets, counts the vertices a draw reads, and
 * picks single vertices out of raw memory. DecodeFvf walks the fields in the fixed order Direct3D
 * stores them, advancing one running offset. ReadVertex relies on the resulting layout and does
 * not check its valid flag, so callers must.
 */
#include "device/gfx/fvf.h"

#include <cstring>

namespace gfx {

FvfLayout DecodeFvf(std::uint32_t fvf) {
    FvfLayout l;
    if (fvf & D3DFVF_RESERVED0)
        return l;
    std::uint32_t offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case 0:
            break;
        case D3DFVF_XYZ:
            l.position_floats = 3;
            break;
        case D3DFVF_XYZRHW:
            l.position_floats = 4;
            l.pretransformed = true;
            break;
        case D3DFVF_XYZW:
            l.position_floats = 4;
            break;
        case D3DFVF_XYZB1:
        case D3DFVF_XYZB2:
        case D3DFVF_XYZB3:
        case D3DFVF_XYZB4:
        case D3DFVF_XYZB5:
            l.position_floats = 3;
            // The position codes step by 2 from XYZRHW (4): XYZB1 is 6, giving 1 weight, and XYZB5
            // is 14, giving 5.
            l.blend_weights = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2;
            break;
        default:
            return l;
    }
    // From here the order of the tests is the memory order. XYZ with normal, diffuse and one
    // 2-float set gives offsets 12, 24 and 28, and size 36.
    offset += 4 * (l.position_floats + l.blend_weights);
    if (fvf & D3DFVF_NORMAL) {
        l.normal = static_cast<int>(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        l.point_size = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = static_cast<int>(offset);
        offset += 4;
    }
    l.tex_count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, which would overrun the arrays; a fresh layout drops the
    // offsets found so far.
    if (l.tex_count > kFvfMaxTexCoords)
        return FvfLayout{};
    for (std::uint32_t i = 0; i < l.tex_count; ++i) {
        // Indexed by each set's two-bit size code, from bit 16 up; code 0 means two floats and
        // code 3 means one.
        static constexpr std::uint32_t kFloats[4] = {2, 3, 4, 1};
        l.tex[i] = static_cast<int>(offset);
        l.tex_floats[i] = kFloats[(fvf >> (i * 2 + 16)) & 3];
        offset += 4 * l.tex_floats[i];
    }
    l.size = offset;
    l.valid = true;
    return l;
}

std::uint64_t VertexCountOf(D3DPRIMITIVETYPE type, std::uint32_t primitive_count) {
    // Without this, strips and fans would report 1 or 2 vertices for an empty draw.
    if (primitive_count == 0)
        return 0;
    // Widened first, so that 3 * n cannot wrap at 32 bits.
    const std::uint64_t n = primitive_count;
    switch (type) {
        case D3DPT_POINTLIST:
            return n;
        case D3DPT_LINELIST:
            return 2 * n;
        case D3DPT_LINESTRIP:
            return n + 1;
        case D3DPT_TRIANGLELIST:
            return 3 * n;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return n + 2;
    }
    return 0;
}

VertexFields ReadVertex(const void* data, std::uint32_t stride, const FvfLayout& layout,
                        std::uint32_t index) {
    const auto* v = static_cast<const unsigned char*>(data) + std::size_t{stride} * index;
    VertexFields f;
    float pos[4] = {0, 0, 0, 1};
    // Copies nothing when the format has no position, leaving the defaults above.
    std::memcpy(pos, v, 4 * layout.position_floats);
    f.x = pos[0];
    f.y = pos[1];
    f.z = pos[2];
    f.rhw = layout.position_floats == 4 ? pos[3] : 1.0f;
    if (layout.diffuse >= 0)
        std::memcpy(&f.diffuse, v + layout.diffuse, 4);
    if (layout.tex_count > 0) {
        float uv[2] = {0, 0};
        // A one-float set fills only u, so v stays 0 and the next field is not read.
        std::memcpy(uv, v + layout.tex[0], 4 * (layout.tex_floats[0] < 2 ? 1 : 2));
        f.u = uv[0];
        f.v = uv[1];
    }
    return f;
}

}  // namespace gfx
