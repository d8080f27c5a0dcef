// Models: loading the hierarchy with the program's own data, the model map,
// copies, vertex alpha, the frame matrices, skinning and drawing, and the
// teardown.

#include "device/model/d3d_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "device/model/d3d_mesh.h"
#include "device/model/d3dx_skin_info.h"
#include "device/model_fixture.h"
#include "device/texture/d3d_texture.h"
#include "platform/png_writer.h"

namespace {

using model_testing::FirstMesh;
using model_testing::FixtureWith;
using model_testing::ModelTest;

// Loads models from fixture files or from text edited in place, and checks what the loader built,
// what the draw calls received and what the log says. FixtureWith swaps one piece of the two-bone
// bar's text, LoadText loads the result, and FirstMesh gives the mesh container to inspect. The
// device is a recorder: tests clear its calls before the step of interest, make chosen calls fail,
// and read back pools, matrices and vertices. Each loaded model is released by its test, since the
// name map and the live lists outlast a single call.
constexpr char kQuad[] = R"(xof 0303txt 0032
Frame Quad {
 Mesh {
  4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
  1; 4; 0,3,2,1;;
 }
}
)";

// Finds the colour at vertex number times vertex size plus the element's offset, and copies it out
// as four bytes. The mesh must have a colour element: a negative offset is reported but does not
// stop the read.
D3DCOLOR ColorOf(D3DXMesh* mesh, std::uint32_t vertex) {
    const int offset = D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_COLOR, 0);
    EXPECT_GE(offset, 0);
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    D3DCOLOR c;
    std::memcpy(
        &c, static_cast<std::uint8_t*>(data) + vertex * mesh->GetNumBytesPerVertex() + offset, 4);
    mesh->UnlockVertexBuffer();
    return c;
}

// Writes a colour behind the model's back. A later SetAlpha that rewrites the vertices wipes it
// out, which is how a test tells whether they were touched.
void SetColor(D3DXMesh* mesh, std::uint32_t vertex, D3DCOLOR c) {
    const int offset = D3D_GetVertexElementOffset(mesh, D3DDECLUSAGE_COLOR, 0);
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    std::memcpy(static_cast<std::uint8_t*>(data) + vertex * mesh->GetNumBytesPerVertex() + offset,
                &c, 4);
    mesh->UnlockVertexBuffer();
}

// Compares element by element with an absolute tolerance of 1e-5, enough for rounding in matrices
// whose entries are a few units in size.
bool Near(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.m[i / 4][i % 4] - b.m[i / 4][i % 4]) > 1e-5f)
            return false;
    }
    return true;
}

// The whole line has to match, so the order and the wording of a log line are part of what is
// tested.
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

TEST_F(ModelTest, LoadsTheHierarchyMeshesAndSkin) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->root);
    EXPECT_STREQ(object->root->Name, "Root");
    // "NE2" finds "Bone2": a part of the name is enough, and case does not count.
    D3DXFRAME* bone2 = D3DObject::FindFrame(object->root, "NE2");
    ASSERT_TRUE(bone2);
    EXPECT_STREQ(bone2->Name, "Bone2");
    EXPECT_EQ(bone2->TransformationMatrix._42, 1.0f);

    D3DMesh* mesh = FirstMesh(object);
    ASSERT_TRUE(mesh);
    EXPECT_STREQ(mesh->Name, "Bar");
    ASSERT_EQ(mesh->NumMaterials, 2u);
    // Ambient follows diffuse.
    EXPECT_EQ(mesh->pMaterials[1].MatD3D.Ambient.r, 0.5f);
    EXPECT_EQ(mesh->pMaterials[1].MatD3D.Ambient.b, 1.0f);
    ASSERT_TRUE(mesh->pSkinInfo);
    EXPECT_EQ(mesh->pSkinInfo->GetNumBones(), 2u);
    // A skinned mesh keeps its unposed vertices in source_mesh, while MeshData.pMesh receives the
    // posed ones for drawing.
    ASSERT_TRUE(mesh->source_mesh);
    // Two quads stacked on a shared edge: 4 + 4 - 2 = 6 vertices, and two triangles each. The
    // second material's faces therefore start at face 2.
    EXPECT_EQ(mesh->MeshData.pMesh->GetNumVertices(), 6u);
    EXPECT_EQ(mesh->MeshData.pMesh->GetNumFaces(), 4u);
    ASSERT_EQ(mesh->attribute_table.size(), 2u);
    EXPECT_EQ(mesh->attribute_table[1].FaceStart, 2u);
    ASSERT_EQ(mesh->bone_matrices.size(), 2u);
    // The mesh points at the frame's combined matrix instead of copying it, so each Update of the
    // frames is seen by the skinning without further work.
    EXPECT_EQ(mesh->bone_matrices[1], &static_cast<D3DFrame*>(bone2)->combined);
    // Edge 0-2 of the lower quad's first triangle is shared with nobody;
    // its diagonal is shared with the second triangle.
    EXPECT_EQ(mesh->pAdjacency[0], 0xFFFFFFFFu);
    // Adjacency has three entries a face, one for each edge. Entry 2 is the third edge of face 0,
    // and its neighbour is face 1.
    EXPECT_EQ(mesh->pAdjacency[2], 1u);

    ASSERT_TRUE(object->controller);
    EXPECT_EQ(object->controller->GetNumAnimationSets(), 2u);
    EXPECT_NE(object->flags & D3DObject::kEventsAssigned, 0u);
    object->Release();
}

TEST_F(ModelTest, RegistersUnderTheFileNameUpperCased) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    // The name keeps the spelling of the file; only the map key is upper-cased, and lookups are
    // folded the same way.
    EXPECT_EQ(*object->name, u"two_bone_bar.x");
    EXPECT_EQ(D3DObject::FindByName(u"Two_Bone_Bar.X"), object);
    // Renaming moves the model's entry in the map: the old name stops finding it at once.
    ASSERT_EQ(object->SetName(u"walker"), S_OK);
    EXPECT_EQ(D3DObject::FindByName(u"two_bone_bar.x"), nullptr);
    EXPECT_EQ(D3DObject::FindByName(u"WALKER"), object);
    // An empty name takes the model out of the map, so not even an empty lookup finds it. A null
    // name is refused with an error.
    ASSERT_EQ(object->SetName(u""), S_OK);
    EXPECT_EQ(D3DObject::FindByName(u""), nullptr);
    EXPECT_EQ(object->SetName(nullptr), E_OUTOFMEMORY);
    object->Release();
}

TEST_F(ModelTest, NamesMaterialsFromTheirNameDataFirst) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    D3DMesh* mesh = FirstMesh(object);
    ASSERT_EQ(mesh->material_names.size(), 2u);
    EXPECT_EQ(mesh->material_names[0], "thigh");
    EXPECT_EQ(mesh->material_names[1], "shin");
    // The visitor gets the search through its user pointer and adds a pair for each match. The
    // second half of the pair is the material's index in its mesh, here 1 for "shin", found
    // without regard to case.
    D3DMaterialSearch search{"SHIN", {}};
    D3DObject::VisitMeshContainers(object->root, &D3DMesh::FindMaterial, &search);
    ASSERT_EQ(search.found.size(), 1u);
    EXPECT_EQ(search.found[0].second, 1u);
    object->Release();
}

TEST_F(ModelTest, NamesMaterialsAfterTheirMaterialObjectsWithoutNameData) {
    D3DObject* object = nullptr;
    ASSERT_EQ(
        LoadText("mesh/unnamed.x",
                 FixtureWith("MeshMaterialName {\n   2;\n   \"thigh\";\n   \"shin\";\n  }", ""),
                 &object),
        S_OK);
    D3DMesh* mesh = FirstMesh(object);
    // With the name block gone, the names come from the Material objects themselves.
    EXPECT_EQ(mesh->material_names[0], "lower");
    EXPECT_EQ(mesh->material_names[1], "upper");
    object->Release();
}

TEST_F(ModelTest, ShortMaterialNameDataFailsTheLoad) {
    // The template is redeclared as three single bytes under the same id, so the reader accepts a
    // block of 3 bytes, which is too short even for the 4-byte count. The loader gives up the
    // whole model here, unlike a short placement, which it skips.
    const std::string text = FixtureWith(
        "template MeshMaterialName {\n <DC475F64-B932-4f21-95D2-9254B8D0157D>\n"
        " DWORD nMaterials;\n array STRING names[nMaterials];\n}",
        "template MeshMaterialName {\n <DC475F64-B932-4f21-95D2-9254B8D0157D>\n"
        " UCHAR a;\n UCHAR b;\n UCHAR c;\n}");
    std::string short_data = text;
    // The count in the search text picks the data object and passes over the template of the same
    // name.
    const std::size_t at = short_data.find("MeshMaterialName {\n   2;");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = short_data.find('}', at);
    short_data.replace(at, end - at + 1, "MeshMaterialName { 1; 2; 3; }");
    D3DObject* object = nullptr;
    EXPECT_EQ(LoadText("mesh/short.x", short_data, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    const auto lines = Log();
    EXPECT_TRUE(HasLine(lines, "D3DObjLoadUserData::LoadMeshChildData: E_FAIL")) << Joined(lines);
    // The load's own line has nothing before the colon; the path identifies it.
    EXPECT_TRUE(HasLine(lines, ": E_FAIL \"mesh\\short.x\"")) << Joined(lines);
}

TEST_F(ModelTest, TextureNamesGiveTexturesNamesAndFlags) {
    const std::vector<std::uint32_t> pixels(4, 0xFF808080u);
    for (const char* name : {"mesh/body.png", "mesh/@glow.png"})
        ASSERT_TRUE(platform::write_png(tree_.Path() / name, 2, 2, pixels, false));
    // Four materials, one for each form of texture name. Only the first two are used by faces, yet
    // all four are resolved.
    const std::string text = R"(xof 0303txt 0032
Frame Quad {
 Mesh Quad {
  4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
  2; 3; 0,3,2;, 3; 0,2,1;;
  MeshMaterialList {
   4; 2; 0, 1;;
   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "tex\\body#skin.png"; } }
   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "#face.png"; } }
   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "@glow.png"; } }
   Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "missing.png"; } }
  }
 }
}
)";
    D3DObject* object = nullptr;
    ASSERT_EQ(LoadText("mesh/textured.x", text, &object), S_OK) << Joined(Log());
    D3DMesh* mesh = FirstMesh(object);
    ASSERT_EQ(mesh->NumMaterials, 4u);
    ASSERT_TRUE(mesh->textures[0]);
    ASSERT_TRUE(mesh->textures[0]->path);
    // "tex\body#skin.png" splits at the "#": the part before it names the image, the part after it
    // the material. The folder in the name is dropped and the model's own folder is used.
    EXPECT_EQ(*mesh->textures[0]->path, u"mesh\\body.png");
    EXPECT_EQ(mesh->material_names[0], "skin");
    // With nothing before the "#" there is a material name but no texture to load.
    EXPECT_EQ(mesh->textures[1], nullptr);
    EXPECT_EQ(mesh->material_names[1], "face");
    ASSERT_TRUE(mesh->textures[2]);
    // A leading "@" sets the material's flag. It stays part of the file name, as the image on disk
    // is "@glow.png".
    EXPECT_EQ(mesh->material_flags[2], 1u);
    EXPECT_EQ(mesh->material_flags[0], 0u);
    EXPECT_FALSE(mesh->material_names[2]);
    // An image that cannot be found leaves a null texture and does not fail the load.
    EXPECT_EQ(mesh->textures[3], nullptr);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(mesh->pMaterials[i].pTextureFilename, nullptr);
    object->Release();
}

TEST_F(ModelTest, PlacementScalesTurnsYThenXThenZAndMoves) {
    D3DObject* object = nullptr;
    ASSERT_EQ(LoadText("mesh/placed.x",
                       FixtureWith(" 1.0; 1.0; 1.0;\n 0.0; 0.0; 0.0;\n 0.0; 0.0; 0.0;;",
                                   " 2.0; 1.0; 0.5;\n 30.0; 45.0; 60.0;\n 1.0; 2.0; 3.0;;"),
                       &object),
              S_OK);
    // Radians per degree, as the file gives its angles in degrees in the order x, y, z: here 30,
    // 45 and 60.
    const float k = 0.017453292f;
    D3DXMATRIX s, ry, rx, rz, t;
    D3DXMatrixScaling(&s, 2.0f, 1.0f, 0.5f);
    D3DXMatrixRotationY(&ry, 45.0f * k);
    D3DXMatrixRotationX(&rx, 30.0f * k);
    D3DXMatrixRotationZ(&rz, 60.0f * k);
    D3DXMatrixTranslation(&t, 1.0f, 2.0f, 3.0f);
    // Vectors are rows, so the leftmost matrix acts first. The three angles differ so that another
    // order gives another matrix, which the next check confirms for x before y.
    EXPECT_TRUE(Near(object->base, s * ry * rx * rz * t));
    EXPECT_FALSE(Near(object->base, s * rx * ry * rz * t));
    object->Release();
}

TEST_F(ModelTest, AShortPlacementIsLoggedAndLeavesTheIdentity) {
    D3DObject* object = nullptr;
    // The object has another name but a template id the loader knows, and holds one float where a
    // placement needs nine. It is recognised by the id, found too short and skipped.
    const std::string text =
        FixtureWith("Placement {\n 1.0; 1.0; 1.0;\n 0.0; 0.0; 0.0;\n 0.0; 0.0; 0.0;;\n}",
                    "template Half {\n <DC2BED6E-02A4-41C5-98E9-A38269DE0459>\n FLOAT a;\n}\n"
                    "Half { 3.0; }");
    ASSERT_EQ(LoadText("mesh/half.x", text, &object), S_OK);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(Near(object->base, identity));
    EXPECT_TRUE(HasLine(Log(), "D3DObjLoadUserData::LoadTopLevelData: D3DXFERR_BADVALUE"));
    object->Release();
}

TEST_F(ModelTest, ADuplicateSharesTheMapKeyAndLeavesWithItsOwnEntry) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    D3DObject* copy = object->Duplicate();
    ASSERT_TRUE(copy);
    // Both models stand in the map under one key, and a lookup gives the one that entered first.
    // Each release removes only that model's own entry, so the copy is found once the source is
    // gone.
    EXPECT_EQ(copy->key, object->key);
    EXPECT_NE(copy->root, object->root);
    EXPECT_NE(FirstMesh(copy), FirstMesh(object));
    EXPECT_EQ(D3DObject::FindByName(u"two_bone_bar.x"), object);
    object->Release();
    EXPECT_EQ(D3DObject::FindByName(u"two_bone_bar.x"), copy);
    copy->Release();
    EXPECT_EQ(D3DObject::FindByName(u"two_bone_bar.x"), nullptr);
}

TEST_F(ModelTest, SettingTheSameAlphaTwiceTouchesTheVerticesOnce) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    D3DMesh* mesh = FirstMesh(object);
    std::int32_t alpha = 128;
    EXPECT_EQ(D3DObject::VisitMeshContainers(object->root, &D3DMesh::SetAlphaVisitor, &alpha), 1);
    // 128 is 0x80 and replaces only the top byte; the red below it is kept.
    EXPECT_EQ(ColorOf(mesh->source_mesh, 0), 0x80FF0000u);
    // A marker: if the second SetAlpha(128) wrote to the vertices, this colour would be lost.
    SetColor(mesh->source_mesh, 0, 0x12345678u);
    EXPECT_EQ(mesh->SetAlpha(128), S_OK);
    EXPECT_EQ(ColorOf(mesh->source_mesh, 0), 0x12345678u);
    // A new alpha works from the colours captured the first time.
    EXPECT_EQ(mesh->SetAlpha(999), S_OK);
    EXPECT_EQ(mesh->alpha, 255);
    EXPECT_EQ(ColorOf(mesh->source_mesh, 0), 0xFFFF0000u);
    object->Release();
}

TEST_F(ModelTest, AlphaAddsWhiteVertexColoursToAMeshWithout) {
    D3DObject* object = nullptr;
    ASSERT_EQ(LoadText("mesh/quad.x", kQuad, &object), S_OK);
    D3DMesh* mesh = FirstMesh(object);
    // A negative offset means that the vertex layout has no colour element yet.
    EXPECT_LT(D3D_GetVertexElementOffset(mesh->MeshData.pMesh, D3DDECLUSAGE_COLOR, 0), 0);
    EXPECT_EQ(mesh->SetAlpha(100), S_OK);
    for (std::uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(ColorOf(mesh->MeshData.pMesh, v), 0x64FFFFFFu);
    object->Release();
}

TEST_F(ModelTest, AlphaOnASkinnedMeshWithoutColoursKeepsSkinning) {
    D3DObject* object = nullptr;
    // The two leading spaces match the data block inside the mesh and not the template's
    // declaration.
    const std::string text = FixtureWith("  MeshVertexColors {", "  Unused_ {");
    // Drop the colour block by turning it into an unknown template's data.
    std::string plain = text;
    plain.insert(plain.find("AnimTicksPerSecond {"),
                 "template Unused_ {\n <11111111-2222-3333-4444-555555555555>\n DWORD n;\n"
                 " array IndexedColor c[n];\n}\n");
    ASSERT_EQ(LoadText("mesh/plain_bar.x", plain, &object), S_OK) << Joined(Log());
    D3DMesh* mesh = FirstMesh(object);
    EXPECT_EQ(mesh->SetAlpha(0), S_OK);
    EXPECT_EQ(ColorOf(mesh->source_mesh, 3), 0x00FFFFFFu);
    // Adding a colour makes every vertex larger. The skin info has to follow the new size, or
    // skinning would step through the vertices at the wrong distance.
    EXPECT_EQ(mesh->pSkinInfo->GetNumBytesPerVertex(), mesh->source_mesh->GetNumBytesPerVertex());
    object->Update(0.0);
    EXPECT_EQ(object->Render(), S_OK);
    // Rendering skins from source_mesh into the drawn mesh, and the colour has to come along with
    // the position.
    EXPECT_EQ(ColorOf(mesh->MeshData.pMesh, 3), 0x00FFFFFFu);
    object->Release();
}

TEST_F(ModelTest, UpdateBuildsTheWorldAndTheCombinedMatrices) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    object->position = D3DXVECTOR3(5.0f, 0.0f, 0.0f);
    object->scale = D3DXVECTOR3(2.0f, 2.0f, 2.0f);
    object->rotation = D3DXVECTOR3(0.0f, 0.5f, 0.0f);
    // Position, scale and rotation are plain fields, so writing them does not tell the model
    // anything. The flag makes the next Update build the world matrix again, and that Update
    // clears it.
    object->flags |= D3DObject::kRebuildWorld;
    object->Update(0.0);
    D3DXMATRIX s, ry, t;
    D3DXMatrixScaling(&s, 2.0f, 2.0f, 2.0f);
    D3DXMatrixRotationY(&ry, 0.5f);
    D3DXMatrixTranslation(&t, 5.0f, 0.0f, 0.0f);
    // Scale first, then rotation in radians, then the move. The fixture's placement is the
    // identity and adds nothing.
    EXPECT_TRUE(Near(object->world, s * ry * t));
    auto* bone2 = static_cast<D3DFrame*>(D3DObject::FindFrame(object->root, "Bone2"));
    // Bone2 sits one unit up from Bone1, which sits at the root.
    EXPECT_TRUE(Near(bone2->combined, bone2->TransformationMatrix * object->world));
    EXPECT_EQ(object->flags & (D3DObject::kRebuildWorld | D3DObject::kRecomputeFrames), 0u);
    object->Release();
}

TEST_F(ModelTest, DrawsEachSubsetOfTheSkinnedBar) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SetAnimation(object->FindAnimation("walk"), 0.0), S_OK);
    object->Update(0.5);  // Bone2 turned 90 degrees about z
    // Drops the calls made by loading and updating, so that only those of the draw are counted.
    recorder_.ClearCalls();
    ASSERT_EQ(object->Render(), S_OK);
    const auto transforms = recorder_.Calls("SetTransform");
    ASSERT_FALSE(transforms.empty());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The bones' combined matrices already contain the model's world matrix, so the skinned
    // vertices are in world space and the device has to get the identity. Otherwise the world
    // matrix would be applied twice.
    EXPECT_TRUE(Near(D3DXMATRIX(transforms[0].matrix), identity));
    EXPECT_EQ(recorder_.Calls("SetMaterial").size(), 2u);
    EXPECT_EQ(recorder_.Calls("SetTexture").size(), 2u);
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    // The upper quad: vertices 2, 4, 5 then 2, 5, 3.
    ASSERT_EQ(draws[1].VertexCount(), 6u);
    // Worked example: vertex 4 rests at (-0.25, 2) and Bone2 turns about (0, 1). Relative to that
    // point it is (-0.25, 1), a quarter turn makes it (-1, -0.25), and adding the point back gives
    // (-1, 0.75).
    const gfx::VertexFields v2 = draws[1].Vertex(0);
    const gfx::VertexFields v4 = draws[1].Vertex(1);
    const gfx::VertexFields v5 = draws[1].Vertex(2);
    EXPECT_NEAR(v4.x, -1.0f, 1e-3f);
    EXPECT_NEAR(v4.y, 0.75f, 1e-3f);
    EXPECT_NEAR(v5.x, -1.0f, 1e-3f);
    EXPECT_NEAR(v5.y, 1.25f, 1e-3f);
    // Half Bone1 (still), half Bone2.
    EXPECT_NEAR(v2.x, -0.125f, 1e-3f);
    EXPECT_NEAR(v2.y, 0.875f, 1e-3f);
    EXPECT_EQ(v5.diffuse, 0xFF0000FFu);
    // The lower quad stays with Bone1.
    const gfx::VertexFields v0 = draws[0].Vertex(0);
    EXPECT_NEAR(v0.x, -0.25f, 1e-5f);
    EXPECT_NEAR(v0.y, 0.0f, 1e-5f);
    object->Release();
}

TEST_F(ModelTest, DrawFailuresAreLoggedWithTheirOperation) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    object->Update(0.0);
    recorder_.FailCall("SetTexture", D3DERR_INVALIDCALL);
    EXPECT_EQ(object->Render(), D3DERR_INVALIDCALL);
    // Without this the second Render would stop at the texture again and never reach the draw
    // call.
    recorder_.ClearFailures();
    recorder_.FailCall("DrawPrimitiveUP", D3DERR_INVALIDCALL);
    EXPECT_EQ(object->Render(), D3DERR_INVALIDCALL);
    const auto lines = Log();
    const std::vector<std::string> expected = {
        "D3D_SetTexture: D3DERR_INVALIDCALL", "D3DObject::Render: D3DERR_INVALIDCALL",
        "D3DMesh::Draw: D3DERR_INVALIDCALL", "D3DObject::Render: D3DERR_INVALIDCALL"};
    ASSERT_GE(lines.size(), expected.size());
    // Only the last four lines are compared, two for each failed Render: first the operation that
    // failed, then Render itself. Anything logged earlier does not matter.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), expected);
    object->Release();
}

TEST_F(ModelTest, RetriesInSystemMemoryWhenVideoMemoryRunsOut) {
    // Only the first creation fails, so the second attempt, with the system memory pool, can
    // succeed.
    recorder_.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    const auto calls = recorder_.Calls("CreateVertexBuffer");
    ASSERT_GE(calls.size(), 2u);
    // The fourth argument of CreateVertexBuffer is the memory pool.
    EXPECT_EQ(calls[0].args[3], static_cast<std::uint32_t>(D3DPOOL_DEFAULT));
    EXPECT_EQ(calls[1].args[3], static_cast<std::uint32_t>(D3DPOOL_SYSTEMMEM));
    object->Release();
}

TEST_F(ModelTest, AManagedBufferLoadsInSystemMemoryUnlessWriteOnly) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x", D3DXMESH_MANAGED);
    ASSERT_TRUE(object);
    auto calls = recorder_.Calls("CreateVertexBuffer");
    EXPECT_EQ(calls[0].args[3], static_cast<std::uint32_t>(D3DPOOL_SYSTEMMEM));
    object->Release();
    // Without this calls[0] would still be the first load's buffer.
    recorder_.ClearCalls();
    object = Load(u"mesh\\two_bone_bar.x", D3DXMESH_VB_MANAGED | D3DXMESH_VB_WRITEONLY);
    ASSERT_TRUE(object);
    calls = recorder_.Calls("CreateVertexBuffer");
    EXPECT_EQ(calls[0].args[3], static_cast<std::uint32_t>(D3DPOOL_DEFAULT));
    object->Release();
}

TEST_F(ModelTest, AMissingFileFailsWithItsPath) {
    D3DObject* object = nullptr;
    EXPECT_EQ(D3D_LoadObject(u"mesh\\none.x", &object, 0), E_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(HasLine(Log(), ": E_FAIL \"mesh\\none.x\"")) << Joined(Log());
}

TEST_F(ModelTest, ADamagedFileFailsWithTheReason) {
    D3DObject* object = nullptr;
    // Two frames are open when the text ends on its third line. The pass that reads the material
    // names meets the damage first and logs it, then the hierarchy loader gives the line and the
    // reason.
    EXPECT_EQ(LoadText("mesh/broken.x", "xof 0303txt 0032\nFrame A {\n Frame B {", &object),
              D3DXFERR_PARSEERROR);
    EXPECT_EQ(object, nullptr);
    const auto lines = Log();
    EXPECT_TRUE(HasLine(lines, "AllocateHierarchy::LoadMaterialNames: D3DXFERR_PARSEERROR"));
    EXPECT_TRUE(HasLine(lines,
                        "D3DXLoadMeshHierarchyFromXInMemory: line 3: the file ends "
                        "inside a data object"))
        << Joined(lines);
    EXPECT_TRUE(HasLine(lines, ": D3DXFERR_PARSEERROR \"mesh\\broken.x\""));
}

// Exporters write some standard template names in their own case.
TEST_F(ModelTest, StandardTemplateNamesInAnotherCaseLoad) {
    const std::vector<std::uint32_t> pixels(4, 0xFF808080u);
    ASSERT_TRUE(platform::write_png(tree_.Path() / "mesh/body.png", 2, 2, pixels, false));
    const std::string text = R"(xof 0303txt 0032
frame Quad {
 Mesh Quad {
  4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
  1; 4; 0,3,2,1;;
  MeshMaterialList {
   1; 1; 0;;
   material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFileName { "body.png"; } }
  }
 }
}
)";
    D3DObject* object = nullptr;
    ASSERT_EQ(LoadText("mesh/exported.x", text, &object), S_OK) << Joined(Log());
    EXPECT_STREQ(object->root->Name, "Quad");
    D3DMesh* mesh = FirstMesh(object);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->NumMaterials, 1u);
    ASSERT_TRUE(mesh->textures[0]);
    EXPECT_EQ(*mesh->textures[0]->path, u"mesh\\body.png");
    object->Release();
}

TEST_F(ModelTest, ADamagedMeshFailsWithTheReason) {
    D3DObject* object = nullptr;
    // A face that names a vertex the mesh does not have.
    EXPECT_EQ(
        LoadText("mesh/bad_face.x", FixtureWith("4; 2, 4, 5, 3;;", "4; 2, 4, 9, 3;;"), &object),
        D3DXFERR_BADVALUE);
    EXPECT_TRUE(HasLine(Log(),
                        "D3DXLoadMeshHierarchyFromXInMemory: mesh Bar: damaged vertices "
                        "or faces"))
        << Joined(Log());
}

TEST_F(ModelTest, AMissingBoneFrameFailsTheLoad) {
    D3DObject* object = nullptr;
    // Only the name in the skin data changes; the frame is still called Bone2, so the bone has no
    // frame to follow.
    EXPECT_EQ(LoadText("mesh/no_bone.x", FixtureWith("\"Bone2\";", "\"Bone9\";"), &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    // The log says which bone, before the load's own line.
    const auto lines = Log();
    EXPECT_TRUE(HasLine(lines, "D3DObject::BindBones: bone frame \"Bone9\" not found"))
        << Joined(lines);
    EXPECT_TRUE(HasLine(lines, ": E_FAIL \"mesh\\no_bone.x\"")) << Joined(lines);
}

TEST_F(ModelTest, AStaticModelHasNoControllerAndNoAnimations) {
    D3DObject* object = nullptr;
    ASSERT_EQ(LoadText("mesh/cube.x", x_fixtures::ReadFixture("cube.x"), &object), S_OK);
    EXPECT_EQ(object->controller, nullptr);
    EXPECT_EQ(object->flags & D3DObject::kEventsAssigned, 0u);
    EXPECT_EQ(object->FindAnimation("walk"), -1);
    D3DMesh* mesh = FirstMesh(object);
    // Each corner of the cube meets three flat faces: 8 x 3 vertices.
    EXPECT_EQ(mesh->MeshData.pMesh->GetNumVertices(), 24u);
    EXPECT_EQ(mesh->MeshData.pMesh->GetNumFaces(), 12u);
    // A closed surface: every edge has a neighbour across the split corners.
    for (std::uint32_t i = 0; i < 36; ++i)
        EXPECT_NE(mesh->pAdjacency[i], 0xFFFFFFFFu) << i;
    ASSERT_EQ(mesh->NumMaterials, 2u);
    EXPECT_EQ(mesh->material_names[0], "sides");
    EXPECT_EQ(mesh->material_names[1], "caps");
    EXPECT_EQ(mesh->textures[1], nullptr);  // "caps.png" is not there
    object->Update(0.0);
    recorder_.ClearCalls();
    EXPECT_EQ(object->Render(), S_OK);
    const auto draws = recorder_.Calls("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 2u);
    // The draws carry no indices, so each triangle brings its own three vertices: four sides of
    // two triangles make 24, two caps make 12.
    EXPECT_EQ(draws[0].VertexCount(), 24u);
    EXPECT_EQ(draws[1].VertexCount(), 12u);
    object->Release();
}

TEST_F(ModelTest, LoadsTheBinaryFormAsTheText) {
    const std::vector<std::uint8_t> binary =
        x_fixtures::BinaryOf(x_fixtures::ReadFixture("cube.x"));
    D3DObject* object = nullptr;
    // The string is built from a range, so zero bytes in the binary data do not cut it short.
    ASSERT_EQ(LoadText("mesh/cube_bin.x", std::string(binary.begin(), binary.end()), &object),
              S_OK);
    D3DMesh* mesh = FirstMesh(object);
    EXPECT_EQ(mesh->MeshData.pMesh->GetNumVertices(), 24u);
    EXPECT_EQ(mesh->material_names[1], "caps");
    object->Release();
}

TEST_F(ModelTest, ShutdownFreesHeldModelsButKeepsTheirShells) {
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    D3DObject* copy = object->Duplicate();
    ASSERT_TRUE(copy);
    int released = 0;
    // Set after Duplicate, so only the original has the callback and the count speaks for it
    // alone.
    object->release_callback = [](D3DObject*, void* user) { ++*static_cast<int*>(user); };
    object->release_user = &released;
    D3D_ShutdownModels();
    EXPECT_TRUE(D3D_LiveObjects().empty());
    EXPECT_TRUE(D3D_LiveMeshes().empty());
    // Shutdown already runs the callback. The holder's later Release must not run it again, which
    // the last check confirms.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(object->root, nullptr);
    EXPECT_EQ(object->controller, nullptr);
    EXPECT_EQ(D3DObject::FindByName(u"two_bone_bar.x"), nullptr);
    // The holders' releases come later and end the shells.
    EXPECT_EQ(object->Render(), S_OK);
    object->Release();
    copy->Release();
    EXPECT_EQ(released, 1);
}

}  // namespace
