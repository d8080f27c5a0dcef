// Puppet accessories over real models on the recording back end: setting
// and clearing slots, showing by the plays that own them, the local
// transform, fading with the puppet, their own animations and the copies of
// a cloned puppet.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/field_port.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/model_instance.h"
#include "device/model_fixture.h"
#include "point_holder.h"
#include "puppet/accessory.h"
#include "puppet/system.h"
#include "puppet_fixture.h"

namespace accessories_test {

using puppet_testing::PointHolder;
using puppet_testing::PuppetWorld;
using tavrin::basic_string_t;
using tavrin::puppet::implement_t;
using accessory_t = implement_t::accessory_t;

// The least a field map needs here: it owns a render context and hands out its address, so the map
// has to outlive whoever keeps that pointer.
class ScratchMap final : public CFieldMap {
public:
    ModelRenderContext* render_context() override { return &context_; }

private:
    ModelRenderContext context_;
};

// A field that loads models plainly and writes down each load.
class PlainField final : public tavrin::core::field_port_t {
public:
    Ref<CFieldMap> make_map() override { return Ref<CFieldMap>::adopt(new ScratchMap); }
    Ref<CModel> load_model(CFieldMap&, const char16_t* path, bool copy,
                           std::uint32_t options) override {
        // Noted before the load is tried, so a failed load still shows up in the list with the
        // path and options it was asked for.
        loads.push_back({path, copy, options});
        Ref<CModel> model = Ref<CModel>::adopt(new CModel);
        // A load that reports success but leaves no object counts as failed too, and the caller
        // gets an empty reference.
        if (FAILED(model->Load(path, nullptr, nullptr, copy, options)) || !model->object)
            return {};
        return model;
    }
    // The scene calls do nothing, as these tests look at the model's state and never at a drawn
    // picture.
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment&, RandomState128&) override {}
    void apply(const SFieldEnvironment&) override {}
    void render_scene(const SFieldEnvironment&, const RECT&, CFieldMap&) override {}

    struct load_t {
        std::u16string path;
        bool copy;
        std::uint32_t options;
    };
    std::vector<load_t> loads;
};

// The two-bone fixture with its animations ("walk" 1 s, "idle" 0.5 s).
std::string Animated() {
    // Cuts the text off where the animation events begin, so the animations stay but no events
    // fire during playback. If the marker were not found, substr would return the whole text.
    const std::string text = x_fixtures::ReadFixture("two_bone_bar.x");
    return text.substr(0, text.find("AnimationEvents {\n \"walk\""));
}

basic_string_t<char> Name(const char* text) {
    return basic_string_t<char>(text);
}

class Accessories : public model_testing::ModelTest {
protected:
    // The base goes first because the file tree written to below belongs to it. The field and
    // holder hooks have to be in place before the puppet is made and accessories are set on it.
    void SetUp() override {
        ModelTest::SetUp();
        tree_.Write("mesh/sword.x", Animated());
        world_.system.field = [this]() -> tavrin::core::field_port_t& { return field_; };
        world_.system.holder_makers.model = [this](const tavrin::puppet::model_holder_request_t&) {
            return std::make_unique<PointHolder>(
                world_.log, world_.lengths,
                std::map<std::string, D3DXVECTOR3>{{"HAND", D3DXVECTOR3(1, 2, 3)}});
        };
        tavrin::puppet::definition_t& definition = world_.Definition('M', u"p");
        // Slots and trails refer to this list by index: slot 0 holds 0 and so means HAND, slot 1
        // means FOOT, and Bone1 and Bone2 are frames of the accessory's model rather than of the
        // body.
        definition.names = {Name("HAND"), Name("FOOT"), Name("Bone1"), Name("Bone2")};
        // Slot 0 on the hand, slot 1 on a frame the body lacks, slot 2 on a
        // name index outside the list.
        definition.accessory_slots =
            std::make_unique<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 5});
        // The length of the play in seconds; the steps in the tests below are chosen around it.
        world_.lengths["SWING"] = 1.0;
        puppet_ = world_.Make('M');
    }
    void TearDown() override {
        // Both puppets are released before the base tears down, since their accessories hold
        // models loaded through its setup.
        clone_.reset();
        puppet_.reset();
        ModelTest::TearDown();
    }

    implement_t& Implement() { return puppet_->implement(); }

    // Returns what the slot holds after the call, so a refused request shows as nullptr. The
    // pointer belongs to the puppet and dies when the slot is set again or cleared.
    accessory_t* Set(std::int32_t slot, const char16_t* path = u"sword", bool flag = false) {
        Implement().set_accessory({slot, basic_string_t<char16_t>(path), flag});
        return Implement().accessory(slot);
    }

    // The frame's drawing preparation with the puppet's alpha byte.
    void Prepare(std::int32_t alpha_byte) {
        for (const auto& item : Implement().accessories->slots)
            if (item != nullptr)
                item->prepare(alpha_byte);
    }

    // Offset 0, rotation 0 and scale 1 are the identity, so this shows the accessory exactly on
    // its frame. The item does not keep the owner alive: the caller must hold it for as long as
    // the accessory should be seen.
    static void Show(accessory_t& item, const std::shared_ptr<void>& owner) {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        const float one[3] = {1.0f, 1.0f, 1.0f};
        item.set_transform(zero, zero, one, owner);
    }

    PlainField field_;
    PuppetWorld world_;
    std::shared_ptr<tavrin::puppet::puppet_t> puppet_;
    std::shared_ptr<tavrin::puppet::puppet_t> clone_;
};

TEST_F(Accessories, ASlotGetsAnAccessoryOnlyWithAPathAnAttachmentNameAndAFrame) {
    accessory_t* item = Set(0, u"sword", true);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->model.get(), nullptr);
    // The request names just "sword"; the folder and the extension are added before the field is
    // asked to load it.
    EXPECT_NE(field_.loads.back().path.find(u"mesh\\sword.x"), std::u16string::npos);
    EXPECT_TRUE(field_.loads.back().copy);
    EXPECT_EQ(field_.loads.back().options, 272u);
    // No alpha byte equals -1, so the first preparation with any alpha sees a change and pushes it
    // into the meshes.
    EXPECT_EQ(item->last_alpha, -1.0);
    EXPECT_FALSE(item->visible);
    EXPECT_EQ(item->model->flags & (CModel::kVisible | CModel::kAnimated), 0);
    Set(0, u"sword", false);
    EXPECT_FALSE(field_.loads.back().copy);
    EXPECT_EQ(field_.loads.back().options, 0u);

    // An empty path clears the slot; so does every failed check.
    EXPECT_EQ(Set(0, u""), nullptr);
    // Filled again first, so that the failures on the other slots can be shown to leave this one
    // alone.
    ASSERT_NE(Set(0), nullptr);
    EXPECT_EQ(Set(1), nullptr) << "the body has no frame of that name";
    EXPECT_EQ(Set(2), nullptr) << "the name index is outside the list";
    EXPECT_EQ(Set(3), nullptr) << "the slot is outside the slot list";
    EXPECT_EQ(Set(-1), nullptr);
    EXPECT_NE(Implement().accessory(0), nullptr) << "other slots keep theirs";
    Implement().remove_accessory(0);
    EXPECT_EQ(Implement().accessory(0), nullptr);
    // A slot outside the range is ignored rather than reported.
    Implement().remove_accessory(99);
    // The definition is shared with the puppet, so dropping the list here takes effect at the next
    // request.
    Implement().entry->accessory_slots.reset();
    EXPECT_EQ(Set(0), nullptr) << "no slot list";
}

TEST_F(Accessories, AnIdentityShowKeepsNoLocalBlockAndSitsOnTheFrame) {
    accessory_t* item = Set(0);
    ASSERT_NE(item, nullptr);
    const auto owner = std::make_shared<int>(1);
    const float position[3] = {0.0f, 1.0f, 0.0f};
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float one[3] = {1.0f, 1.0f, 1.0f};
    item->set_transform(position, zero, one, owner);
    ASSERT_NE(item->local, nullptr);
    // Two passes are needed: the first turns the accessory visible, the second puts it on its
    // frame. The y value is then the hand's 2 plus the local offset of 1.
    Prepare(255);
    Prepare(255);  // placed from the frame after it became visible
    EXPECT_FLOAT_EQ(item->model->object->world._42, 3.0f) << "one above the hand";
    // The same owner shows it again with the identity, which replaces the earlier offset; the
    // position falls back to the hand's own (1, 2, 3).
    Show(*item, owner);
    EXPECT_EQ(item->local, nullptr);
    Prepare(255);
    EXPECT_FLOAT_EQ(item->model->object->world._41, 1.0f);
    EXPECT_FLOAT_EQ(item->model->object->world._42, 2.0f);
    EXPECT_FLOAT_EQ(item->model->object->world._43, 3.0f);
    EXPECT_TRUE(item->placed);
}

TEST_F(Accessories, AShowOfAPlayEndsWithThePlay) {
    accessory_t* item = Set(0);
    implement_t::anime_inf_t& swing = Implement().anime_info(Name("SWING"), false);
    auto show = std::make_unique<tavrin::puppet::show_accessory_t>();
    show->slot = 0;
    // Placed at time 0, so the event fires as soon as the play starts and the play becomes the
    // owner of the show.
    swing.events.emplace(0.0, std::move(show));
    ASSERT_TRUE(puppet_->play(Name("SWING"), {}, true, 0.0).started);
    Prepare(255);
    EXPECT_TRUE(item->visible);
    // At this point the model is not yet on its frame, so it is kept from animating; the next pass
    // sets both flags.
    EXPECT_FALSE(item->placed) << "placed from the next update on";
    PuppetWorld::Step(*puppet_, 0.1);
    Prepare(255);
    EXPECT_NE(item->model->flags & CModel::kVisible, 0);
    EXPECT_NE(item->model->flags & CModel::kAnimated, 0) << "placed: it animates";
    Implement().animate_accessory(0, Name("walk"), Name(""));
    // The accessory registers itself as the user of the end callback. That pointer has to be
    // cleared when the show ends, which the last check of this test covers.
    EXPECT_EQ(item->model->object->end_user, item);
    // 0.1 + 1.5 = 1.6 seconds is past the play's length of 1. Its end releases the owner, and the
    // following preparation notices that and hides the model.
    PuppetWorld::Step(*puppet_, 1.5);  // the play ends
    Prepare(255);
    EXPECT_FALSE(item->visible);
    EXPECT_FALSE(item->placed);
    EXPECT_EQ(item->model->flags & (CModel::kVisible | CModel::kAnimated), 0);
    EXPECT_EQ(item->model->object->end_callback, nullptr) << "its animation was reset";
}

TEST_F(Accessories, ShownByTwoOwnersItStaysUntilBothAreGone) {
    accessory_t* item = Set(0);
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(1);
    Show(*item, first);
    Show(*item, second);
    Prepare(255);
    EXPECT_TRUE(item->visible);
    // The later owner leaves first, which shows that the earlier one was not replaced by the
    // second call.
    second.reset();
    Prepare(255);
    EXPECT_TRUE(item->visible);
    first.reset();
    Prepare(255);
    EXPECT_FALSE(item->visible);
    // Dead owners are removed from the list during preparation and do not pile up over repeated
    // shows.
    EXPECT_TRUE(item->owners.empty());
}

TEST_F(Accessories, TheAlphaGoesIntoTheMeshesOnceAndZeroHides) {
    accessory_t* item = Set(0);
    auto owner = std::make_shared<int>(1);
    Show(*item, owner);
    D3DMesh* mesh = model_testing::FirstMesh(item->model->object);
    ASSERT_NE(mesh, nullptr);
    Prepare(128);
    EXPECT_EQ(mesh->alpha, 128);
    EXPECT_EQ(item->last_alpha, 128.0);
    // A value the accessory would not write itself: if it survives the next pass, the mesh was not
    // touched.
    mesh->alpha = 7;  // marks whether it is applied again
    Prepare(128);
    EXPECT_EQ(mesh->alpha, 7) << "the same alpha is not pushed again";
    EXPECT_TRUE(item->visible);
    // Alpha 0 is still written to the mesh, but it also takes the model out of drawing. The owner
    // stays in the list, so a later alpha above 0 brings the accessory back without a new show.
    Prepare(0);
    EXPECT_FALSE(item->visible);
    EXPECT_EQ(mesh->alpha, 0);
    EXPECT_EQ(item->model->flags & CModel::kVisible, 0);
    Prepare(255);
    EXPECT_TRUE(item->visible) << "its owner still lives";
}

TEST_F(Accessories, WithoutANameTheNextAnimationStartsAtOnceAndRepeats) {
    accessory_t* item = Set(0);
    D3DObject& object = *item->model->object;
    // An empty first name skips straight to the next animation. "IDLE" is found as "idle", so the
    // lookup ignores case.
    Implement().animate_accessory(0, Name(""), Name("IDLE"));
    const std::int32_t idle = object.FindAnimation("idle");
    EXPECT_EQ(object.current_index, idle);
    EXPECT_EQ(object.end_user, item);
    // Two passes of the half-second animation: it starts again each time.
    item->model->Render(0.6, nullptr);
    // Each pass of 0.6 seconds runs over the end of the 0.5-second animation. The end callback
    // starts it again and stays registered, or the second pass would find nothing to repeat.
    item->model->Render(0.6, nullptr);
    EXPECT_EQ(object.current_index, idle);
    EXPECT_EQ(object.end_user, item);

    Implement().animate_accessory(0, Name("walk"), Name(""));
    EXPECT_EQ(object.current_index, object.FindAnimation("walk"));
    // 1.1 seconds pass the end of the one-second "walk"; with an empty next name the callback is
    // removed instead of starting something.
    item->model->Render(1.1, nullptr);
    EXPECT_EQ(object.end_callback, nullptr) << "no next animation: the end ends it";
}

TEST_F(Accessories, AMissingAnimationLogsOneLineAndGoesOnWithTheNext) {
    accessory_t* item = Set(0);
    const std::size_t before = Log().size();
    Implement().animate_accessory(0, Name("LEAP"), Name("idle"));
    const std::vector<std::string> lines = Log();
    // An ASSERT, because the checks below read the last line, which must be the one this call
    // added.
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().find("D3DObject::SetAnimation: "), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(":LEAP\""), std::string::npos) << lines.back();
    EXPECT_EQ(item->model->object->current_index, item->model->object->FindAnimation("idle"));
    // No accessory or no model: nothing.
    Implement().animate_accessory(1, Name("LEAP"), Name(""));
    Implement().animate_accessory(-1, Name("LEAP"), Name(""));
    EXPECT_EQ(Log().size(), before + 1);
}

TEST_F(Accessories, ModelsAreKeptForTheBackupAndAClonesAccessoriesAreCopies) {
    accessory_t* item = Set(0, u"sword", true);
    std::vector<std::shared_ptr<void>> keep;
    Implement().collect_models(keep);
    ASSERT_EQ(keep.size(), 1u);
    EXPECT_EQ(keep[0].get(), item->model.get());
    // Taken while the list still holds its reference. Clearing the list must give back exactly
    // that one, so the count drops by 1 and the accessory's own reference stays.
    const std::int32_t count = item->model->reference_count;
    keep.clear();
    EXPECT_EQ(item->model->reference_count, count - 1);

    // The clone must have its own accessory and its own locater, or the two puppets would move one
    // sword between them. Slot and flag are carried over, and the new locater finds the hand at x
    // = 1 again.
    clone_ = puppet_->clone();
    ASSERT_NE(clone_, nullptr);
    accessory_t* copy = clone_->implement().accessory(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, item);
    EXPECT_EQ(copy->slot, 0);
    EXPECT_TRUE(copy->flag);
    EXPECT_NE(copy->model.get(), nullptr);
    EXPECT_NE(copy->locater.get(), item->locater.get());
    EXPECT_EQ(copy->locater->position()->x, 1.0f);
}

TEST_F(Accessories, ATrailOnAnAccessoryRunsBetweenFramesOfItsModelWhileItLives) {
    accessory_t* item = Set(0);
    ASSERT_NE(item, nullptr);
    tavrin::puppet::definition_t& definition = *Implement().entry;
    // The two ends of the trail are indexes into the definition's name list. They are looked up in
    // the accessory's model, not in the body, since the trail is started for slot 0 below.
    definition.locus = std::make_unique<implement_t::locus_def_t>();
    definition.locus->first = 2;   // Bone1
    definition.locus->second = 1;  // FOOT: not a frame of the model
    // The trail is begun while a play is running.
    ASSERT_TRUE(puppet_->play(Name("SWING"), {}, true, 0.0).started);
    const auto param = std::make_shared<implement_t::locus_param_t>();
    Implement().begin_locus(0, param);
    ASSERT_NE(Implement().trails, nullptr);
    ASSERT_EQ(Implement().trails->trails.size(), 1u);
    implement_t::locus_t& trail = *Implement().trails->trails.back();
    ASSERT_NE(trail.base, nullptr);
    // An end whose frame is missing stays empty without stopping the other end from being set up.
    EXPECT_EQ(trail.tip, nullptr);
    auto owner = std::make_shared<int>(1);
    Show(*item, owner);
    // The first pass makes the accessory visible and the second places it; the point then reports
    // the hand's x and y, 1 and 2.
    Prepare(255);
    Prepare(255);
    EXPECT_FLOAT_EQ(trail.base->position()->x, 1.0f) << "Bone1 sits at the model's origin";
    EXPECT_FLOAT_EQ(trail.base->position()->y, 2.0f);
    // The point holds the accessory weakly: once the slot is cleared it
    // reports the identity placement.
    Implement().remove_accessory(0);
    EXPECT_FLOAT_EQ(trail.base->position()->x, 0.0f);
    // Ends the life of the object behind the trail reference above, which must not be used after
    // this.
    Implement().trails.reset();
}

}  // namespace accessories_test
