// The system menu over the real flows and window factory: its entries, the
// entry actions, the relabelled screen-mode entry and the settings commands
// of the main window.

#include "menu/system/system_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/window_menu.h"
#include "device/input/input_devices.h"
#include "platform/win32_input.h"
#include "platform/window.h"
#include "save_load_fixture.h"

namespace {

using namespace menu2;
using save_load_testing::SaveLoadWindowTest;
using Sounds = std::vector<std::u16string>;
using Posts = std::vector<std::pair<std::uint32_t, std::uintptr_t>>;

class SystemMenuTest : public SaveLoadWindowTest {
protected:
    // Finds the menu by its type on the window stack, since the open call itself returns only
    // success. It uses EXPECT because a gtest ASSERT cannot leave a function that returns a value;
    // callers check for null.
    std::shared_ptr<system_menu_t> OpenMenu() {
        EXPECT_TRUE(flows_->OpenSystemMenu());
        for (const auto& w : system_window_stack())
            if (auto m = std::dynamic_pointer_cast<system_menu_t>(w))
                return m;
        return nullptr;
    }
    static std::int32_t IdAt(system_menu_t& m, std::size_t row) {
        // Starts at -1, which is neither an entry's id nor the 0 of a disabled entry, so an id
        // that was never written stands out.
        std::int32_t id = -1;
        EXPECT_TRUE(system_menu_t::EntryId(*m.menu().ItemAt(row), &id));
        return id;
    }
    // Drives the menu's own decision handler with a cell in column 0. The second argument, true,
    // means decide; false is a cancel. The pointer flag matters for the settings entry, which
    // sends a different command for each.
    static void Choose(system_menu_t& m, std::int32_t row, bool byPointer = false) {
        const Cell cell{0, row};
        m.on_decide(m.menu(), true, &cell, byPointer);
    }
    // The messages posted to the thread's queue, taken off it.
    static std::vector<platform::window::message> Queue() {
        std::vector<platform::window::message> out;
        platform::window::message m;
        // Each peek also removes the message, so the loop ends on an empty queue. Tests call this
        // as well to throw away leftovers before a step whose messages they count.
        while (platform::window::peek_message(&m, true))
            out.push_back(m);
        return out;
    }
};

TEST_F(SystemMenuTest, SevenEntriesInOrderWithTheirIds) {
    // The entry names the mode it would switch to, not the current one, so full screen gives "To
    // Window Mode" below.
    shell_.window_mode = false;
    auto m = OpenMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->modal);
    EXPECT_EQ(m->kind(), SystemWindowKind::kSystemMenu);
    EXPECT_TRUE(m->menu().wrapVertical);
    struct Entry {
        const char16_t* text;
        std::int32_t id;
    };
    // Ids do not follow the rows: "Back" is id 3 but sits in the last row, and 6 is not used.
    // Choices must therefore go by the id stored in the item, not by its position.
    const Entry expected[] = {{u"Save", 1},
                              {u"Load", 2},
                              {u"To Window Mode", 4},
                              {u"Settings", 5},
                              {u"Return to Title", 7},
                              {u"Exit Game", 8},
                              {u"Back", 3}};
    ASSERT_EQ(m->menu().CurrentItemCount(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const CMenu2Item* item = m->menu().ItemAt(i);
        EXPECT_EQ(item->text, expected[i].text);
        EXPECT_EQ(IdAt(*m, i), expected[i].id);
        EXPECT_EQ(item->focusedColor, 0xFFFFFFFFu);
        EXPECT_EQ(item->inactiveColor, 0xFF7F7F7Fu);
        EXPECT_EQ(item->itemFlags, 0x10000u);
    }
}

TEST_F(SystemMenuTest, AFlagAtZeroGreysItsEntryAndChoosingItBuzzes) {
    struct Case {
        std::int32_t flag;
        std::size_t row;
    };
    const Case cases[] = {{kFlagSaveEnable, 0}, {kFlagLoadEnable, 1}, {kFlagRestartEnable, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // Must come before the menu is opened, because the menu reads the flags while it is being
        // built.
        SetSystemFlag(c.flag, false);
        auto m = OpenMenu();
        ASSERT_NE(m, nullptr);
        for (std::size_t row = 0; row < 7; ++row) {
            const bool greyed = row == c.row;
            EXPECT_EQ(m->menu().ItemAt(row)->focusedColor, greyed ? 0xFF808080u : 0xFFFFFFFFu);
            EXPECT_EQ(IdAt(*m, row) == 0, greyed) << row;
        }
        // The state is fixed at build.
        SetSystemFlag(c.flag, true);
        // A disabled entry carries id 0 in place of its own, and raising the flag again does not
        // bring the id back in a menu that is already open. Raising it also restores the flag for
        // the next case.
        EXPECT_EQ(IdAt(*m, c.row), 0);
        sounds.clear();
        Choose(*m, static_cast<std::int32_t>(c.row));
        EXPECT_EQ(sounds, Sounds{u"se003"});
        EXPECT_EQ(system_window_stack().size(), 1u);
        EXPECT_TRUE(shell_.posts.empty());
        flows_->CloseAllSystemWindows();
    }
}

TEST_F(SystemMenuTest, SaveAndLoadAreDisabledWhileASaveOrLoadWindowIsOpen) {
    ASSERT_TRUE(flows_->OpenLoadMenu(true));
    // Built directly rather than through OpenSystemMenu, to look at the entries while a load
    // window is up. The screen-mode entry keeps its id, so just save and load are affected.
    auto m = std::make_shared<system_menu_t>(*flows_);
    EXPECT_EQ(IdAt(*m, 0), 0);
    EXPECT_EQ(IdAt(*m, 1), 0);
    EXPECT_EQ(IdAt(*m, 2), kEntryScreenMode);
}

TEST_F(SystemMenuTest, SaveAndLoadOpenTheirWindowsOverTheMenu) {
    StandardFolder();
    for (const std::int32_t row : {0, 1}) {
        SCOPED_TRACE(row);
        auto m = OpenMenu();
        sounds.clear();
        Choose(*m, row);
        EXPECT_EQ(sounds, Sounds{u"se001"});
        ASSERT_EQ(system_window_stack().size(), 2u);
        // The newest window is at the front of the stack, so the menu that opened it is behind.
        auto window = std::dynamic_pointer_cast<save_load_menu_t>(system_window_stack().front());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->save_load_mode(), row == 0 ? 1 : 0);
        EXPECT_TRUE(window->modal);
        EXPECT_EQ(window->current_page, row == 0 ? 9 : 11);

        // A cancel closes the menu and the window in one step.
        sounds.clear();
        // The cancel goes to the menu, not to the window over it, and still gives one se002 for
        // the two windows closed.
        m->on_decide(m->menu(), false, nullptr, false);
        EXPECT_EQ(sounds, Sounds{u"se002"});
        EXPECT_TRUE(system_window_stack().empty());
    }
}

TEST_F(SystemMenuTest, EntriesSendTheMainWindowsCommands) {
    struct Case {
        std::int32_t row;
        bool byPointer;
        Sounds sounds;
        Posts posts;
        bool stays_open;
    };
    // Settings and Back close the menu, while the screen switch, the return to title and the exit
    // leave it open. The return and exit entries make no sound themselves. Choosing settings by
    // pointer posts kCmdSettingsPage instead of kCmdSettings.
    const Case cases[] = {
        {2, false, {u"se001"}, {{WM_COMMAND, kCmdSwitchScreenMode}}, true},
        {3, false, {u"se001"}, {{WM_COMMAND, kCmdSettings}}, false},
        {3, true, {u"se001"}, {{WM_COMMAND, kCmdSettingsPage}}, false},
        {4, false, {}, {{WM_COMMAND, kCmdReturnToTitle}}, true},
        {5, false, {}, {{WM_CLOSE, 0}}, true},
        {6, false, {u"se002"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + (c.byPointer ? " pointer" : " key"));
        auto m = OpenMenu();
        sounds.clear();
        shell_.posts.clear();
        Choose(*m, c.row, c.byPointer);
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(shell_.posts, c.posts);
        EXPECT_EQ(IsSystemMenuOpen(), c.stays_open);
        flows_->CloseAllSystemWindows();
    }
}

TEST_F(SystemMenuTest, DecisionsOutsideTheEntriesAreIgnored) {
    auto m = OpenMenu();
    sounds.clear();
    m->on_decide(m->menu(), true, nullptr, false);  // no cell: row -1
    // Rows run from 0 to 6, so this is the first one past the end. The single se003 expected
    // further down belongs to the broken entry, which shows that these two decisions made no
    // sound.
    const Cell below{0, 7};
    m->on_decide(m->menu(), true, &below, false);
    // An entry whose user data holds no integer buzzes.
    m->menu().ItemAt(3)->userData = any::CAny(std::u16string(u"five"));
    Choose(*m, 3);
    EXPECT_EQ(sounds, Sounds{u"se003"});
    EXPECT_TRUE(shell_.posts.empty());
    EXPECT_TRUE(IsSystemMenuOpen());
}

TEST_F(SystemMenuTest, TheScreenModeEntryIsRelabelledAfterTheSwitch) {
    shell_.window_mode = false;
    auto m = OpenMenu();
    CMenu2& menu = m->menu();
    EXPECT_EQ(menu.ItemAt(2)->text, u"To Window Mode");
    // Empties the queue so that the count below covers just what handle_message posts.
    Queue();
    // The switch (from the entry or Alt+Enter) passes by the menu first.
    shell_.window_mode = true;
    // True lets the command travel on to the main window. The menu cannot relabel yet, because the
    // switch is carried out after this call, so it posts itself a message that is handled later.
    EXPECT_TRUE(m->handle_message(nullptr, WM_COMMAND, kCmdSwitchScreenMode, 0));
    const auto queued = Queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].id, kMsgSystemMenuRelabel);
    EXPECT_EQ(menu.ItemAt(2)->text, u"To Window Mode");  // not yet

    const std::uint32_t revision = menu.ItemAt(2)->revision;
    // A fixed width and cleared flags are set on purpose, so that the reset to automatic size and
    // the new dirty bits can be seen.
    menu.width = 300.0f;
    menu.dirtyFlags = 0;
    EXPECT_TRUE(m->handle_message(nullptr, kMsgSystemMenuRelabel, 0, 0));
    EXPECT_EQ(menu.ItemAt(2)->text, u"To Fullscreen Mode");
    // The revision has to move with the text; its value does not matter, only that it differs.
    EXPECT_NE(menu.ItemAt(2)->revision, revision);
    EXPECT_EQ(menu.width, kAutoSize);
    // Both bits of the mask must be set; other bits may be set too and are not checked.
    EXPECT_EQ(menu.dirtyFlags & 0x1000001u, 0x1000001u);
    EXPECT_TRUE(IsSystemMenuOpen());

    // The same text again changes nothing; other messages pass.
    const std::uint32_t after = menu.ItemAt(2)->revision;
    menu.dirtyFlags = 0;
    EXPECT_TRUE(m->handle_message(nullptr, kMsgSystemMenuRelabel, 0, 0));
    EXPECT_EQ(menu.ItemAt(2)->revision, after);
    EXPECT_TRUE(m->handle_message(nullptr, WM_COMMAND, kCmdQuickSave, 0));
    EXPECT_TRUE(m->handle_message(nullptr, WM_SYSTEMMENU_UPDATE, 0, 0));
    EXPECT_TRUE(Queue().empty());
}

TEST_F(SystemMenuTest, SettingsFromTheMainMenuCloseEveryWindowThenOpen) {
    StandardFolder();
    for (const std::uint32_t command :
         {std::uint32_t{kCmdOptionsFirst}, std::uint32_t{kCmdOptionsLast},
          std::uint32_t{kCmdSettings}, std::uint32_t{kCmdSettingsPage}}) {
        SCOPED_TRACE(command);
        auto m = OpenMenu();
        Choose(*m, 0);  // a save window over it
        ASSERT_EQ(system_window_stack().size(), 2u);
        bool leaving_seen = false;
        // Fetched before the message is handled: the open windows keep the group alive, and the
        // message closes them all.
        auto group = GetSystemWindowGroup();
        Queue();
        // False stops the command here. The menu closes the windows and then posts the same
        // command again behind a mouse move, so on its second arrival no system window is in the
        // way.
        EXPECT_FALSE(m->handle_message(nullptr, WM_COMMAND, command, 0));
        EXPECT_TRUE(system_window_stack().empty());
        leaving_seen = group && group->leaving;
        EXPECT_TRUE(leaving_seen);
        const auto queued = Queue();
        ASSERT_EQ(queued.size(), 2u);
        EXPECT_EQ(queued[0].id, WM_MOUSEMOVE);
        EXPECT_EQ(queued[1].id, WM_COMMAND);
        EXPECT_EQ(queued[1].wparam, command);
    }
}

TEST_F(SystemMenuTest, TheMouseMoveCarriesTheKeyFlagsAndThePointer) {
    struct Case {
        std::int32_t x, y;
        std::intptr_t lparam;
    };
    // The x coordinate goes in the low word and y in the high word: 100 and 200 give 100 + 200 *
    // 65536 = 13107300. For x = -1 the low word must be cut to 0xFFFF, giving 393215 with y = 5;
    // without the cut, the sign bits would overwrite y.
    const Case cases[] = {
        {100, 200, 100 | (200 << 16)},
        {1279, 719, 1279 | (719 << 16)},
        {-1, 5, 0xFFFF | (5 << 16)},  // a word each, as the window system packs them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Queue();
        // No window to ask: the widgets' last pointer position stands in.
        CWidgets::GetInstance().lastPointerX = c.x;
        CWidgets::GetInstance().lastPointerY = c.y;
        PostMouseMoveAtCursor(nullptr);
        const auto queued = Queue();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].id, WM_MOUSEMOVE);
        EXPECT_EQ(queued[0].lparam, c.lparam);
        // Compared with the live key state and not a constant, since a key or button held during
        // the run would change the value.
        EXPECT_EQ(queued[0].wparam, GetMouseKeyFlags());
    }
}

}  // namespace
