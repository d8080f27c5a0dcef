// The bounding boxes of meshes and subsets, the subsets' vertex lists of
// 16- and 32-bit indexed meshes, and the tangent frames of mesh vertices.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_vertex_declaration.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_mesh.h"
#include "device/model/model_instance.h"
#include "device/model_fixture.h"

namespace model_boxes {

using model_testing::ModelTest;

// Builds small meshes with known positions, indices and subsets, then checks the vertex lists,
// bounding boxes and tangent frames computed from them. The container helper wraps a position-only
// mesh in a D3DMesh with an attribute table; CollectSubsetIndices turns a subset of it into a
// vertex list, and ComputeIndexedBoundingBox turns such a list into a box. The tangent tests use a
// bare textured square instead and read single vectors back. The device comes from
// g_D3DApplication, so the helpers are called from ModelTest tests.
constexpr D3DVERTEXELEMENT9 kPositionOnly[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};

// A container over a mesh of `vertices` positions (`options` 32-bit or
// not) whose faces are `indices`, attribute `attributes[f]` each, with the
// attribute table read from them; the positions given, the rest at the
// origin.
D3DMesh* container(std::uint32_t vertices, std::uint32_t options,
                   const std::vector<std::uint32_t>& indices,
                   const std::vector<std::uint32_t>& attributes,
                   const std::vector<std::pair<std::uint32_t, D3DXVECTOR3>>& positions) {
    // Three indices make a face; attributes must hold one entry for each face, since the range
    // loop below reads that many.
    const auto faces = static_cast<std::uint32_t>(indices.size() / 3);
    D3DXMesh* mesh = nullptr;
    // The tests assert on the returned pointer, so a failed creation ends the test there.
    if (FAILED(D3DXMesh::Create(faces, vertices, options, kPositionOnly, g_D3DApplication->device,
                                &mesh)))
        return nullptr;
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    // The index is widened before it is multiplied, so the byte offset is worked out in
    // std::size_t. 12 is the size of the single FLOAT3 element.
    for (const auto& [index, position] : positions)
        std::memcpy(static_cast<std::uint8_t*>(data) + std::size_t{index} * 12, &position, 12);
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &data);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // Indices are given as 32-bit numbers and narrowed unless the mesh was created with 32-bit
        // ones.
        if (options & D3DXMESH_32BIT) {
            std::memcpy(static_cast<std::uint8_t*>(data) + 4 * i, &indices[i], 4);
        } else {
            const auto narrow = static_cast<std::uint16_t>(indices[i]);
            std::memcpy(static_cast<std::uint8_t*>(data) + 2 * i, &narrow, 2);
        }
    }
    mesh->UnlockIndexBuffer();
    std::uint32_t* attribute = nullptr;
    mesh->LockAttributeBuffer(0, &attribute);
    std::memcpy(attribute, attributes.data(), attributes.size() * 4);
    mesh->UnlockAttributeBuffer();
    auto* c = new D3DMesh();
    c->MeshData.Type = D3DXMESHTYPE_MESH;
    // The tests release just the container from here on, not the mesh inside it.
    c->MeshData.pMesh = mesh;
    // One range per run of faces of one attribute.
    for (std::uint32_t f = 0; f < faces; ++f) {
        // The test for f == 0 must come first, as attributes[f - 1] has no meaning there.
        // Attributes 0 0 1 give the ranges {0, face 0, 2 faces} and {1, face 2, 1 face}; the count
        // starts at 0 and grows with each face of the run. An attribute that returns after another
        // would get a second range.
        if (f == 0 || attributes[f] != attributes[f - 1])
            c->attribute_table.push_back({attributes[f], f, 0, 0, vertices});
        ++c->attribute_table.back().FaceCount;
    }
    return c;
}

TEST_F(ModelTest, ThirtyTwoBitSubsetListsKeepVerticesBeyond65535) {
    D3DMesh* mesh = container(70001, D3DXMESH_32BIT, {0, 1, 2, 2, 70000, 1, 5, 6, 7}, {0, 0, 1},
                              {{70000, {9, 8, -7}}, {1, {-1, 0, 0}}});
    ASSERT_TRUE(mesh);
    // The old entry 42 must be gone afterwards: the list is replaced, not added to.
    std::vector<std::uint32_t> indices{42};
    ASSERT_EQ(CollectSubsetIndices(mesh, 0, &indices), D3D_OK);
    // Faces 0 1 2 and 2 70000 1 share two vertices, which are listed once. Cut to 16 bits, 70000
    // would show up as 4464.
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 70000}));
    D3DXVECTOR3 low;
    D3DXVECTOR3 high;
    ASSERT_EQ(ComputeIndexedBoundingBox(mesh, indices, &low, &high), D3D_OK);
    // Vertices 0 and 2 lie at the origin, so the box spans (0, 0, 0), (-1, 0, 0) and (9, 8, -7).
    EXPECT_EQ(low, D3DXVECTOR3(-1, 0, -7));
    EXPECT_EQ(high, D3DXVECTOR3(9, 8, 0));
    ASSERT_EQ(CollectSubsetIndices(mesh, 1, &indices), D3D_OK);
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{5, 6, 7}));
    // A subset that no range names is a success with an empty list, not an error.
    ASSERT_EQ(CollectSubsetIndices(mesh, 2, &indices), D3D_OK);
    EXPECT_TRUE(indices.empty());
    mesh->Release();
}

TEST_F(ModelTest, SixteenBitSubsetListsAreAscendingEachVertexOnce) {
    D3DMesh* mesh = container(8, 0, {3, 1, 2, 2, 1, 3, 7, 0, 3}, {4, 4, 4}, {});
    ASSERT_TRUE(mesh);
    D3DSubsetRecord record;
    // This is the attribute number, not the position in the table: the mesh has one range, at
    // position 0, whose attribute is 4.
    record.subset = 4;
    ASSERT_EQ(CModel::CollectSubsetIndices(mesh, &record), D3D_OK);
    EXPECT_EQ(record.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 7}));
    mesh->Release();
}

TEST_F(ModelTest, AnIndexedBoxNeedsListedVerticesOfTheMesh) {
    D3DMesh* mesh = container(4, 0, {0, 1, 2}, {0}, {{3, {5, 5, 5}}});
    ASSERT_TRUE(mesh);
    D3DXVECTOR3 low;
    D3DXVECTOR3 high;
    // An empty list has no box, so it fails instead of returning a degenerate one.
    EXPECT_EQ(ComputeIndexedBoundingBox(mesh, {}, &low, &high), E_FAIL);
    // The valid indices are 0 to 3; a single one past the end fails the whole call.
    EXPECT_EQ(ComputeIndexedBoundingBox(mesh, {0, 4}, &low, &high), E_FAIL);
    EXPECT_EQ(ComputeIndexedBoundingBox(nullptr, {0}, &low, &high), E_FAIL);
    // No face uses vertex 3. The box depends on the list alone.
    ASSERT_EQ(ComputeIndexedBoundingBox(mesh, {3}, &low, &high), D3D_OK);
    EXPECT_EQ(low, D3DXVECTOR3(5, 5, 5));
    // The older name over a record's list.
    D3DSubsetRecord record;
    record.indices = {0, 3};
    ASSERT_EQ(ComputeSubsetBox(mesh, record, &low, &high), D3D_OK);
    EXPECT_EQ(low, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(high, D3DXVECTOR3(5, 5, 5));
    mesh->Release();
}

TEST_F(ModelTest, AMeshBoxIsOfItsPositionsOrOfThemTransformed) {
    D3DMesh* mesh =
        container(3, 0, {0, 1, 2}, {0}, {{0, {1, 2, 3}}, {1, {-4, 0, 6}}, {2, {0, -1, 0}}});
    ASSERT_TRUE(mesh);
    D3DXVECTOR3 low;
    D3DXVECTOR3 high;
    // With no matrix the positions are used as they stand, taking the least and greatest of each
    // axis over the three vertices.
    ASSERT_EQ(ComputeMeshBoundingBox(mesh->MeshData.pMesh, nullptr, &low, &high), D3D_OK);
    EXPECT_EQ(low, D3DXVECTOR3(-4, -1, 0));
    EXPECT_EQ(high, D3DXVECTOR3(1, 2, 6));
    // A half turn about y, then a lift of 10: x and z change sign.
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, 3.14159265f);
    D3DXMATRIX lift;
    D3DXMatrixTranslation(&lift, 0, 10, 0);
    // Vectors are rows here, so the left factor applies first: turn, then lift.
    D3DXMATRIX both = turn * lift;
    ASSERT_EQ(ComputeMeshBoundingBox(mesh->MeshData.pMesh, &both, &low, &high), D3D_OK);
    // The points become (-1, 12, -3), (4, 10, -6) and (0, 9, 0). The box is taken after the
    // transform, and a tolerance is needed because pi is rounded.
    EXPECT_NEAR(low.x, -1, 1e-5f);
    EXPECT_NEAR(high.x, 4, 1e-5f);
    EXPECT_NEAR(low.y, 9, 1e-5f);
    EXPECT_NEAR(low.z, -6, 1e-5f);
    EXPECT_NEAR(high.z, 0, 1e-5f);
    // The older name with its arguments in their older order.
    D3DXVECTOR3 old_low;
    D3DXVECTOR3 old_high;
    ASSERT_EQ(ComputeMeshBox(mesh->MeshData.pMesh, &old_low, &old_high, &both), D3D_OK);
    // Compared exactly, since both names must run the same arithmetic on the same matrix.
    EXPECT_EQ(old_low, low);
    EXPECT_EQ(old_high, high);
    EXPECT_EQ(ComputeMeshBoundingBox(nullptr, nullptr, &low, &high), D3DERR_INVALIDCALL);
    mesh->Release();
}

// A square in the x-z plane facing up whose u grows along +z and v along
// +x, with a normal, a tangent and a binormal.
D3DXMesh* textured_square() {
    const D3DVERTEXELEMENT9 declaration[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
        D3DDECL_END};
    D3DXMesh* mesh = nullptr;
    if (FAILED(D3DXMesh::Create(2, 4, 0, declaration, g_D3DApplication->device, &mesh)))
        return nullptr;
    // Must mirror the declaration above field by field: offsets 0, 12, 24, 32 and 44, 56 bytes in
    // total, because the array is copied into the buffer in one piece.
    struct vertex_t {
        float p[3], n[3], uv[2], t[3], b[3];
    };
    // Tangents and binormals start at zero, so the values read later can come from nowhere but the
    // computation.
    const vertex_t vertices[4] = {{{0, 0, 0}, {0, 1, 0}, {0, 0}, {}, {}},
                                  {{0, 0, 1}, {0, 1, 0}, {1, 0}, {}, {}},
                                  {{1, 0, 1}, {0, 1, 0}, {1, 1}, {}, {}},
                                  {{1, 0, 0}, {0, 1, 0}, {0, 1}, {}, {}}};
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    std::memcpy(data, vertices, sizeof vertices);
    mesh->UnlockVertexBuffer();
    // Wound so that the faces point along +y like the stored normals: (0,0,1) x (1,0,1) = (0,1,0).
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->LockIndexBuffer(0, &data);
    std::memcpy(data, indices, sizeof indices);
    mesh->UnlockIndexBuffer();
    return mesh;
}

D3DXVECTOR3 read_vector(D3DXMesh* mesh, std::uint32_t vertex, std::uint8_t usage) {
    void* data = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    D3DXVECTOR3 v;
    // Suits FLOAT3 elements that the declaration holds. The copy is made before unlocking, as the
    // pointer belongs to the lock.
    std::memcpy(&v,
                static_cast<const std::uint8_t*>(data) + vertex * mesh->GetNumBytesPerVertex() +
                    D3D_GetVertexElementOffset(mesh, usage, 0),
                12);
    mesh->UnlockVertexBuffer();
    return v;
}

void expect_near(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(ModelTest, TangentsFollowTheTextureCoordinates) {
    D3DXMesh* mesh = textured_square();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(D3DXComputeTangent(mesh, 0, 0, 0, 0, nullptr), D3D_OK);
    for (std::uint32_t v = 0; v < 4; ++v) {
        // The tangent follows growing u, which is +z on this square, and the binormal follows
        // growing v, which is +x.
        expect_near(read_vector(mesh, v, D3DDECLUSAGE_TANGENT), {0, 0, 1});
        expect_near(read_vector(mesh, v, D3DDECLUSAGE_BINORMAL), {1, 0, 0});
    }
    // No texture coordinates of set 1, and no second tangent.
    EXPECT_EQ(D3DXComputeTangent(mesh, 1, 0, 0, 0, nullptr), D3DERR_INVALIDCALL);
    // No binormal is asked for, which leaves the missing second tangent as the reason for the
    // refusal.
    EXPECT_EQ(D3DXComputeTangent(mesh, 0, 1, kD3DXNoBinormal, 0, nullptr), D3DERR_INVALIDCALL);
    mesh->Release();
}

TEST_F(ModelTest, TheFieldsTangentFrameSwapsTheNegatedCrossAndTheTurnedTangent) {
    D3DXMesh* mesh = textured_square();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(RebuildMeshTangentFrame(mesh), D3D_OK);
    // n = (0, 1, 0), t = (0, 0, 1): -(n x t) = (-1, 0, 0); the turn by
    // atan2(-0, 0) leaves t.
    expect_near(read_vector(mesh, 2, D3DDECLUSAGE_TANGENT), {-1, 0, 0});
    // Compared with plain D3DXComputeTangent, the two slots have changed places and the x vector
    // has changed sign.
    expect_near(read_vector(mesh, 2, D3DDECLUSAGE_BINORMAL), {0, 0, 1});
    mesh->Release();
}

TEST_F(ModelTest, AFailedTangentFrameIsLogged) {
    D3DMesh* mesh = container(3, 0, {0, 1, 2}, {0}, {});
    ASSERT_TRUE(mesh);
    // The container's mesh holds positions alone, with no normals, texture coordinates or tangent
    // slots to work with.
    EXPECT_EQ(RebuildMeshTangentFrame(mesh->MeshData.pMesh), D3DERR_INVALIDCALL);
    const std::vector<std::string> lines = Log();
    // Fatal on purpose: calling back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "D3DXComputeTangent: error.");
    mesh->Release();
}

}  // namespace model_boxes
