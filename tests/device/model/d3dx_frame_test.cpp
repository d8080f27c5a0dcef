// Loading frame hierarchies from .x files through an allocator: frames,
// meshes split by normals, skin weights, animation sets, and the frame
// walks.

#include "device/model/d3dx_frame.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_constants.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/model/d3dx_animation.h"
#include "device/model/d3dx_skin_info.h"
#include "device/model/x_file_writer.h"
#include "device/recording_device.h"
#include "device/x_fixtures.h"
#include "support/source_tree.h"

namespace {

using namespace x_fixtures;

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string Walker() {
    const auto path =
        testing_support::test_source_dir() / ".." / "data" / "demo" / "mesh" / "walker.x";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plain frames and containers that keep what they are given.
class Allocator : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
        auto* f = new D3DXFRAME{};
        f->Name = name ? strdup(name) : nullptr;
        *out = f;
        // Counts live frames: creation adds and destruction subtracts, so a balanced test ends at
        // zero.
        ++frames;
        return D3D_OK;
    }
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data,
                                const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE*,
                                std::uint32_t count, const std::uint32_t*, D3DXSkinInfo* skin,
                                D3DXMESHCONTAINER** out) override {
        // Refuses before anything is allocated or counted, so a refusal leaves nothing to undo
        // here.
        if (refuse_meshes)
            return E_FAIL;
        auto* c = new D3DXMESHCONTAINER{};
        c->Name = name ? strdup(name) : nullptr;
        c->MeshData = *data;
        // The mesh data was copied as a plain struct, so the container needs its own reference to
        // match the Release in DestroyMeshContainer.
        data->pMesh->AddRef();
        c->NumMaterials = count;
        c->pMaterials = new D3DXMATERIAL[count];
        // Keeps just the colours. The texture name is set to null rather than copied, so the
        // container does not point at a string it does not own.
        for (std::uint32_t i = 0; i < count; ++i)
            c->pMaterials[i] = {materials[i].MatD3D, nullptr};
        if (skin) {
            skin->AddRef();
            c->pSkinInfo = skin;
        }
        *out = c;
        ++containers;
        return D3D_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* f) override {
        // Names come from strdup and need free, while the frame comes from new and needs delete.
        // Children and containers are not touched here; D3DXFrameDestroy visits them itself.
        free(f->Name);
        delete f;
        --frames;
        return D3D_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        free(c->Name);
        c->MeshData.pMesh->Release();
        // Skin info is optional: a mesh without weights has none to release.
        if (c->pSkinInfo)
            c->pSkinInfo->Release();
        delete[] c->pMaterials;
        delete c;
        --containers;
        return D3D_OK;
    }

    int frames = 0;
    int containers = 0;
    bool refuse_meshes = false;
};

// Loads .x data into a frame tree and an optional controller, then checks after each test that
// every frame and container was destroyed again.
class FrameLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording backend must be in place before the device is made on top of it.
        gfx::UseEntryPoints(&recorder_);
        ASSERT_NO_FATAL_FAILURE(
            device_testing::MakeRecordingDevice(recorder_, 64, 64, &d3d_, &device_));
    }
    void TearDown() override {
        // Order matters: the frames hold meshes made with the device, so they go first, then the
        // controller, then the counts are checked, and the device and backend are released last.
        if (root_)
            D3DXFrameDestroy(root_, &allocator_);
        if (controller_)
            controller_->Release();
        EXPECT_EQ(allocator_.frames, 0);
        EXPECT_EQ(allocator_.containers, 0);
        device_testing::ReleaseRecordingDevice(d3d_, device_);
        gfx::UseEntryPoints(nullptr);
    }

    // Overwrites root_ and controller_ without freeing them. A test that loads again after a
    // success must first destroy both.
    HRESULT Load(const std::string& bytes) {
        return D3DXLoadMeshHierarchyFromXInMemory(
            bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, device_, &allocator_,
            nullptr, &root_, &controller_);
    }

    gfx::RecordingBackend recorder_;
    gfx::Direct3D* d3d_ = nullptr;
    gfx::Device* device_ = nullptr;
    Allocator allocator_;
    D3DXFRAME* root_ = nullptr;
    D3DXAnimationController* controller_ = nullptr;
};

TEST_F(FrameLoad, SplitsVerticesWhereTheirNormalsDiffer) {
    ASSERT_EQ(Load(Walker()), D3D_OK);
    D3DXFRAME* walker = D3DXFrameFind(root_, "Walker");
    // The file's first top-level frame is the root itself, with no extra parent frame put above
    // it.
    ASSERT_EQ(walker, root_);
    ASSERT_TRUE(walker->pMeshContainer);
    D3DXMESHCONTAINER* leg = walker->pMeshContainer;
    EXPECT_STREQ(leg->Name, "Leg");
    // Ring corners touch three faces (two sides and a cap) at the ends and
    // two normals in the middle: 4 x 3 + 4 x 2 + 4 x 3 vertices.
    EXPECT_EQ(leg->MeshData.pMesh->GetNumVertices(), 32u);
    EXPECT_EQ(leg->MeshData.pMesh->GetNumFaces(), 20u);
    EXPECT_EQ(leg->MeshData.pMesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_TRUE(leg->pSkinInfo);
    EXPECT_STREQ(leg->pSkinInfo->GetBoneName(0), "Thigh");
    // Every copy of a weighted corner is weighted.
    EXPECT_EQ(leg->pSkinInfo->GetNumBoneInfluences(0), 20u);
    EXPECT_EQ(leg->pSkinInfo->GetNumBoneInfluences(1), 20u);
    EXPECT_EQ(leg->pSkinInfo->GetBoneOffsetMatrix(1)->_42, -1.0f);
    EXPECT_EQ(D3DXFrameNumNamedMatrices(root_), 3u);
    ASSERT_TRUE(controller_);
    EXPECT_EQ(controller_->GetNumAnimationSets(), 2u);
    D3DXAnimationSet* walk = nullptr;
    ASSERT_EQ(controller_->GetAnimationSet(0, &walk), D3D_OK);
    EXPECT_STREQ(walk->GetName(), "walk");
    EXPECT_DOUBLE_EQ(walk->GetPeriod(), 1.0);
    // GetAnimationSet gave out a reference, which the caller has to return.
    walk->Release();
}

TEST_F(FrameLoad, ReadsTheBinaryAndCompressedFormsAlike) {
    const std::vector<std::uint8_t> binary = BinaryOf(Walker());
    const std::vector<std::uint8_t> bzip = XCompressFile(binary.data(), binary.size());
    // The plain binary form and its compressed form must give the same counts as the text form.
    for (const auto* bytes : {&binary, &bzip}) {
        ASSERT_EQ(Load(std::string(bytes->begin(), bytes->end())), D3D_OK);
        EXPECT_EQ(root_->pMeshContainer->MeshData.pMesh->GetNumVertices(), 32u);
        EXPECT_EQ(controller_->GetNumAnimationSets(), 2u);
        D3DXFrameDestroy(root_, &allocator_);
        // Cleared so that TearDown does not destroy the same tree a second time, and so that the
        // next pass starts empty.
        root_ = nullptr;
        controller_->Release();
        controller_ = nullptr;
    }
}

TEST_F(FrameLoad, KeepsSiblingsInFileOrderAndGivesLooseMeshesAFrame) {
    // Three top-level objects and no animation. The mesh stands outside any frame and lists no
    // materials, and B's matrix carries its translation (4, 5, 6) in the last row.
    const std::string text = R"(xof 0303txt 0032
Frame A { Frame A1 { } Frame A2 { } }
Mesh Loose { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,2,1;; }
Frame B { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 4,5,6,1;; } }
)";
    ASSERT_EQ(Load(text), D3D_OK);
    // A file without animation still loads; it simply gives no controller.
    EXPECT_EQ(controller_, nullptr);
    EXPECT_STREQ(root_->Name, "A");
    EXPECT_STREQ(root_->pFrameFirstChild->Name, "A1");
    EXPECT_STREQ(root_->pFrameFirstChild->pFrameSibling->Name, "A2");
    // The loader wraps the loose mesh in an unnamed frame placed between A and B. The name "Loose"
    // stays with the container, not the frame.
    D3DXFRAME* loose = root_->pFrameSibling;
    EXPECT_EQ(loose->Name, nullptr);
    ASSERT_TRUE(loose->pMeshContainer);
    EXPECT_STREQ(loose->pMeshContainer->Name, "Loose");
    // A mesh without a material list still gets one default material.
    EXPECT_EQ(loose->pMeshContainer->NumMaterials, 1u);
    D3DXFRAME* b = D3DXFrameFind(root_, "B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->TransformationMatrix._43, 6.0f);
    // Searching for a null name finds the first frame that has no name.
    EXPECT_EQ(D3DXFrameFind(root_, nullptr), loose);
}

TEST_F(FrameLoad, TurnsMatrixKeysIntoScaleRotationAndTranslation) {
    // Key type 4 holds whole matrices of 16 values. The second one, at tick 20, turns 90 degrees
    // about z and moves x to 3; at 10 ticks per second that is 2 seconds.
    const std::string text = R"(xof 0303txt 0032
AnimTicksPerSecond { 10; }
Frame Bone { }
AnimationSet turn {
 Animation {
  { Bone }
  AnimationKey { 4; 2;
   0; 16; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;,
   20; 16; 0,1,0,0, -1,0,0,0, 0,0,1,0, 3,0,0,1;;;
  }
 }
}
)";
    ASSERT_EQ(Load(text), D3D_OK);
    ASSERT_TRUE(controller_);
    D3DXAnimationSet* turn = nullptr;
    controller_->GetAnimationSet(0, &turn);
    EXPECT_DOUBLE_EQ(turn->GetPeriod(), 2.0);
    D3DXVECTOR3 s, t;
    D3DXQUATERNION q;
    // GetSRT does not wrap, so the end position gives the last key itself.
    turn->GetSRT(2.0, 0, &s, &q, &t);
    EXPECT_NEAR(t.x, 3.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, so the sign is ignored. Half of 90
    // degrees gives sin(pi / 4).
    EXPECT_NEAR(std::fabs(q.z), std::sin(D3DX_PI / 4), 1e-5f);
    turn->Release();
    // Set 0 plays on track 0 (looping: the end is the start again).
    controller_->AdvanceTime(1.0, nullptr);
    EXPECT_NEAR(root_->TransformationMatrix._41, 1.5f, 1e-4f);
    controller_->AdvanceTime(1.0, nullptr);
    EXPECT_NEAR(root_->TransformationMatrix._41, 0.0f, 1e-4f);
}

TEST_F(FrameLoad, FailuresDestroyWhatWasMade) {
    allocator_.refuse_meshes = true;
    // The allocator's own error code comes back unchanged. That frames made before the refusal are
    // destroyed is checked by the counts in TearDown.
    EXPECT_EQ(Load(Walker()), E_FAIL);
    EXPECT_EQ(root_, nullptr);
    EXPECT_EQ(controller_, nullptr);
    allocator_.refuse_meshes = false;
    // A valid file that holds no frame or mesh is reported as not found.
    EXPECT_EQ(Load("xof 0303txt 0032\nAnimTicksPerSecond { 10; }"), D3DXFERR_NOTFOUND);
    // The face names vertex 7 of a mesh that has only vertices 0 to 2.
    EXPECT_EQ(Load("xof 0303txt 0032\nFrame A { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,2,7;; }"
                   " }"),
              D3DXFERR_BADVALUE);
    // Texture coordinates must match the vertices one for one; here there are 2 for 3 vertices.
    EXPECT_EQ(Load("xof 0303txt 0032\nFrame A { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,2,1;;"
                   " MeshTextureCoords { 2; 0;0;, 1;1;; } } }"),
              D3DXFERR_BADVALUE);
    // Key type 0 is a rotation, which takes four values, and this key brings three.
    EXPECT_EQ(Load("xof 0303txt 0032\nFrame A { AnimationKey { 9; 0; } }\n"
                   "AnimationSet s { Animation { { A } AnimationKey { 0; 1; 0; 3; 1,2,3;;; } } }"),
              D3DXFERR_BADVALUE);
}

}  // namespace
