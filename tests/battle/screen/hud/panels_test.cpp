// The HUD's portrait and gauge panels on a battle core stepped by hand: the
// HP bar's colours and clamps, the portrait, the MP pips and their flash,
// the TP number, the DP rows and number, and the cockpit's set-up.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/string.h"
#include "battle/screen/hud/cockpit.h"
#include "device/texture/file_texture.h"
#include "panel_fixture.h"

namespace {

using namespace hud_testing;

// NaN fails every ordered comparison, so a plain minimum or maximum may let it through. It is fed
// to set_hp() and bar_frame_margin(), which both have a defined answer for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Makes panels directly on the harness's core, without the cockpit, and reads their widgets back.
// Setters change a target, while the numbers on display run toward it as the harness steps, so
// tests check the state both before and after stepping. Tests that build several panels in a loop
// call suicide() on each, so that one case leaves nothing on the core for the next.
class Panels : public PanelFixture {
protected:
    // The fixed 12 is the level, which the level number shows again below. Actor 5 has a portrait
    // only in tests that write a row for it with Actors().
    std::shared_ptr<pc_drawer_t> Player(double hp, double maximum, std::int32_t actor = 5) {
        return tavrin::pre_shared::create<pc_drawer_t>(harness.core(), actor, 12, true, hp,
                                                       maximum);
    }
    std::shared_ptr<dp_drawer_t> Dp(std::int32_t maximum, std::int32_t scale, double loss = 1.0) {
        return tavrin::pre_shared::create<dp_drawer_t>(harness.core(), loss,
                                                       dp_limits_t{maximum, scale});
    }
    // A box without a texture gives an empty string, so a search for a file name in it fails as an
    // ordinary check instead of reading through null.
    static std::string PathOf(const tavrin::widget::image_box_t& box) {
        return box.texture ? file_testing::Utf8(std::u16string_view(box.texture->path().c_str()))
                           : std::string();
    }
};

struct colour_case_t {
    const char* name;
    bool cell;
    double threshold;
    // Serves as the input and as the expected value of both the bar and the HP number.
    std::int32_t hp;
    std::uint32_t colour;
};

TEST_F(Panels, TheHpBarTurnsToTheLowColourOnlyBelowTheThreshold) {
    // The comparison is strict: 25 / 100 equals the threshold of 0.25 and keeps the normal colour,
    // while 24 / 100 falls under it. Without cell 26 there is no low colour, even at 0 HP.
    const colour_case_t cases[] = {
        {"25 of 100 at 0.25 is not low", true, 0.25, 25, 0xFF36C100u},
        {"24 of 100 at 0.25 is low", true, 0.25, 24, 0xFFF2BE17u},
        {"0 of 100 at 0.25 is low", true, 0.25, 0, 0xFFF2BE17u},
        {"without the cell 0 of 100 is not low", false, 0.0, 0, 0xFF36C100u},
    };
    for (const colour_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The cells are written before the panel is made, so its first refresh already sees this
        // case's threshold.
        if (c.cell)
            Config({{26, c.threshold}});
        else
            Config({});
        const auto panel = Player(c.hp, 100.0);
        EXPECT_EQ(panel->bar()->colour, c.colour);
        EXPECT_EQ(panel->bar()->value, static_cast<double>(c.hp));
        EXPECT_EQ(panel->bar()->maximum, 100.0);
        EXPECT_EQ(Shown(*panel->hp_number()), c.hp);
        EXPECT_EQ(Shown(*panel->maximum_number()), 100);
        panel->suicide();
    }
}

TEST_F(Panels, TheBarTurnsLowWhileTheRunningNumberFallsPastTheThreshold) {
    Config({{26, 0.25}});
    const auto panel = Player(100.0, 100.0);
    ASSERT_TRUE(panel->set_hp(10.0, 100.0, false));
    panel->refresh();
    // The target is already 10, but the number on display is still 100. The colour follows the
    // displayed number, so it must not turn yet even after a refresh.
    EXPECT_EQ(panel->bar()->colour, kHpBarColour);
    // The bound of 200 steps ends the loop if the number never settles; the checks below would
    // then fail instead of the test hanging. At the end 10 / 100 lies under 0.25, so the bar is
    // low.
    for (int i = 0; i < 200 && panel->hp().moving(); ++i)
        harness.step(kStep);
    EXPECT_EQ(Shown(*panel->hp_number()), 10);
    EXPECT_EQ(panel->bar()->value, 10.0);
    EXPECT_EQ(panel->bar()->colour, kHpLowColour);
}

struct hp_case_t {
    const char* name;
    double value;
    double maximum;
    std::int32_t target;
    std::int32_t stored_maximum;
};

TEST_F(Panels, SetHpClampsTheValueAndTheMaximum) {
    // The maximum is settled first, as a whole number of at least 1, and the value is then held
    // between 0 and it. So 5 of 0 becomes 1 of 1, and 7.9 of 10.5 becomes 7 of 10. NaN counts as 0
    // for the value and as 1 for the maximum, and 1e20 stops at the largest 32-bit integer.
    const hp_case_t cases[] = {
        {"a maximum of 0 counts as 1", 5.0, 0.0, 1, 1},
        {"a negative value is 0", -3.0, 10.0, 0, 10},
        {"fractions are cut", 7.9, 10.5, 7, 10},
        {"a NaN value is 0", kNaN, 10.0, 0, 10},
        {"a NaN maximum counts as 1", 5.0, kNaN, 1, 1},
        {"a huge maximum saturates", 1e20, 1e20, 2147483647, 2147483647},
    };
    for (const hp_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const auto panel = Player(1.0, 1.0);
        panel->set_hp(c.value, c.maximum, true);
        EXPECT_EQ(panel->hp().target(), c.target);
        EXPECT_EQ(panel->maximum(), c.stored_maximum);
        panel->suicide();
    }
}

TEST_F(Panels, SetHpAnswersWhetherTheTargetOrTheMaximumChanged) {
    const auto panel = Player(30.0, 100.0);
    // The comparison is made after the fraction is cut: 30.4 becomes 30, which is no change, and
    // 120.9 further down is still 120. The last argument has no bearing on that answer.
    EXPECT_FALSE(panel->set_hp(30.4, 100.0, false));
    EXPECT_TRUE(panel->set_hp(31.0, 100.0, false));
    EXPECT_TRUE(panel->set_hp(31.0, 120.0, false));
    EXPECT_FALSE(panel->set_hp(31.0, 120.9, true));
}

TEST_F(Panels, ThePortraitShowsTheCharactersPictureOrNothing) {
    // The picture comes from the row's number, padded to three digits: 7 gives "ch007". Actor 6
    // has a row whose number is 0, and actor 99 has no row; both lead to a null portrait while the
    // rest of the panel is still built.
    Actors({{.id = 5, .kind = 'S', .number = 7}, {.id = 6, .kind = 'S', .number = 0}});
    const auto shown = Player(10.0, 10.0, 5);
    ASSERT_NE(shown->portrait(), nullptr);
    EXPECT_NE(PathOf(*shown->portrait()).find("ch007"), std::string::npos)
        << PathOf(*shown->portrait());
    EXPECT_EQ(shown->portrait()->position, D3DXVECTOR2(0.0f, 0.0f));

    for (const std::int32_t actor : {6, 99}) {
        SCOPED_TRACE(actor);
        const auto empty = Player(10.0, 10.0, actor);
        EXPECT_EQ(empty->portrait(), nullptr);
        EXPECT_NE(empty->frame(), nullptr);
        EXPECT_NE(empty->bar(), nullptr);
        EXPECT_NE(empty->hp_number(), nullptr);
        empty->suicide();
    }

    // A new actor id rebuilds the portrait.
    shown->set_actor_id(99);
    shown->set_actor();
    EXPECT_EQ(shown->portrait(), nullptr);
}

TEST_F(Panels, ThePlayerPanelRestsAtItsPointWithItsWidgetsPlaced) {
    const auto panel = Player(40.0, 50.0);
    EXPECT_EQ(Placed(*panel), D3DXVECTOR2(0.0f, 10.0f));
    // The player panel's draw priority is one above that of the MP panel, which is 0x7FFF800D.
    EXPECT_EQ(static_cast<const tavrin::draw::node_t&>(*panel).priority(), 0x7FFF800E);
    EXPECT_EQ(panel->level_number()->position, D3DXVECTOR2(40.0f, 27.0f));
    EXPECT_EQ(panel->level_number()->horizontal, -1);
    EXPECT_EQ(Shown(*panel->level_number()), 12);
    EXPECT_EQ(panel->hp_number()->position, D3DXVECTOR2(193.0f, 22.0f));
    EXPECT_EQ(panel->hp_number()->horizontal, 1);
    EXPECT_EQ(panel->maximum_number()->horizontal, -1);
    EXPECT_EQ(panel->maximum_number()->number_record->prefix, 10);
    EXPECT_EQ(panel->bar()->left, 136.0f);
    EXPECT_EQ(panel->bar()->right, 252.0f);
    EXPECT_EQ(panel->bar()->direction, tavrin::widget::dir_right);
    // No display scale was handed to this panel, so its frame is expected to use the margin for a
    // scale of 1. The frame lies outside the bar by that margin on the sides checked here.
    const float margin = bar_frame_margin(1.0);
    EXPECT_EQ(panel->bar_frame()->left, 136.0f - margin);
    EXPECT_EQ(panel->bar_frame()->bottom, 27.0f + margin);
    EXPECT_EQ(panel->bar_frame()->colour, 0xFF000000u);
}

TEST_F(Panels, TheBarFrameMarginIsTheSmallestFloatAboveOnePixel) {
    // One screen pixel is 1 / scale units wide. At scale 2 that is exactly 0.5, so the margin is
    // the next float above 0.5. At scale 3 a third has no exact float, and the margin is the first
    // float greater than it.
    for (const double scale : {1.0, 1.5, 2.0, 3.0, 0.75}) {
        SCOPED_TRACE(scale);
        const float margin = bar_frame_margin(scale);
        EXPECT_GT(static_cast<double>(margin), 1.0 / scale);
        // nextafter() toward zero gives the float just below the margin. If that one is not above
        // a pixel, no smaller float would have done.
        EXPECT_LE(static_cast<double>(std::nextafter(margin, 0.0f)), 1.0 / scale);
    }
    // A scale of 0 would divide by zero and NaN would spread into the frame's edges, so both are
    // treated as a scale of 1.
    EXPECT_EQ(bar_frame_margin(0.0), bar_frame_margin(1.0));
    EXPECT_EQ(bar_frame_margin(kNaN), bar_frame_margin(1.0));
}

TEST_F(Panels, TheBarFrameFollowsTheDisplayScaleHandedIn) {
    // The scale is read each time a frame is made, so a panel made anew
    // after the display changed follows it.
    double scale = 2.0;
    const auto player =
        tavrin::pre_shared::create<pc_drawer_t>(harness.core(), 5, 12, true, 40.0, 50.0, &scale);
    EXPECT_EQ(player->bar_frame()->left, 136.0f - bar_frame_margin(2.0));
    const auto valet =
        tavrin::pre_shared::create<vl_drawer_t>(harness.core(), 7, 3, true, 10.0, 20.0, &scale);
    EXPECT_EQ(valet->bar_frame()->left, kValetHpRecord.bar[0] - bar_frame_margin(2.0));
    scale = 0.75;
    // The panel got the address of `scale`, so rebuilding picks up 0.75 without being handed
    // anything new. The margin grows from just over 0.5 to just over 1.333.
    valet->refresh(true);
    EXPECT_EQ(valet->bar_frame()->left, kValetHpRecord.bar[0] - bar_frame_margin(0.75));
}

TEST_F(Panels, TheLossFactorDimsTheNumbersAndTheBarButNotTheFrame) {
    const auto panel = Player(40.0, 50.0);
    panel->loss = 0.25;
    // The factor is a plain field; update_loss() is what carries it to the widgets.
    panel->update_loss();
    EXPECT_EQ(panel->hp_number()->opacity, 0.25);
    EXPECT_EQ(panel->maximum_number()->opacity, 0.25);
    EXPECT_EQ(panel->bar()->opacity, 0.25);
    // The outline around the bar dims together with the bar. What keeps full opacity is the
    // panel's own frame() and the level number.
    EXPECT_EQ(panel->bar_frame()->opacity, 0.25);
    EXPECT_EQ(panel->frame()->opacity, 1.0);
    EXPECT_EQ(panel->level_number()->opacity, 1.0);
}

TEST_F(Panels, AValetPanelStartsOffScreenWithTheValetRecords) {
    Actors({{.id = 300, .kind = 'S', .number = 12}});
    const auto panel =
        tavrin::pre_shared::create<vl_drawer_t>(harness.core(), 300, 4, true, 8.0, 20.0);
    // A new valet panel waits outside the top left corner, and its order key starts at the largest
    // 32-bit value.
    EXPECT_EQ(Placed(*panel), D3DXVECTOR2(-300.0f, -100.0f));
    EXPECT_TRUE(panel->active);
    EXPECT_EQ(panel->order_key, 0xFFFFFFFFu);
    EXPECT_FALSE(panel->order_flag);
    ASSERT_NE(panel->portrait(), nullptr);
    EXPECT_NE(PathOf(*panel->portrait()).find("ch012"), std::string::npos);
    EXPECT_EQ(panel->level_label()->position, D3DXVECTOR2(38.0f, 23.0f));
    EXPECT_EQ(panel->level_number()->position, D3DXVECTOR2(38.0f, 22.0f));
    EXPECT_EQ(panel->hp_number()->position, D3DXVECTOR2(114.0f, 17.0f));
    EXPECT_EQ(panel->bar()->top, 19.0f);
    EXPECT_EQ(Shown(*panel->hp_number()), 8);

    // Refreshing without rebuilding keeps the widgets; rebuilding makes them
    // anew.
    const auto bar = panel->bar();
    const auto label = panel->level_label();
    panel->refresh(false);
    panel->refresh_level(false);
    EXPECT_EQ(panel->bar(), bar);
    EXPECT_EQ(panel->level_label(), label);
    panel->refresh(true);
    panel->refresh_level(true);
    EXPECT_NE(panel->bar(), bar);
    EXPECT_NE(panel->level_label(), label);
    EXPECT_EQ(panel->bar()->value, 8.0);
    EXPECT_EQ(Shown(*panel->hp_number()), 8);
}

// --- MP ----------------------------------------------------------------------------------

TEST_F(Panels, ThreeOfFiveMpShowThreeLitPipsInAZigzag) {
    const auto panel = tavrin::pre_shared::create<mp_drawer_t>(harness.core(), 3, 5, true);
    EXPECT_EQ(Placed(*panel), D3DXVECTOR2(280.0f, 10.0f));
    EXPECT_EQ(static_cast<const tavrin::draw::node_t&>(*panel).priority(), 0x7FFF800D);
    // One image number per pip: the first `value` pips are 1004 and the rest up to the maximum are
    // 1003.
    EXPECT_EQ(panel->pip_images(), (std::vector<std::int32_t>{1004, 1004, 1004, 1003, 1003}));
    ASSERT_EQ(panel->pips().size(), 5u);
    // Pip i sits at x = 109 + 11 * i, with y going between 9 for even and 21 for odd indices; pip
    // 3 is at (142, 21).
    const float xs[] = {109, 120, 131, 142, 153};
    const float ys[] = {9, 21, 9, 21, 9};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(panel->pips()[i]->position, D3DXVECTOR2(xs[i], ys[i])) << i;
    EXPECT_EQ(Shown(*panel->number()), 3);
    EXPECT_EQ(panel->number()->position, D3DXVECTOR2(82.0f, 23.0f));
}

TEST_F(Panels, AnMpChangeClampsAndMakesThePipsAgain) {
    const auto panel = tavrin::pre_shared::create<mp_drawer_t>(harness.core(), 3, 5, true);
    const auto first = panel->pips()[0];
    // Setting the same pair again must leave the pips alone, hence the check that the first one is
    // still the same object.
    EXPECT_FALSE(panel->set(3, 5, false));
    EXPECT_EQ(panel->pips()[0], first);

    const std::size_t kept = harness.core().kept_alive.size();
    // The value is held to the new maximum, so 9 of 4 becomes 4 of 4 and four lit pips remain.
    // Below, a maximum of -3 counts as 0 and takes the value down with it.
    EXPECT_TRUE(panel->set(9, 4, false));
    EXPECT_EQ(panel->value(), 4);
    EXPECT_EQ(panel->pip_images(), (std::vector<std::int32_t>{1004, 1004, 1004, 1004}));
    // The old pips live to the end of the frame.
    EXPECT_EQ(harness.core().kept_alive.size(), kept + 5);

    EXPECT_TRUE(panel->set(2, -3, false));
    EXPECT_EQ(panel->value(), 0);
    EXPECT_EQ(panel->maximum(), 0);
    EXPECT_TRUE(panel->pips().empty());

    // Without a step the number still shows the first value; then it runs
    // toward the new one.
    panel->set(40, 50, false);
    EXPECT_EQ(Shown(*panel->number()), 3);
    for (int i = 0; i < 400 && panel->mp().moving(); ++i)
        harness.step(kStep);
    EXPECT_EQ(Shown(*panel->number()), 40);
}

TEST_F(Panels, APipFlashSwellsFadesAndIsGoneAfterThreeQuartersOfASecond) {
    const auto panel = tavrin::pre_shared::create<mp_drawer_t>(harness.core(), 3, 5, true);
    // The strong pointer returned by create() is dropped at once, so the flash lives only by the
    // core's ownership, and the weak pointer shows when the core lets it go.
    std::weak_ptr<flasher_t> weak =
        tavrin::pre_shared::create<flasher_t>(harness.core(), *panel, 3);
    ASSERT_FALSE(weak.expired());
    std::weak_ptr<tavrin::widget::image_box_t> image = weak.lock()->image();
    // The flash lies over pip 3, the first unlit one when 3 of 5 are lit.
    EXPECT_EQ(image.lock()->position, D3DXVECTOR2(142.0f, 21.0f));
    // 24 steps of 1/64 s: 0.375 s, half the time, c = sqrt(0.5).
    harness.steps(24, kStep);
    ASSERT_FALSE(weak.expired());
    // c is about 0.707, so the image has grown to about 3.12 times its size and faded to an
    // opacity of about 0.29.
    const double c = std::sqrt(0.5);
    EXPECT_FLOAT_EQ(image.lock()->scale.x, static_cast<float>(1.0 + 3.0 * c));
    EXPECT_DOUBLE_EQ(image.lock()->opacity, 1.0 - c);
    // 24 + 23 = 47 steps make 0.734375 s, just short of the end; the 48th reaches 0.75 s exactly.
    // Steps of 1/64 s add up without rounding, so the last step can be pinned down.
    harness.steps(23, kStep);
    EXPECT_FALSE(weak.expired());
    harness.step(kStep);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(image.expired());

    // The panel's own flash.
    const std::size_t owned = harness.core().owned_nodes.size();
    panel->mp_flash(0, harness.core());
    EXPECT_EQ(harness.core().owned_nodes.size(), owned + 1);
    harness.steps(48, kStep);
    EXPECT_EQ(harness.core().owned_nodes.size(), owned);
}

// --- TP ----------------------------------------------------------------------------------

TEST_F(Panels, TheTpNumberEndsLeftOfTheRightEdgeAndRunsToItsValue) {
    const auto panel = tavrin::pre_shared::create<tp_drawer_t>(harness.core(), 80, 100, true);
    EXPECT_EQ(Placed(*panel), D3DXVECTOR2(1280.0f, 10.0f));
    // The place is relative to the panel, which rests at x = 1280, so the number's anchor comes to
    // 1280 - 38 = 1242.
    EXPECT_EQ(panel->number()->position, D3DXVECTOR2(-38.0f, 24.0f));
    EXPECT_EQ(panel->number()->horizontal, 1);
    EXPECT_EQ(panel->number()->vertical, 1);
    EXPECT_EQ(Shown(*panel->number()), 80);

    EXPECT_FALSE(panel->set(80, 100));
    // 150 is cut to the maximum of 100 before it becomes the target. The displayed number stays at
    // 80 until the first step.
    EXPECT_TRUE(panel->set(150, 100));
    EXPECT_EQ(panel->tp().target(), 100);
    EXPECT_EQ(Shown(*panel->number()), 80);
    harness.step(kStep);
    EXPECT_GT(Shown(*panel->number()), 80);
    for (int i = 0; i < 400 && panel->tp().moving(); ++i)
        harness.step(kStep);
    EXPECT_EQ(Shown(*panel->number()), 100);

    panel->loss = 0.5;
    panel->update_loss();
    EXPECT_EQ(panel->number()->opacity, 0.5);
}

// --- DP ----------------------------------------------------------------------------------

struct dp_case_t {
    std::int32_t dp;
    std::int32_t stack;
};

TEST_F(Panels, TheDpRowsStackByTheBarCapacity) {
    // Capacity 10.
    const auto panel = Dp(30, 100);
    EXPECT_EQ(panel->capacity(), 10);
    // The stack is the index of the topmost row in use, (dp - 1) / capacity in whole numbers, with
    // 0 DP giving 0. A row that is exactly full does not open the next: 10 stays on row 0 and 11
    // goes to row 1.
    for (const dp_case_t& c :
         {dp_case_t{0, 0}, {1, 0}, {10, 0}, {11, 1}, {20, 1}, {25, 2}, {30, 2}}) {
        SCOPED_TRACE(c.dp);
        panel->set(c.dp, true);
        EXPECT_EQ(panel->stack(), c.stack);
        for (std::size_t i = 0; i < 3; ++i) {
            // Rows up to and including the stack index are shown, so row 0 is visible even at 0
            // DP. Segment i * 3 is the first of the three belonging to row i.
            const double alpha = static_cast<std::int32_t>(i) <= c.stack ? 1.0 : 0.0;
            EXPECT_EQ(panel->row(i)->opacity, alpha) << i;
            EXPECT_EQ(panel->segment(i * 3)->opacity, alpha) << i;
        }
        // The segments are given the whole DP count and not their share of it; each one's minimum
        // and maximum select the part it draws.
        EXPECT_EQ(panel->segment(4)->value, static_cast<double>(c.dp));
    }
}

TEST_F(Panels, TheDpRowsFanOutFromTheirBasePoint) {
    const auto panel = Dp(30, 100);
    panel->set(25, true);
    // With three rows up, each row lies 14 further left than the one before and 5 or 6 higher. The
    // third segment of a row shares the row's position.
    const D3DXVECTOR2 rows[] = {{91.0f, 22.0f}, {77.0f, 17.0f}, {63.0f, 11.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(panel->row(i)->position, rows[i]) << i;
        EXPECT_EQ(panel->segment(i * 3 + 2)->position, rows[i]) << i;
    }
    panel->set(11, true);
    // At 11 DP only two rows are up and row 0 starts from another point, (78, 20) instead of (91,
    // 22). A change of stack therefore moves rows that were already visible.
    EXPECT_EQ(panel->row(0)->position, D3DXVECTOR2(78.0f, 20.0f));
    EXPECT_EQ(panel->row(1)->position, D3DXVECTOR2(64.0f, 14.0f));
    // Segment k fills over [k cap / 3, (k + 1) cap / 3].
    const double ranges[9][2] = {{0, 3},   {3, 6},   {6, 10},  {10, 13}, {13, 16},
                                 {16, 20}, {20, 23}, {23, 26}, {26, 30}};
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(panel->segment(k)->minimum, ranges[k][0]) << k;
        EXPECT_EQ(panel->segment(k)->maximum, ranges[k][1]) << k;
    }
}

struct dp_number_case_t {
    std::int32_t maximum;
    std::int32_t scale;
    std::int32_t dp;
    std::int32_t shown;
};

TEST_F(Panels, TheDpNumberIsScaledByTheConfiguredScale) {
    // The number is dp * 100 / scale with the fraction cut: 40 at 50 shows 80, and 10 at 30 shows
    // 33. The DP is held to the maximum before scaling, so 99 of 60 at 100 shows 60. A scale of 0
    // counts as 100, which leaves 2 as 2.
    for (const dp_number_case_t& c : {dp_number_case_t{60, 50, 40, 80},
                                      {60, 30, 10, 33},
                                      {60, 100, 99, 60},
                                      {2, 0, 2, 2},
                                      {2, 0, 0, 0}}) {
        SCOPED_TRACE(c.scale);
        SCOPED_TRACE(c.dp);
        const auto panel = Dp(c.maximum, c.scale);
        panel->set(c.dp, true);
        EXPECT_EQ(Shown(*panel->number()), c.shown);
        EXPECT_EQ(panel->number()->number_record->suffix, 10);
        panel->suicide();
    }
    // A maximum under 3 keeps one DP of capacity.
    EXPECT_EQ(Dp(2, 0)->capacity(), 1);
    EXPECT_EQ(Dp(2, 0)->scale(), 100);
}

TEST_F(Panels, TheDpScaleComesFromTheConfigurationOr100) {
    // The scale is read from cell 42; when the cell is absent, 100 leaves the DP number unscaled.
    Config({{42, 30}});
    EXPECT_EQ(read_dp_scale(), 30);
    Config({});
    EXPECT_EQ(read_dp_scale(), 100);
    // Without deviltry records the maximum is 0.
    EXPECT_EQ(read_dp_maximum(), 0);
}

TEST_F(Panels, TheDpPanelSlidesInAndOutOnlyWhileOwned) {
    std::weak_ptr<dp_drawer_t> weak;
    {
        // The strong pointer is confined to this block. After it only the core owns the panel, so
        // `weak` can expire once the slide out is over.
        const auto panel = Dp(30, 100);
        weak = panel;
        EXPECT_EQ(Placed(*panel), D3DXVECTOR2(-300.0f, 50.0f));
        // Passing true puts the panel in place at once, with no step needed. The timer of -1 means
        // that no hiding is pending.
        panel->slide_in(true);
        EXPECT_EQ(Placed(*panel), D3DXVECTOR2(0.0f, 50.0f));
        EXPECT_EQ(panel->hide_timer, -1.0);
        panel->hide_timer = 0.1;
    }
    // 0.1 s later it slides out, and goes when it arrives.
    harness.steps(6, kStep);
    ASSERT_FALSE(weak.expired());
    EXPECT_GT(weak.lock()->hide_timer, 0.0);
    harness.step(kStep);
    EXPECT_EQ(weak.lock()->hide_timer, 0.0);
    // position() already gives the off-screen point in the step in which the timer runs out,
    // although the panel is still alive and has the slide ahead of it.
    EXPECT_EQ(weak.lock()->position(), D3DXVECTOR2(-300.0f, 50.0f));
    harness.steps(400, kStep);
    EXPECT_TRUE(weak.expired());

    const auto detached = Dp(30, 100);
    // Once detached from the core the panel has no owner, and slide_in() leaves it where it was.
    // Only the local pointer keeps it alive here.
    detached->detach();
    detached->slide_in(true);
    EXPECT_EQ(Placed(*detached), D3DXVECTOR2(-300.0f, 50.0f));
}

// --- Set-up ------------------------------------------------------------------------------

TEST_F(Panels, TheSetUpMakesThePlayerMpAndTpPanelsAndASecondReplacesThem) {
    // The two braced groups are the current values and the maxima, each in the order HP, MP, TP:
    // 35 of 40, 3 of 5 and 80 of 100.
    TheCockpit().setup(5, 9, {35.0, 3, 80}, {40.0, 5, 100}, 4, 5);
    // The copy keeps the first panel alive past the second setup(), so its address cannot be
    // reused and its owner can still be asked for.
    const std::shared_ptr<pc_drawer_t> player = TheCockpit().player_panel;
    ASSERT_NE(player, nullptr);
    ASSERT_NE(TheCockpit().mp_panel, nullptr);
    ASSERT_NE(TheCockpit().tp_panel, nullptr);
    EXPECT_EQ(player->hp().target(), 35);
    EXPECT_EQ(player->maximum(), 40);
    EXPECT_EQ(player->level, 9);
    EXPECT_EQ(TheCockpit().mp_panel->pip_images().size(), 5u);
    EXPECT_EQ(Shown(*TheCockpit().tp_panel->number()), 80);

    TheCockpit().setup(5, 10, {1.0, 1, 1}, {2.0, 2, 2}, 4, 5);
    EXPECT_NE(TheCockpit().player_panel, player);
    // The old player panel left the core.
    EXPECT_EQ(player->owner(), nullptr);
    EXPECT_EQ(TheCockpit().player_panel->level, 10);
}

}  // namespace
