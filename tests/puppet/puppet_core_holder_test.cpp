// The holder base and the locaters: the holder's angles and selector at
// construction, its base slots, model frames found by the end of their
// names, and locaters that report the identity once their owner is gone.

#include <cfloat>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/model/d3d_object.h"
#include "device/texture/graphic_scene.h"
#include "puppet/common/locater.h"
#include "puppet_fixture.h"

namespace puppet_core_holder_test {

using namespace tavrin::puppet;
using namespace puppet_testing;

// A hand-made frame tree; frames are found and located as a model's.
struct FrameTree {
    // The tree owns the frame through its own allocation, so the returned pointer stays valid
    // while more frames are added. The frame comes unlinked; each test sets the child and sibling
    // pointers itself.
    D3DFrame* Add(const char* name) {
        auto frame = std::make_unique<D3DFrame>();
        // The string gets its own allocation because Name points at its characters. A short string
        // held directly in the vector may keep them inside itself, and growth of the vector would
        // then leave Name dangling.
        names.push_back(std::make_unique<std::string>(name));
        frame->Name = names.back()->data();
        frame->pMeshContainer = nullptr;
        frame->pFrameSibling = nullptr;
        frame->pFrameFirstChild = nullptr;
        D3DXMatrixIdentity(&frame->TransformationMatrix);
        D3DXMatrixIdentity(&frame->combined);
        frames.push_back(std::move(frame));
        return frames.back().get();
    }
    std::vector<std::unique_ptr<std::string>> names;
    std::vector<std::unique_ptr<D3DFrame>> frames;
};

TEST(PuppetHolder, StartsFacingAheadWithASelectorThatRecomputesFirst) {
    const std::unique_ptr<holder_t> holder = make_bare_holder();
    EXPECT_FALSE(holder->playing);
    EXPECT_EQ(holder->facing, 0.0f);
    // One degree in radians.
    EXPECT_EQ(holder->view_angle, std::numbers::pi_v<float> / 180.0f);
    EXPECT_EQ(holder->selector.kind, 0);
    EXPECT_EQ(holder->selector.reference, 0.0f);
    EXPECT_EQ(holder->selector.chosen, -1);
    EXPECT_FALSE(holder->selector.flip);
    // Ordinary inputs do not equal these extremes, so the first real ones differ from the
    // remembered ones and cause a computation.
    EXPECT_EQ(holder->selector.last_inputs[0], -FLT_MAX);
    EXPECT_EQ(holder->selector.last_inputs[1], FLT_MAX);
    EXPECT_EQ(holder->selector.last_inputs[2], FLT_MAX);
    EXPECT_FALSE(holder->mirror_request || holder->flipped || holder->mirrored);
}

TEST(PuppetHolder, TheBaseSlotsAnswerPlainly) {
    const std::unique_ptr<holder_t> holder = make_bare_holder();
    // A value other than the starting 0, so the next check proves that shown_facing() reads
    // facing.
    holder->facing = 1.25f;
    EXPECT_EQ(holder->shown_facing(), 1.25f);
    EXPECT_FALSE(holder->late_body());
    EXPECT_TRUE(holder->fogged());
    EXPECT_EQ(holder->frame_rate(), 0);
    EXPECT_EQ(holder->clone(), nullptr);
    // A live owner, so the null locater below is the base slot's own answer and not the result of
    // a missing owner.
    auto owner = std::make_shared<int>(0);
    EXPECT_EQ(holder->locater(owner, tavrin::basic_string_t<char>("hand")), nullptr);
    EXPECT_EQ(holder->children(), nullptr);
    std::vector<std::shared_ptr<void>> keep;
    holder->collect_resources(keep);
    EXPECT_TRUE(keep.empty());
}

TEST(PuppetLocater, AFrameIsFoundByTheEndOfItsNameWithoutRegardToCase) {
    FrameTree tree;
    D3DFrame* root = tree.Add("Root");
    D3DFrame* body = tree.Add("Body_R_Hand");
    D3DFrame* child = tree.Add("Arm_r_hand");
    D3DFrame* sibling = tree.Add("Leg_R_HAND");
    // Root has the child Body_R_Hand, which has the child Arm_r_hand and the sibling Leg_R_HAND.
    // Three names end in the text searched for, so the result shows the order of the walk.
    root->pFrameFirstChild = body;
    body->pFrameFirstChild = child;
    body->pFrameSibling = sibling;
    // Body is tested before its own sibling and child, so it wins over the two other matches.
    EXPECT_EQ(D3DObject::FindFrame(root, "r_hand"), body);
    EXPECT_EQ(D3DObject::FindFrame(root, "Body"), nullptr) << "a name that only begins with it";
    // The sibling before the child.
    EXPECT_EQ(D3DObject::FindFrame(child, "R_HAND"), child);
    // The search starts at Arm, which has no links of its own. It does not climb to the parent, so
    // Leg is out of reach.
    EXPECT_EQ(D3DObject::FindFrame(body->pFrameFirstChild, "leg_r_hand"), nullptr);
    // A null name must be skipped without ending the walk: the frame cannot match, but its links
    // are still followed.
    body->Name = nullptr;
    EXPECT_EQ(D3DObject::FindFrame(root, "r_hand"), sibling) << "after the unnamed frame, its "
                                                                "sibling before its child";
    EXPECT_EQ(D3DObject::FindFrame(root, "Long_Root"), nullptr)
        << "a name shorter than the one asked for never matches";
}

TEST(PuppetLocater, ALiveOwnersLocaterFollowsTheFramesCombinedMatrix) {
    FrameTree tree;
    D3DFrame* hand = tree.Add("Hand");
    D3DXMATRIX scale;
    D3DXMATRIX move;
    D3DXMatrixScaling(&scale, 2.0f, 2.0f, 2.0f);
    D3DXMatrixTranslation(&move, 1.0f, 2.0f, 3.0f);
    // Scale first, then move: the translation stays (1, 2, 3). The other order would double it to
    // (2, 4, 6).
    D3DXMatrixMultiply(&hand->combined, &scale, &move);
    auto owner = std::make_shared<int>(0);
    const std::unique_ptr<model_locater_t> locater = make_model_locater(owner, hand);
    EXPECT_EQ(owner.use_count(), 1) << "the owner is held weakly";
    EXPECT_EQ(locater->world_matrix(), &hand->combined);
    const D3DXVECTOR3 p = *locater->position();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    const D3DXVECTOR3 d = *locater->direction();
    // The forward vector (0, 0, -1) goes through the scale of 2 and is not normalised, so callers
    // needing a unit vector must do that themselves.
    EXPECT_FLOAT_EQ(d.z, -2.0f);
    EXPECT_FLOAT_EQ(locater->scale()->x, 2.0f);
    EXPECT_FLOAT_EQ(locater->translation()->z, 3.0f);
    EXPECT_FLOAT_EQ(locater->rotation()->w, 1.0f);
    D3DXVECTOR3 s;
    D3DXQUATERNION r;
    D3DXVECTOR3 t;
    EXPECT_TRUE(locater->decompose(s, r, t));
    EXPECT_FLOAT_EQ(t.y, 2.0f);

    const std::unique_ptr<locater_t> copy = locater->copy();
    EXPECT_EQ(copy->world_matrix(), &hand->combined);
    owner.reset();
    // The frame still exists in the tree, so only the owner's end can explain the change. The copy
    // must therefore watch the same owner as its source.
    EXPECT_NE(copy->world_matrix(), &hand->combined) << "the copy shares the owner";
}

TEST(PuppetLocater, ADeadOwnersLocaterReportsTheIdentityPlacement) {
    FrameTree tree;
    D3DFrame* hand = tree.Add("Hand");
    // A placement far from the identity, so that reading the frame after the owner's end would
    // show in each check of position and translation.
    D3DXMatrixTranslation(&hand->combined, 5.0f, 6.0f, 7.0f);
    auto owner = std::make_shared<int>(0);
    const std::unique_ptr<model_locater_t> locater = make_model_locater(owner, hand);
    owner.reset();
    const D3DXMATRIX* world = locater->world_matrix();
    // Compares contents, not addresses: which matrix object is returned is left open.
    EXPECT_EQ(std::memcmp(world, tavrin::graphic::identity_matrix().get(), sizeof(D3DXMATRIX)), 0);
    const D3DXVECTOR3 p = *locater->position();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    const D3DXVECTOR3 d = *locater->direction();
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, -1.0f);
    const D3DXVECTOR3 s = *locater->scale();
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_EQ(s.y, 1.0f);
    EXPECT_EQ(s.z, 1.0f);
    const D3DXQUATERNION r = *locater->rotation();
    EXPECT_EQ(r.w, 1.0f);
    EXPECT_EQ(locater->translation()->x, 0.0f);
    D3DXVECTOR3 scale;
    D3DXQUATERNION rotation;
    D3DXVECTOR3 translation;
    // False reports the lost owner, yet the outputs are still filled with the identity placement,
    // so a caller that ignores the result does not read unset values.
    EXPECT_FALSE(locater->decompose(scale, rotation, translation));
    EXPECT_EQ(scale.y, 1.0f);
    EXPECT_EQ(rotation.w, 1.0f);
    EXPECT_EQ(translation.z, 0.0f);
}

}  // namespace puppet_core_holder_test
