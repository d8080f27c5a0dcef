/*
 * Draws hand-made widgets on a test device and checks the result in two ways: the stencil and
 * depth states read back inside each widget's draw callback, and the device calls the recorder
 * kept. With several groups a draw goes over the widgets twice, back to front: first a mask pass
 * that marks the stencil, then a colour pass that tests against it. The second half covers the
 * balloon, from a request through its delay to the frame that makes it, and the events that drop
 * it. Settings are written before the request or frame that is to read them.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/menu_fixture.h"

namespace {

using menu_testing::FakeBalloon;
using menu_testing::MenuTest;
using menu_testing::TestWidget;
using namespace menu2;

// One draw callback with the device states as they stood at that moment. The states have to be
// copied here, since the next widget's pass overwrites them and the end of the draw puts them
// back.
struct Pass {
    std::string name;
    bool mask;
    std::uint32_t ref;
    std::uint32_t func;
    std::uint32_t zfunc;
};

class WidgetDraw : public MenuTest {
protected:
    // Each widget notes the stencil states it was drawn with.
    void Watch(const std::shared_ptr<TestWidget>& w) {
        // The callback is stored in the widget itself, so it captures a raw pointer. A captured
        // shared_ptr would make the widget own itself, and it would never be destroyed.
        TestWidget* raw = w.get();
        raw->onDraw = [this, raw](bool mask) {
            passes_.push_back(Pass{raw->name, mask, RenderState(D3DRS_STENCILREF),
                                   RenderState(D3DRS_STENCILFUNC), RenderState(D3DRS_ZFUNC)});
        };
    }
    // The device's own depth buffer in `format`: the devices make stand-alone
    // depth surfaces only in the formats they can store, but the present
    // parameters take every depth format.
    void UseDepthFormat(D3DFORMAT format) {
        // A copy is changed and handed to the reset, so the application's own parameters keep
        // their old depth format.
        D3DPRESENT_PARAMETERS p = g_D3DApplication->present_parameters;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = format;
        ASSERT_EQ(Device()->ResetEx(&p, nullptr), D3D_OK);
        gfx::Surface* surface = nullptr;
        ASSERT_EQ(Device()->GetDepthStencilSurface(&surface), D3D_OK);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
        // Getting the depth surface added a reference, which is given back here. The description
        // is a plain copy, so the format can still be compared afterwards.
        surface->Release();
        ASSERT_EQ(desc.Format, format);
    }
    // Leaves low in the first group and gives mid and then top a new group above it. The result is
    // in back-to-front order, the order in which the passes are expected.
    std::vector<std::shared_ptr<TestWidget>> ThreeGroups() {
        auto low = Make("low");
        auto mid = Make("mid");
        Widgets().NewTopGroup(mid.get());
        auto top = Make("top");
        Widgets().NewTopGroup(top.get());
        for (const auto& w : {low, mid, top})
            Watch(w);
        return {low, mid, top};
    }

    std::vector<Pass> passes_;
};

TEST_F(WidgetDraw, ThreeGroupsOnD24S8TakeReferences253254And255) {
    auto widgets = ThreeGroups();
    Widgets().Draw();
    EXPECT_EQ(Widgets().stencilMax, 255u);
    // Three groups of one widget each, drawn in two passes, make six entries: 0 to 2 are the masks
    // and 3 to 5 the colours.
    ASSERT_EQ(passes_.size(), 6u);
    const char* names[] = {"low", "mid", "top"};
    const std::uint32_t refs[] = {253, 254, 255};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(passes_[i].name, names[i]);
        EXPECT_TRUE(passes_[i].mask);
        EXPECT_EQ(passes_[i].ref, refs[i]);
        EXPECT_EQ(passes_[i].zfunc, static_cast<std::uint32_t>(D3DCMP_NEVER));
        // The colour entries start after the three masks, so mid, with i = 1, has its mask at
        // index 1 and its colour at index 4.
        const Pass& colour = passes_[3 + i];
        EXPECT_EQ(colour.name, names[i]);
        EXPECT_FALSE(colour.mask);
        EXPECT_EQ(colour.zfunc, static_cast<std::uint32_t>(D3DCMP_ALWAYS));
    }
    // Direct3D compares the reference with the stored stencil value. Low, at 253, therefore draws
    // where the stencil holds 253 or less and is kept out where mid wrote 254 or top wrote 255.
    // Nothing lies above top, so its colour pass needs no test and uses ALWAYS.
    EXPECT_EQ(passes_[3].func, static_cast<std::uint32_t>(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(passes_[3].ref, 253u);
    EXPECT_EQ(passes_[4].func, static_cast<std::uint32_t>(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(passes_[4].ref, 254u);
    EXPECT_EQ(passes_[5].func, static_cast<std::uint32_t>(D3DCMP_ALWAYS));
    // Stamped as drawn this frame; the stencil cleared before and after.
    for (const auto& w : widgets)
        EXPECT_EQ(w->lastDrawnFrame, Widgets().frameSerial);
    EXPECT_EQ(recorder_.Calls("Clear").size(), 2u);
    // Everything back as it was.
    EXPECT_EQ(RenderState(D3DRS_STENCILENABLE), 0u);
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<std::uint32_t>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(RenderState(D3DRS_STENCILREF), 0u);
}

// One stencil bit leaves just the values 0 and 1. The active group gets 1 and the group below gets
// 0, so low's colour pass fails wherever top has marked the stencil.
TEST_F(WidgetDraw, D15S1UsesReferenceZeroBelowAndOneForTheActiveLayer) {
    UseDepthFormat(D3DFMT_D15S1);
    auto low = Make("low");
    auto top = Make("top");
    Widgets().NewTopGroup(top.get());
    Watch(low);
    Watch(top);
    Widgets().Draw();
    EXPECT_EQ(Widgets().stencilMax, 1u);
    ASSERT_EQ(passes_.size(), 4u);
    EXPECT_EQ(passes_[0].ref, 0u);
    EXPECT_EQ(passes_[1].ref, 1u);
    EXPECT_EQ(passes_[2].ref, 0u);
    EXPECT_EQ(passes_[2].func, static_cast<std::uint32_t>(D3DCMP_GREATEREQUAL));
}

TEST_F(WidgetDraw, D24X4S4HasFifteenAndOtherFormatsNoStencil) {
    UseDepthFormat(D3DFMT_D24X4S4);
    auto a = Make("a");
    Widgets().Draw();
    EXPECT_EQ(Widgets().stencilState, 1);
    EXPECT_EQ(Widgets().stencilMax, 15u);
    // With the state back at 0, the next draw settles it again for the new depth format: 1 when
    // there is stencil to use, -1 for D16, which has none.
    Widgets().stencilState = 0;
    UseDepthFormat(D3DFMT_D16);
    Widgets().Draw();
    EXPECT_EQ(Widgets().stencilState, -1);
}

TEST_F(WidgetDraw, OneLayerTouchesNoStencilState) {
    auto a = Make("a");
    auto b = Make("b");
    Watch(a);
    Watch(b);
    Widgets().Draw();
    // Both widgets share one group, so there is no mask pass: two entries, not four.
    ASSERT_EQ(passes_.size(), 2u);
    EXPECT_EQ(passes_[0].name, "a");  // back to front
    EXPECT_FALSE(passes_[0].mask);
    EXPECT_TRUE(recorder_.Calls("Clear").empty());
    // Switching the stencil test off is still allowed, so the loop rejects a call only when it
    // would switch it on.
    for (const gfx::RecordedCall& c : recorder_.Calls("SetRenderState")) {
        if (c.args[0] == D3DRS_STENCILENABLE) {
            EXPECT_EQ(c.args[1], 0u) << "only the snapshot's own";
        }
    }
}

TEST_F(WidgetDraw, HiddenAndAlreadyDrawnWidgetsAreSkipped) {
    auto a = Make("a");
    auto b = Make("b");
    a->visible = false;
    Widgets().Draw();
    // No frame passes between the two draws, so b still carries the current frame's stamp and is
    // left out the second time.
    Widgets().Draw();  // same frame: drawn already
    std::vector<std::string> draws;
    for (const std::string& line : journal_) {
        if (line.find(" draw") != std::string::npos)
            draws.push_back(line);
    }
    EXPECT_EQ(draws, (std::vector<std::string>{"b draw"}));
}

TEST_F(WidgetDraw, AnEmptyContainerDrawsOnlyTheBalloon) {
    // With no delay, one short update is enough to turn the request into a balloon.
    Settings.BalloonTime = 0;
    auto a = Make("a");
    ASSERT_NE(Widgets().RequestBalloon(u"tip", 5.0f, 6.0f, SBalloonStyle{}), 0u);
    Widgets().Update(0.01);
    ASSERT_TRUE(Widgets().balloon);
    // The balloon stays while the list does not change; then a goes.
    widgets_.clear();
    a.reset();
    recorder_.ClearCalls();
    Widgets().Draw();
    EXPECT_EQ(balloon_draws_, 1);
    // With no widgets left, the draw does not even ask for the depth surface, which it would need
    // for the stencil set-up.
    EXPECT_TRUE(recorder_.Calls("GetDepthStencilSurface").empty());
    EXPECT_TRUE(recorder_.Calls("SetStreamSource").empty());
    EXPECT_FALSE(recorder_.Calls("SetSamplerState").empty());  // point filtering
}

// --- Tooltips -------------------------------------------------------------------------

using Tooltip = MenuTest;

TEST_F(Tooltip, ABalloonTimeOfMinusOneShowsInTheNextFrameHiddenAndDrawnOnce) {
    Settings.BalloonTime = -1;
    auto a = Make("a");
    const std::uint32_t id = Widgets().RequestBalloon(u"hello", 100.4f, 50.6f, SBalloonStyle{});
    EXPECT_EQ(id, 1u);
    EXPECT_FALSE(Widgets().balloon);
    Frame();
    ASSERT_TRUE(Widgets().balloon);
    auto* balloon = static_cast<FakeBalloon*>(Widgets().balloon.get());
    EXPECT_EQ(balloon->text, u"hello");
    // Positions are rounded to the nearest whole pixel, not cut off: 100.4 becomes 100 and 50.6
    // becomes 51.
    EXPECT_EQ(balloon->x, 100);
    EXPECT_EQ(balloon->y, 51);
    EXPECT_EQ(balloon->flags & kBalloonHidden, kBalloonHidden);
    EXPECT_EQ(Widgets().balloonId, id);
    EXPECT_EQ(balloon_draws_, 1);
    // A new request takes the next id even while the earlier balloon is still up.
    EXPECT_EQ(Widgets().RequestBalloon(u"again", 0, 0, SBalloonStyle{}), 2u);
}

// The request is 0.1 s old when b changes the widget list, and the next update drops it. The ten
// further frames add a full second, well past the 0.5 s delay, to show that the balloon does not
// turn up late.
TEST_F(Tooltip, AContainerChangeWithinTheDelayCancelsIt) {
    Settings.BalloonTime = 500;
    auto a = Make("a");
    ASSERT_NE(Widgets().RequestBalloon(u"tip", 0, 0, SBalloonStyle{}), 0u);
    Frame(0.1);
    auto b = Make("b");
    Frame(0.1);
    EXPECT_FALSE(Widgets().balloonRequest);
    for (int i = 0; i < 10; ++i)
        Frame(0.1);
    EXPECT_EQ(balloons_made_, 0);
    EXPECT_EQ(Widgets().balloonId, 0u);
}

TEST_F(Tooltip, TheDelayIsTheBalloonTimeInSeconds) {
    Settings.BalloonTime = 500;
    auto a = Make("a");
    Widgets().RequestBalloon(u"tip", 0, 0, SBalloonStyle{});
    Frame(0.3);
    EXPECT_EQ(balloons_made_, 0);
    Frame(0.3);
    EXPECT_EQ(balloons_made_, 1);
}

TEST_F(Tooltip, BalloonEnableOffGivesZeroAndDropsAShownBalloon) {
    Settings.BalloonTime = 0;
    auto a = Make("a");
    Settings.BalloonEnable = 0;
    // An id of 0 means the request was refused; an accepted request gives another number.
    EXPECT_EQ(Widgets().RequestBalloon(u"tip", 0, 0, SBalloonStyle{}), 0u);
    Settings.BalloonEnable = 1;
    EXPECT_EQ(Widgets().RequestBalloon(u"", 0, 0, SBalloonStyle{}), 0u);
    ASSERT_NE(Widgets().RequestBalloon(u"tip", 0, 0, SBalloonStyle{}), 0u);
    Frame();
    ASSERT_TRUE(Widgets().balloon);
    // The setting is read again while a balloon is up, so turning it off takes effect in the next
    // frame and the id goes back to 0.
    Settings.BalloonEnable = 0;
    Frame();
    EXPECT_FALSE(Widgets().balloon);
    EXPECT_EQ(Widgets().balloonId, 0u);
}

// A float of 1e20 does not fit a 32-bit integer, and converting it directly is undefined in C++.
// The position is held at the largest or smallest integer instead.
TEST_F(Tooltip, AFarPositionSaturates) {
    Settings.BalloonTime = 0;
    auto a = Make("a");
    Widgets().RequestBalloon(u"tip", 1e20f, -1e20f, SBalloonStyle{});
    Frame();
    ASSERT_TRUE(Widgets().balloon);
    auto* balloon = static_cast<FakeBalloon*>(Widgets().balloon.get());
    EXPECT_EQ(balloon->x, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value has
    // no direct int literal.
    EXPECT_EQ(balloon->y, -2147483647 - 1);
}

TEST_F(Tooltip, BringingAWidgetToTheFrontDropsTheBalloon) {
    Settings.BalloonTime = 0;
    auto a = Make("a");
    auto b = Make("b");
    Widgets().RequestBalloon(u"tip", 0, 0, SBalloonStyle{});
    Frame();
    ASSERT_TRUE(Widgets().balloon);
    // The balloon must be gone as soon as the call returns, so no frame is run before the check.
    Widgets().BringToFront(a.get());
    EXPECT_FALSE(Widgets().balloon);
}

}  // namespace
