/*
 * Checks the menus through the shell's frame hooks: an update reads the input, and a draw paints
 * the widgets and moves the frame serial on. Further tests cover the serial's wrap and the pointer
 * state once its widget is gone.
 */
#include <gtest/gtest.h>

#include "app/shell_hooks.h"
#include "menu/menu2/menu_frame.h"
#include "menu/menu_fixture.h"

namespace {

using menu_testing::MenuTest;
using namespace menu2;

class MenuFrame : public MenuTest {
protected:
    void TearDown() override {
        // The hooks are reached through a global accessor, so callbacks left here could run in a
        // later test.
        ShellHooks().frame.update_menus.Clear();
        ShellHooks().frame.draw_menus.Clear();
        MenuTest::TearDown();
    }
};

TEST_F(MenuFrame, TheShellsHooksUpdateDrawAndAdvanceTheFrameSerial) {
    InstallMenuFrameHooks();
    auto w = Make("w");
    const std::uint32_t serial = Widgets().frameSerial;
    ShellHooks().frame.update_menus(1.0 / 60);
    EXPECT_TRUE(Widgets().resetPending);  // the input was read
    ShellHooks().frame.draw_menus();
    EXPECT_EQ(w->lastDrawnFrame, serial);
    EXPECT_EQ(Widgets().prevFrameSerial, serial);
    EXPECT_EQ(Widgets().frameSerial, serial + 1);
}

TEST_F(MenuFrame, TheFrameSerialSkipsZero) {
    // The largest 32-bit value: adding one wraps to 0, and the serial goes on to 1.
    Widgets().frameSerial = 0xFFFFFFFFu;
    Widgets().AdvanceFrameSerial();
    EXPECT_EQ(Widgets().prevFrameSerial, 0xFFFFFFFFu);
    EXPECT_EQ(Widgets().frameSerial, 1u);
}

TEST_F(MenuFrame, AResetLeavesTheHoverWhenThePointerShapeIsTwo) {
    auto w = Make("w");
    w->onInput = [](const EventRecord& e, std::uint32_t) {
        return e.id == Input_MouseMove ? kPointerHit : 0u;
    };
    Frame();
    pointer_x_ = 40;
    Frame();
    ASSERT_EQ(shapes_.back(), 2);
    widgets_.clear();
    w.reset();
    Frame();
    EXPECT_EQ(shapes_.back(), 1);
    EXPECT_FALSE(Widgets().pointerOverWidget);
}

}  // namespace
