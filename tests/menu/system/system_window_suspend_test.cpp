/*
 * Opening the first system window suspends the older menus, balloons and sprites, and the end of
 * the last one puts them back; these tests check both halves. The objects are only constructed,
 * never handed to the window, so the process finds them by itself. Each test opens a window,
 * checks the changed flags or colours, then closes it, drops its reference and checks what came
 * back. Objects that die or appear in between are the delicate cases, since a record must not be
 * applied to a newcomer. The last test checks the queries through which the shell and the scripts
 * see the stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/shell_hooks.h"
#include "app/window_ports.h"
#include "device/sprite/sprite.h"
#include "menu/system/message_box.h"
#include "menu/system/system_window.h"
#include "menu/system/system_window_port.h"
#include "script/menus/balloon.h"
#include "script/menus/frame_menu.h"
#include "script/state/system_window_port.h"
#include "system_window_fixture.h"

namespace {

using system_window_testing::SystemWindowTest;

class SystemWindowSuspendTest : public SystemWindowTest {
protected:
    void TearDown() override {
        ResetFrameMenusForTesting();
        SystemWindowTest::TearDown();
    }

    // Builds a menu with one item per colour; an empty list gives a menu without items, enough for
    // the focus tests.
    static std::unique_ptr<CMenu> OldMenu(std::uint32_t flags, std::vector<std::uint32_t> colours) {
        auto m = std::make_unique<CMenu>();
        m->flags = flags;
        for (std::uint32_t c : colours) {
            auto item = std::make_unique<MenuItem>();
            item->colour = c;
            m->items.push_back(std::move(item));
        }
        return m;
    }
    static std::vector<std::uint32_t> Colours(const CMenu& m) {
        std::vector<std::uint32_t> out;
        for (const auto& item : m.items)
            out.push_back(item->colour);
        return out;
    }
};

// Suspending sets 0x8000 and 0x2, so 0x1 becomes 0x8003, while 0x8042 has both bits already and
// does not change. Each colour channel is halved and alpha kept: 0xFF102030 becomes 0xFF081018. At
// the end the saved flags come back as a whole; merely clearing the two bits would unlock the
// second menu.
TEST_F(SystemWindowSuspendTest, OldMenusAreDimmedAndLockedThenPutBack) {
    auto plain = OldMenu(0x1, {0xFFFFFFFFu, 0x80FF0000u});
    auto locked = OldMenu(0x8002 | 0x40, {0xFF102030u});
    auto w = Open("w");
    EXPECT_EQ(plain->flags, 0x8003u);
    EXPECT_EQ(locked->flags, 0x8042u);
    EXPECT_EQ(Colours(*plain), (std::vector<std::uint32_t>{0xFF7F7F7Fu, 0x807F0000u}));
    EXPECT_EQ(Colours(*locked), (std::vector<std::uint32_t>{0xFF081018u}));

    // A menu made while the windows are open is not touched.
    auto late = OldMenu(0x0, {0xFFFFFFFFu});
    w->close(false);
    // The close takes the window off the stack, and this drops the test's own reference, so
    // nothing here keeps the window and its process alive when the restored state is checked.
    w.reset();
    EXPECT_EQ(plain->flags, 0x1u);
    EXPECT_EQ(locked->flags, 0x8042u);
    EXPECT_EQ(Colours(*plain), (std::vector<std::uint32_t>{0xFFFFFFFFu, 0x80FF0000u}));
    EXPECT_EQ(Colours(*locked), (std::vector<std::uint32_t>{0xFF102030u}));
    EXPECT_EQ(late->flags, 0u);
    EXPECT_EQ(Colours(*late), std::vector<std::uint32_t>{0xFFFFFFFFu});
}

TEST_F(SystemWindowSuspendTest, TheOldFocusComesBackOnlyWhileItLives) {
    auto a = OldMenu(0, {});
    auto b = OldMenu(0, {});
    FrameMenuGlobals().focused = a.get();
    auto w = Open("w");
    // Focus moved while the window is open is overwritten at the end by the menu that had it at
    // the opening.
    FrameMenuGlobals().focused = b.get();
    w->close(false);
    w.reset();
    EXPECT_EQ(FrameMenuGlobals().focused, a.get());

    // The focused menu dies while the windows are open: no focus call on it,
    // and a menu made at its address afterwards is not taken for it.
    auto w2 = Open("w2");
    a.reset();
    FrameMenuGlobals().focused = b.get();
    auto c = OldMenu(0, {});
    w2->close(false);
    w2.reset();
    // With the remembered menu dead there is nothing to restore, so the focus set meanwhile stays
    // on b.
    EXPECT_EQ(FrameMenuGlobals().focused, b.get());
}

// Each object gets back its own earlier state, not a common one. The sprites lose 0x1 and 0x8 and
// keep 0x100; afterwards the stopped one has 0x1 again but does not gain 0x8, and the balloon that
// was hidden beforehand stays hidden.
TEST_F(SystemWindowSuspendTest, BalloonsAndSpritesKeepTheirOwnStates) {
    CBalloon shown, hidden;
    hidden.flags = kBalloonListHidden | 0x1;
    ISprite drawn_running, stopped;
    drawn_running.flags = 0x1 | 0x8 | 0x100;
    stopped.flags = 0x1;
    auto w = Open("w");
    EXPECT_NE(shown.flags & kBalloonListHidden, 0u);
    EXPECT_EQ(drawn_running.flags, 0x100u);
    EXPECT_EQ(stopped.flags, 0u);
    w->close(false);
    w.reset();
    EXPECT_EQ(shown.flags & kBalloonListHidden, 0u);
    EXPECT_EQ(hidden.flags, kBalloonListHidden | 0x1);
    EXPECT_EQ(drawn_running.flags, 0x1u | 0x8u | 0x100u);
    EXPECT_EQ(stopped.flags, 0x1u);
}

TEST_F(SystemWindowSuspendTest, RecordsOfObjectsThatDiedAreDroppedBeforeTheyMatchNewOnes) {
    auto balloon = std::make_unique<CBalloon>();
    auto sprite = std::make_unique<ISprite>();
    sprite->flags = 0x1 | 0x8;
    auto w = Open("w");
    EXPECT_EQ(w->process()->BalloonRecords(), 1u);
    EXPECT_EQ(w->process()->SpriteRecords(), 1u);
    balloon.reset();
    sprite.reset();
    // The update is where records of dead objects are dropped, before new objects can take over
    // their addresses.
    w->process()->Update(0.0);
    EXPECT_EQ(w->process()->BalloonRecords(), 0u);
    EXPECT_EQ(w->process()->SpriteRecords(), 0u);

    // Made while the windows are open (wherever the allocator puts them):
    // the end of the windows leaves them as they are.
    auto later_balloon = std::make_unique<CBalloon>();
    // These values would expose a stale record: the balloon would lose its hidden flag, and the
    // sprite would gain 0x1 and 0x8.
    later_balloon->flags = kBalloonListHidden;
    auto later_sprite = std::make_unique<ISprite>();
    later_sprite->flags = 0;
    w->close(false);
    w.reset();
    EXPECT_EQ(later_balloon->flags, kBalloonListHidden);
    EXPECT_EQ(later_sprite->flags, 0u);
}

TEST_F(SystemWindowSuspendTest, TheShellAsksTheStack) {
    menu2::InstallSystemWindowPorts();
    EXPECT_FALSE(ShellHooks().frame.system_window_open());
    EXPECT_FALSE(SystemMenu().SystemWindowOpen());
    EXPECT_FALSE(SystemMenu().IsMessageBoxOpen());
    auto w = Open("w");
    EXPECT_TRUE(ShellHooks().frame.system_window_open());
    EXPECT_TRUE(SystemMenu().SystemWindowOpen());
    EXPECT_FALSE(SystemMenu().IsMessageBoxOpen());
    auto box = menu2::ShowMessageBox(false, u"q", nullptr, 4, nullptr);
    EXPECT_TRUE(SystemMenu().IsMessageBoxOpen());
    EXPECT_FALSE(SystemMenu().IsQuitBoxOpen());
    // A quit box is told from an ordinary message box by its type; the box opened above did not
    // count as one.
    auto quit = std::make_shared<menu2::end_messagebox_t>(false, u"quit?", nullptr, 4, nullptr);
    menu2::PushSystemWindow(quit);
    EXPECT_TRUE(SystemMenu().IsQuitBoxOpen());
    auto save = Open("save", false, menu2::SystemWindowKind::kSaveLoad, 1);
    EXPECT_TRUE(SystemMenu().IsSaveLoadMenuOpen());
    // Hooks and ports are global and outlast the fixture, so they are taken down here to keep
    // later tests from asking this stack.
    ShellHooks().frame.system_window_open.Clear();
    ResetPortsForTesting();
    InstallPort<SystemWindowPort>(nullptr);
}

}  // namespace
