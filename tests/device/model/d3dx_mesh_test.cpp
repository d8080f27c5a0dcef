// Meshes, vertex declarations and skin information: layouts, clones,
// subsets, adjacency, normals and skinning.

#include "device/model/d3dx_mesh.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_skin_info.h"
#include "device/recording_device.h"

namespace {

// Runs meshes, vertex declarations and skin information against a recording backend and checks the
// bytes and draw calls that come out. The fixture installs the recorder, makes a device on it and
// then clears the log, so each mesh test counts just its own draws. Quad builds a known mesh
// through the lock and unlock pairs; the tests clone, draw or compute on it and read the result
// back at hand-worked byte offsets. Callers release the meshes they get before TearDown releases
// the device. The declaration and skin tests need no device and use plain TEST.
class MeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        gfx::UseEntryPoints(&recorder_);
        // A fatal assertion inside the helper returns from the helper alone; this macro makes it
        // end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(
            device_testing::MakeRecordingDevice(recorder_, 64, 64, &d3d_, &device_));
        recorder_.ClearCalls();
    }
    void TearDown() override {
        // The device goes first, while the recorder is still installed, so that its release can
        // still reach the entry points it was made with.
        device_testing::ReleaseRecordingDevice(d3d_, device_);
        gfx::UseEntryPoints(nullptr);
    }

    // A unit quad in z = 0 as two triangles (0 2 1, 0 3 2) over four
    // vertices, vertex v with colour 0xFF000000 | v; faces in subsets 0 and 1.
    D3DXMesh* Quad(std::uint32_t fvf, std::uint32_t options = 0) {
        D3DXMesh* mesh = nullptr;
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(D3DXMesh::CreateFVF(2, 4, options, fvf, device_, &mesh), D3D_OK);
        // Stride and colour offset come from the decoded layout, so one builder serves every
        // format the tests ask for. Normals and texture coordinates are not filled in here.
        const gfx::FvfLayout l = gfx::DecodeFvf(fvf);
        void* data = nullptr;
        mesh->LockVertexBuffer(0, &data);
        const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (std::uint32_t v = 0; v < 4; ++v) {
            auto* at = static_cast<std::uint8_t*>(data) + v * l.size;
            const float p[3] = {xy[v][0], xy[v][1], 0.0f};
            std::memcpy(at, p, 12);
            // A negative offset means the format has no diffuse colour.
            if (l.diffuse >= 0) {
                const D3DCOLOR c = 0xFF000000u | v;
                std::memcpy(at + l.diffuse, &c, 4);
            }
        }
        mesh->UnlockVertexBuffer();
        // Both triangles wind so that (b - a) x (c - a) points along -z: for 0 2 1 that is (1,1,0)
        // x (1,0,0) = (0,0,-1). The normals test relies on this.
        const std::uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
        mesh->LockIndexBuffer(0, &data);
        for (int i = 0; i < 6; ++i) {
            // The index buffer's element size follows the creation option: 4 bytes with
            // D3DXMESH_32BIT, otherwise 2.
            if (options & D3DXMESH_32BIT) {
                std::memcpy(static_cast<std::uint8_t*>(data) + 4 * i, &indices[i], 4);
            } else {
                const auto s = static_cast<std::uint16_t>(indices[i]);
                std::memcpy(static_cast<std::uint8_t*>(data) + 2 * i, &s, 2);
            }
        }
        mesh->UnlockIndexBuffer();
        std::uint32_t* attributes = nullptr;
        mesh->LockAttributeBuffer(0, &attributes);
        // One 32-bit subset number per face, whatever the index width.
        attributes[0] = 0;
        attributes[1] = 1;
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    gfx::RecordingBackend recorder_;
    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
};

TEST(VertexDeclaration, FvfsRoundTripThroughDeclarations) {
    const std::uint32_t fvfs[] = {
        D3DFVF_XYZ,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1,
        D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
        D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1),
        D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0),
    };
    for (std::uint32_t fvf : fvfs) {
        D3DVERTEXELEMENT9 d[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(fvf, d), D3D_OK) << std::hex << fvf;
        // The two size calculations must agree; for position, normal, diffuse and one texture set
        // both give 12 + 12 + 4 + 8 = 36.
        EXPECT_EQ(D3DXGetDeclVertexSize(d, 0), gfx::DecodeFvf(fvf).size) << std::hex << fvf;
        std::uint32_t back = 0;
        ASSERT_EQ(D3DXFVFFromDeclarator(d, &back), D3D_OK) << std::hex << fvf;
        EXPECT_EQ(back, fvf);
    }
}

TEST(VertexDeclaration, OutOfOrderElementsHaveNoFvf) {
    D3DVERTEXELEMENT9 d[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_TEX1, d), D3D_OK);
    // The offset of 0 passed in is not kept: the element is appended at the end of the vertex, 12
    // + 8 = 20. An FVF puts the colour before the texture coordinates, so this order cannot be
    // written as one.
    D3D_AddVertexElement(d, {0, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0});
    EXPECT_EQ(d[2].Offset, 20u);  // after the position and the coordinates
    EXPECT_EQ(D3DXGetDeclLength(d), 3u);
    // The same usage again is not added.
    D3D_AddVertexElement(d, {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0});
    EXPECT_EQ(D3DXGetDeclLength(d), 3u);
    // Starts non-zero so that the check below proves the failed call cleared it.
    std::uint32_t fvf = 1;
    EXPECT_EQ(D3DXFVFFromDeclarator(d, &fvf), D3DERR_INVALIDCALL);
    EXPECT_EQ(fvf, 0u);
}

TEST_F(MeshTest, RefusesWhatItCannotHold) {
    D3DXMesh* mesh = nullptr;
    // 70000 vertices are more than 16-bit indices can address; the same count passes further down
    // with D3DXMESH_32BIT.
    EXPECT_EQ(D3DXMesh::CreateFVF(1, 70000, 0, D3DFVF_XYZ, device_, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXMesh::CreateFVF(1, 3, 0, D3DFVF_XYZ, nullptr, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXMesh::CreateFVF(0, 3, 0, D3DFVF_XYZ, device_, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXMesh::CreateFVF(1, 3, 0, D3DFVF_XYZRHW, device_, &mesh), D3DERR_INVALIDCALL);
    // 0x10000000 faces of three 4-byte indices would take 0xC0000000 bytes, about 3.2 billion.
    EXPECT_EQ(D3DXMesh::CreateFVF(0x10000000, 3, D3DXMESH_32BIT, D3DFVF_XYZ, device_, &mesh),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    ASSERT_EQ(D3DXMesh::CreateFVF(1, 70000, D3DXMESH_32BIT, D3DFVF_XYZ, device_, &mesh), D3D_OK);
    mesh->Release();
}

TEST_F(MeshTest, DrawsASubsetByAttributesOrByTheTable) {
    D3DXMesh* mesh = Quad(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // No attribute table is set yet, so faces are picked by the attribute buffer. Subset 1 is the
    // face 0 3 2, and its second vertex is mesh vertex 3, hence the colour 0xFF000003.
    ASSERT_EQ(mesh->DrawSubset(1), D3D_OK);
    auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].fvf, D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(draws[0].VertexCount(), 3u);
    EXPECT_EQ(draws[0].Vertex(1).diffuse, 0xFF000003u);
    // Nothing in subset 5.
    EXPECT_EQ(mesh->DrawSubset(5), D3D_OK);
    // An empty subset succeeds without issuing a draw, so the count stays at one.
    EXPECT_EQ(recorder_.Calls("DrawPrimitiveUP").size(), 1u);
    // With a table, the table decides: both faces in subset 7.
    const D3DXATTRIBUTERANGE all{7, 0, 2, 0, 4};
    // The attribute buffer still says 0 and 1; drawing subset 7 works because the range names
    // faces 0 and 1, which gives 2 x 3 = 6 vertices.
    ASSERT_EQ(mesh->SetAttributeTable(&all, 1), D3D_OK);
    ASSERT_EQ(mesh->DrawSubset(7), D3D_OK);
    draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].VertexCount(), 6u);
    // Starts at face 1 and counts two, so it would end at face 3 of a mesh that has two.
    const D3DXATTRIBUTERANGE beyond{0, 1, 2, 0, 4};
    EXPECT_EQ(mesh->SetAttributeTable(&beyond, 1), D3DERR_INVALIDCALL);
    mesh->Release();
}

TEST_F(MeshTest, ADeclarationWithoutAnFvfDrawsRepacked) {
    D3DXMesh* quad = Quad(D3DFVF_XYZ | D3DFVF_TEX1);
    D3DVERTEXELEMENT9 d[MAX_FVF_DECL_SIZE];
    quad->GetDeclaration(d);
    // The colour lands behind the coordinates at offset 20, making a 24-byte vertex that no FVF
    // describes; GetFVF then reports 0.
    D3D_AddVertexElement(d, {0, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0});
    D3DXMesh* mesh = nullptr;
    ASSERT_EQ(quad->CloneMesh(0, d, device_, &mesh), D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), 0u);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 24u);
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    // The source has no colour, so the clone's is written by hand to have a known value to follow
    // through the draw.
    const D3DCOLOR red = 0xFFFF0000u;
    for (int v = 0; v < 4; ++v)
        std::memcpy(static_cast<std::uint8_t*>(data) + 24 * v + 20, &red, 4);
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // The draw uses the nearest FVF, with the colour moved ahead of the coordinates. The second
    // vertex of face 0 2 1 is mesh vertex 2, at (1, 1).
    EXPECT_EQ(draws[0].fvf, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(draws[0].Vertex(1).diffuse, red);
    EXPECT_EQ(draws[0].Vertex(1).x, 1.0f);
    EXPECT_EQ(draws[0].Vertex(1).y, 1.0f);
    mesh->Release();
    quad->Release();
}

TEST_F(MeshTest, ClonesConvertElementsAndKeepIndicesAndSubsets) {
    D3DXMesh* quad = Quad(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const D3DXATTRIBUTERANGE table[2] = {{0, 0, 1, 0, 3}, {1, 1, 1, 0, 4}};
    ASSERT_EQ(quad->SetAttributeTable(table, 2), D3D_OK);
    D3DXMesh* wide = nullptr;
    ASSERT_EQ(quad->CloneMeshFVF(D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE,
                                 device_, &wide),
              D3D_OK);
    void* data = nullptr;
    wide->LockIndexBuffer(0, &data);
    std::uint32_t index;
    // The sixth index, the last of face 0 3 2, now 4 bytes wide after a 16-bit source.
    std::memcpy(&index, static_cast<std::uint8_t*>(data) + 4 * 5, 4);
    wide->UnlockIndexBuffer();
    EXPECT_EQ(index, 2u);
    std::uint32_t ranges = 0;
    // A null table asks for the number of ranges alone.
    wide->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 2u);
    wide->LockVertexBuffer(0, &data);
    float normal[3];
    D3DCOLOR c;
    // Vertex 3 at a stride of 12 + 12 + 4 = 28: the normal at 12, which the source lacked and
    // which reads as zero, and the colour moved from 12 to 24.
    std::memcpy(normal, static_cast<std::uint8_t*>(data) + 28 * 3 + 12, 12);
    std::memcpy(&c, static_cast<std::uint8_t*>(data) + 28 * 3 + 24, 4);
    wide->UnlockVertexBuffer();
    EXPECT_EQ(normal[0], 0.0f);
    EXPECT_EQ(c, 0xFF000003u);

    // A colour as four floats.
    const D3DVERTEXELEMENT9 floats[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END};
    D3DXMesh* f = nullptr;
    ASSERT_EQ(quad->CloneMesh(0, floats, device_, &f), D3D_OK);
    f->LockVertexBuffer(0, &data);
    float rgba[4];
    std::memcpy(rgba, static_cast<std::uint8_t*>(data) + 28 * 3 + 12, 16);
    f->UnlockVertexBuffer();
    // Floats are stored red, green, blue, alpha, so the low byte 3 of 0xFF000003 arrives third and
    // the top byte 0xFF becomes 1.
    EXPECT_FLOAT_EQ(rgba[2], 3.0f / 255.0f);
    EXPECT_FLOAT_EQ(rgba[3], 1.0f);
    f->Release();
    wide->Release();
    quad->Release();
}

TEST_F(MeshTest, AdjacencyJoinsFacesAtEqualPositions) {
    // Two triangles whose shared edge uses different vertices at the same
    // points (as a split by normals makes them).
    D3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXMesh::CreateFVF(2, 6, 0, D3DFVF_XYZ, device_, &mesh), D3D_OK);
    const float p[6][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1.001f, 0}};
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    std::memcpy(data, p, sizeof(p));
    mesh->UnlockVertexBuffer();
    const std::uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    mesh->LockIndexBuffer(0, &data);
    std::memcpy(data, indices, sizeof(indices));
    mesh->UnlockIndexBuffer();
    std::uint32_t adjacency[6];
    // Entry 3 * f + k is the face across the edge from corner k to corner k + 1 of face f, or
    // 0xFFFFFFFF for none. With an epsilon of 0 the positions must match exactly.
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency), D3D_OK);
    EXPECT_EQ(adjacency[0], 0xFFFFFFFFu);
    EXPECT_EQ(adjacency[1], 1u);  // edge 1-2 meets edge 3-4
    EXPECT_EQ(adjacency[3], 0u);
    EXPECT_EQ(adjacency[4], 0xFFFFFFFFu);
    mesh->Release();
}

TEST_F(MeshTest, ComputesNormalsFromTheFaces) {
    D3DXMesh* mesh = Quad(D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), D3D_OK);
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    for (int v = 0; v < 4; ++v) {
        float n[3];
        std::memcpy(n, static_cast<std::uint8_t*>(data) + 24 * v + 12, 12);
        // The faces lie in one plane, so shared and unshared vertices alike get (0, 0, -1) from
        // the winding.
        EXPECT_NEAR(n[2], -1.0f, 1e-6f) << v;
    }
    mesh->UnlockVertexBuffer();
    mesh->Release();
    D3DXMesh* plain = Quad(D3DFVF_XYZ);
    // Without a normal element there is nowhere to write the result.
    EXPECT_EQ(D3DXComputeNormals(plain, nullptr), D3DERR_INVALIDCALL);
    plain->Release();
}

TEST(SkinInfo, BlendsEachVertexByItsBonesWeights) {
    D3DXSkinInfo* skin = nullptr;
    ASSERT_EQ(D3DXSkinInfo::CreateFVF(3, D3DFVF_XYZ | D3DFVF_NORMAL, 2, &skin), D3D_OK);
    const std::uint32_t v0[] = {0, 1};
    const float w0[] = {1.0f, 0.5f};
    const std::uint32_t v1[] = {1};
    const float w1[] = {0.5f};
    // Vertex 0 follows bone 0 fully; vertex 1 is split half and half between the two bones; vertex
    // 2 is left without any.
    ASSERT_EQ(skin->SetBoneInfluence(0, 2, v0, w0), D3D_OK);
    ASSERT_EQ(skin->SetBoneInfluence(1, 1, v1, w1), D3D_OK);
    const std::uint32_t bad[] = {3};
    // Vertex 3 does not exist in a skin of three. The refused call leaves bone 1's earlier
    // influence in place, as the blend below still uses it.
    EXPECT_EQ(skin->SetBoneInfluence(1, 1, bad, w1), D3DERR_INVALIDCALL);
    EXPECT_EQ(skin->GetMaxVertexInfluences(), 2u);
    D3DXMATRIX bones[2];
    D3DXMatrixTranslation(&bones[0], 2.0f, 0.0f, 0.0f);
    D3DXMatrixRotationZ(&bones[1], D3DX_PI / 2.0f);
    // position, normal per vertex
    const float source[3][6] = {{1, 0, 0, 0, 0, -1}, {1, 0, 0, 1, 0, 0}, {5, 5, 5, 0, 1, 0}};
    float out[3][6] = {};
    ASSERT_EQ(skin->UpdateSkinnedMesh(bones, nullptr, source, out), D3D_OK);
    EXPECT_NEAR(out[0][0], 3.0f, 1e-6f);
    EXPECT_NEAR(out[0][5], -1.0f, 1e-6f);  // translation leaves normals alone
    // Half moved right by 2, half turned a quarter: (1.5, 0.5, 0).
    EXPECT_NEAR(out[1][0], 1.5f, 1e-6f);
    EXPECT_NEAR(out[1][1], 0.5f, 1e-6f);
    // The normal (1, 0, 0) is half kept and half turned to (0, 1, 0). The blend (0.5, 0.5, 0) is
    // not brought back to unit length.
    EXPECT_NEAR(out[1][3], 0.5f, 1e-6f);
    EXPECT_NEAR(out[1][4], 0.5f, 1e-6f);
    // No bone moves vertex 2.
    EXPECT_EQ(out[2][0], 5.0f);
    EXPECT_EQ(out[2][4], 1.0f);

    D3DXSkinInfo* copy = nullptr;
    ASSERT_EQ(skin->Clone(&copy), D3D_OK);
    // The original goes first, so the copy must hold its own influences.
    skin->Release();
    EXPECT_EQ(copy->GetNumBoneInfluences(0), 2u);
    copy->Release();
}

}  // namespace
