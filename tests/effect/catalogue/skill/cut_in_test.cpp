// The cut-in pictures: their names, the factory's cut-ins (mirroring, the
// group-2 flag), the slash sequence's end, the trail shifts, and the draw
// on the recording device (states and the 2D depth put back, the flash
// pass, nothing without opacity or picture).

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_color_fill.h"
#include "device/gfx/recording.h"
#include "effect/catalogue/skill/skill.h"
#include "effect/catalogue/skill/skill_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace cut_in_test {

class CutIn : public skill_testing::skill_test {
protected:
    static EffectRequest request_of(std::int32_t number, float p1, float p2, float angle) {
        EffectRequest request;
        request.number = number;
        request.scale[0] = 1.0f;
        request.rotation[0] = angle;
        request.set_param1(p1);
        request.param2 = p2;
        return request;
    }

    efEffect::CCutIn* only_cut_in() const {
        const auto all = effects_of<efEffect::CCutIn>();
        return all.size() == 1 ? all[0] : nullptr;
    }

    // The quads drawn since the calls were cleared, with their vertices.
    std::vector<gfx::RecordedCall> quads() const {
        std::vector<gfx::RecordedCall> out;
        for (const gfx::RecordedCall& call : recorder_.Calls()) {
            if (call.name == "DrawPrimitiveUP")
                out.push_back(call);
        }
        return out;
    }

    std::uint32_t render_state(D3DRENDERSTATETYPE state) const {
        std::uint32_t value = 0;
        g_D3DApplication->device->GetRenderState(state, &value);
        return value;
    }
    std::uint32_t colour_op() const {
        std::uint32_t value = 0;
        g_D3DApplication->device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
        return value;
    }
};

struct name_case_t {
    std::int32_t picture;
    std::int32_t letter;
    const char* name;
};

TEST_F(CutIn, PictureNamesTakeTheirWidthAndLetter) {
    const name_case_t cases[] = {
        {7, 0, "effect\\cutin07a"},      {123, 2, "effect\\cutin123c"},
        {1234, -1, "effect\\cut1234"},   {5, 1, "effect\\cutin05b"},
        {7, -1, "effect\\cut007"},       {999, -1, "effect\\cut999"},
        {1000, 0, "effect\\cutin1000a"}, {99, 25, "effect\\cutin99z"},
    };
    for (const name_case_t& c : cases)
        EXPECT_EQ(CutInPictureName(c.picture, c.letter), c.name) << c.picture << " " << c.letter;
    // The second picture always takes a letter, whatever its index.
    EXPECT_EQ(CutInSecondName(12, 0), "effect\\cutin12a");
    EXPECT_EQ(CutInSecondName(12, -1), "effect\\cutin12`");
    EXPECT_EQ(CutInSecondName(120, 1), "effect\\cutin120b");
}

TEST_F(CutIn, RequestValuesBecomeWholeNumbersCheckedly) {
    EXPECT_EQ(WholeFromValue(-0.5), 0);
    EXPECT_EQ(WholeFromValue(-1.0), -1);
    EXPECT_EQ(WholeFromValue(7.9), 7);
    EXPECT_EQ(WholeFromValue(std::nan("")), 0);
    EXPECT_EQ(WholeFromValue(HUGE_VAL), 0);
    EXPECT_EQ(WholeFromValue(-HUGE_VAL), 0);
    EXPECT_EQ(WholeFromValue(1e12), 2147483647);
}

// 674: letter 0 and the second picture from p2; mirrored only when the
// angle's integer part is negative; in update group 2 with the caller's
// flag given back.
TEST_F(CutIn, NumberSixSevenFourMirrorsByTheWholeAngle) {
    for (const std::uint8_t caller : {0, 1}) {
        for (const float angle : {-0.5f, -1.0f, 0.75f}) {
            runtime.spawn_scope = caller;
            EXPECT_FALSE(SpawnEffect(runtime, request_of(674, 7.0f, 12.0f, angle)));
            EXPECT_EQ(runtime.spawn_scope, caller);
            efEffect::CCutIn* const cut = only_cut_in();
            ASSERT_NE(cut, nullptr);
            EXPECT_EQ(cut->mirror, angle <= -1.0f ? 1 : 0) << angle;
            EXPECT_EQ(cut->updateMask, 2u);
            EXPECT_EQ(cut->category, 8);
            EXPECT_TRUE(cut->first_picture);
            EXPECT_TRUE(cut->second_picture);
            EXPECT_TRUE(cut->segments.empty());
            ClearAllEffects(runtime);
        }
    }
}

// 406 and 607 spawn through SpawnCutIn: no second picture, the scale pair
// from the request, the sounds by the flag; NaN or infinite values count 0.
TEST_F(CutIn, SpawnedCutInsTakeTheirSoundsAndRestoreTheFlag) {
    EffectRequest quiet = request_of(406, 7.0f, 0.0f, -2.0f);
    quiet.scale[0] = 1.5f;
    runtime.spawn_scope = 0;
    EXPECT_FALSE(SpawnEffect(runtime, quiet));
    EXPECT_EQ(runtime.spawn_scope, 0);
    efEffect::CCutIn* cut = only_cut_in();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->updateMask, 2u);
    EXPECT_EQ(cut->mirror, 1);
    EXPECT_FALSE(cut->second_picture);
    EXPECT_EQ(cut->first_scale_trail[9][0], 1.5f);
    EXPECT_EQ(cut->first_scale_trail[0][1], 1.5f);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef720"}));
    ClearAllEffects(runtime);

    sounds.clear();
    timed.clear();
    runtime.spawn_scope = 1;
    EffectRequest loud = request_of(607, 7.0f, 0.0f, std::nanf(""));
    EXPECT_FALSE(SpawnEffect(runtime, loud));
    EXPECT_EQ(runtime.spawn_scope, 1);
    cut = only_cut_in();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->mirror, 0);
    EXPECT_TRUE(cut->first_picture);
    runtime.spawn_scope = 0;
    for (int i = 0; i < 70; ++i)
        step(1.0 / 60.0);
    EXPECT_EQ(timed.size(), 3u);
    ASSERT_GE(timed.size(), 1u);
    EXPECT_EQ(timed[0].first, u"ef70z2");
    for (std::size_t i = 1; i < timed.size(); ++i)
        EXPECT_NEAR(timed[i].second, 0.9, 1e-9) << i;
}

// 557: the slash sequence of picture 10 reports the end in the first update
// at or after 1.8 s; 559 with picture 7 stands still past 100 s.
TEST_F(CutIn, SlashEndsAtOnePointEightPlainLivesOn) {
    EXPECT_FALSE(SpawnEffect(runtime, request_of(557, 0.0f, 0.0f, 0.0f)));
    efEffect::CCutIn* const slash = only_cut_in();
    ASSERT_NE(slash, nullptr);
    ASSERT_EQ(slash->segments.size(), 4u);
    EXPECT_EQ(slash->updateMask, 1u);
    EXPECT_EQ(slash->first_scale[0], 1.25f);
    EXPECT_EQ(slash->first_offset[0], 30.0f);
    EXPECT_TRUE(slash->planes[0] && slash->planes[1]);
    EXPECT_EQ(keyed("effect06").size(), 1u);
    double last = 0.0;
    double seen = 0.0;
    for (int i = 0; i < 200 && alive(slash); ++i) {
        seen = last;
        step(i == 0 ? 0.0 : 1.0 / 60.0);
        last = alive(slash) ? slash->time : last + 1.0 / 60.0;
    }
    EXPECT_FALSE(alive(slash));
    EXPECT_GE(last, 1.8);
    EXPECT_LT(seen, 1.8);

    EXPECT_FALSE(SpawnEffect(runtime, request_of(559, 7.0f, 0.0f, 0.0f)));
    efEffect::CCutIn* const plain = only_cut_in();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->first_picture);
    for (int i = 0; i < 102; ++i)
        step(i == 0 ? 0.0 : 1.0);
    EXPECT_TRUE(alive(plain));
    EXPECT_GT(plain->time, 100.0);
}

// The slash keys: the first picture enters from -2D n and leaves to +2D m,
// the second runs the keys backwards; the flash rises over the third
// segment and holds 1.
TEST_F(CutIn, SlashKeysAndFlash) {
    auto* const cut = new efEffect::CCutIn(runtime, 20, -1, 0, 1.0f, nullptr, nullptr, 10, 0, 0);
    const float d = std::sqrt(1280.0f * 1280.0f + 720.0f * 720.0f);
    const float n = 1.0f / std::sqrt(5.0f);
    EXPECT_NEAR(cut->first_trail[9][0], -2.0f * d * n, 1e-2f);
    EXPECT_NEAR(cut->first_trail[0][1], 4.0f * d * n, 1e-2f);
    EXPECT_NEAR(cut->second_trail[0][0], 2.0f * d * -3.5f / std::sqrt(13.25f), 1e-2f);
    EXPECT_EQ(cut->first_offset[1], 140.0f);
    step(0.0);
    cut->time = 0.2666667 + 0.6;
    cut->Update(0.0);
    EXPECT_NEAR(cut->first_trail[0][0], 40.0f * n, 1e-3f);
    EXPECT_NEAR(cut->second_trail[0][0], -40.0f * n, 1e-3f);
    EXPECT_NEAR(cut->flash, 0.0f, 1e-6f);
    cut->time = 0.2666667 + 0.6 + 0.2666667 / 2.0;
    cut->Update(0.0);
    EXPECT_NEAR(cut->flash, 0.5f, 1e-5f);
    cut->time = 1.5;
    EXPECT_TRUE(cut->Update(0.0));
    EXPECT_EQ(cut->flash, 1.0f);
    cut->time = 1.81;
    EXPECT_FALSE(cut->Update(0.0));
}

// One update of 0.25 s crosses three trail periods: three shifts.
TEST_F(CutIn, ALongUpdateShiftsTheTrailSeveralTimes) {
    auto* const cut = new efEffect::CCutIn(runtime, 7, 0, 0, 1.0f, nullptr, nullptr, 10, 0, 0);
    step(0.0);
    for (int i = 0; i < efEffect::CCutIn::kTrail; ++i)
        cut->first_trail[i][0] = static_cast<float>(i);
    step(0.25);
    const float want[10] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(cut->first_trail[i][0], want[i]) << i;
}

// The draw: ten quads, oldest first, at the projected depth of the look-at
// point at the view depth; alpha 255 for entry 0 and 255 (10 - i) / 10 x
// 0.4 for the others; the states and the 2D depth come back.
TEST_F(CutIn, DrawPutsBackStatesAndDepth) {
    auto* const cut = new efEffect::CCutIn(runtime, 7, 0, 0, 1.0f, nullptr, nullptr, 10, 0, 0);
    step(0.0);
    D3D_Depth2D = 0.25f;
    const std::uint32_t before[5] = {render_state(D3DRS_SRCBLEND), render_state(D3DRS_DESTBLEND),
                                     render_state(D3DRS_ZENABLE), render_state(D3DRS_ZWRITEENABLE),
                                     colour_op()};
    recorder_.ClearCalls();
    EXPECT_TRUE(cut->Draw());
    const auto drawn = quads();
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(D3D_Depth2D, 0.25f);
    const std::uint32_t after[5] = {render_state(D3DRS_SRCBLEND), render_state(D3DRS_DESTBLEND),
                                    render_state(D3DRS_ZENABLE), render_state(D3DRS_ZWRITEENABLE),
                                    colour_op()};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    // (0, 0, 5) under a projection of near 1 and far 100.
    const float depth = 100.0f / 99.0f * (5.0f - 1.0f) / 5.0f;
    const float scale = DisplayScale;
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        const gfx::VertexFields lt = drawn[k].Vertex(0);
        const gfx::VertexFields rb = drawn[k].Vertex(3);
        EXPECT_NEAR(lt.z, depth, 1e-5f);
        const int i = 9 - static_cast<int>(k);
        const std::uint32_t alpha =
            i == 0 ? 255u
                   : static_cast<std::uint32_t>(255.0f * static_cast<float>(10 - i) / 10.0f * 0.4f);
        EXPECT_EQ(lt.diffuse, alpha << 24 | 0xFFFFFFu) << i;
        // Aspect 2: 1024 x 512 half extents about the screen's centre.
        EXPECT_NEAR(lt.x, std::trunc(-1024.0f * scale) + 640.0f - 0.5f, 1e-3f);
        EXPECT_NEAR(rb.x, std::trunc(1024.0f * scale) + 640.0f - 0.5f, 1e-3f);
        EXPECT_NEAR(lt.y, std::trunc(-512.0f * scale) + 360.0f - 0.5f, 1e-3f);
    }
    // A flash level above 0 draws each picture again under MODULATE4X.
    cut->flash = 0.6f;
    recorder_.ClearCalls();
    cut->Draw();
    std::vector<std::string> order;
    for (const gfx::RecordedCall& call : recorder_.Calls()) {
        if (call.name == "DrawPrimitiveUP")
            order.push_back("draw");
        else if (call.name == "SetTextureStageState" && call.args[1] == D3DTSS_COLOROP &&
                 call.args[2] == D3DTOP_MODULATE4X)
            order.push_back("4x");
    }
    ASSERT_EQ(order.size(), 30u);
    EXPECT_EQ(order[0], "draw");
    EXPECT_EQ(order[1], "4x");
    EXPECT_EQ(order[2], "draw");
    const auto flashed = quads();
    // f = 2 - 2 x 0.6 = 0.79999995 in single precision: entry 0's alpha 203,
    // grey 153.
    EXPECT_EQ(flashed[19].Vertex(0).diffuse, 0xCB999999u);
    EXPECT_EQ(colour_op(), before[4]);
    EXPECT_EQ(D3D_Depth2D, 0.25f);
    // Opacity 0 draws nothing.
    cut->flash = 0.0f;
    cut->opacity = 0.0f;
    recorder_.ClearCalls();
    cut->Draw();
    EXPECT_TRUE(quads().empty());
    D3D_Depth2D = 0.0f;
}

// Mirrored: the aspect and the source width are negated.
TEST_F(CutIn, MirroredDrawSwapsTheEdges) {
    auto* const cut = new efEffect::CCutIn(runtime, 7, 0, 0, 1.0f, nullptr, nullptr, 10, 1, 0);
    step(0.0);
    recorder_.ClearCalls();
    cut->Draw();
    const auto drawn = quads();
    ASSERT_EQ(drawn.size(), 10u);
    const float scale = DisplayScale;
    EXPECT_NEAR(drawn[9].Vertex(0).x, std::trunc(1024.0f * scale) + 640.0f - 0.5f, 1e-3f);
    EXPECT_NEAR(drawn[9].Vertex(3).x, std::trunc(-1024.0f * scale) + 640.0f - 0.5f, 1e-3f);
    EXPECT_LT(drawn[9].Vertex(3).u, drawn[9].Vertex(0).u);
}

// A picture that does not load leaves the cut-in drawing nothing.
TEST_F(CutIn, NoPictureDrawsNothing) {
    auto* const cut = new efEffect::CCutIn(runtime, 8, 0, 0, 1.0f, nullptr, nullptr, 10, 0, 0);
    EXPECT_FALSE(cut->first_picture);
    step(0.0);
    recorder_.ClearCalls();
    EXPECT_TRUE(cut->Draw());
    EXPECT_TRUE(quads().empty());
    EXPECT_TRUE(alive(cut));
}

// Values past every range: a letter index at the integer limit, a scale
// that puts the edges beyond the integer range and an opacity above 1 give
// a name, saturated edges and a full alpha, not undefined conversions.
TEST_F(CutIn, ValuesPastTheirRangesSaturate) {
    EXPECT_EQ(CutInPictureName(7, 2147483647), "effect\\cutin07`");
    const float huge[2] = {1e30f, 1e30f};
    auto* const cut = new efEffect::CCutIn(runtime, 7, 0, 0, 3.0f, nullptr, huge, 10, 0, 0);
    step(0.0);
    recorder_.ClearCalls();
    cut->Draw();
    const auto drawn = quads();
    ASSERT_EQ(drawn.size(), 10u);
    const gfx::VertexFields lt = drawn[9].Vertex(0);
    const gfx::VertexFields rb = drawn[9].Vertex(3);
    EXPECT_EQ(lt.diffuse >> 24, 255u);
    EXPECT_LT(lt.x, -2.0e9f);
    EXPECT_GT(rb.x, 2.0e9f);
}

}  // namespace cut_in_test
