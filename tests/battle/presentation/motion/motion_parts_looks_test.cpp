// The shake, alpha, scale, dark and valets' flash parts on acts made by
// hand: the commands they queue on the second node and, stepped in frames
// of 1/64 s, when the chained ones run.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scene.h"
#include "motion_parts_fixture.h"

namespace motion_parts_looks_testing {

using namespace motion_parts_testing;

// The time of the first "t=" line that ends with `call`; -1 without one.
double ran_at(const strings& lines, const std::string& call, std::size_t nth = 0) {
    for (const std::string& line : lines) {
        if (line.rfind("t=", 0) != 0 || line.size() < call.size() ||
            line.compare(line.size() - call.size(), call.size(), call) != 0 ||
            line.find(" end ") != std::string::npos)
            continue;
        if (nth-- == 0)
            return std::stod(line.substr(2));
    }
    return -1.0;
}

class MotionPartsLooks : public MotionPartsFixture {
protected:
    // The user (1), a struck target (2, grade 2), another (3, grade 0) and
    // a supported one (4, grade 1, supporter 9).
    std::unique_ptr<action_t> FourUnits() {
        auto act = ActOn({2, 0, 1});
        act->subjects[2].supporter_id = 9;
        FillLists(*act);
        return act;
    }
};

// Without arguments: strength 0.5 dying out over 0.5 s.
TEST_F(MotionPartsLooks, TheDefaultShake) {
    auto part = Part<shake_t>();
    auto act = ActOn({});
    timing_t timing;
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              strings{battle_kit::call_text("shake", 0.5f, 0.5)});
}

// The shake's entry joins the 3D scene's shake list when it runs; the
// scene's updates let it die out linearly (0.5 x (1 - 0.25 / 0.5) after a
// quarter second) and drop it once its time is up. Of two shakes the
// screen follows the stronger.
TEST_F(MotionPartsLooks, TheShakeJoinsTheScenesShakeList) {
    tavrin::core::scene_t& scene = F().scene()->implement().scene();
    scene.shakes.clear();
    auto part = Part<shake_t>();
    auto act = ActOn({});
    timing_t timing;
    Perform(*part, *act, 0.0, timing);
    ASSERT_EQ(scene.shakes.size(), 1u);
    EXPECT_EQ(scene.shakes[0].amplitude, 0.5f);
    EXPECT_EQ(scene.shakes[0].duration, 0.5);
    Frames(16);
    ASSERT_EQ(scene.shakes.size(), 1u);
    EXPECT_NEAR(scene.shakes[0].current, 0.25f, 1e-6f);
    EXPECT_NEAR(scene.current.shake, 0.25f, 1e-6f);
    part->amplitude = 0.2f;
    part->duration = 1.0;
    Perform(*part, *act, 0.0, timing, 8);
    ASSERT_EQ(scene.shakes.size(), 2u);
    // 0.5 x (1 - 0.375 / 0.5) = 0.125 against 0.2 x (1 - 0.125) = 0.175.
    EXPECT_NEAR(scene.current.shake, 0.175f, 1e-6f);
    Frames(9);
    ASSERT_EQ(scene.shakes.size(), 1u);
    scene.shakes.clear();
}

// The unit groups of the option bits: none set fades every unit; 21 the
// user; 22 alone the other targets only (struck and supported need 16 or
// 26 with it); 22 with 16 the struck too, with 26 the supported too.
TEST_F(MotionPartsLooks, TheOptionBitsChooseTheFadedUnits) {
    struct row_t {
        std::uint32_t flags;
        std::vector<std::uint32_t> units;
    };
    const row_t rows[] = {
        {0, {1, 2, 3, 4}},   {0x200000, {1}},         {0x400000, {3}},           {0x410000, {2, 3}},
        {0x4400000, {3, 4}}, {0x10000, {1, 2, 3, 4}}, {0x4610000, {1, 2, 3, 4}},
    };
    for (const row_t& row : rows) {
        part_args_t args(nullptr, 0, row.flags);
        const alpha_t part(args);
        auto act = FourUnits();
        timing_t timing;
        strings want;
        for (const std::uint32_t unit : row.units)
            want.push_back(battle_kit::call_text("alpha", unit, 0.0, 0.0, 0.0, 0.0));
        EXPECT_EQ(Only(Perform(part, *act, 0.0, timing), "build "), want) << std::hex << row.flags;
    }
}

// The fade's values pass as they are read; the scale part chooses its
// units alike.
TEST_F(MotionPartsLooks, TheFadeAndScaleTakeTheirValues) {
    auto alpha = Part<alpha_t>();
    alpha->self = alpha->supported = alpha->struck = false;
    alpha->alpha = 0.25;
    alpha->end = 1.5;
    alpha->fade_in = 0.5;
    alpha->fade_out = 0.25;
    auto act = FourUnits();
    timing_t timing;
    EXPECT_EQ(Only(Perform(*alpha, *act, 0.0, timing), "build "),
              strings{battle_kit::call_text("alpha", 3u, 0.25, 1.5, 0.5, 0.25)});
    part_args_t args(nullptr, 0, 0x200000);
    const scale_t scale(args);
    EXPECT_EQ(Only(Perform(scale, *act, 0.0, timing), "build "),
              (strings{battle_kit::call_text("scale_actor", 1u, 0.0f, 0.0),
                       battle_kit::call_text("scale_actor", 1u, 1.0f, 0.0)}));
}

// Duration 2.0 with grow and shrink -0.25: t_in = t_out = 0.25 x 2.0 =
// 0.5; scale to 1.5 over 0.5 s at once, wait 2.0 - 0.5 = 1.5 s, back to 1
// over 0.5 s. A shrink above the duration leaves no wait: the return is
// queued right after the grow began.
TEST_F(MotionPartsLooks, TheScaleGrowsWaitsAndShrinks) {
    struct row_t {
        double duration, grow, shrink;
        double t_in, t_out, back_at;
    };
    const row_t rows[] = {
        {2.0, -0.25, -0.25, 0.5, 0.5, 1.5},
        {1.0, 0.25, 2.0, 0.25, 2.0, 0.0},
        {1.0, 0.0, 0.0, 0.0, 0.0, 1.0},
    };
    for (const row_t& row : rows) {
        part_args_t args(nullptr, 0, 0x200000);
        scale_t part(args);
        part.scale = 1.5f;
        part.duration = row.duration;
        part.grow = row.grow;
        part.shrink = row.shrink;
        auto act = ActOn({});
        timing_t timing;
        const std::string grow = battle_kit::call_text("scale_actor", 1u, 1.5f, row.t_in);
        const std::string shrink = battle_kit::call_text("scale_actor", 1u, 1.0f, row.t_out);
        const strings lines = Perform(part, *act, 0.0, timing, 160);
        EXPECT_EQ(Only(lines, "build "), (strings{grow, shrink})) << row.duration;
        // Queued on a finished node, the grow starts at once.
        const double grown = ran_at(lines, grow);
        EXPECT_DOUBLE_EQ(grown, 0.0) << row.duration;
        // The wait runs from the grow's frame; a wait ends in the step its
        // time is reached.
        EXPECT_NEAR(ran_at(lines, shrink), grown + row.back_at, kFrame + 1e-9) << row.duration;
    }
}

// Defaults: darkness 1 - 0.5 = 0.5 for 0 s, then the request of key 0 is
// removed (level 0); brightness 0.25 for 1 s darkens to 0.75.
TEST_F(MotionPartsLooks, TheDarknessIsSetAndRemoved) {
    auto part = Part<dark_t>();
    auto act = ActOn({});
    timing_t timing;
    const std::string on = battle_kit::call_text("dark", 0.5f, std::int32_t{0});
    const std::string off = battle_kit::call_text("dark", 0.0f, std::int32_t{0});
    strings lines = Perform(*part, *act, 0.0, timing, 2);
    EXPECT_EQ(Only(lines, "build "), (strings{on, off}));
    EXPECT_LE(ran_at(lines, off), 2 * kFrame);
    part->brightness = 0.25;
    part->duration = 1.0;
    lines = Perform(*part, *act, 0.0, timing, 70);
    const std::string dark = battle_kit::call_text("dark", 0.75f, std::int32_t{0});
    EXPECT_EQ(Only(lines, "build "), (strings{dark, off}));
    EXPECT_NEAR(ran_at(lines, off) - ran_at(lines, dark), 1.0, kFrame + 1e-9);
}

// Single effect 11 on every valet in order; no valets, nothing (the
// motion's flag comes from the part's presence alone).
TEST_F(MotionPartsLooks, EveryValetFlashes) {
    auto part = Part<valets_flash_t>();
    EXPECT_TRUE(part->is_valets_flash());
    auto act = ActOn({2});
    timing_t timing;
    EXPECT_TRUE(Perform(*part, *act, 0.0, timing, 1).empty());
    act->valets = {7, 5};
    EXPECT_EQ(Only(Perform(*part, *act, 0.0, timing), "build "),
              (strings{battle_kit::call_text("singly_on_actor", std::int32_t{11}, 7u),
                       battle_kit::call_text("singly_on_actor", std::int32_t{11}, 5u)}));
}

}  // namespace motion_parts_looks_testing
