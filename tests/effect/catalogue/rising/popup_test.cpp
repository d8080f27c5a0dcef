// The pop-up numbers and labels: the digits of a value and their cells in
// the digit sheet, the rows of the numbers 706 to 712, the scale by the
// camera distance, the large form, the two labels with their echoes and
// bounce, the row axis, kinds that show nothing, start delays and the
// curves. The fixture's camera looks from (0, 0, -10) at the origin: the
// row axis is +x and the distance 10 (scale 1).

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/rising/popup.h"
#include "effect/catalogue/rising/popup_curves.h"
#include "effect/catalogue/rising/rising_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_view.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/tracks.h"

using namespace tavrin::effect;
using efEffect::CPopup;
using efEffect::PopupKind;

namespace popup_test {

constexpr double kStep = 1.0 / 60.0;

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
constexpr float kDigitW = 0.84000003f * 0.93f;
constexpr float kDigitH = 1.0500001f * 0.93f;

class Popup : public rising_testing::rising_test {
protected:
    // The pop-up's billboards after its one step.
    std::vector<CBillboard*> made_by(const EffectRequest& request) {
        spawn(request);
        step(kStep);
        return billboards(8);
    }
    // The pop-ups registered.
    std::size_t popups() const { return effects_of<CPopup>().size(); }
};

// 123 in row 0: three digits along +x, 3 at +1.12, 2 at 0, 1 at -1.12 (3,
// 2, 1 from right to left), each a cell of the digit sheet, rising 1.5 √age
// and fading from 75 % of its 0.7 s; the pop-up ends in its first step.
TEST_F(Popup, OneTwoThreeMakesThreeDigitsFromRightToLeft) {
    spawn(number_request(708, 123));
    const std::vector<CPopup*> made = effects_of<CPopup>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->category, 16);
    EXPECT_EQ(made[0]->updateMask, 1u);
    EXPECT_EQ(made[0]->digit_count, 3u);
    EXPECT_EQ(made[0]->digits[0], 3);
    EXPECT_EQ(made[0]->digits[2], 1);
    EXPECT_EQ(made[0]->digits[3], -1);
    EXPECT_EQ(made[0]->magnitude, 0);
    EXPECT_TRUE(billboards(8).empty());

    step(kStep);
    EXPECT_EQ(popups(), 0u);
    const std::vector<CBillboard*> digits = billboards(8);
    ASSERT_EQ(digits.size(), 3u);
    const float x[3] = {1.12f, 0.0f, -1.12f};
    const int g[3] = {3, 2, 1};
    for (int i = 0; i < 3; ++i) {
        const CBillboard& b = *digits[static_cast<std::size_t>(i)];
        EXPECT_NEAR(b.base.position[0], x[i], 1e-6) << i;
        EXPECT_EQ(b.base.position[1], 0.0f);
        EXPECT_NEAR(b.base.position[2], 0.0f, 1e-6);
        EXPECT_FLOAT_EQ(b.base.uv[0], static_cast<float>(32 * g[i] + 1) / 320.0f);
        EXPECT_FLOAT_EQ(b.base.uv[2], static_cast<float>(32 * g[i] + 31) / 320.0f);
        EXPECT_FLOAT_EQ(b.base.uv[1], 1.0f / 192.0f);
        EXPECT_FLOAT_EQ(b.base.uv[3], 39.0f / 192.0f);
        EXPECT_EQ(b.base.size[0], kDigitW);
        EXPECT_EQ(b.base.size[1], kDigitH);
        EXPECT_EQ(b.base.colour, 0xFFFFFFFFu);
        EXPECT_EQ(b.lifetime, 0.7);
        EXPECT_EQ(b.depth_test, 0);
        EXPECT_EQ(texture_key(b), "bt_number");
        EXPECT_EQ(b.position_track.function, TrackRate3);
        EXPECT_EQ(curve_of(b.position_track.argument), curve_t(CurveRoot2));
        EXPECT_EQ(b.alpha_track.function, TrackFadeInHoldOut);
        EXPECT_EQ(b.alpha_track.first[0], 0.0f);
        EXPECT_EQ(b.alpha_track.second[0], 0.75f);
    }
    EXPECT_FLOAT_EQ(digits[0]->base.uv[0], 97.0f / 320.0f);
    EXPECT_FLOAT_EQ(digits[0]->base.uv[2], 127.0f / 320.0f);
    at(*digits[1], 0.25);
    EXPECT_NEAR(digits[1]->current.position[1], 0.75f, 1e-6);
    at(*digits[1], 0.6125);  // half way down from 0.525
    EXPECT_NEAR(digits[1]->current.colour >> 24, 127u, 1u);
}

// The digits of a value, least significant first; the unused places -1.
TEST_F(Popup, TheDigitsOfAValue) {
    struct row_t {
        std::int32_t value;
        std::vector<std::int32_t> digits;
    };
    const row_t rows[] = {
        {0, {0}},
        {-45, {5, 4}},
        {7, {7}},
        {1234567890, {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {INT_MAX, {7, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
        {INT_MIN, {8, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
    };
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (const row_t& row : rows) {
        CPopup popup(runtime, origin, row.value, PopupKind::Row0, false);
        ASSERT_EQ(popup.digit_count, row.digits.size()) << row.value;
        for (std::size_t i = 0; i < CPopup::kMaxDigits; ++i)
            EXPECT_EQ(popup.digits[i], i < row.digits.size() ? row.digits[i] : -1)
                << row.value << " place " << i;
        EXPECT_EQ(popup.magnitude, 0) << row.value;
        EXPECT_EQ(popup.next_digit, 0u);
    }
}

// Ten digits fill the row: the ones at +5.04, the billions at -5.04.
TEST_F(Popup, TenDigitsAndTheSmallestIntShowEveryPlace) {
    const std::vector<CBillboard*> digits = made_by(number_request(708, INT_MIN));
    ASSERT_EQ(digits.size(), 10u);
    EXPECT_NEAR(digits[0]->base.position[0], 9 * 0.56f, 1e-5);
    EXPECT_NEAR(digits[9]->base.position[0], -9 * 0.56f, 1e-5);
    // 2147483648: the last made is the 2.
    EXPECT_FLOAT_EQ(digits[9]->base.uv[0], 65.0f / 320.0f);
}

// The numbers' colour rows: the v span of row r is (40 r + 1) / 192 to
// (40 r + 39) / 192; row 4 (32 pixels high) ends at the sheet's bottom.
TEST_F(Popup, TheNumbersPickTheirRows) {
    struct row_t {
        std::int32_t number;
        std::int32_t row;
    };
    const row_t rows[] = {{706, 0}, {707, 3}, {708, 0}, {709, 1}, {710, 2}, {711, 3}, {712, 4}};
    for (const row_t& row : rows) {
        const std::vector<CBillboard*> digits = made_by(number_request(row.number, 5));
        ASSERT_EQ(digits.size(), 1u) << row.number;
        const std::int32_t m = 40 * row.row;
        EXPECT_FLOAT_EQ(digits[0]->base.uv[1], static_cast<float>(m + 1) / 192.0f) << row.number;
        EXPECT_FLOAT_EQ(digits[0]->base.uv[3],
                        static_cast<float>(m + (row.row == 4 ? 32 : 39)) / 192.0f)
            << row.number;
        EXPECT_FLOAT_EQ(digits[0]->base.uv[0], 161.0f / 320.0f);
        ClearAllEffects(runtime);
    }
    const std::vector<CBillboard*> last = made_by(number_request(712, 1));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0]->base.uv[3], 1.0f);
}

// The scale follows the camera beyond distance 40: 1 (1.5 large) at 30,
// 2 (3 large) at 80.
TEST_F(Popup, TheScaleFollowsTheCameraDistance) {
    struct row_t {
        float distance;
        bool large;
        float a;
    };
    const row_t rows[] = {{30.0f, false, 1.0f},
                          {30.0f, true, 1.5f},
                          {40.0f, false, 1.0f},
                          {80.0f, false, 2.0f},
                          {80.0f, true, 3.0f}};
    for (const row_t& row : rows) {
        look_from(0.0f, 0.0f, -row.distance);
        const std::vector<CBillboard*> digits = made_by(number_request(708, 42, row.large));
        ASSERT_EQ(digits.size(), 2u);
        const float w = row.a * 0.84000003f * 0.93f;
        const float grow = row.large ? 3.0f : 1.0f;
        EXPECT_NEAR(digits[0]->base.size[0], grow * w, 1e-5) << row.distance;
        EXPECT_NEAR(digits[0]->base.position[0], 0.56f * row.a, 1e-5) << row.distance;
        EXPECT_NEAR(digits[1]->base.position[0], -0.56f * row.a, 1e-5) << row.distance;
        ClearAllEffects(runtime);
    }
}

// Large digits sit 0.75 a higher at three times the size, come down to it
// by 20 % of the life along (x / 0.2)², fade in over that time and do not
// rise.
TEST_F(Popup, LargeDigitsShrinkToTheirSizeAndDoNotRise) {
    const std::vector<CBillboard*> digits = made_by(number_request(709, 8, true));
    ASSERT_EQ(digits.size(), 1u);
    CBillboard& b = *digits[0];
    const float w = 1.5f * 0.84000003f * 0.93f;
    const float h = 1.5f * 1.0500001f * 0.93f;
    EXPECT_FLOAT_EQ(b.base.size[0], 3.0f * w);
    EXPECT_FLOAT_EQ(b.base.size[1], 3.0f * h);
    EXPECT_FLOAT_EQ(b.base.position[1], 0.75f * 1.5f);
    EXPECT_EQ(b.position_track.function, TrackDefault);
    EXPECT_EQ(b.size_track.function, TrackLerp2);
    EXPECT_EQ(curve_of(b.size_track.argument), curve_t(CurvePopEaseIn));
    EXPECT_EQ(b.alpha_track.first[0], 0.2f);
    at(b, 0.07);  // 10 % of the life: a quarter of the way
    EXPECT_NEAR(b.current.size[0], 3.0f * w - 0.25f * 2.0f * w, 1e-5);
    EXPECT_NEAR(b.current.colour >> 24, 127u, 1u);
    for (double t : {0.14, 0.3, 0.69}) {
        at(b, t);
        EXPECT_NEAR(b.current.size[0], w, 1e-5) << t;
        EXPECT_NEAR(b.current.size[1], h, 1e-5) << t;
        EXPECT_FLOAT_EQ(b.current.position[1], 0.75f * 1.5f) << t;
    }
}

// The miss label: one echo; the level-up label: two, 0.36 s and 0.46 s
// after it, where the label comes to rest, twice its size at the end.
TEST_F(Popup, TheLabelsAndTheirEchoes) {
    struct row_t {
        std::int32_t number;
        const char* key;
        std::size_t echoes;
    };
    const row_t rows[] = {{704, "bt_miss", 1}, {705, "b_lvup", 2}};
    for (const row_t& row : rows) {
        const std::vector<CBillboard*> made = made_by(request_of(row.number, 1.0f, 0.0f, 2.0f));
        ASSERT_EQ(made.size(), 1 + row.echoes) << row.number;
        const CBillboard& label = *made[0];
        EXPECT_EQ(lower(texture_key(label)), row.key);
        EXPECT_EQ(label.lifetime, 1.2);
        EXPECT_EQ(label.base.size[0], 1.75f);
        EXPECT_EQ(label.base.size[1], 0.875f);
        EXPECT_EQ(label.base.position[1], 2.0f);
        EXPECT_EQ(label.depth_test, 0);
        EXPECT_EQ(label.alpha_track.second[0], 0.8f);
        for (std::size_t j = 0; j < row.echoes; ++j) {
            const CBillboard& echo = *made[1 + j];
            EXPECT_EQ(lower(texture_key(echo)), row.key);
            EXPECT_EQ(echo.base.colour, 0x28FFFFFFu);
            EXPECT_EQ(echo.base.position[1], 3.5f);
            EXPECT_EQ(echo.base.size[0], 3.5f);
            EXPECT_EQ(echo.base.size[1], 1.75f);
            EXPECT_EQ(echo.lifetime, 0.5);
            EXPECT_DOUBLE_EQ(echo.time, -0.36 - 0.1 * static_cast<double>(j));
            EXPECT_EQ(echo.size_track.first[0], 7.0f);
            EXPECT_EQ(echo.size_track.first[1], 3.5f);
            EXPECT_EQ(curve_of(echo.size_track.argument), curve_t(CurveRoot2));
            EXPECT_EQ(echo.alpha_track.second[0], 0.5f);
            EXPECT_EQ(echo.depth_test, 0);
        }
        ClearAllEffects(runtime);
    }
}

// The label jumps to 3 a within 0.15 s, drops to 1.5 a at 0.3 s, bounces
// to 2.25 a at 0.4 s and rests at 1.5 a from 0.5 s; it doubles its size
// over the first 30 % of its life.
TEST_F(Popup, TheLabelBouncesAndGrows) {
    look_from(0.0f, 0.0f, -60.0f);  // a = 1.5, s = 3.9375
    const std::vector<CBillboard*> made = made_by(request_of(705));
    ASSERT_EQ(made.size(), 3u);
    CBillboard& label = *made[0];
    const float s = 60.0f / 40.0f * 2.625f;
    EXPECT_FLOAT_EQ(label.base.size[0], s / 2.0f);
    struct row_t {
        double age;
        float rise;
    };
    const row_t rows[] = {{0.0, 0.0f},  {0.15, 3.0f}, {0.3, 1.5f},
                          {0.4, 2.25f}, {0.5, 1.5f},  {1.1, 1.5f}};
    for (const row_t& row : rows) {
        at(label, row.age);
        EXPECT_NEAR(label.current.position[1], row.rise * 1.5f, 1e-5) << row.age;
    }
    at(label, 0.18);
    EXPECT_NEAR(label.current.size[0], 0.75f * s, 1e-5);
    at(label, 0.36);
    EXPECT_NEAR(label.current.size[0], s, 1e-5);
    EXPECT_NEAR(label.current.size[1], s / 2.0f, 1e-5);
    EXPECT_NEAR(made[1]->base.position[1], 1.5f * 1.5f, 1e-6);
}

// Kinds 5 to 9 and above 11 show nothing, and the pop-up ends in its first
// step.
TEST_F(Popup, OtherKindsShowNothingAndEnd) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    for (std::int32_t kind : {5, 9, 12, -1}) {
        new CPopup(runtime, origin, 77, static_cast<PopupKind>(kind), false);
        new CPopup(runtime, origin, static_cast<PopupKind>(kind));
        EXPECT_EQ(popups(), 2u);
        step(kStep);
        EXPECT_EQ(popups(), 0u) << kind;
        EXPECT_TRUE(all_billboards().empty()) << kind;
    }
}

// A start delay holds the digits back; the step it ends in makes them.
TEST_F(Popup, AStartDelayPostponesTheDigits) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    auto* popup = new CPopup(runtime, origin, 12, PopupKind::Row2, false);
    popup->time = -0.09;
    for (int i = 0; i < 5; ++i)
        step(kStep);
    EXPECT_EQ(popups(), 1u);
    EXPECT_TRUE(billboards(8).empty());
    step(kStep);
    EXPECT_EQ(popups(), 0u);
    EXPECT_EQ(billboards(8).size(), 2u);
}

// Made while the group-2 flag is set, the pop-up and its digits run in
// group 2.
TEST_F(Popup, InsideTheGroupTwoScopeItsDigitsJoinGroupTwo) {
    runtime.spawn_scope = 1;
    spawn(number_request(710, 3));
    runtime.spawn_scope = 0;
    ASSERT_EQ(popups(), 1u);
    EXPECT_EQ(effects_of<CPopup>()[0]->updateMask, 2u);
    step(kStep);
    ASSERT_EQ(billboards(8).size(), 1u);
    EXPECT_EQ(billboards(8)[0]->update_group, 2u);
}

// The row axis runs left to right across the screen, (dz, 0, -dx) / h; a
// view straight down takes +x.
TEST_F(Popup, TheRowAxisRunsAcrossTheScreen) {
    struct row_t {
        float eye[3];
        float axis[3];
    };
    const row_t rows[] = {
        {{0.0f, 0.0f, -10.0f}, {1.0f, 0.0f, 0.0f}},  {{0.0f, 3.0f, 10.0f}, {-1.0f, 0.0f, 0.0f}},
        {{-10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}, {{10.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{-6.0f, 2.0f, -8.0f}, {0.8f, 0.0f, -0.6f}}, {{6.0f, 0.0f, 8.0f}, {-0.8f, 0.0f, 0.6f}},
    };
    for (const row_t& row : rows) {
        look_from(row.eye[0], row.eye[1], row.eye[2]);
        float axis[3];
        efEffect::PopupRowAxis(runtime.view, axis);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(axis[k], row.axis[k], 1e-5) << row.eye[0] << "," << row.eye[2];
    }
    look_from(0.0f, 10.0f, 0.0f, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    float axis[3];
    efEffect::PopupRowAxis(runtime.view, axis);
    EXPECT_EQ(axis[0], 1.0f);
    EXPECT_EQ(axis[2], 0.0f);
    const std::vector<CBillboard*> digits = made_by(number_request(708, 10));
    ASSERT_EQ(digits.size(), 2u);
    for (const CBillboard* b : digits) {
        for (float v : b->base.position)
            EXPECT_FALSE(std::isnan(v));
    }
    EXPECT_NEAR(digits[0]->base.position[0], 0.56f, 1e-6);
}

// Deleting a registered pop-up leaves the registry as the base does.
TEST_F(Popup, DeletingItLeavesTheRegistry) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    auto* popup = new CPopup(runtime, origin, PopupKind::Miss);
    const std::int32_t before = runtime.EffectLiveCount[16];
    const std::int32_t slot = popup->index;
    delete popup;
    EXPECT_EQ(runtime.EffectLiveCount[16], before - 1);
    EXPECT_EQ(runtime.effects[slot], nullptr);
}

TEST(PopupCurves, ValuesAlongTheirInputs) {
    const float r = std::sqrt(0.5f);
    struct row_t {
        float (*curve)(double);
        double x;
        float value;
    };
    const row_t rows[] = {
        {CurvePopBounce, 0.0, 0.0f},  {CurvePopBounce, 0.075, r},
        {CurvePopBounce, 0.15, 1.0f}, {CurvePopBounce, 0.225, 0.5f + 0.5f * r},
        {CurvePopBounce, 0.3, 0.5f},  {CurvePopBounce, 0.35, 0.5f + 0.25f * r},
        {CurvePopBounce, 0.4, 0.75f}, {CurvePopBounce, 0.5, 0.5f},
        {CurvePopBounce, 3.0, 0.5f},  {CurvePopRamp, 0.0, 0.0f},
        {CurvePopRamp, 0.15, 0.5f},   {CurvePopRamp, 0.3, 1.0f},
        {CurvePopRamp, 2.0, 1.0f},    {CurvePopEaseIn, 0.0, 0.0f},
        {CurvePopEaseIn, 0.1, 0.25f}, {CurvePopEaseIn, 0.2, 1.0f},
        {CurvePopEaseIn, 1.0, 1.0f},
    };
    for (const row_t& row : rows)
        EXPECT_NEAR(row.curve(row.x), row.value, 1e-6) << row.x;
    EXPECT_EQ(CurvePopEaseIn(std::nan("")), 1.0f);
}

}  // namespace popup_test
