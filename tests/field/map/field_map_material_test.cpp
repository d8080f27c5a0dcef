// The materials of field meshes: the matching entry, the device's limits,
// the callbacks by kind, the extra textures with the animation frames'
// names, the vertex layout, the water of several subsets and the
// see-through box, up to a 32-bit indexed mesh.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_vertex_declaration.h"
#include "device/model/d3dx_mesh.h"
#include "device/texture/d3d_texture.h"
#include "field/map/field_map_fixture.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_material_draw.h"

namespace field_map_material {

using field_map_testing::extend_of;
using field_map_testing::png_bytes;
using field_map_testing::quad_model;
using field_map_testing::record_of;
using tavrin::field::CFieldMap;
using tavrin::field::field_state_t;

// Fixture for materials that go through a real load. A test hands load a mesh text and a material
// text, and then reads the result from the model's first record and from state_, where the
// features gather. The loaded models are kept in models_, so a record pointer taken from one stays
// valid until close runs.
class FieldMapMaterial : public field_map_testing::field_device_test {
protected:
    // The models are released before the map that loaded them. The stencil test also calls this by
    // hand before it reopens the device, so that no mesh or map made on the old device is still
    // held when the new one comes up.
    void close() override {
        models_.clear();
        map_.reset();
    }

    // Loads "mesh\map\m\NAME.x" with `materials` as its material file.
    Ref<CModel> load(const std::string& name, const std::string& model,
                     const std::string& materials) {
        // The tree is written with forward slashes and the game path below is built with
        // backslashes; both must name the same file. The material file differs from the mesh only
        // in its extension, which is how LoadMaterialExtendFile finds it from the path of the
        // mesh.
        const std::string base = "mesh/map/m/" + name;
        tree_.Write(base + ".x", model);
        tree_.Write(base + ".txt", materials);
        // One map serves all loads until close drops it, so a second load in the same test meets
        // the files the map already knows. It is made here and not during set-up, so a test may
        // change the device or the caps first.
        if (!map_)
            map_ = Ref<CFieldMap>::adopt(new CFieldMap(state_));
        std::u16string path = u"mesh\\map\\m\\";
        // Each char is widened to a char16_t on its own, which is right for ASCII names only.
        path.append(name.begin(), name.end());
        path += u".x";
        // The parsed material file lives only until this function returns, while the tests read
        // the records afterwards. What they check must therefore be held by the model and not by
        // the extension.
        const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path.c_str());
        Ref<CModel> loaded = map_->Load(path.c_str(), extension.get(), nullptr, nullptr, false, 0);
        // A failed load is handed back empty and is not kept; the callers stop on it with
        // ASSERT_TRUE.
        if (loaded)
            models_.push_back(loaded);
        return loaded;
    }

    // The map works on this very object, since the tests read the features and the water from it
    // after a load. It is declared before map_ and so destroyed after it.
    field_state_t state_;
    Ref<CFieldMap> map_;
    std::vector<Ref<CModel>> models_;
};

// Gives the part of the texture's path after the last backslash, or the whole path when there is
// none. A null texture or one without a path gives "(none)", so a failed comparison prints
// something readable instead of crashing.
std::string file_of(const D3DTexture* texture) {
    if (!texture || !texture->path)
        return "(none)";
    const std::u16string& path = *texture->path;
    const std::size_t slash = path.find_last_of(u'\\');
    return file_testing::Utf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

TEST_F(FieldMapMaterial, AMaterialEntryComesBeforeATextureEntry) {
    tree_.Write("mesh/map/m/stone.png", png_bytes());
    // The texture entry stands first in the file and matches too, so the result can come neither
    // from file order nor from a lack of rivals. The two entries differ in blend and in layer,
    // which shows that nothing of the texture's entry is mixed in.
    const Ref<CModel> model = load("match", quad_model("rock", 0.0f, "stone.png"),
                                   "@texture STONE.PNG\n  @blend add\n  @layer 3\n"
                                   "@material rock\n  @blend alpha\n  @layer 5\n");
    ASSERT_TRUE(model);
    const D3DSubsetRecord* record = record_of(*model);
    ASSERT_TRUE(record);
    // The record's names are shifted against the file's: record->layer holds the blend mode, 9 for
    // alpha and 13 for add, while the number after @layer ends up in record->order.
    EXPECT_EQ(record->layer, 9u) << "alpha, from the material's entry";
    EXPECT_EQ(record->order, 5);
    ASSERT_TRUE(extend_of(record));
    EXPECT_EQ(extend_of(record)->blend, 9);

    // Without a material entry the texture's name matches, in any case.
    const Ref<CModel> other = load("match_texture", quad_model("other", 0.0f, "stone.png"),
                                   "@texture STONE.PNG\n  @blend add\n  @layer 3\n");
    ASSERT_TRUE(other);
    EXPECT_EQ(record_of(*other)->layer, 13u);
    EXPECT_EQ(record_of(*other)->order, 3);
    EXPECT_EQ(record_of(*other)->draw, &tavrin::field::DrawFieldMaterial);
}

TEST_F(FieldMapMaterial, AMaterialWithoutAnEntryGetsTheDefaults) {
    const Ref<CModel> model = load("plain", quad_model("plain"), "@material another\n");
    ASSERT_TRUE(model);
    const D3DSubsetRecord* record = record_of(*model);
    EXPECT_EQ(record->layer, 1u);
    EXPECT_EQ(record->order, 0);
    // 0x3001 is 0x3000, which the pocket cases below carry as well, plus the bit 0x1 of a plain
    // material.
    EXPECT_EQ(record->pass_mask, 0x3001u);
    EXPECT_EQ(record->draw, &tavrin::field::DrawFieldMaterial);
    // A plain material has no advance callback; the see-through material further down is the one
    // that gets one.
    EXPECT_EQ(record->advance, nullptr);
    // These features are set although the material asks for nothing. The other tests that check
    // state_.features expect their own bits on top of this value.
    EXPECT_EQ(state_.features, 0x3B000000u);
}

// One depth format with the pass mask and the blend mode expected for a pocket material on a
// device that uses it.
struct stencil_case_t {
    D3DFORMAT depth;
    std::uint32_t flags;
    std::uint32_t layer;
};

TEST_F(FieldMapMaterial, APocketNeedsAStencil) {
    const stencil_case_t cases[] = {
        // Pockets draw in blend mode 1; without a stencil the material is
        // neither a pocket nor plain, and keeps its blend mode.
        {D3DFMT_D24S8, 0x3002u, 1u},  {D3DFMT_D15S1, 0x3002u, 1u}, {D3DFMT_D24X4S4, 0x3002u, 1u},
        {D3DFMT_D24X8, 0x3000u, 13u}, {D3DFMT_D16, 0x3000u, 13u},
    };
    for (const stencil_case_t& c : cases) {
        // The old device must have no users left when it is replaced. Dropping the map also lets
        // each round load the same name "pocket" as a new file.
        close();
        reopen_device(c.depth);
        // close leaves state_ alone, so the bits of the round before would still be set and could
        // hide a missing one.
        state_.features = 0;
        const Ref<CModel> model =
            load("pocket", quad_model("hole"), "@material hole\n  @poket\n  @blend add\n");
        ASSERT_TRUE(model);
        const D3DSubsetRecord* record = record_of(*model);
        EXPECT_EQ(record->pass_mask, c.flags) << c.depth;
        EXPECT_EQ(record->layer, c.layer) << c.depth;
        EXPECT_EQ(record->draw, &tavrin::field::DrawFieldMaterial) << c.depth;
        // Bit 0x2 is the pocket's in both values. With a stencil, 0x3002 & 0x2 gives the features
        // 0x3B000002; without one, 0x3000 & 0x2 is 0 and they stay 0x3B000000.
        EXPECT_EQ(state_.features, 0x3B000000u | (c.flags & 0x2u)) << c.depth;
    }
}

// One set of shader abilities, made of the user's setting and the two versions in the caps, with
// the pass mask and the features that the same material must then give.
struct shader_case_t {
    const char* what;
    std::int32_t setting;
    std::uint32_t pixel;
    std::uint32_t vertex;
    std::uint32_t flags;
    std::uint32_t features;
};

TEST_F(FieldMapMaterial, ShadersMissingTakeTheirFlags) {
    // Reflecting, normal mapped, cube mapped, moving water: 0x4003931.
    const std::string materials =
        "@material sea\n  @reflect\n  @normalmap sea_n.png 0.5\n  @cubemap sky.dds\n"
        "  @water 0.1 0.5\n";
    // Each of the last three rows takes away a single condition and expects the same result, so
    // one lack is enough. The mask falls from 0x4003931 to 0x3011, which drops the bits 0x4000920,
    // and the features lose the same bits. Bit 0x10 stays, as it does not depend on shaders.
    const shader_case_t cases[] = {
        {"all shaders", 1, D3DPS_VERSION(3, 0), D3DVS_VERSION(3, 0), 0x4003931u, 0x3F000930u},
        {"ShaderEnable off", 0, D3DPS_VERSION(3, 0), D3DVS_VERSION(3, 0), 0x3011u, 0x3B000010u},
        {"pixel shader 1.4", 1, D3DPS_VERSION(1, 4), D3DVS_VERSION(3, 0), 0x3011u, 0x3B000010u},
        {"vertex shader 1.1", 1, D3DPS_VERSION(3, 0), D3DVS_VERSION(1, 1), 0x3011u, 0x3B000010u},
    };
    int n = 0;
    for (const shader_case_t& c : cases) {
        D3D_ShaderEnableSetting = c.setting;
        g_D3DApplication->caps.PixelShaderVersion = c.pixel;
        g_D3DApplication->caps.VertexShaderVersion = c.vertex;
        // Features are only added to by a load, so they are cleared to see what this case alone
        // brings.
        state_.features = 0;
        // A file of its own each time: a known file adds no features.
        const Ref<CModel> model = load("sea" + std::to_string(n++), quad_model("sea"), materials);
        ASSERT_TRUE(model) << c.what;
        EXPECT_EQ(record_of(*model)->pass_mask, c.flags) << c.what;
        EXPECT_EQ(state_.features, c.features) << c.what;
    }
}

TEST_F(FieldMapMaterial, NormalMapsGrowTheVertexLayout) {
    const Ref<CModel> model =
        load("bumpy", quad_model("bumpy"), "@material bumpy\n  @normalmap bumpy_n.png\n");
    ASSERT_TRUE(model);
    // The mesh is fetched after the load because its layout is the thing under test: the
    // declaration must already hold the elements that the normal map needs.
    D3DXMesh* mesh = field_map_testing::meshes_of(*model)[0]->MeshData.pMesh;
    const D3DVERTEXELEMENT9* declaration = mesh->Declaration();
    for (const std::uint8_t usage :
         {D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_TANGENT, D3DDECLUSAGE_BINORMAL, D3DDECLUSAGE_COLOR})
        EXPECT_TRUE(FindDeclElement(declaration, usage, 0)) << int{usage};
    // The new colours are white; the frame of the flat quad: u grows along
    // +z and v along +x, so the tangent slot holds -(n x t) = (-1, 0, 0) and
    // the binormal slot the tangent (0, 0, 1), unturned (n.z = 0).
    void* vertices = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices), D3D_OK);
    // Only the first vertex is read. The values are copied out with memcpy at the offsets from the
    // declaration, since the buffer is plain bytes and the layout is not fixed by a struct.
    const auto* first = static_cast<const std::uint8_t*>(vertices);
    D3DCOLOR colour = 0;
    std::memcpy(&colour, first + D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_COLOR, 0), 4);
    D3DXVECTOR3 tangent;
    std::memcpy(&tangent, first + D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_TANGENT, 0), 12);
    D3DXVECTOR3 binormal;
    std::memcpy(&binormal, first + D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_BINORMAL, 0), 12);
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    // The frame is computed in floats, so it is compared with a tolerance, while the colour above
    // must match to the bit.
    EXPECT_NEAR(tangent.x, -1.0f, 1e-5f);
    EXPECT_NEAR(tangent.z, 0.0f, 1e-5f);
    EXPECT_NEAR(binormal.z, 1.0f, 1e-5f);
    EXPECT_NEAR(binormal.x, 0.0f, 1e-5f);
}

TEST_F(FieldMapMaterial, TheSecondLayerIsLoadedAndItsCoordinatesScaled) {
    tree_.Write("mesh/map/m/moss.png", png_bytes());
    const Ref<CModel> model =
        load("layered", quad_model("wall"), "@material wall\n  @multi moss.png 2 3\n");
    ASSERT_TRUE(model);
    D3DMesh* container = field_map_testing::meshes_of(*model)[0];
    // The second layer's texture is kept in aux_textures under the index of its material, here 0.
    EXPECT_EQ(file_of(container->aux_textures[0]), "moss.png");
    D3DXMesh* mesh = container->MeshData.pMesh;
    const int first = D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_TEXCOORD, 0);
    const int second = D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_TEXCOORD, 1);
    // A negative offset means that the element is not in the layout. The loop below adds both
    // offsets to a pointer, so the test stops here if either set of coordinates is absent.
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    void* vertices = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices), D3D_OK);
    // The quad's corners have (0, 0), (1, 0), (1, 1) and (0, 1) in set 0.
    for (std::uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        // Steps by the mesh's own vertex size, which includes the elements the load has added.
        const auto* at = static_cast<const std::uint8_t*>(vertices) +
                         std::size_t{v} * mesh->GetNumBytesPerVertex();
        float uv[2];
        float scaled[2];
        std::memcpy(uv, at + first, 8);
        std::memcpy(scaled, at + second, 8);
        // Exact comparison is right because the inputs are 0 or 1: the corner (1, 1) becomes (2,
        // 3) without rounding.
        EXPECT_EQ(scaled[0], uv[0] * 2.0f) << v;
        EXPECT_EQ(scaled[1], uv[1] * 3.0f) << v;
    }
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(state_.features, 0x3B000040u);
}

TEST_F(FieldMapMaterial, AnimationFramesCountOnFromTheTexturesDigits) {
    for (const char* file :
         {"tex07.png", "tex08.png", "tex09.png", "stone.png", "stone0.png", "stone1.png"})
        tree_.Write(std::string("mesh/map/m/") + file, png_bytes());
    // The mesh's own texture is frame 0 here, and the count goes on from its number 07 with the
    // leading zero kept, giving 07, 08 and 09.
    const Ref<CModel> numbered =
        load("anim07", quad_model("flow", 0.0f, "tex07.png"), "@material flow\n  @anime 3 1.5\n");
    ASSERT_TRUE(numbered);
    const SFieldMaterialExtend* extend = extend_of(record_of(*numbered));
    ASSERT_TRUE(extend);
    ASSERT_EQ(extend->anime_frames.size(), 3u);
    EXPECT_EQ(file_of(extend->anime_frames[0].get()), "tex07.png");
    EXPECT_EQ(file_of(extend->anime_frames[1].get()), "tex08.png");
    EXPECT_EQ(file_of(extend->anime_frames[2].get()), "tex09.png");
    EXPECT_EQ(extend->anime_cycle, 1.5f);

    // With no digits at the end, counting starts at 0 behind the stem. The texture stone.png
    // itself is then not one of the frames.
    const Ref<CModel> plain =
        load("anim_stone", quad_model("rock", 0.0f, "stone.png"), "@material rock\n  @anime 2 1\n");
    ASSERT_TRUE(plain);
    const SFieldMaterialExtend* stone = extend_of(record_of(*plain));
    ASSERT_EQ(stone->anime_frames.size(), 2u);
    EXPECT_EQ(file_of(stone->anime_frames[0].get()), "stone0.png");
    EXPECT_EQ(file_of(stone->anime_frames[1].get()), "stone1.png");
}

TEST(AnimationFrameNames, TakeAtMostNineTrailingDigitsAsTheNumber) {
    struct name_case_t {
        const char16_t* file;
        std::size_t frames;
        std::vector<std::u16string> names;
    };
    // A number keeps its width by leading zeros and grows when it must, as in 99 to 100. In the
    // 13-digit name the stem is a1234 and the number 567890123. The last row shows that only the
    // last dot starts the extension: a split at the first would leave the stem "c" without digits
    // and give c0.v2.png.
    const name_case_t cases[] = {
        {u"tex07.png", 3, {u"tex07.png", u"tex08.png", u"tex09.png"}},
        {u"stone.png", 2, {u"stone0.png", u"stone1.png"}},
        {u"x99.bmp", 2, {u"x99.bmp", u"x100.bmp"}},
        {u"frame", 2, {u"frame0", u"frame1"}},
        {u"007", 1, {u"007"}},
        // A long run: the last nine digits count, the rest stays in the stem.
        {u"a1234567890123.png", 2, {u"a1234567890123.png", u"a1234567890124.png"}},
        {u"b999999999.png", 2, {u"b999999999.png", u"b1000000000.png"}},
        {u"c.v2.png", 1, {u"c.v2.png"}},
    };
    for (const name_case_t& c : cases)
        EXPECT_EQ(tavrin::field::AnimationFrameNames(c.file, c.frames), c.names)
            << file_testing::Utf8(c.file);
}

TEST_F(FieldMapMaterial, WaterSubsetsMakeOneSurfaceFromTheHighestTopToTheLowestBottom) {
    screen_kit::x_mesh_t mesh;
    mesh.name = "Pools";
    // Two materials make two subsets; the last argument of add_quad picks the material by its
    // index here.
    mesh.materials = {{"upper", 0xFF4070C0u, {}}, {"lower", 0xFF4070C0u, {}}};
    mesh.add_quad({-2.5f, -1, -2.5f}, {-2.5f, -1, 2.5f}, {2.5f, -1, 2.5f}, {2.5f, -1, -2.5f},
                  {0, 1, 0}, 0);
    mesh.add_quad({7.5f, -4, -2.5f}, {7.5f, -4, 2.5f}, {12.5f, -4, 2.5f}, {12.5f, -4, -2.5f},
                  {0, 1, 0}, 1);
    screen_kit::x_frame_t frame;
    frame.name = "Pools";
    frame.meshes.push_back(std::move(mesh));
    const Ref<CModel> model = load("pools", screen_kit::write_x_text({frame}),
                                   "@material upper\n  @water\n@material lower\n  @water\n");
    ASSERT_TRUE(model);
    // The pools cover x from -2.5 to 2.5 and from 7.5 to 12.5. Together that is -2.5 to 12.5 with
    // the centre 5, which neither pool has alone. Top and bottom share this centre and differ in
    // height only.
    EXPECT_EQ(state_.water_top, D3DXVECTOR3(5.0f, -1.0f, 0.0f));
    EXPECT_EQ(state_.water_bottom, D3DXVECTOR3(5.0f, -4.0f, 0.0f));
    // The expected d is 4. A plane with the normal (0, 1, 0) and this d passes through y = -4, the
    // height of the lower pool.
    EXPECT_EQ(state_.water_plane.d, -4.0f * -1.0f);
}

TEST_F(FieldMapMaterial, SeeThroughMaterialsKeepTheirBoxAndFade) {
    screen_kit::x_mesh_t mesh;
    mesh.name = "Pillar";
    // The colour is ARGB, so 0x80 is the alpha; it comes back below as 128 / 255.
    mesh.materials = {{"glass", 0x80FFFFFFu, {}}};
    mesh.add_box({-1, 0, -2}, {1, 6, 2}, 0, 0);
    screen_kit::x_frame_t frame;
    frame.name = "Pillar";
    frame.meshes.push_back(std::move(mesh));
    const Ref<CModel> model =
        load("pillar", screen_kit::write_x_text({frame}), "@material glass\n  @trans 2 100\n");
    ASSERT_TRUE(model);
    const D3DSubsetRecord* record = record_of(*model);
    // 0x3008 has the see-through bit 0x8 and lacks the plain bit 0x1.
    EXPECT_EQ(record->pass_mask, 0x3008u);
    EXPECT_EQ(record->draw, &tavrin::field::DrawSeeThroughMaterial);
    EXPECT_EQ(record->advance, &tavrin::field::UpdateSeeThroughFade);
    const SFieldMaterialExtend* extend = extend_of(record);
    EXPECT_EQ(extend->trans_value3, 2);
    EXPECT_NEAR(extend->material_alpha, 128.0f / 255.0f, 1e-6f);
    // The box is stored as the smallest x, y, z followed by the largest, in the mesh's own
    // coordinates.
    const float box[6] = {-1, 0, -2, 1, 6, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(extend->draw_box[i], box[i]) << i;
    EXPECT_EQ(state_.features, 0x3B000008u);
}

// A mesh of 70001 vertices with 32-bit indices, built in memory: all at the
// origin but vertex 70000 at (9, 8, 7), which the second face uses.
D3DMesh* wide_mesh() {
    // Position is the only element, so a vertex is 12 bytes, which the offset of the far vertex
    // below relies on.
    D3DVERTEXELEMENT9 declaration[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    D3DXMesh* mesh = nullptr;
    // The 32-bit flag is needed because 70000 does not fit into 16 bits. Cut to 16 bits it would
    // be 70000 - 65536 = 4464, a vertex at the origin, and the far point would vanish from the box
    // without an error.
    if (FAILED(D3DXMesh::Create(2, 70001, D3DXMESH_32BIT | D3DXMESH_MANAGED, declaration,
                                g_D3DApplication->device, &mesh)))
        return nullptr;
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    const D3DXVECTOR3 far_point(9.0f, 8.0f, 7.0f);
    std::memcpy(static_cast<std::uint8_t*>(data) + 70000 * 12, &far_point, 12);
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &data);
    const std::uint32_t indices[6] = {0, 1, 2, 1, 70000, 2};
    std::memcpy(data, indices, sizeof indices);
    mesh->UnlockIndexBuffer();
    // One range covers the whole mesh: subset 0, two faces from face 0 on, and 70001 vertices from
    // vertex 0 on.
    const D3DXATTRIBUTERANGE range{0, 0, 2, 0, 70001};
    mesh->SetAttributeTable(&range, 1);
    // The container is filled by hand with one entry in each list that runs parallel to the
    // materials. The caller owns it and must call Release.
    auto* container = new D3DMesh();
    container->MeshData.Type = D3DXMESHTYPE_MESH;
    container->MeshData.pMesh = mesh;
    container->NumMaterials = 1;
    container->pMaterials = new D3DXMATERIAL[1]{};
    container->material_names = {std::string("big")};
    container->textures = {nullptr};
    container->aux_textures = {nullptr};
    container->attribute_table = {range};
    return container;
}

TEST_F(FieldMapMaterial, AThirtyTwoBitIndexedMeshKeepsItsFarVertexInItsListAndBox) {
    tree_.Write("mesh/map/m/big.txt", "@material big\n  @trans\n");
    const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(u"mesh\\map\\m\\big.x");
    ASSERT_TRUE(extension);
    D3DMesh* container = wide_mesh();
    ASSERT_TRUE(container);
    D3DSubsetRecord record;
    ASSERT_EQ(CModel::CollectSubsetIndices(container, &record), D3D_OK);
    // The two faces name six indices, but 1 and 2 are shared, so the list has each vertex once.
    EXPECT_EQ(record.indices, (std::vector<std::uint32_t>{0, 1, 2, 70000}));
    tavrin::field::field_load_t load;
    // The load borrows the extension, which must outlive the set-up call; the unique_ptr above
    // holds it to the end of the test.
    load.extension = extension.get();
    const tavrin::field::field_device_caps_t caps{true, true, true};
    ASSERT_EQ(tavrin::field::SetupFieldMaterial(container, &record, &load, caps,
                                                tavrin::field::kFieldMaterialDraws, u""),
              D3D_OK);
    const SFieldMaterialExtend* extend = extend_of(&record);
    ASSERT_TRUE(extend);
    EXPECT_EQ(record.pass_mask & 0x8u, 0x8u) << "the box was made";
    // The largest corner comes from vertex 70000 alone. A box made from any other vertices of this
    // mesh would have 0 here.
    EXPECT_EQ(extend->draw_box[3], 9.0f);
    EXPECT_EQ(extend->draw_box[4], 8.0f);
    EXPECT_EQ(extend->draw_box[5], 7.0f);
    // Called directly, the set-up reports just the material's own bit, without the 0x3B000000 that
    // state_ shows after a load through the map.
    EXPECT_EQ(load.flags, 0x8u);
    // The record's data is dropped while the mesh it was prepared from still exists.
    record.data.reset();
    container->Release();
}

TEST_F(FieldMapMaterial, APreparedRecordIsNotPreparedAgain) {
    D3DMesh* container = wide_mesh();
    ASSERT_TRUE(container);
    D3DSubsetRecord record;
    ASSERT_EQ(CModel::CollectSubsetIndices(container, &record), D3D_OK);
    // A draw callback that is already set marks the record as prepared. The set-up must then leave
    // it as it is, so below there is still no data and the pass mask is still 0.
    record.draw = &tavrin::field::DrawClipMaterial;
    const tavrin::field::field_device_caps_t caps{true, true, true};
    tavrin::field::SetupFieldMaterial(container, &record, nullptr, caps,
                                      tavrin::field::kFieldMaterialDraws, u"");
    EXPECT_FALSE(record.data);
    EXPECT_EQ(record.pass_mask, 0u);
    container->Release();
}

}  // namespace field_map_material
