// The condition and emotion marks above the actors: the flipping order,
// replacing a list, the placement over an identity view of a 1280 x 720
// viewport (a world point (x, y, z) projects to ((x + 1) x 640,
// (1 - y) x 360) at depth z), and the conditions operation of the actor.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "aura_world.h"
#include "device/texture/graphic_scene.h"
#include "puppet/implement.h"
#include "puppet/puppet.h"

namespace actor_marks_test {

using namespace aura_testing;

constexpr double kNever = std::numeric_limits<double>::infinity();

// Steps the battle by `seconds` at once.
void Pass(AuraWorld& w, double seconds) {
    w.world.harness.step(seconds, true);
}

// The screen's own context: no transform above the mark.
tavrin::draw::context_t Screen() {
    tavrin::draw::context_t context;
    context.matrix = tavrin::graphic::identity_matrix();
    return context;
}

void PlaceFigure(battle_actor_t& actor, float x, float y, float z) {
    float* origin = actor.puppet->implement().origin;
    origin[0] = x;
    origin[1] = y;
    origin[2] = z;
}

TEST(ActorMarks, AListShowsEachIdInAscendingOrderForHalfASecond) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_conditions({5, 3, 5}, {});
    ASSERT_NE(actor->conditions, nullptr);
    const conditions_t& mark = *actor->conditions;
    EXPECT_EQ(mark.images, (std::vector<std::int32_t>{3, 5}));
    std::vector<std::int32_t> shown = {mark.current};
    for (int i = 0; i < 3; ++i) {
        Pass(w, 0.25);
        EXPECT_EQ(mark.current, shown.back());
        Pass(w, 0.25);
        shown.push_back(mark.current);
    }
    EXPECT_EQ(shown, (std::vector<std::int32_t>{3, 5, 3, 5}));
    EXPECT_EQ(mark.remaining, 0.5);
}

TEST(ActorMarks, ANewListKeepsTheShownIdToItsEndOrShowsAnotherAtOnce) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_conditions({3, 5}, {});
    Pass(w, 0.5);
    const auto& mark = actor->conditions;
    ASSERT_EQ(mark->current, 5);
    Pass(w, 0.25);
    actor->set_conditions({3, 5, 7}, {});
    EXPECT_EQ(mark->current, 5);
    Pass(w, 0.25);
    EXPECT_EQ(mark->current, 7);
    // Its image gone: the next at once, and one id is kept for good.
    actor->set_conditions({3}, {});
    EXPECT_EQ(mark->current, 3);
    EXPECT_EQ(mark->remaining, kNever);
    Pass(w, 5.0);
    EXPECT_EQ(mark->current, 3);
    // A single image gives way at once to a longer list.
    actor->set_conditions({3, 9}, {});
    EXPECT_EQ(mark->current, 9);
    EXPECT_EQ(mark->remaining, 0.5);
    // No ids: no mark.
    actor->set_conditions({}, {});
    EXPECT_EQ(actor->conditions, nullptr);
}

TEST(ActorMarks, TheFirstIdShownIsTheFirstAboveZero) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_conditions({-4, 0, 6}, {});
    EXPECT_EQ(actor->conditions->current, 6);
    actor->set_conditions({}, {});
    actor->set_conditions({-4, -2}, {});
    EXPECT_EQ(actor->conditions->current, -4);
}

TEST(ActorMarks, BothMarksScaleWithTheProjectedWidthAndSitBesideTheActor) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_conditions({3}, {});
    conditions_t& mark = *actor->conditions;
    // 160 pixels for five world units at screen scale 1: scale 1.
    EXPECT_FLOAT_EQ(mark.scale_of(160.0f), 1.0f);
    const D3DXVECTOR2 offset = mark.offset_of(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(offset.x, 50.0f);
    EXPECT_FLOAT_EQ(offset.y, -45.0f);
    w.screen_scale = 2.0;
    EXPECT_FLOAT_EQ(mark.scale_of(160.0f), 0.5f);
    w.screen_scale = 1.0;
    // The emotion mark: unit = size / 80.
    const auto manpu = make_manpu(w.state().core(), *actor, {1019}, 80.0f,
                                  std::make_shared<const aura_env_t>(w.Env()));
    ASSERT_NE(manpu, nullptr);
    EXPECT_FLOAT_EQ(manpu->scale_of(160.0f), 128.0f);
    EXPECT_FLOAT_EQ(manpu->unit, 1.0f);
    const D3DXVECTOR2 left = manpu->offset_of(96.0f, 2.0f);
    EXPECT_FLOAT_EQ(left.x, -35.0f);
    EXPECT_FLOAT_EQ(left.y, -45.0f);
}

TEST(ActorMarks, TheMarkIsPlacedOverTheActorWithItsHeadsDepth) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);  // height 2 (row height 2, scale 1)
    actor->set_conditions({3}, {});
    conditions_t& mark = *actor->conditions;
    PlaceFigure(*actor, 0.0f, 0.0f, 0.5f);
    actor->puppet->implement().alpha = 0.75f;
    mark.prepare(Screen());
    // Five units across project to 3200 pixels: scale 3200 / 128 / 1.25 =
    // 20.
    EXPECT_FLOAT_EQ(mark.last_scale, 20.0f);
    EXPECT_EQ(mark.last_x, 640);
    EXPECT_EQ(mark.last_y, 360);
    EXPECT_EQ(static_cast<const tavrin::draw::node_t&>(mark).priority(), kMarkPriority);
    EXPECT_EQ(mark.depth(), 0.5f);
    ASSERT_NE(mark.transform, nullptr);
    // Scaling by 20, then to (640 + 20 x 50, 360 - 2 x 20 x 22.5).
    EXPECT_FLOAT_EQ(mark.transform->_11, 20.0f);
    EXPECT_FLOAT_EQ(mark.transform->_22, 20.0f);
    EXPECT_FLOAT_EQ(mark.transform->_41, 1640.0f);
    EXPECT_FLOAT_EQ(mark.transform->_42, -540.0f);
    EXPECT_EQ(mark.alpha, 0.75);
    // The letterbox moves it back into the virtual screen.
    w.content = {10, 20, 1270, 700};
    PlaceFigure(*actor, 0.0f, -0.5f, 0.5f);
    mark.prepare(Screen());
    EXPECT_EQ(mark.last_y, 540);
    EXPECT_FLOAT_EQ(mark.transform->_41, 640.0f - 10.0f + 1000.0f);
    EXPECT_FLOAT_EQ(mark.transform->_42, 540.0f - 20.0f - 900.0f);
}

TEST(ActorMarks, AHeadBehindTheCameraOrBeyondTheFarPlaneHidesTheMark) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_conditions({3}, {});
    conditions_t& mark = *actor->conditions;
    for (const float z : {-0.5f, 0.0f, 1.0f, 1.5f}) {
        SCOPED_TRACE(z);
        PlaceFigure(*actor, 0.0f, 0.0f, z);
        mark.alpha = 1.0;
        mark.prepare(Screen());
        EXPECT_EQ(mark.alpha, 0.0);
    }
    PlaceFigure(*actor, 0.0f, 0.0f, 0.25f);
    mark.prepare(Screen());
    EXPECT_EQ(mark.alpha, 1.0);
    EXPECT_EQ(mark.depth(), 0.25f);
}

TEST(ActorMarks, AnEmotionMarkOfSizeZeroDrawsNothingInsteadOfANaNTransform) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    PlaceFigure(*actor, 0.0f, 0.0f, 0.5f);
    actor->set_aura({8, 0.0f, 1.0f}, true);
    const auto& mark = dynamic_cast<angry_aura_t&>(*actor->auras[8]).mark;
    ASSERT_NE(mark, nullptr);
    mark->prepare(Screen());
    EXPECT_EQ(mark->alpha, 0.0);
    ASSERT_NE(mark->transform, nullptr);
    EXPECT_FALSE(std::isnan(mark->transform->_41));
}

TEST(ActorMarks, WithoutItsActorAMarkKeepsItsLastPlacement) {
    AuraWorld w;
    auto actor = w.Add(1, 1);
    actor->set_conditions({3}, {});
    std::shared_ptr<conditions_t> mark = actor->conditions;
    PlaceFigure(*actor, 0.0f, 0.0f, 0.5f);
    mark->prepare(Screen());
    const float x = mark->transform->_41;
    w.state().remove_actor(1);
    actor.reset();
    mark->prepare(Screen());
    EXPECT_EQ(mark->transform->_41, x);
    EXPECT_EQ(mark->alpha, 1.0);
}

TEST(ActorMarks, ConditionsMergeTheirAurasToTheLargerParametersAndDropMissingKinds) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_conditions({3}, {{1, 0.5f, 2.0f}, {1, 1.5f, 1.0f}, {5, 1.0f, 1.0f}});
    auto* aura = dynamic_cast<pulse_aura_t*>(actor->auras[1].get());
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->a, 1.5f);
    EXPECT_EQ(aura->b, 2.0f);
    ASSERT_NE(actor->auras[5], nullptr);
    EXPECT_EQ(actor->aura_kinds.size(), 2u);
    // Kind 5 dropped: off; kind 1 made again even with the same values.
    const std::weak_ptr<aura_i> first = actor->auras[1];
    actor->set_conditions({3}, {{1, 1.5f, 2.0f}});
    EXPECT_EQ(actor->auras[5], nullptr);
    EXPECT_TRUE(first.expired());
    ASSERT_NE(actor->auras[1], nullptr);
    EXPECT_EQ(actor->aura_kinds.count(5), 0u);
    // An aura on by another road stays when the list never had it.
    actor->set_aura({7, 1.0f, 1.0f}, true);
    actor->set_conditions({}, {});
    EXPECT_EQ(actor->auras[1], nullptr);
    EXPECT_NE(actor->auras[7], nullptr);
}

TEST(ActorMarks, NegativeDescriptorValuesMergeFromZero) {
    AuraWorld w;
    const auto actor = w.Add(1, 1);
    actor->set_conditions({}, {{2, -1.0f, -3.0f}});
    auto* aura = dynamic_cast<pulse_aura_t*>(actor->auras[2].get());
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->a, 0.0f);
    EXPECT_EQ(aura->b, 0.0f);
}

}  // namespace actor_marks_test
