// Turning and leaning through the actors port: the lean follows the screen
// quarter of the figure's projected position (halves of the screen size,
// a point on a half line counting right or bottom), the yaw is the
// direction in eighths of a turn, direction 8 keeps the facing, and an
// actor whose row keeps its random yaw or whose hug places it keeps its
// figure as it is while its own fields change.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "battle/presentation/interface/actor/actor_hug.h"
#include "cb_world.h"

namespace actor_cb_turn_test {

using namespace actor_cb_testing;

constexpr float kOneDegree = 0.017453292f;

struct quarter_case_t {
    std::int32_t width;
    std::int32_t height;
    float x;
    float y;
    float lean;
};

std::ostream& operator<<(std::ostream& out, const quarter_case_t& c) {
    return out << c.width << "x" << c.height << " at (" << c.x << ", " << c.y << ") leans "
               << c.lean;
}

TEST(ActorCallbackTurn, TheLeanFollowsTheScreenQuarter) {
    const quarter_case_t cases[] = {
        {1280, 720, 639.0f, 359.0f, -kOneDegree},  // left-top
        {1280, 720, 640.0f, 359.0f, kOneDegree},   // right-top
        {1280, 720, 639.0f, 360.0f, kOneDegree},   // left-bottom
        {1280, 720, 640.0f, 360.0f, -kOneDegree},  // right-bottom
        {1920, 1080, 959.0f, 539.0f, -kOneDegree},
        {1920, 1080, 960.0f, 539.0f, kOneDegree},
        {1920, 1080, 959.0f, 540.0f, kOneDegree},
        {1920, 1080, 960.0f, 540.0f, -kOneDegree},
        // At 1920 x 1080 a point at (640, 360) is in the left-top quarter.
        {1920, 1080, 640.0f, 360.0f, -kOneDegree},
    };
    for (const quarter_case_t& c : cases) {
        CbWorld w;
        w.Screen(c.width, c.height);
        const auto actor = w.Add(1, 1);
        ASSERT_NE(actor, nullptr);
        ASSERT_NE(actor->puppet, nullptr);
        actor->drawn_position = w.At(c.x, c.y);
        w.Run(w.port().turn(1, 2, true, true));
        EXPECT_EQ(actor->lean, c.lean) << c;
        EXPECT_EQ(ActorWorld::HolderOf(*actor).view_angle, c.lean) << c;
    }
}

TEST(ActorCallbackTurn, DirectionsTurnInEighthsAndTheHolderAddsTheYawOffset) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    actor->yaw_offset = 0.5f;
    for (std::uint32_t direction = 0; direction < 8; ++direction) {
        w.Run(w.port().turn(1, direction, false, false));
        const float yaw = static_cast<float>(direction) * 6.2831855f * 0.125f;
        EXPECT_EQ(actor->facing, yaw) << direction;
        EXPECT_EQ(ActorWorld::HolderOf(*actor).facing, yaw + 0.5f) << direction;
    }
    // Direction 6 is three quarters of a turn.
    w.Run(w.port().turn(1, 6, false, false));
    EXPECT_FLOAT_EQ(actor->facing, 4.712389f);
}

TEST(ActorCallbackTurn, DirectionEightLeansAndKeepsTheFacing) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    w.Run(w.port().turn(1, 2, false, false));
    const float facing = actor->facing;
    const float shown = ActorWorld::HolderOf(*actor).facing;
    actor->drawn_position = w.At(100.0f, 100.0f);
    w.Run(w.port().turn(1, 8, true, false));
    EXPECT_EQ(actor->lean, -kOneDegree);
    EXPECT_EQ(ActorWorld::HolderOf(*actor).view_angle, -kOneDegree);
    EXPECT_EQ(actor->facing, facing);
    EXPECT_EQ(ActorWorld::HolderOf(*actor).facing, shown);
    // Without the lean flag the lean stays too.
    actor->drawn_position = w.At(1000.0f, 100.0f);
    w.Run(w.port().turn(1, 0xFFFFFFFFu, false, false));
    EXPECT_EQ(actor->lean, -kOneDegree);
    EXPECT_EQ(actor->facing, facing);
}

TEST(ActorCallbackTurn, ARandomYawRowOrAHugSetsTheFieldsButLeavesTheHolder) {
    CbWorld w;
    const auto random = w.Add(3, 3);
    const auto hugger = w.Add(1, 1);
    const auto hugged = w.Add(2, 2);
    ASSERT_NE(random, nullptr);
    ASSERT_NE(hugger, nullptr);
    ASSERT_NE(hugged, nullptr);
    auto hug = std::make_shared<actor_t::hug_t>(*hugged, *hugger);
    hugger->hug = hug;
    ASSERT_TRUE(hugger->is_hugged());
    for (const auto& actor : {random, hugger}) {
        const float shown_facing = ActorWorld::HolderOf(*actor).facing;
        const float shown_lean = ActorWorld::HolderOf(*actor).view_angle;
        actor->drawn_position = w.At(100.0f, 600.0f);
        w.Run(w.port().turn(actor->unit, 2, true, true));
        EXPECT_EQ(actor->lean, kOneDegree) << actor->unit;
        EXPECT_EQ(actor->facing, 2.0f * 6.2831855f * 0.125f) << actor->unit;
        EXPECT_EQ(ActorWorld::HolderOf(*actor).facing, shown_facing) << actor->unit;
        EXPECT_EQ(ActorWorld::HolderOf(*actor).view_angle, shown_lean) << actor->unit;
    }
    // The hugged actor is not the hugger: its figure turns.
    EXPECT_FALSE(hugged->is_hugged());
    w.Run(w.port().turn(2, 4, false, false));
    EXPECT_EQ(ActorWorld::HolderOf(*hugged).facing, hugged->facing + hugged->yaw_offset);
    // Once the hug is gone the hugger's figure turns again.
    hug.reset();
    w.Run(w.port().turn(1, 4, false, false));
    EXPECT_EQ(ActorWorld::HolderOf(*hugger).facing, hugger->facing + hugger->yaw_offset);
}

TEST(ActorCallbackTurn, ATurnBuiltBeforeItsActorTurnsIt) {
    CbWorld w;
    const node_ptr turn = w.port().turn(5, 6, false, false);
    const node_ptr face = w.port().face_angle(6, 1.25f, false, false);
    const auto five = w.Add(5, 1);
    const auto six = w.Add(6, 1);
    ASSERT_NE(five, nullptr);
    ASSERT_NE(six, nullptr);
    five->facing = 0.0f;
    w.Run(turn);
    w.Run(face);
    EXPECT_FLOAT_EQ(five->facing, 4.712389f);
    EXPECT_EQ(six->facing, 1.25f);
    // A unit without an actor: the node runs and ends all the same.
    const node_ptr nobody = w.Run(w.port().turn(9, 1, true, true));
    EXPECT_TRUE(nobody->stopped());
}

TEST(ActorCallbackTurn, AFaceAngleOfNaNLeansButKeepsTheFacing) {
    CbWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    w.Run(w.port().face_angle(1, 0.75f, false, false));
    EXPECT_EQ(actor->facing, 0.75f);
    actor->drawn_position = w.At(1000.0f, 600.0f);
    w.Run(w.port().face_angle(1, std::nanf(""), true, false));
    EXPECT_EQ(actor->facing, 0.75f);
    EXPECT_EQ(actor->lean, -kOneDegree);
}

}  // namespace actor_cb_turn_test
