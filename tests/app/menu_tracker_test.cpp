#include "app/menu_tracker.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame.h"
#include "app/shell_hooks.h"
#include "app/window_menu.h"
#include "app/window_menu_draw.h"
#include "platform/input_events.h"
#include "platform/win32_input.h"
#include "window_proc_fixture.h"

namespace {

using window_testing::ListeningMode;
using window_testing::MainWindowTest;

std::intptr_t At(int x, int y) {
    return static_cast<std::intptr_t>((y & 0xFFFF) << 16 | (x & 0xFFFF));
}

class MenuTracker : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Rows from y 11: A (11-31), separator (31-38), B grey (38-58), C
        // (58-78), More (78-98).
        menu_.AppendItem(1, u"&A");
        menu_.AppendSeparator();
        menu_.AppendItem(2, u"&B");
        menu_.AppendItem(3, u"&C");
        menu_.AppendSubmenu(u"&More").AppendItem(5, u"&E");
        menu_.Gray(2, true);
    }
    void Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam = 0) {
        platform::window::post_message(window_, message, wparam, lparam);
    }
    std::uint32_t Track() { return TrackWindowMenuPopup(window_, menu_, POINT{10, 10}); }

    WindowMenu menu_;
};

TEST_F(MenuTracker, AClickOnAnEnabledItemChoosesIt) {
    ListeningMode mode;
    Post(WM_MOUSEMOVE, 0, At(20, 65));
    Post(WM_LBUTTONDOWN, MK_LBUTTON, At(20, 65));
    Post(WM_LBUTTONUP, 0, At(20, 65));
    EXPECT_EQ(Track(), 3u);
    EXPECT_FALSE(WindowMenuTracking());
    // The choice is bracketed by the menu loop, which stops time meanwhile.
    ASSERT_GE(mode.messages.size(), 3u);
    EXPECT_EQ(mode.messages.front(), WM_INITMENUPOPUP);
    EXPECT_TRUE(Has(mode.messages, WM_ENTERMENULOOP));
    EXPECT_EQ(mode.messages.back(), WM_EXITMENULOOP);
    EXPECT_FALSE(Has(mode.messages, WM_LBUTTONUP)) << "the menu holds the pointer";
    EXPECT_EQ(Shell.TimeStopFlag, 0);
}

TEST_F(MenuTracker, GreyItemsAndSeparatorsChooseNothingAndEscapeDismisses) {
    Post(WM_LBUTTONUP, 0, At(20, 45));  // B, grey
    Post(WM_LBUTTONUP, 0, At(20, 34));  // the separator
    Post(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(Track(), 0u);
}

TEST_F(MenuTracker, AClickOutsideDismisses) {
    Post(WM_LBUTTONUP, 0, At(200, 150));
    EXPECT_EQ(Track(), 0u);
}

TEST_F(MenuTracker, KeysSkipSeparatorsAndGreyItemsAndOpenSubmenus) {
    Post(WM_KEYDOWN, VK_DOWN);    // A
    Post(WM_KEYDOWN, VK_DOWN);    // C: the separator and B are passed over
    Post(WM_KEYDOWN, VK_RETURN);  // C
    EXPECT_EQ(Track(), 3u);
    Post(WM_KEYDOWN, VK_UP);     // More (from the bottom)
    Post(WM_KEYDOWN, VK_RIGHT);  // its submenu, E lit
    Post(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(Track(), 5u);
    Post(WM_KEYDOWN, VK_UP);
    Post(WM_KEYDOWN, VK_RIGHT);
    Post(WM_KEYDOWN, VK_ESCAPE);  // closes the submenu only
    Post(WM_KEYDOWN, VK_UP);      // C
    Post(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(Track(), 3u);
}

TEST_F(MenuTracker, ThePointerOpensASubmenuBesideItsRow) {
    // More's row is 78-98; its submenu opens at the popup's right edge.
    const MenuLayout popup =
        LayoutMenuPopup(menu_, POINT{10, 10}, RECT{0, 0, 320, 180}, MenuTextWidthOf);
    const std::int32_t right = popup.frame.right;
    Post(WM_MOUSEMOVE, 0, At(20, 85));
    Post(WM_MOUSEMOVE, 0, At(right + 5, 85));
    Post(WM_LBUTTONUP, 0, At(right + 5, 85));
    EXPECT_EQ(Track(), 5u);
}

TEST_F(MenuTracker, TheQuitMessageEndsTheChoiceAndStaysForTheLoop) {
    platform::window::post_quit_message(3);
    EXPECT_EQ(Track(), 0u);
    platform::window::message m;
    ASSERT_TRUE(platform::window::peek_message(&m, true));
    EXPECT_EQ(m.id, WM_QUIT);
    EXPECT_EQ(m.wparam, 3u);
}

TEST_F(MenuTracker, TheBarOpensItsPopupsAndMovesAlong) {
    WindowMenu bar;
    bar.AppendSubmenu(u"&File").AppendItem(11, u"E&xit");
    WindowMenu& view = bar.AppendSubmenu(u"&View");
    view.AppendItem(21, u"&One");
    view.AppendItem(22, u"&Two");
    Post(WM_KEYDOWN, VK_DOWN);   // File opens, Exit lit
    Post(WM_KEYDOWN, VK_RIGHT);  // View opens, One lit
    Post(WM_KEYDOWN, VK_DOWN);   // Two
    Post(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(TrackWindowMenuBar(window_, bar, -1), 22u);
    Post(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(TrackWindowMenuBar(window_, bar, 0), 11u) << "the first item open";
}

TEST_F(MenuTracker, AltAloneOpensTheBarButNotAfterAnAccelerator) {
    Shell.MainMenu = LoadMainMenu();
    ListeningMode mode;
    Send(WM_SYSKEYDOWN, VK_MENU);
    Post(WM_KEYDOWN, VK_ESCAPE);
    Send(WM_SYSKEYUP, VK_MENU);
    EXPECT_TRUE(Has(mode.messages, WM_ENTERMENULOOP));
    mode.messages.clear();
    Send(WM_SYSKEYDOWN, VK_MENU);
    Send(WM_SYSKEYDOWN, VK_RETURN);
    Send(WM_SYSKEYUP, VK_MENU);
    EXPECT_FALSE(Has(mode.messages, WM_ENTERMENULOOP));
    Send(WM_SYSKEYDOWN, VK_MENU);
    Command(kCmdToggleOverlay);  // as Alt+Enter's command comes
    Send(WM_SYSKEYUP, VK_MENU);
    EXPECT_FALSE(Has(mode.messages, WM_ENTERMENULOOP));
    Drain();
}

// The message loop takes window-system events (keys as SDL reports them)
// until `frames` frames ran; a choice that opens meanwhile is dismissed by an
// Escape key that a timer sends once `escape_ready_` says so (asked every
// 50 ms), so a slow machine cannot close the bar before it was drawn.
class MenuBarInTheLoop : public MenuTracker {
protected:
    void SetUp() override {
        MenuTracker::SetUp();
        Shell.MainMenu = LoadMainMenu();
        LoadMainAccelerators();
        ShellHooks().frame.after_frame.Add([this] {
            if (++frames_run_ == frames_wanted_)
                platform::window::post_quit_message(0);
        });
        platform::window::set_timer(window_, 77, 50, [this](void*, std::uintptr_t) {
            if (!escape_ready_())
                return;
            platform::window::kill_timer(window_, 77);
            Key("Escape", true);
            Key("Escape", false);
        });
    }
    void Key(const char* name, bool down, bool alt = false) {
        ASSERT_TRUE(platform::input::testing::push_key(name, down, false, alt, window_));
    }
    void Loop(int frames) {
        frames_run_ = 0;
        frames_wanted_ = frames;
        RunMessageLoop();
    }
    std::size_t Draws() const { return recorder_.Calls("DrawPrimitiveUP").size(); }

    int frames_run_ = 0;
    int frames_wanted_ = 0;
    std::function<bool()> escape_ready_ = [] { return true; };
};

TEST_F(MenuBarInTheLoop, AltHeldOnAfterAltF4OpensNoBarWhenItGoesUp) {
    ListeningMode mode;
    Key("Left Alt", true, true);
    Key("F4", true, true);
    Key("F4", false, true);
    Key("Left Alt", true, true);  // Alt's own repeat
    Key("Left Alt", true, true);
    Key("Left Alt", false);
    Loop(3);
    EXPECT_EQ(neighbours_.system_menu.quit_requests, 1) << "Alt+F4 asked to quit";
    EXPECT_FALSE(Has(mode.messages, WM_ENTERMENULOOP)) << "no menu bar took the keys";
}

// A window manager that takes Alt+F4 for itself leaves the game Alt's press,
// its request to close the window and Alt's release: no key between, yet no
// Alt alone. The bar does not open; the quit question is asked.
TEST_F(MenuBarInTheLoop, AltWithACloseRequestBetweenOpensNoBar) {
    escape_ready_ = [] { return false; };  // only the close may end a choice
    ListeningMode mode;
    Key("Left Alt", true, true);
    ASSERT_TRUE(platform::input::testing::push_close_request(window_));
    Key("Left Alt", false);
    Loop(3);
    EXPECT_EQ(neighbours_.system_menu.quit_requests, 1) << "the close asked to quit";
    EXPECT_FALSE(Has(mode.messages, WM_ENTERMENULOOP)) << "no menu bar took the keys";
    EXPECT_FALSE(WindowMenuTracking());
}

// The request may also come after Alt's release, when the bar has opened
// already: it ends the bar's choice first and is handled after it.
TEST_F(MenuBarInTheLoop, ACloseRequestEndsAnOpenBarBeforeItAsks) {
    escape_ready_ = [] { return false; };
    ListeningMode mode;
    Key("Left Alt", true, true);
    Key("Left Alt", false);
    ASSERT_TRUE(platform::input::testing::push_close_request(window_));
    Loop(3);
    EXPECT_TRUE(Has(mode.messages, WM_ENTERMENULOOP)) << "Alt alone opened the bar";
    EXPECT_TRUE(Has(mode.messages, WM_EXITMENULOOP)) << "the close ended it";
    EXPECT_FALSE(WindowMenuTracking());
    EXPECT_EQ(neighbours_.system_menu.quit_requests, 1) << "and then asked to quit";
    const auto exited = std::find(mode.messages.begin(), mode.messages.end(), WM_EXITMENULOOP);
    EXPECT_NE(std::find(exited, mode.messages.end(), WM_CLOSE), mode.messages.end())
        << "the close is handled after the choice";
}

TEST_F(MenuBarInTheLoop, AltAloneOpensABarThatIsDrawnOverOpenSystemWindows) {
    ShellHooks().frame.system_window_open.Set([] { return true; });
    ListeningMode mode;
    Key("Left Alt", true, true);
    Key("Left Alt", false);
    const std::size_t before = Draws();
    // Escape waits for the first drawing, or 5 s so that a bar never drawn
    // fails the test below instead of hanging in its loop.
    const auto start = std::chrono::steady_clock::now();
    escape_ready_ = [&] {
        return Draws() > before ||
               std::chrono::steady_clock::now() - start > std::chrono::seconds(5);
    };
    Loop(2);
    EXPECT_TRUE(Has(mode.messages, WM_ENTERMENULOOP)) << "the bar took the keys";
    EXPECT_TRUE(Has(mode.messages, WM_EXITMENULOOP)) << "until Escape";
    EXPECT_GT(Draws(), before) << "and it was drawn meanwhile";
}

}  // namespace
