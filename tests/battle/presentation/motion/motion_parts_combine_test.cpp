// The combine suborder on the act's two wait holders: what it builds on the
// second holder and, stepped in frames of 1/64 s, when the held object and
// the token of the combined motions are released.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/motion/combine_sequence.h"
#include "motion_parts_fixture.h"

namespace motion_parts_combine_testing {

using namespace motion_parts_testing;
using tavrin::Interface::grid_cell_t;

// start 0.25, impact 1.0, follow 1.25.
timing_t combine_timing() {
    timing_t t;
    t.start = 0.25;
    t.impact = 1.0;
    t.result = 1.25;
    t.follow = 1.25;
    t.finish = 1.5;
    t.all_end = 1.5;
    return t;
}

class MotionPartsCombine : public MotionPartsFixture {
protected:
    // Unit 1 (style 4, facing 2 then 3) combines with 2 (extra 9).
    std::unique_ptr<combine_t> Combine(std::shared_ptr<void> held,
                                       std::unique_ptr<combine_placement_t> placement) {
        return std::make_unique<combine_t>(1, 4, 2, 3, 2, 77, 9, std::move(held),
                                           std::move(placement));
    }

    strings Run(combine_t& combine, int frames) {
        H().recorder().lines.clear();
        H().recorder().motion_completions.clear();
        H().recorder().now = 0.0;
        const timing_t timing = combine_timing();
        combine.perform(F(), Holders(), &timing);
        Frames(frames);
        return H().recorder().lines;
    }

    void AddActor(std::uint32_t unit) {
        H().state().add_actor(std::make_shared<tavrin::Interface::unit_actor_init_t>(
            unit, 1, 0, 0.0, false, grid_cell_t{2, 2}));
    }

    // The time of the first "t=" line that is `call` started.
    static double RanAt(const strings& lines, const std::string& call) {
        for (const std::string& line : lines) {
            const std::size_t space = line.find(' ');
            if (line.rfind("t=", 0) == 0 && line.substr(space + 1) == call)
                return std::stod(line.substr(2, space - 2));
        }
        return -1.0;
    }

    static std::unique_ptr<combine_placement_t> Placement() {
        return std::make_unique<combine_placement_t>(combine_placement_t{5, 6, 1, 7, 8, 4});
    }

    const std::string combine_ =
        battle_kit::call_text("play_animation", 1u, tavrin::basic_string_t<char>("COMBINE"), false,
                              std::int32_t{5}, std::int32_t{0}, std::shared_ptr<void>(), 0.0);
    // The dynamic move from start over impact - start = 0.75 s.
    const std::string dynamic_ =
        battle_kit::call_text("dynamic", 1u, 2u, std::int32_t{9}, 0.75, 0.0f);
};

// Without placement: the animation and the first turn at once, the second
// turn at 1.0 - 0.5333... s, the dynamic move from 0.25 s; the held object
// is released at the impact, and 1/60 s later both actors leave the field.
TEST_F(MotionPartsCombine, WithoutPlacementBothLeaveAfterTheRelease) {
    auto held = std::make_shared<std::int32_t>(0);
    const std::weak_ptr<std::int32_t> watch = held;
    auto combine = Combine(std::move(held), nullptr);
    const strings lines = Run(*combine, 72);
    EXPECT_EQ(combine->held, nullptr);
    EXPECT_EQ(Only(lines, "build "),
              (strings{combine_, "turn(1, 2, false, false)", "turn(1, 3, false, false)", dynamic_,
                       "erase_actor(1)", "erase_actor(2)"}));
    // On the holder's base, which has finished: at once.
    EXPECT_DOUBLE_EQ(RanAt(lines, combine_), 0.0);
    EXPECT_NEAR(RanAt(lines, "turn(1, 3, false, false)"), 1.0 - 0.5333333333333333, kFrame + 1e-9);
    EXPECT_NEAR(RanAt(lines, dynamic_), 0.25, kFrame + 1e-9);
    const double erased = RanAt(lines, "erase_actor(1)");
    EXPECT_NEAR(erased, 1.0 + 1.0 / 60.0, 2 * kFrame);
    EXPECT_GT(erased, RanAt(lines, dynamic_) + 0.75);
    EXPECT_EQ(RanAt(lines, "erase_actor(2)"), erased);
    EXPECT_TRUE(watch.expired());

    // A second perform holds nothing: the erases come at the impact.
    const strings again = Run(*combine, 72);
    EXPECT_NEAR(RanAt(again, "erase_actor(1)"), 1.0, kFrame + 1e-9);
}

// The held object lives until the impact's wait ended.
TEST_F(MotionPartsCombine, TheHeldObjectLivesUntilTheImpact) {
    auto held = std::make_shared<std::int32_t>(0);
    const std::weak_ptr<std::int32_t> watch = held;
    auto combine = Combine(std::move(held), nullptr);
    Run(*combine, 60);
    EXPECT_FALSE(watch.expired());
    Frames(6);
    EXPECT_TRUE(watch.expired());
}

// With placement, at the follow: both turn (0 and 1), the partner then the
// unit are placed on their cells, and motion 11 plays. Its length (the
// stand-in's "DAMAGE", 0.25 s with an actor, 0 without, 10 when set)
// inside (epsilon, 10) plays for that length with no token; otherwise one
// token K holds every such motion and is released 0.5 s after the follow.
TEST_F(MotionPartsCombine, WithPlacementMotionElevenPlaysAtTheFollow) {
    struct row_t {
        bool partner_actor;
        bool unit_actor;
        double seconds;
        strings motions;
        bool token;
    };
    const row_t rows[] = {
        {true, true, 0.25, {"play_motion_for(2, 11, 0.25)", "play_motion_for(1, 11, 0.25)"}, false},
        {false,
         false,
         0.25,
         {"play_motion(2, 11, live, null, false)", "play_motion(1, 11, live, null, false)"},
         true},
        {true,
         false,
         0.25,
         {"play_motion_for(2, 11, 0.25)", "play_motion(1, 11, live, null, false)"},
         true},
        {true,
         true,
         10.0,
         {"play_motion(2, 11, live, null, false)", "play_motion(1, 11, live, null, false)"},
         true},
    };
    for (const row_t& row : rows) {
        H().state().remove_actor(1);
        H().state().remove_actor(2);
        if (row.partner_actor)
            AddActor(2);
        if (row.unit_actor)
            AddActor(1);
        H().recorder().animation_seconds["DAMAGE"] = row.seconds;
        auto combine = Combine(nullptr, Placement());
        const strings lines = Run(*combine, 120);
        strings want = {combine_,
                        "turn(1, 2, false, false)",
                        "turn(1, 3, false, false)",
                        dynamic_,
                        "turn(2, 4, false, true)",
                        "turn(1, 1, false, true)",
                        "place_actor_at_height(2, (7, 8), 0)",
                        "place_actor_at_height(1, (5, 6), 0)"};
        want.insert(want.end(), row.motions.begin(), row.motions.end());
        const strings built = Only(lines, "build ");
        ASSERT_GE(built.size(), want.size());
        EXPECT_EQ(strings(built.begin(), built.begin() + static_cast<long>(want.size())), want)
            << row.partner_actor << row.unit_actor << " " << row.seconds;
        EXPECT_NEAR(RanAt(lines, "place_actor_at_height(1, (5, 6), 0)"), 1.25, kFrame + 1e-9);
        const auto& tokens = H().recorder().motion_completions;
        if (!row.token) {
            EXPECT_TRUE(tokens.empty());
            continue;
        }
        // K is released 0.5 s after the follow (1.75 s): gone by 1.875 s.
        ASSERT_FALSE(tokens.empty());
        EXPECT_TRUE(tokens.back().expired()) << row.partner_actor << row.unit_actor;
    }
    H().state().remove_actor(1);
    H().state().remove_actor(2);
    H().recorder().animation_seconds["DAMAGE"] = 0.25;
}

// The token K of the held motions: alive until 0.5 s after the follow.
TEST_F(MotionPartsCombine, TheHeldMotionsEndHalfASecondAfterTheFollow) {
    auto combine = Combine(nullptr, Placement());
    Run(*combine, 105);
    const auto& tokens = H().recorder().motion_completions;
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_FALSE(tokens[0].expired());
    Frames(12);
    EXPECT_TRUE(tokens[0].expired());
    EXPECT_TRUE(tokens[1].expired());
}

}  // namespace motion_parts_combine_testing
