// Vertex-format layouts and vertex counts.

#include "device/gfx/fvf.h"

#include <gtest/gtest.h>

namespace {

// One expected layout. Offsets are in bytes from the start of the vertex, and -1 stands for a
// component the format does not have.
struct LayoutCase {
    std::uint32_t fvf;
    std::uint32_t size;
    int diffuse;
    int tex0;
    bool pretransformed;
};

TEST(Fvf, LayoutsOfTheFormatsTheGameDraws) {
    // Offsets follow from adding up the parts in their fixed order. XYZB2 with a normal and one
    // texture takes 12 + 8 + 12 = 32 bytes before the coordinates, then 8 more, making 40. With
    // point size, diffuse moves from 12 to 16. A three-component set takes 12 bytes instead of 8.
    const LayoutCase cases[] = {
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20, 16, -1, true},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, 16, 20, true},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2, 36, 16, 20, true},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 16, 12, -1, false},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24, 12, 16, false},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36, 24, 28, false},
        {D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1, 40, -1, 32, false},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 24, 16, -1, false},
        {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 24, -1, 12, false},
    };
    for (const LayoutCase& c : cases) {
        const gfx::FvfLayout l = gfx::DecodeFvf(c.fvf);
        EXPECT_TRUE(l.valid) << std::hex << c.fvf;
        EXPECT_EQ(l.size, c.size) << std::hex << c.fvf;
        EXPECT_EQ(l.diffuse, c.diffuse) << std::hex << c.fvf;
        EXPECT_EQ(l.tex[0], c.tex0) << std::hex << c.fvf;
        EXPECT_EQ(l.pretransformed, c.pretransformed) << std::hex << c.fvf;
    }
}

TEST(Fvf, ReservedBitsAndUnknownPositionsAreInvalid) {
    EXPECT_FALSE(gfx::DecodeFvf(D3DFVF_XYZ | D3DFVF_RESERVED0).valid);
    // 0x4004 combines bits that both belong to the position field but together name no known
    // position type.
    EXPECT_FALSE(gfx::DecodeFvf(0x4004).valid);
    EXPECT_FALSE(gfx::DecodeFvf(D3DFVF_XYZ | 0x900).valid);  // nine coordinate sets
}

TEST(Fvf, VertexCountsOfEachPrimitiveType) {
    EXPECT_EQ(gfx::VertexCountOf(D3DPT_POINTLIST, 5), 5u);
    EXPECT_EQ(gfx::VertexCountOf(D3DPT_LINELIST, 5), 10u);
    // A strip shares vertices between neighbours: n lines need n + 1 vertices, and n triangles in
    // a strip or fan need n + 2.
    EXPECT_EQ(gfx::VertexCountOf(D3DPT_LINESTRIP, 5), 6u);
    EXPECT_EQ(gfx::VertexCountOf(D3DPT_TRIANGLELIST, 5), 15u);
    EXPECT_EQ(gfx::VertexCountOf(D3DPT_TRIANGLESTRIP, 2), 4u);
    EXPECT_EQ(gfx::VertexCountOf(D3DPT_TRIANGLEFAN, 2), 4u);
    // No primitives means no vertices; applying n + 2 without this case would give 2.
    EXPECT_EQ(gfx::VertexCountOf(D3DPT_TRIANGLESTRIP, 0), 0u);
    EXPECT_EQ(gfx::VertexCountOf(static_cast<D3DPRIMITIVETYPE>(9), 2), 0u);
    // The product does not fit in 32 bits, so the count has to be computed and returned in a wider
    // type.
    EXPECT_EQ(gfx::VertexCountOf(D3DPT_TRIANGLELIST, 0xFFFFFFFFu), 3ull * 0xFFFFFFFFu);
}

}  // namespace
