/*
 * Loads effect textures, meshes and field models from small files written by each test and checks
 * what was found, how it is shared and when it is let go. Sharing is observed through reference
 * counts: a repeated load returns the same object with one more reference, and holders give up
 * theirs on release or at the end of their scope. Field models are checked further down by locking
 * the vertex buffer and reading the alpha bytes back. The tests rely on a texture fixture for
 * files and device, and on a fake effect device for the runtime.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "device/gfx/d3d_vertex_declaration.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3dx_mesh.h"
#include "device/model/frame_walk.h"
#include "device/model/model_instance.h"
#include "device/texture/d3d_texture.h"
#include "device/texture_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/effect_field_model.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"
#include "tools/screen_kit/x_text.h"

using namespace tavrin::effect;

namespace effect_resources_test {

// Joins the texture fixture, which supplies files and the recorded device, with an effect runtime
// on a fake device. The base is set up first and torn down last, so the runtime's effects live
// entirely within it.
class EffectResources : public device_testing::TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        runtime.file_kinds = &GetReadKindTable();
    }
    void TearDown() override {
        // Registered billboards can still hold textures here, so the effects go before the base
        // fixture is torn down.
        ClearAllEffects(runtime);
        TextureTest::TearDown();
    }

    // Writes a square image of one half-transparent red. The size is what tests use to tell which
    // file was loaded.
    void write_png(const std::string& relative, std::uint32_t size, bool alpha = true) {
        WriteFile(relative,
                  image_testing::PngBytes(image_testing::Solid(size, size, 0x80FF0000u), alpha));
    }
    // A one-box model.
    void write_model(const std::string& relative) {
        screen_kit::x_frame_t frame{"root", {}, {}, {}};
        screen_kit::x_mesh_t mesh;
        mesh.name = "box";
        mesh.materials.push_back(screen_kit::x_material_t{"white", 0xFFFFFFFFu, ""});
        mesh.add_box({0.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 1.0f}, 0, 0);
        frame.meshes.push_back(mesh);
        const std::string text = screen_kit::write_x_text({frame});
        WriteFile(relative, image_testing::Bytes(text.begin(), text.end()));
    }

    // Declared before the runtime, which is given its address. Members are destroyed in reverse
    // order, so the runtime goes first and never outlives the device.
    effect_testing::fake_device_t device;
    runtime_t runtime{&device, sound_env_t{}, effect_testing::kTestSeed};
};

}  // namespace effect_resources_test

using namespace effect_resources_test;

TEST_F(EffectResources, PlainNamesAreEffectTexturesLanguageFolderFirst) {
    // Both folders hold a fire_00 but in different sizes, so a width of 8 proves that the language
    // folder won. The name smoke exists only in the plain folder and shows the fallback with width
    // 4.
    write_png("lang_en-US/bmp/effect/fire_00.png", 8);
    write_png("bmp/effect/fire_00.png", 4);
    write_png("bmp/effect/smoke.png", 4);
    Ref<D3DTexture> fire;
    ASSERT_TRUE(LoadEffectTexture(runtime, fire, u"fire_00"));
    EXPECT_EQ(fire->image_width, 8u);
    ASSERT_TRUE(fire->path.has_value());
    EXPECT_TRUE(fire->path->ends_with(u"bmp\\effect\\fire_00.png"));
    // A second load shares the texture.
    Ref<D3DTexture> again;
    ASSERT_TRUE(LoadEffectTexture(runtime, again, u"fire_00"));
    EXPECT_EQ(again.get(), fire.get());
    // One reference for fire and one for again.
    EXPECT_EQ(fire->reference_count, 2);
    Ref<D3DTexture> smoke;
    ASSERT_TRUE(LoadEffectTexture(runtime, smoke, u"smoke"));
    EXPECT_EQ(smoke->image_width, 4u);

    // A failed load returns false and leaves the reference empty, for an unknown name as well as
    // for a null one.
    Ref<D3DTexture> missing;
    EXPECT_FALSE(LoadEffectTexture(runtime, missing, u"nothing_here"));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(LoadEffectTexture(runtime, missing, nullptr));
    runtime.file_kinds = nullptr;
    EXPECT_FALSE(LoadEffectTexture(runtime, missing, u"smoke_2"));
}

TEST_F(EffectResources, FullPathsAreUsedUnchanged) {
    // WriteFile returns the complete path of the new file. The file lies outside bmp/effect, so
    // the load can only succeed if the path is taken as it is.
    const std::u16string path = WriteFile(
        "elsewhere/ring.png", image_testing::PngBytes(image_testing::Solid(4, 4, ~0u), true));
    ASSERT_GE(path.size(), 2u);
    Ref<D3DTexture> ring;
    ASSERT_TRUE(LoadEffectTexture(runtime, ring, path.c_str()));
    EXPECT_EQ(*ring->path, path);
    // A leading backslash is a path too (here one that does not exist).
    Ref<D3DTexture> none;
    EXPECT_FALSE(LoadEffectTexture(runtime, none, u"\\no\\such.png"));
}

TEST_F(EffectResources, ReductionShrinksOnlyEffectLoads) {
    write_png("bmp/effect/big.png", 256);
    const std::u16string other = WriteFile(
        "bmp/other.png", image_testing::PngBytes(image_testing::Solid(256, 256, ~0u), true));
    // Level 1 stands for a divisor of 2, so 256 becomes 128 on both sides.
    runtime.texture_reduction = 1;
    Ref<D3DTexture> big;
    ASSERT_TRUE(LoadEffectTexture(runtime, big, u"big"));
    EXPECT_EQ(big->texture_width, 128u);
    EXPECT_EQ(big->texture_height, 128u);
    // The divisor is a global that ordinary texture loads see too. It has to be back at 1 after
    // the effect load, or the plain load below would come out at 128 instead of 256.
    EXPECT_EQ(D3D_TextureSizeDivisor, 1);
    D3DTexture* plain = nullptr;
    ASSERT_EQ(D3D_LoadTexture(other.c_str(), &plain, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED),
              D3D_OK);
    EXPECT_EQ(plain->texture_width, 256u);
    // A raw pointer carries its own reference, which must be dropped by hand.
    plain->Release();
    // The divisor is two to the power of the level: level 3 gives 8. Zero and negative levels give
    // 1, which means no reduction.
    const std::pair<std::int32_t, std::int32_t> divisors[] = {{0, 1}, {1, 2}, {3, 8}, {-2, 1}};
    for (const auto& [level, divisor] : divisors)
        EXPECT_EQ(EffectTextureDivisor(level), divisor) << level;
}

TEST_F(EffectResources, FormatsFollowTheDisplay) {
    // One case of the mapping: the display's format and the image's format go in, the texture
    // format to create comes out.
    struct row_t {
        D3DFORMAT display;
        D3DFORMAT image;
        D3DFORMAT result;
    };
    // A 32-bit display turns palette images into A8R8G8B8 but leaves R5G6B5 alone. On a 16-bit
    // display an image with alpha becomes A4R4G4B4 and one without becomes R5G6B5, while DXT1
    // passes through unchanged. With an unknown display format, R8G8B8 is kept and A8P8 still
    // becomes A8R8G8B8.
    const row_t rows[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_P8, D3DFMT_A8R8G8B8},
        {D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_A8R8G8B8},
        {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R5G6B5},
        {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5},
        {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4},
        {D3DFMT_X1R5G5B5, D3DFMT_A16B16G16R16, D3DFMT_A4R4G4B4},
        {D3DFMT_A4R4G4B4, D3DFMT_P8, D3DFMT_A1R5G5B5},
        {D3DFMT_R5G6B5, D3DFMT_DXT1, D3DFMT_DXT1},
        {D3DFMT_UNKNOWN, D3DFMT_A8P8, D3DFMT_A8R8G8B8},
        {D3DFMT_UNKNOWN, D3DFMT_R8G8B8, D3DFMT_R8G8B8},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(MapEffectTextureFormat(row.display, row.image), row.result)
            << row.display << " " << row.image;

    const std::u16string with_alpha = WriteFile(
        "bmp/effect/a.png", image_testing::PngBytes(image_testing::Solid(4, 4, 0x80FFFFFFu), true));
    const std::u16string without = WriteFile(
        "bmp/effect/b.png", image_testing::PngBytes(image_testing::Solid(4, 4, ~0u), false));
    // The display mode is changed between calls on the same file. The format has to be worked out
    // from the current mode on each call: a.png gives A4R4G4B4 here and A8R8G8B8 after the switch
    // to 32 bits.
    recorder_.adapter().display_mode.Format = D3DFMT_R5G6B5;
    EXPECT_EQ(GetEffectTextureFormat(runtime, with_alpha.c_str()), D3DFMT_A4R4G4B4);
    EXPECT_EQ(GetEffectTextureFormat(runtime, without.c_str()), D3DFMT_R5G6B5);
    recorder_.adapter().display_mode.Format = D3DFMT_X8R8G8B8;
    EXPECT_EQ(GetEffectTextureFormat(runtime, with_alpha.c_str()), D3DFMT_A8R8G8B8);
    EXPECT_EQ(GetEffectTextureFormat(runtime, u"Z:\\no\\such.png"), D3DFMT_UNKNOWN);
    EXPECT_EQ(GetEffectTextureFormat(runtime, nullptr), D3DFMT_UNKNOWN);
    // Bytes that are no image.
    const std::u16string junk =
        WriteFile("bmp/effect/junk.png", image_testing::Bytes(3000, std::uint8_t{0x5A}));
    EXPECT_EQ(GetEffectTextureFormat(runtime, junk.c_str()), D3DFMT_UNKNOWN);
}

// Only the enemy folder holds claw.x, so the load succeeds through the fallback. The key, not the
// file name, is what the object is registered and found under.
TEST_F(EffectResources, MeshesFallBackToTheEnemyFolderAndShareByKey) {
    write_model("mesh/enemy/claw.x");
    D3DObject* first = nullptr;
    ASSERT_TRUE(LoadEffectMesh(runtime, first, u"claw", u"claw_key"))
        << testing::PrintToString(Lines());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(D3DObject::FindByName(u"claw_key"), first);
    D3DObject* second = nullptr;
    ASSERT_TRUE(LoadEffectMesh(runtime, second, u"claw", u"claw_key"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->reference_count, 2);

    CResourceHolder holder;
    // The holder takes over the reference that second stands for and adds none of its own.
    // ReleaseAll then brings the count from 2 to 1, and second must not be released again.
    holder.AddMesh(second);
    holder.ReleaseAll();
    EXPECT_TRUE(holder.meshes.empty());
    EXPECT_EQ(first->reference_count, 1);
    // Drops the last reference and sets the caller's pointer to null. The object leaves the name
    // lookup with it, so the key no longer finds anything.
    ReleaseEffectMesh(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(D3DObject::FindByName(u"claw_key"), nullptr);

    D3DObject* missing = nullptr;
    EXPECT_FALSE(LoadEffectMesh(runtime, missing, u"nothing", nullptr));
    EXPECT_EQ(missing, nullptr);
}

// Leaving the scope must do the same as an explicit ReleaseAll.
TEST_F(EffectResources, HolderReleasesEverythingAtItsEnd) {
    write_png("bmp/effect/spark.png", 4);
    Ref<D3DTexture> spark;
    ASSERT_TRUE(LoadEffectTexture(runtime, spark, u"spark"));
    {
        CResourceHolder holder;
        Ref<D3DTexture> held;
        ASSERT_TRUE(LoadEffectTexture(runtime, held, u"spark"));
        // Detaching hands the reference over without changing the count. The 2 below is therefore
        // spark plus the holder, and held no longer owns anything when it is destroyed just before
        // the holder.
        holder.AddTexture(held.detach());
        EXPECT_EQ(spark->reference_count, 2);
    }
    EXPECT_EQ(spark->reference_count, 1);
}

TEST_F(EffectResources, RegisteredBillboardsGetTheirTexture) {
    write_png("bmp/effect/flare.png", 4);
    // The test never deletes the billboards it creates: they are registered with the runtime, and
    // TearDown clears them.
    CBillboard* b = RegisterBillboardWithTexture(
        u"flare", new CBillboard(runtime, effect_testing::billboard_param(), 5, 1.0));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->flags & CBillboard::kRegistered, 0u);
    ASSERT_NE(b->texture_object(), nullptr);
    EXPECT_EQ(b->texture_object()->image_width, 4u);
    // A texture that cannot be loaded does not cost the billboard; it comes back without a
    // texture. A null billboard gives null.
    CBillboard* bare = RegisterBillboardWithTexture(
        u"missing", new CBillboard(runtime, effect_testing::billboard_param(), 5, 1.0));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->texture_object(), nullptr);
    EXPECT_EQ(RegisterBillboardWithTexture(u"flare", nullptr), nullptr);
}

// --- Field models ---------------------------------------------------------------

namespace effect_resources_test {

// The alpha bytes of the first mesh's vertices by height.
std::vector<std::pair<float, std::uint32_t>> alphas_by_height(const EffectFieldModel& holder) {
    // Pairs the y coordinate of a vertex with its alpha, reading straight from the locked buffer.
    // The holder must have a model loaded, as its object is used unchecked.
    std::vector<std::pair<float, std::uint32_t>> out;
    ForEachMesh(holder.model->object->root, [&](D3DFrame*, D3DMesh* mesh) {
        D3DXMesh* const m = mesh->MeshData.pMesh;
        // The offsets come from the mesh's own vertex declaration, so the reading does not depend
        // on a fixed vertex layout.
        const int colour = D3D_GetVertexElementOffset(m, D3DDECLUSAGE_COLOR, 0);
        const int position = D3D_GetVertexElementOffset(m, D3DDECLUSAGE_POSITION, 0);
        void* data = nullptr;
        EXPECT_EQ(m->LockVertexBuffer(0, &data), D3D_OK);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::uint32_t v = 0; v < m->GetNumVertices(); ++v) {
            float at[3];
            D3DCOLOR c = 0;
            // Copied out byte by byte, because the raw buffer gives no typed or aligned access to
            // rely on.
            std::memcpy(at, bytes + v * m->GetNumBytesPerVertex() + position, sizeof at);
            std::memcpy(&c, bytes + v * m->GetNumBytesPerVertex() + colour, 4);
            // A D3DCOLOR keeps alpha in its top byte, so the shift by 24 leaves 0 to 255.
            out.emplace_back(at[1], c >> 24);
        }
        m->UnlockVertexBuffer();
        return false;
    });
    return out;
}

}  // namespace effect_resources_test

TEST_F(EffectResources, AGradientFadesTheColumnByHeight) {
    screen_kit::x_frame_t frame{"root", {}, {}, {}};
    screen_kit::x_mesh_t mesh;
    mesh.name = "column";
    mesh.materials.push_back(screen_kit::x_material_t{"white", 0xFFFFFFFFu, ""});
    // Two stacked boxes meet at height 5. That gives vertices at 0, 5 and 10, so the gradient has
    // a middle value to check as well as its ends.
    mesh.add_box({0.0f, 0.0f, 0.0f}, {1.0f, 5.0f, 1.0f}, 0, 0);
    mesh.add_box({0.0f, 5.0f, 0.0f}, {1.0f, 10.0f, 1.0f}, 0, 0);
    frame.meshes.push_back(mesh);
    const std::string text = screen_kit::write_x_text({frame});
    WriteFile("mesh/obj/column.x", image_testing::Bytes(text.begin(), text.end()));

    EffectFieldModel holder(runtime);
    ASSERT_TRUE(LoadEffectFieldMap(holder, u"column", kEffectMeshKind, false));
    EXPECT_EQ(holder.box_min[1], 0.0f);
    EXPECT_EQ(holder.box_max[1], 10.0f);
    SetEffectFieldMapAlphaGradient(holder, 1.0f, 0.0f);  // top 1, bottom 0
    // The call takes the top alpha first, but the holder stores the values along the axis:
    // alpha_from belongs to the lower end and alpha_to to the upper. Axis 1 is y.
    EXPECT_EQ(holder.alpha_from, 0.0f);
    EXPECT_EQ(holder.alpha_to, 1.0f);
    EXPECT_EQ(holder.axis, 1);
    const auto alphas = alphas_by_height(holder);
    ASSERT_FALSE(alphas.empty());
    for (const auto& [height, alpha] : alphas) {
        // 255 × height / 10, truncated: 0, 127 and 255.
        const std::uint32_t expected = height == 0.0f ? 0u : height == 5.0f ? 127u : 255u;
        EXPECT_EQ(alpha, expected) << height;
    }
    // One alpha for the whole model afterwards.
    SetEffectFieldMapAlpha(holder, 0.5f);
    EXPECT_FALSE(holder.curve);
    for (const auto& [height, alpha] : alphas_by_height(holder))
        EXPECT_EQ(alpha, 127u) << height;

    // A model flat on the axis: t = 0 everywhere (no division by zero).
    holder.box_max[1] = holder.box_min[1];
    // The member takes the lower end first, the other way round from the free function above. With
    // t = 0 the result is the first argument, 0.25.
    holder.SetAlphaGradient(0.25f, 1.0f);
    for (const auto& [height, alpha] : alphas_by_height(holder))
        EXPECT_EQ(alpha, 63u) << height;  // 255 × 0.25 = 63.75

    // A failed load also drops the model held before, which leaves the holder empty for the next
    // call.
    EXPECT_FALSE(holder.Load(u"no_such_model", kEffectMeshKind, false));
    EXPECT_EQ(holder.model, nullptr);
    holder.SetAlpha(0.0f);  // nothing held: nothing happens
}

// The tangent step touches only meshes that carry a normal, a tangent and
// a binormal: a plain box keeps its vertices and writes no error; no model
// is nothing to do.
TEST_F(EffectResources, TangentsAreRebuiltOnlyWhereTheMeshHasThem) {
    screen_kit::x_frame_t frame{"root", {}, {}, {}};
    screen_kit::x_mesh_t mesh;
    mesh.name = "block";
    mesh.materials.push_back(screen_kit::x_material_t{"white", 0xFFFFFFFFu, ""});
    mesh.add_box({0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 1.0f}, 0, 0);
    frame.meshes.push_back(mesh);
    const std::string text = screen_kit::write_x_text({frame});
    WriteFile("mesh/obj/block.x", image_testing::Bytes(text.begin(), text.end()));

    EffectFieldModel holder(runtime);
    ASSERT_TRUE(LoadEffectFieldMap(holder, u"block", kEffectMeshKind, false));
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
    // Copies the whole vertex buffer as raw bytes, so a change to any vertex element would show.
    // Assigning replaces what was there, which is enough for a model with a single mesh.
    const auto read = [&holder](std::vector<std::uint8_t>& out) {
        ForEachMesh(holder.model->object->root, [&out](D3DFrame*, D3DMesh* m) {
            D3DXMesh* const x = m->MeshData.pMesh;
            void* data = nullptr;
            EXPECT_EQ(x->LockVertexBuffer(0, &data), D3D_OK);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out.assign(bytes, bytes + x->GetNumVertices() * x->GetNumBytesPerVertex());
            x->UnlockVertexBuffer();
            return false;
        });
    };
    read(before);
    // Remembers the number of log lines, so a message written during the rebuild would show up as
    // a difference.
    const std::size_t lines = Lines().size();
    RebuildModelTangents(holder.model);
    read(after);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, after);
    EXPECT_EQ(Lines().size(), lines);
    RebuildModelTangents(nullptr);
}
