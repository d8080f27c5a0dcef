// Loading a whole .x file as one mesh: meshes placed by their frames, the
// materials of all meshes in one list, and the adjacency.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/d3dx_animation.h"
#include "device/model/d3dx_frame.h"
#include "device/model/d3dx_mesh.h"
#include "device/model_fixture.h"

namespace {

using model_testing::ModelTest;

// A triangle at the top level and one in a frame moved 5 along x inside a
// frame moved 10 along z; each with its own materials, the second with a
// texture.
constexpr char kTwoMeshes[] = R"(xof 0303txt 0032
Mesh First {
 3; 0.0;0.0;0.0;, 0.0;0.0;1.0;, 1.0;0.0;0.0;;
 1; 3; 0,1,2;;
 MeshMaterialList {
  1; 1; 0;;
  Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
 }
}
Frame Outer {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,10.0,1.0;;
 }
 Frame Inner {
  FrameTransformMatrix {
   1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 5.0,0.0,0.0,1.0;;
  }
  Mesh Second {
   3; 0.0;0.0;0.0;, 0.0;0.0;1.0;, 1.0;0.0;0.0;;
   1; 3; 0,1,2;;
   MeshMaterialList {
    2; 1; 1;;
    Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
    Material { 0.0;0.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
     TextureFilename { "blue.png"; }
    }
   }
  }
 }
}
)";

D3DXVECTOR3 PositionOf(D3DXMesh* mesh, std::uint32_t vertex) {
    void* data = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    D3DXVECTOR3 p;
    std::memcpy(&p, static_cast<const std::uint8_t*>(data) + vertex * mesh->GetNumBytesPerVertex(),
                sizeof p);
    mesh->UnlockVertexBuffer();
    return p;
}

TEST_F(ModelTest, AWholeFileLoadsAsOneMeshPlacedByItsFrames) {
    std::vector<std::uint32_t> adjacency;
    D3DXBuffer* materials = nullptr;
    std::uint32_t count = 0;
    D3DXMesh* mesh = nullptr;
    ASSERT_EQ(
        D3DXLoadMeshFromXInMemory(kTwoMeshes, sizeof kTwoMeshes - 1, D3DXMESH_SYSTEMMEM,
                                  g_D3DApplication->device, &adjacency, &materials, &count, &mesh),
        D3D_OK);
    ASSERT_TRUE(mesh && materials);
    EXPECT_EQ(mesh->GetNumFaces(), 2u);
    EXPECT_EQ(mesh->GetNumVertices(), 6u);
    EXPECT_EQ(adjacency.size(), 6u);
    // The second triangle moved by both frames.
    const D3DXVECTOR3 moved = PositionOf(mesh, 3);
    EXPECT_EQ(moved, D3DXVECTOR3(5.0f, 0.0f, 10.0f));
    // Three materials; the second mesh's faces use its second, number 2 here.
    ASSERT_EQ(count, 3u);
    const auto* list = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    EXPECT_EQ(list[1].MatD3D.Diffuse.g, 1.0f);
    ASSERT_TRUE(list[2].pTextureFilename);
    EXPECT_STREQ(list[2].pTextureFilename, "blue.png");
    EXPECT_EQ(list[0].pTextureFilename, nullptr);
    std::uint32_t ranges = 0;
    mesh->GetAttributeTable(nullptr, &ranges);
    std::vector<D3DXATTRIBUTERANGE> table(ranges);
    mesh->GetAttributeTable(table.data(), &ranges);
    ASSERT_EQ(ranges, 2u);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[1].AttribId, 2u);
    EXPECT_EQ(table[1].FaceStart, 1u);
    EXPECT_EQ(table[1].VertexStart, 3u);
    materials->Release();
    mesh->Release();
}

TEST_F(ModelTest, AFileWithoutMeshesGivesNoMesh) {
    constexpr char kEmptyFrame[] = "xof 0303txt 0032\nFrame Nothing { }\n";
    D3DXMesh* mesh = reinterpret_cast<D3DXMesh*>(1);
    EXPECT_EQ(D3DXLoadMeshFromXInMemory(kEmptyFrame, sizeof kEmptyFrame - 1, D3DXMESH_SYSTEMMEM,
                                        g_D3DApplication->device, nullptr, nullptr, nullptr, &mesh),
              D3DXFERR_NOTFOUND);
    EXPECT_EQ(mesh, nullptr);
}

}  // namespace
