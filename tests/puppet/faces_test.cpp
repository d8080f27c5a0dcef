// Faces over a real model on the recording back end: the face slot found
// by material name, the items built from a face table (merged frames, one
// frame made static, the base texture for a missing image), selection with
// fallbacks and the default face, the frame advance, the face of a started
// sequence and the textures kept for the resource backup.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model_fixture.h"
#include "puppet/definitions.h"
#include "puppet/faces.h"
#include "puppet/system.h"
#include "puppet_fixture.h"
#include "support/image_fixtures.h"

namespace faces_test {

using tavrin::basic_string_t;
using tavrin::puppet::face_fallbacks_t;
using tavrin::puppet::face_texture_t;
using tavrin::puppet::implement_t;

using step_t = implement_t::face_anime_t::step_t;

// The two-bone fixture whose second material ("shin") shows "base.png".
std::string FaceModel() {
    // The two texts differ only in the TextureFilename block at the end of the second one, so the
    // added texture is the only change to the model.
    return model_testing::FixtureWith(
        "   Material upper {\n    0.5; 0.5; 1.0; 1.0;;\n    8.0;\n"
        "    0.0; 0.0; 0.0;;\n    0.0; 0.0; 0.0;;\n",
        "   Material upper {\n    0.5; 0.5; 1.0; 1.0;;\n    8.0;\n"
        "    0.0; 0.0; 0.0;;\n    0.0; 0.0; 0.0;;\n"
        "    TextureFilename {\n     \"base.png\";\n    }\n");
}

// Each step is a duration in seconds and an index into images. The index is stored unchecked,
// which lets a test pass one beyond the list.
std::unique_ptr<implement_t::face_anime_t> Anime(std::vector<const char16_t*> images,
                                                 std::vector<step_t> steps) {
    auto anime = std::make_unique<implement_t::face_anime_t>();
    for (const char16_t* image : images)
        anime->images.emplace_back(image);
    anime->steps = std::move(steps);
    return anime;
}

// Holds one loaded model for all tests. A face is applied by replacing texture 1 of the model's
// first mesh, so the tests judge a selection by comparing texture pointers there, not by looking
// at pixels.
class Faces : public model_testing::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // The pattern is built from the first letter of the name, so smile and sad get the same
        // pixels, as do base and blink. They can only be told apart by their texture objects.
        for (const char* image : {"base", "smile", "angry", "sad", "blink", "wink"}) {
            const image_testing::Bytes png =
                image_testing::PngBytes(image_testing::Pattern(4, 4, image[0]), true);
            tree_.Write(std::string("mesh/hero/") + image + ".png",
                        std::string(png.begin(), png.end()));
        }
        // The model is written and loaded after the images, because loading it also loads
        // base.png, which the assertion on texture 1 depends on.
        tree_.Write("mesh/hero/bar.x", FaceModel());
        object_ = Load(u"mesh\\hero\\bar.x");
        ASSERT_NE(object_, nullptr);
        mesh_ = model_testing::FirstMesh(object_);
        ASSERT_NE(mesh_, nullptr);
        ASSERT_EQ(mesh_->textures.size(), 2u);
        ASSERT_NE(mesh_->textures[1], nullptr) << "the base texture loaded";
        // Taken before any face is built, since a selected face overwrites this slot. It is a
        // plain pointer that holds no reference of its own.
        base_ = mesh_->textures[1];
    }
    // Runs even when an assertion in SetUp failed, hence the null check. The model's reference is
    // given back before the base class takes its part down.
    void TearDown() override {
        if (object_ != nullptr)
            object_->Release();
        ModelTest::TearDown();
    }

    // The face table {part; faces 0 smile, 1 angry, 2 a missing image, 3
    // sad, 4 none, 5 blinking, 6 wink}.
    implement_t::face_table_t Table(const char* part = "SHIN") {
        implement_t::face_table_t table;
        table.part = basic_string_t<char>(part);
        table.items.emplace_back(basic_string_t<char>("smile"));
        table.items.emplace_back(basic_string_t<char>("angry.png"));
        table.items.emplace_back(basic_string_t<char>("gone"));
        table.items.emplace_back(basic_string_t<char>("sad"));
        table.items.emplace_back();
        // The first two steps both show image 0 and add up to 0.2 s of smile, followed by 0.2 s of
        // blink.
        table.items.emplace_back(Anime({u"smile", u"blink"}, {{0.1, 0}, {0.1, 0}, {0.2, 1}}));
        table.items.emplace_back(basic_string_t<char>("wink"));
        return table;
    }
    std::unique_ptr<face_texture_t> Make(const implement_t::face_table_t& table) {
        // Maps a face id to the faces to try in its place: 2 gives way to 0 and 4 to 3. Other ids
        // have no substitute.
        auto fallbacks = std::make_shared<face_fallbacks_t>(face_fallbacks_t{{2, {0}}, {4, {3}}});
        return std::make_unique<face_texture_t>(system_, basic_string_t<char16_t>(u"hero"), table,
                                                object_, fallbacks);
    }
    // Reads the mesh slot itself, so it tells what the model really carries and not what the face
    // object believes it has applied.
    D3DTexture* Shown() const { return mesh_->textures[1]; }
    D3DTexture* Face(const face_texture_t& face, std::size_t id) const {
        return face.items.at(id).texture.get();
    }
    // Selection works from the requested id, so it has to be stored before select runs.
    void Ask(face_texture_t& face, std::int32_t id) {
        face.requested = id;
        face.select();
    }

    // Both values must stay ahead of system_, because members are initialised in the order of
    // their declaration and system_ is built from them.
    std::int32_t mip_map_ = 0;
    std::int32_t mip_levels_ = 1;
    tavrin::puppet::system_t system_{GetReadKindTable(), mip_map_, mip_levels_};
    D3DObject* object_ = nullptr;
    D3DMesh* mesh_ = nullptr;
    D3DTexture* base_ = nullptr;
};

TEST_F(Faces, TheFacePartIsFoundWithoutRegardToCaseAndItsItemsAreBuilt) {
    std::unique_ptr<face_texture_t> face = Make(Table("sHiN"));
    EXPECT_EQ(face->slot, 1);
    EXPECT_EQ(face->meshes, std::vector<D3DMesh*>{mesh_});
    EXPECT_EQ(face->base_texture.get(), base_);
    EXPECT_EQ(face->model.get(), object_);
    ASSERT_EQ(face->items.size(), 7u);
    EXPECT_NE(Face(*face, 0), nullptr);
    EXPECT_NE(Face(*face, 1), nullptr) << "a name with its extension";
    EXPECT_EQ(Face(*face, 2), nullptr) << "a missing image";
    EXPECT_EQ(Face(*face, 4), nullptr) << "an empty entry";
    EXPECT_EQ(face->items[5].kind, face_texture_t::kAnimated);
    // Nothing has been requested yet. Construction alone has to settle on face 5 and start its
    // animation.
    EXPECT_EQ(face->requested, 5);
    EXPECT_EQ(face->current, 5);
    EXPECT_EQ(face->animated, &face->items[5]) << "the default face is selected";
}

TEST_F(Faces, EqualNeighbouringStepsMergeIntoOneFrame) {
    std::unique_ptr<face_texture_t> face = Make(Table());
    const face_texture_t::item_t& blink = face->items[5];
    ASSERT_EQ(blink.frames.size(), 2u);
    EXPECT_DOUBLE_EQ(blink.frames[0].duration, 0.2);
    EXPECT_DOUBLE_EQ(blink.frames[1].duration, 0.2);
    // Item 0 and the first blink frame name the same image and must share one texture object.
    // Other tests rely on this when they expect Face 0 while the animation shows its first frame.
    EXPECT_EQ(blink.frames[0].texture.get(), Face(*face, 0)) << "the same file, the same texture";
    EXPECT_NE(blink.frames[1].texture.get(), blink.frames[0].texture.get());
}

TEST_F(Faces, StepsWithoutAnImageShowTheBaseAndOneFrameIsStatic) {
    implement_t::face_table_t table = Table();
    // Item 7 has one image, so index 9 is out of range and shows the base for 0.2 s. The last step
    // has no duration and is dropped, which leaves two frames.
    table.items.emplace_back(Anime({u"sad"}, {{0.1, 0}, {0.2, 9}, {0.0, 0}}));
    // Item 8 has two steps that both show image 0. They merge into a single frame, and an
    // animation of one frame becomes a static item.
    table.items.emplace_back(Anime({u"sad", u""}, {{0.1, 0}, {0.3, 0}}));
    // In an animation an image that fails to load is replaced by the base. A plain entry such as
    // item 2 keeps a null texture instead, and so goes to its fallback.
    table.items.emplace_back(Anime({u"gone"}, {{0.1, 0}}));
    std::unique_ptr<face_texture_t> face = Make(table);
    const face_texture_t::item_t& out_of_range = face->items[7];
    ASSERT_EQ(out_of_range.frames.size(), 2u) << "a step of no duration adds nothing";
    EXPECT_EQ(out_of_range.frames[1].texture.get(), base_);
    const face_texture_t::item_t& one = face->items[8];
    EXPECT_EQ(one.kind, face_texture_t::kStatic);
    EXPECT_EQ(one.texture.get(), Face(*face, 3));
    EXPECT_EQ(face->items[9].texture.get(), base_) << "an image that did not load";
}

TEST_F(Faces, AFaceWithoutAnImageFallsBackAndElseShowsTheBase) {
    std::unique_ptr<face_texture_t> face = Make(Table());
    Ask(*face, 2);
    EXPECT_EQ(Shown(), Face(*face, 0)) << "face 2 has no image: face 0";
    EXPECT_EQ(face->current, 0);
    Ask(*face, 4);
    EXPECT_EQ(Shown(), Face(*face, 3)) << "face 4 is empty: face 3";
    Ask(*face, 1);
    EXPECT_EQ(Shown(), Face(*face, 1));
    // The table has seven items and the fallbacks cover only 2 and 4, so id 40 leads nowhere. The
    // base is shown and the animation pointer is cleared.
    Ask(*face, 40);
    EXPECT_EQ(Shown(), base_) << "no such face and no fallback";
    EXPECT_EQ(face->animated, nullptr);
    Ask(*face, -1);
    EXPECT_EQ(face->current, 5) << "-1 is the default face";
    EXPECT_EQ(face->animated, &face->items[5]);
    // The default face starts at its first frame, which is the smile texture also held by item 0.
    EXPECT_EQ(Shown(), Face(*face, 0));
}

TEST_F(Faces, TryFaceTellsShownAlreadyTriedAndMissing) {
    std::unique_ptr<face_texture_t> face = Make(Table());
    // The result is 1 when the face is newly shown, 0 when it is already the current one and -1
    // when there is nothing to show.
    EXPECT_EQ(face->try_face(6), 1);
    EXPECT_EQ(face->try_face(6), 0);
    EXPECT_EQ(face->try_face(2), -1);
    EXPECT_EQ(Shown(), Face(*face, 6)) << "a missing face leaves the shown one";
    // Here -1 stands for the default face 5, which is why asking for 5 next reports no change.
    // Other negative ids, such as -7, count as missing.
    EXPECT_EQ(face->try_face(-1), 1);
    EXPECT_EQ(face->try_face(5), 0);
    EXPECT_EQ(face->try_face(-7), -1);
}

TEST_F(Faces, AFaceAlreadyTriedStaysWhenOnlyItsFlagChanges) {
    std::unique_ptr<face_texture_t> face = Make(Table());
    Ask(*face, 6);
    face->flag = true;
    // The face is already applied, so this request changes nothing. That must not be mistaken for
    // a missing face, which would put the base back.
    Ask(*face, 6);
    EXPECT_EQ(Shown(), Face(*face, 6));
    // Face 2 falls back to face 0, and again when asked again.
    Ask(*face, 2);
    Ask(*face, 2);
    EXPECT_EQ(Shown(), Face(*face, 0));
}

TEST_F(Faces, TheAnimatedFaceAdvancesOneFramePerStepAndDropsTheDeficit) {
    std::unique_ptr<face_texture_t> face = Make(Table());
    const face_texture_t::item_t& blink = face->items[5];
    ASSERT_EQ(face->animated, &blink);
    // The first frame lasts 0.2 s, so 0.05 s remain. The next 0.1 s overrun it by 0.05 s, which is
    // taken off the second frame: 0.2 - 0.05 = 0.15.
    face->advance(0.15);
    EXPECT_EQ(face->frame, 0);
    EXPECT_NEAR(face->remaining, 0.05, 1e-12);
    face->advance(0.1);
    EXPECT_EQ(face->frame, 1);
    EXPECT_NEAR(face->remaining, 0.15, 1e-12);
    EXPECT_EQ(Shown(), blink.frames[1].texture.get());
    // The overrun is 0.85 s, more than the 0.2 s of the next frame. Only one frame is turned and
    // the remaining time becomes 0, not negative.
    face->advance(1.0);
    EXPECT_EQ(face->frame, 0) << "wraps, one frame only";
    EXPECT_EQ(face->remaining, 0.0) << "the deficit is dropped";
    EXPECT_EQ(Shown(), blink.frames[0].texture.get());
    face->advance(0.0);
    face->advance(-1.0);
    EXPECT_EQ(face->frame, 0) << "no time, no change";
    // With 0 s remaining, any positive time is enough to move on to the next frame.
    face->advance(0.01);
    EXPECT_EQ(face->frame, 1);
}

TEST_F(Faces, WithoutTheFaceMaterialNothingIsApplied) {
    // No material is called "nose", so the slot is -1, no items are built and the model is not
    // held. Every later call has to leave the mesh alone.
    std::unique_ptr<face_texture_t> face = Make(Table("nose"));
    EXPECT_EQ(face->slot, -1);
    EXPECT_TRUE(face->items.empty());
    EXPECT_EQ(face->model.get(), nullptr);
    EXPECT_EQ(face->try_face(0), -1);
    face->apply(nullptr);
    Ask(*face, 1);
    EXPECT_EQ(Shown(), base_);
    // A null model and null fallbacks are accepted too and give the same inactive state.
    std::unique_ptr<face_texture_t> no_model = std::make_unique<face_texture_t>(
        system_, basic_string_t<char16_t>(u"hero"), Table(), nullptr, nullptr);
    EXPECT_EQ(no_model->slot, -1);
    EXPECT_EQ(Shown(), base_);
}

TEST_F(Faces, TheMaterialKeepsTheLastFaceAndTheBackupKeepsEveryTexture) {
    std::unique_ptr<face_texture_t> face = Make(Table());
    std::vector<std::shared_ptr<void>> keep;
    face->collect_textures(keep);
    ASSERT_EQ(keep.size(), 1u);
    // The list hands out one untyped pointer, so this cast is valid only while collect_textures
    // stores exactly this vector type.
    const auto* kept = static_cast<std::vector<Ref<D3DTexture>>*>(keep[0].get());
    // smile, angry, sad, the two blink frames, wink.
    EXPECT_EQ(kept->size(), 6u);
    // The wink texture stays referenced by keep, so its address remains valid for the comparison
    // after the face object is gone. Destroying the face does not restore the base.
    Ask(*face, 6);
    D3DTexture* wink = Face(*face, 6);
    face.reset();
    EXPECT_EQ(Shown(), wink);
    keep.clear();
}

TEST_F(Faces, ASequenceWithTheSameFaceLeavesAnAnimatedFaceRunning) {
    puppet_testing::PuppetWorld world;
    std::shared_ptr<tavrin::puppet::puppet_t> puppet = world.Make(tavrin::puppet::kind_model);
    implement_t& implement = puppet->implement();
    // The face is put in by hand, so the puppet drives the mesh of this fixture and not a model of
    // its own.
    implement.face = Make(Table());
    face_texture_t& face = *implement.face;
    const basic_string_t<char> stand("STAND");
    puppet->play(stand, tavrin::puppet::face_ex{6, false}, false, 0.0);
    EXPECT_EQ(Shown(), Face(face, 6));
    puppet->play(stand, tavrin::puppet::face_ex{-1, false}, false, 0.0);
    ASSERT_EQ(face.animated, &face.items[5]);
    implement.update_holder(nullptr, 0.15);
    EXPECT_NEAR(face.remaining, 0.05, 1e-12) << "the puppet's step advances the face";
    // A restart would set the remaining time back to the full 0.2 s of the first frame, so 0.05 s
    // proves that the animation kept running.
    puppet->play(stand, tavrin::puppet::face_ex{-1, false}, false, 0.0);
    EXPECT_NEAR(face.remaining, 0.05, 1e-12) << "not restarted";
    puppet->play(stand, tavrin::puppet::face_ex{-1, true}, false, 0.0);
    EXPECT_TRUE(face.flag);
    EXPECT_NEAR(face.remaining, 0.05, 1e-12) << "the flag alone shows nothing new";
    implement.face.reset();
}

}  // namespace faces_test
