// The drawing parameters of a puppet: the influence lists and their
// products, the alpha byte and visibility, the camera pull, the published
// placement and the colour inversion requests.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "device/texture/view_snapshot.h"
#include "puppet_fixture.h"

namespace render_param_test {

using puppet_testing::PuppetWorld;
using tavrin::puppet::implement_t;

// As an argument of set_pull, NaN leaves the value stored for that argument alone; as a list entry
// it is bad input that must not reach the result.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A view of a 1280 x 720 viewport with identity matrices and the eye at
// `eye`.
tavrin::graphic::view_t View(D3DXVECTOR3 eye = D3DXVECTOR3(0.0f, 0.0f, -100.0f)) {
    // With identity matrices a world z is also the projected depth, which the depth key test
    // counts on. The default eye, 100 units away, is well beyond the five units at which the pull
    // stops.
    tavrin::graphic::view_t view;
    view.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXMatrixIdentity(&view.view);
    D3DXMatrixIdentity(&view.projection);
    D3DXMatrixIdentity(&view.identity);
    view.eye = eye;
    return view;
}

// Each test gets its own puppet whose holder records the last transform and counts them, so a test
// can compare the fields prepare works out with what actually reached the holder.
class RenderParam : public ::testing::Test {
protected:
    void SetUp() override {
        puppet = world.Make('S');
        // A borrowed pointer that the fixture never deletes. If it is null, the fatal assertion in
        // SetUp keeps the test body from running and dereferencing it.
        holder = world.last;
        ASSERT_NE(holder, nullptr);
    }
    implement_t& impl() { return puppet->implement(); }
    void Prepare(const tavrin::graphic::view_t& view = View()) { impl().prepare(view); }

    // Declared before the puppet, so it is destroyed after the fixture's handle to the puppet is
    // gone.
    PuppetWorld world;
    std::shared_ptr<tavrin::puppet::puppet_t> puppet;
    puppet_testing::RecordingHolder* holder = nullptr;
};

TEST_F(RenderParam, AlphaFactorsMultiplyAndEndWithTheirHandles) {
    std::shared_ptr<double> a = impl().add_alpha(0.5);
    std::shared_ptr<double> b = impl().add_alpha(0.5);
    EXPECT_EQ(impl().alpha_factors->counter, 3u);
    Prepare();
    EXPECT_FLOAT_EQ(impl().alpha, 0.25f);
    // 255 x 0.25 + 0.5 truncated.
    EXPECT_EQ(impl().alpha_byte, 64);
    EXPECT_EQ(holder->last_transform.colour >> 24, 64u);
    // The returned handle is what keeps a factor in the product. With one gone, prepare finds 0.5
    // alone; with both gone the product is 1 again and the list itself is dropped.
    a.reset();
    Prepare();
    EXPECT_FLOAT_EQ(impl().alpha, 0.5f);
    b.reset();
    Prepare();
    EXPECT_FLOAT_EQ(impl().alpha, 1.0f);
    EXPECT_EQ(impl().alpha_factors, nullptr);
}

TEST_F(RenderParam, ColourFactorsMultiplyByChannel) {
    const auto red = impl().add_colour(D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
    const auto half = impl().add_colour(D3DXCOLOR(0.5f, 1.0f, 1.0f, 1.0f));
    Prepare();
    // Red is 1 x 0.5, and 255 x 0.5 + 0.5 truncates to 0x80; green and blue are 0 x 1 and stay 0.
    EXPECT_EQ(impl().colour, 0xFF800000u);
    EXPECT_EQ(holder->last_transform.colour, 0xFF800000u);
}

TEST_F(RenderParam, ChannelsOfNaNOrHugeFactorsConvertSaturating) {
    const auto odd = impl().add_colour(D3DXCOLOR(kNaN, 1e30f, -1e30f, 1.0f));
    Prepare();
    // NaN becomes 0, 1e30 becomes 255 and -1e30 becomes 0. Converting such floats straight to an
    // integer would be undefined in C++, so they have to be limited first.
    EXPECT_EQ(impl().colour, 0xFF00FF00u);
    const auto negative = impl().add_alpha(-1e300);
    Prepare();
    EXPECT_EQ(impl().alpha_byte, 0);
}

TEST_F(RenderParam, BrightnessScalesTheChannelsAndKeepsTheAlpha) {
    const auto dim = impl().add_brightness(0.5f);
    Prepare();
    // 255 x 0.5 + 0.5 truncated.
    EXPECT_EQ(holder->last_transform.colour, 0xFF808080u);
    *dim = 0.0f;
    // The new value was written through the handle, with no second add, and the next prepare picks
    // it up.
    Prepare();
    EXPECT_EQ(holder->last_transform.colour, 0xFF000000u);
}

TEST_F(RenderParam, AnAlphaOfZeroPreparesOnceMoreThenStops) {
    Prepare();
    ASSERT_TRUE(impl().visible);
    const int shown = holder->transforms;
    const auto gone = impl().add_alpha(0.0);
    Prepare();
    EXPECT_FALSE(impl().visible);
    EXPECT_EQ(impl().alpha_byte, 0);
    // The one extra transform carries the zero alpha to the holder, which would otherwise keep its
    // last visible colour. The prepares after it hand over nothing until the product is above 0
    // again.
    EXPECT_EQ(holder->transforms, shown + 1);
    EXPECT_EQ(holder->last_transform.colour >> 24, 0u);
    Prepare();
    Prepare();
    EXPECT_EQ(holder->transforms, shown + 1);
    *gone = 1.0;
    Prepare();
    EXPECT_EQ(holder->transforms, shown + 2);
}

TEST_F(RenderParam, PullOverridesTakeTheLargestAndOffsetsAdd) {
    struct pull_case_t {
        std::vector<float> overrides;
        std::vector<float> offsets;
        float pull;
    };
    // Live overrides replace the base pull of 1 and the largest wins; offsets are added to it. So
    // 1 + 0.5 + 0.25 gives 1.75 with the NaN skipped, and 1 - 4 is raised to 0.
    const pull_case_t cases[] = {
        {{}, {}, 1.0f},       // the base pull
        {{-3.0f}, {}, 0.0f},  // counts as 0 and hides the base
        {{kNaN}, {}, 1.0f},   // ignored
        {{kNaN, 2.5f}, {}, 2.5f}, {{0.5f, 2.0f}, {}, 2.0f}, {{}, {0.5f, kNaN, 0.25f}, 1.75f},
        {{}, {-4.0f}, 0.0f},  // never below 0
    };
    for (const pull_case_t& c : cases) {
        std::vector<std::shared_ptr<float>> keep;
        for (const float v : c.overrides)
            keep.push_back(impl().add_pull_override(v));
        for (const float v : c.offsets)
            keep.push_back(impl().add_pull_offset(v));
        impl().update_pull();
        EXPECT_FLOAT_EQ(impl().pull, c.pull) << c.overrides.size() << " " << c.offsets.size();
        // All cases share one puppet, so the handles must go before the next case. The update that
        // follows finds no live entry and frees both lists.
        keep.clear();
        impl().update_pull();
        EXPECT_EQ(impl().pull_overrides, nullptr);
        EXPECT_EQ(impl().pull_offsets, nullptr);
    }
}

TEST_F(RenderParam, SetPullPrefersTheSequencePull) {
    impl().set_pull(2.0f, kNaN);
    EXPECT_FLOAT_EQ(impl().pull, 2.0f);
    EXPECT_FLOAT_EQ(impl().published_pull, 0.0f);
    impl().sequence_pull = 0.5f;
    // The NaN keeps the base pull at 2, yet the pull in force is 0.5, because a sequence pull that
    // is set wins over the base.
    impl().set_pull(kNaN, 1.0f);
    EXPECT_FLOAT_EQ(impl().base_pull, 2.0f);
    EXPECT_FLOAT_EQ(impl().pull, 0.5f);
    EXPECT_FLOAT_EQ(impl().published_pull, 1.0f);
}

TEST_F(RenderParam, ThePullMovesTheDrawingTowardTheEyeAndShrinksItAlike) {
    impl().set_pull(2.0f, kNaN);
    impl().position[1] = 0.5f;
    // The eye is level with the puppet, so the pull acts along z only.
    Prepare(View(D3DXVECTOR3(0.0f, 0.5f, -20.0f)));
    // d = 1 x 2 - 0.5 = 1.5 of a distance of 20.
    const float ratio = 18.5f / 20.0f;
    EXPECT_FLOAT_EQ(holder->last_transform.position[1], 0.5f);
    EXPECT_NEAR(holder->last_transform.position[2], -1.5f, 1e-5f);
    // Moving 1.5 nearer leaves 18.5 of 20 units, and the scale shrinks by the same 0.925. Size
    // over distance stays 1/20, so the drawing does not look larger.
    EXPECT_FLOAT_EQ(holder->last_transform.scale[0], ratio);
    EXPECT_FLOAT_EQ(holder->last_transform.scale[1], ratio);
    // The world position itself is not pulled.
    EXPECT_FLOAT_EQ(impl().world_position[2], 0.0f);
}

TEST_F(RenderParam, ThePullStopsFiveUnitsFromTheEye) {
    impl().set_pull(10.0f, kNaN);
    Prepare(View(D3DXVECTOR3(0.0f, 0.0f, -8.0f)));
    // The eye is 8 units away, so at most 3 of the 10 asked for are used and the scale becomes
    // 5/8.
    EXPECT_NEAR(holder->last_transform.position[2], -3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(holder->last_transform.scale[0], 5.0f / 8.0f);
    // Within five units nothing moves.
    Prepare(View(D3DXVECTOR3(0.0f, 0.0f, -4.0f)));
    EXPECT_FLOAT_EQ(holder->last_transform.position[2], 0.0f);
    EXPECT_FLOAT_EQ(holder->last_transform.scale[0], 1.0f);
}

TEST_F(RenderParam, ThePlacementIsPublishedWhileThePublishedPullIsSet) {
    impl().set_pull(0.0f, kNaN);
    impl().position[0] = 2.0f;
    impl().position[1] = 1.0f;
    impl().origin[2] = 3.0f;
    impl().hscale = 2.0f;
    Prepare();
    EXPECT_FALSE(impl().has_params());
    impl().set_pull(0.0f, 3.0f);
    // The eye stands 20 units in front of the world position. Pulling by 2 leaves 18, so z goes
    // from 3 to 1 and both scales are multiplied by 0.9.
    Prepare(View(D3DXVECTOR3(4.0f, 1.0f, -17.0f)));
    ASSERT_TRUE(impl().has_params());
    float position[3];
    float hs = 0.0f;
    float vs = 0.0f;
    impl().get_params(position, hs, vs);
    // World (4, 1, 3); d = (3 + 0) x 1 - 1 = 2 of a distance of 20.
    EXPECT_NEAR(position[0], 4.0f, 1e-5f);
    EXPECT_NEAR(position[2], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(hs, 2.0f * 0.9f);
    EXPECT_FLOAT_EQ(vs, 0.9f);
    // A published pull of 0 turns publishing off, while the NaN leaves the base pull as it is.
    impl().set_pull(kNaN, 0.0f);
    Prepare();
    EXPECT_FALSE(impl().has_params());
}

TEST_F(RenderParam, TheNewestLiveInversionRequestDecides) {
    EXPECT_FALSE(impl().is_inverted());
    auto on = std::make_shared<bool>(true);
    auto off = std::make_shared<bool>(false);
    impl().add_invert(on);
    impl().add_invert(off);
    impl().add_invert(std::weak_ptr<bool>());
    EXPECT_EQ(impl().inverts.size(), 2u);
    EXPECT_FALSE(impl().is_inverted());
    // The list does not own the requests. Once the newest has expired, the next older live one
    // decides.
    off.reset();
    EXPECT_TRUE(impl().is_inverted());
    EXPECT_EQ(impl().invert_handles().size(), 1u);
    on.reset();
    EXPECT_FALSE(impl().is_inverted());
    // Asking is_inverted also removed the expired entries, so nobody has to take a request back.
    EXPECT_TRUE(impl().inverts.empty());
}

TEST_F(RenderParam, MergedInversionsCanBeDeduplicated) {
    auto a = std::make_shared<bool>(true);
    auto b = std::make_shared<bool>(false);
    impl().add_invert(a);
    const std::uint32_t counted = impl().inverts_counter;
    // Without deduplication all three handles are appended, 1 + 3 = 4, but the counter rises once
    // for the call and not once for each handle.
    impl().merge_inverts({a, b, a}, false);
    EXPECT_EQ(impl().inverts.size(), 4u);
    EXPECT_EQ(impl().inverts_counter, counted + 1);
    impl().merge_inverts({b}, true);
    // The list a, a, b, a with b added shrinks to a, b: the first place of each handle is kept.
    ASSERT_EQ(impl().invert_handles().size(), 2u);
    EXPECT_EQ(impl().invert_handles()[0], a);
    EXPECT_EQ(impl().invert_handles()[1], b);
    // Nothing live to add counts nothing.
    impl().merge_inverts({std::weak_ptr<bool>()}, false);
    EXPECT_EQ(impl().inverts_counter, counted + 2);
}

TEST_F(RenderParam, TheDepthKeyFollowsTheProjectedDepth) {
    impl().origin[2] = 0.25f;
    Prepare();
    EXPECT_FLOAT_EQ(impl().order, 0.25f);
}

TEST_F(RenderParam, RenderHandsTheHolderTheAlphaByte) {
    const auto half = impl().add_alpha(0.5);
    // The alpha byte is worked out in prepare, so it has to run before render: 255 x 0.5 + 0.5
    // gives 128.
    Prepare();
    impl().render(tavrin::render::context_t{});
    EXPECT_EQ(holder->last_opacity, 128u);
}

}  // namespace render_param_test
