// The end-of-regard, music, held-motion, bogey-pause and support parts on
// acts made by hand: the commands they queue on the second node and, in
// frames of 1/64 s, when their tokens are dropped.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "battle/presentation/interface/values.h"
#include "field/floor/grid.h"
#include "motion_parts_fixture.h"

namespace motion_parts_around_testing {

using namespace motion_parts_testing;
using tavrin::Interface::face_t;
using tavrin::Interface::grid_rect_t;

constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();

using MotionPartsCamera = MotionPartsFixture;

// No target carries the camera bit: nothing, even for the player's own
// act. Otherwise the first such target in list order: the camera stops
// following and looks at its to_cell, no lift.
TEST_F(MotionPartsCamera, TheCameraLooksAtTheFirstPlayerTarget) {
    auto part = Part<end_regard_t>();
    auto act = ActOn({2, 0, 0});
    act->user.sides |= 0x01;
    timing_t timing;
    EXPECT_TRUE(Perform(*part, *act, 0.0, timing, 1).empty());
    act->subjects[1].sides |= 0x01;
    act->subjects[2].sides |= 0x01;
    act->subjects[1].to_cell = {6, 3, 7, 4};
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              (strings{"reset_follow()", battle_kit::call_text("look_at_rect", std::int32_t{3},
                                                               grid_rect_t{6, 3, 7, 4}, kNanF)}));
}

// Mode 1 is the music callback's 0 (the stand-in records the mode: the
// callback keeps the battle music number and fades), 2 its 1 (stop); any
// other mode nothing.
TEST_F(MotionPartsCamera, TheMusicModeChoosesTheCallback) {
    struct row_t {
        std::int32_t mode;
        strings built;
    };
    const row_t rows[] = {
        {1, {"bgm(0)"}}, {2, {"bgm(1)"}}, {0, {}}, {3, {}}, {-1, {}},
    };
    for (const row_t& row : rows) {
        auto part = Part<resume_music_t>();
        part->mode = row.mode;
        auto act = ActOn({});
        timing_t timing;
        EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "), row.built) << row.mode;
    }
}

using MotionPartsHeld = MotionPartsFixture;

// Motion 0 holds nothing. Otherwise the user's motion is held by a token
// dropped `duration` after it started; a zero duration drops it right
// after the zero wait.
TEST_F(MotionPartsHeld, TheMotionIsHeldForItsDuration) {
    auto part = Part<passive_anime_t>();
    auto act = ActOn({});
    timing_t timing;
    EXPECT_TRUE(Perform(*part, *act, 0.0, timing, 1).empty());
    part->motion = 8;
    part->duration = 0.5;
    const strings lines = Perform(*part, *act, 0.0, timing, 30);
    EXPECT_EQ(Only(lines, "build "), strings{"play_motion(1, 8, live, null, false)"});
    ASSERT_EQ(H().recorder().motion_completions.size(), 1u);
    EXPECT_FALSE(H().recorder().motion_completions[0].expired());
    Frames(4);
    EXPECT_TRUE(H().recorder().motion_completions[0].expired());

    part->duration = 0.0;
    Perform(*part, *act, 0.0, timing, 1);
    ASSERT_EQ(H().recorder().motion_completions.size(), 1u);
    EXPECT_TRUE(H().recorder().motion_completions[0].expired());
}

// Without argument the pause lasts the smallest normal double: the token
// of the companion connections' first list is gone after the first frame.
TEST_F(MotionPartsHeld, TheBogeyPauseEndsAfterItsDuration) {
    auto part = Part<pause_bogey_t>();
    EXPECT_EQ(part->duration, 2.2250738585072014e-308);
    auto act = ActOn({});
    timing_t timing;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{"pause_bogey(1, live, 1)"});
    ASSERT_EQ(H().recorder().pause_tokens.size(), 1u);
    EXPECT_FALSE(H().recorder().pause_tokens[0].expired());
    Frames(1);
    EXPECT_TRUE(H().recorder().pause_tokens[0].expired());

    part->duration = 1.0;
    Perform(*part, *act, 0.0, timing, 60);
    ASSERT_EQ(H().recorder().pause_tokens.size(), 1u);
    EXPECT_FALSE(H().recorder().pause_tokens[0].expired());
    Frames(5);
    EXPECT_TRUE(H().recorder().pause_tokens[0].expired());
}

class MotionPartsSupport : public MotionPartsFixture {
protected:
    // The satellite line for race `race` at the user's to_cell centre moved
    // 3.75 along `turn` from the facing angle `a`, facing `angle`.
    static std::string Satellite(std::int32_t race, const cell_rect& to, float a, float turn,
                                 float angle) {
        D3DXVECTOR3 at = tavrin::stratum::rect_center_position(to);
        at.x += 3.75f * std::sin(a + turn);
        at.z += 3.75f * std::cos(a + turn);
        return battle_kit::call_text("satellite", race, at, angle,
                                     tavrin::basic_string_t<char>("FIRE"), face_t{3, true}, 1.5,
                                     0.25, 0.5);
    }

    std::unique_ptr<support_t> Support(std::int32_t race) {
        auto part = Part<support_t>();
        part->race = race;
        part->length = 1.5;
        part->fade_in = 0.25;
        part->fade_out = 0.5;
        return part;
    }
};

// Race 0, or race 2 with the act's speaker field 0: nothing; race 2 takes
// the speaker field as the race.
TEST_F(MotionPartsSupport, RaceZeroShowsNoOne) {
    auto act = ActOn({2});
    timing_t timing;
    EXPECT_TRUE(Perform(*Support(0), *act, 0.0, timing, 1).empty());
    EXPECT_TRUE(Perform(*Support(2), *act, 0.0, timing, 1).empty());
    act->speaker = 6;
    const float a = 2.0f * 6.2831855f * 0.125f;
    EXPECT_EQ(Only(Perform(*Support(2), *act, 0.0, timing), "build "),
              strings{Satellite(6, act->user.to_cell, a, 2.3736477f, a - 0.6981317f)});
}

// The user faces 2: a = 2 x 6.2831855 x 0.125. No companion alive: the
// satellite beside at a + 136 degrees, turned to a - 40 degrees; a
// companion of another race alive: across at a + 224 degrees, turned to
// a + 40 degrees. A user without facing passes NaN on.
TEST_F(MotionPartsSupport, TheSatelliteStandsByTheCompanionsRace) {
    const float a = 2.0f * 6.2831855f * 0.125f;
    auto act = ActOn({2});
    act->user.to_cell = {3, 4, 4, 5};
    timing_t timing;
    EXPECT_EQ(Only(Perform(*Support(5), *act, 0.0, timing), "build "),
              strings{Satellite(5, act->user.to_cell, a, 2.3736477f, a - 0.6981317f)});
    H().recorder().companion = {7, 30, 1};
    EXPECT_EQ(Only(Perform(*Support(5), *act, 0.0, timing), "build "),
              strings{Satellite(5, act->user.to_cell, a, 3.9095376f, a + 0.6981317f)});
    act->user.direction = 8;
    EXPECT_EQ(Only(Perform(*Support(5), *act, 0.0, timing), "build "),
              strings{Satellite(5, act->user.to_cell, kNanF, 3.9095376f, kNanF)});
    H().recorder().companion = {};
}

// The live companion of the race performs itself: its accompanied unit's
// connections pause, it turns to a - 40 degrees and plays the motion in
// face 3; the pause ends `length` after the animation.
TEST_F(MotionPartsSupport, TheCompanionOfTheRacePerformsItself) {
    const float a = 2.0f * 6.2831855f * 0.125f;
    auto act = ActOn({2});
    timing_t timing;
    H().recorder().companion = {5, 30, 1};
    const strings lines = Perform(*Support(5), *act, 0.0, timing, 90);
    EXPECT_EQ(Only(lines, "build "),
              (strings{"pause_bogey(1, live)",
                       battle_kit::call_text("face_angle", 30u, a - 0.6981317f, false, false),
                       battle_kit::call_text(
                           "play_animation", 30u, tavrin::basic_string_t<char>("FIRE"), false,
                           std::int32_t{3}, std::int32_t{1}, std::shared_ptr<void>(), 0.0)}));
    ASSERT_EQ(H().recorder().pause_tokens.size(), 1u);
    EXPECT_FALSE(H().recorder().pause_tokens[0].expired());
    Frames(10);
    EXPECT_TRUE(H().recorder().pause_tokens[0].expired());

    // A companion that accompanies no one pauses nothing.
    H().recorder().companion = {5, 30, 0};
    EXPECT_EQ(Only(Perform(*Support(5), *act, 0.0, timing), "build ").size(), 2u);
    H().recorder().companion = {};
}

}  // namespace motion_parts_around_testing
