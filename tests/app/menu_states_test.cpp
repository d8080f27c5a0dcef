/*
 * Checks how the main menu's items are greyed, ticked and worded for a given state of the game.
 * Each test loads a menu, fills a MenuStateInputs, usually from the permissive Open(), passes both
 * to ApplyMenuStates with the popup being opened, and reads the items back. The table test changes
 * one condition at a time and compares every named item, so an item greyed by mistake fails as
 * surely as one left enabled. The other tests cover the disguise and the ticks.
 */
#include "app/menu_states.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/window_menu.h"
#include "support/resource_tree.h"

namespace {

// The items the rules name, by a short name: File positions and ids.
const std::vector<std::string> kNames = {"load", "save",     "qload",   "qsave",    "title",
                                         "exit", "reread",   "sysmenu", "settings", "auto",
                                         "fast", "disguise", "upload"};

// Looks up File items by position and the others by command id. An entry inserted near the top of
// File shifts the positions and makes this read the wrong item.
bool Grey(WindowMenu& menu, const std::string& name) {
    WindowMenu& file = *menu.At(0)->sub;
    if (name == "load")
        return file.At(0)->grayed;
    if (name == "save")
        return file.At(1)->grayed;
    if (name == "qload")
        return file.At(3)->grayed;
    if (name == "qsave")
        return file.At(4)->grayed;
    if (name == "title")
        return file.At(6)->grayed;
    if (name == "exit")
        return file.At(8)->grayed;
    // Any name not matched above falls through to 41006, the upload item, so a misspelled name
    // would quietly check that one.
    const std::uint32_t id = name == "reread"     ? 41019
                             : name == "sysmenu"  ? 41020
                             : name == "settings" ? 41050
                             : name == "auto"     ? 41018
                             : name == "fast"     ? 41017
                             : name == "disguise" ? 41027
                                                  : 41006;
    return menu.Find(id)->grayed;
}

// Turns bit numbers into a mask: {0, 1, 2} gives 7 and {13} gives 0x2000. Numbers must lie between
// 0 and 31 for the shift to be valid.
std::uint32_t Flags(std::initializer_list<int> flags) {
    std::uint32_t bits = 0;
    for (int n : flags)
        bits |= 1u << n;
    return bits;
}

struct StateCase {
    std::string name;
    std::function<void(MenuStateInputs&)> set;
    std::set<std::string> grey;  // every other named item is enabled
};

// A scenario that would allow everything: the top process is "Script" with
// backlog entries, the system menu may open and the disguise is available.
MenuStateInputs Open() {
    // The system flags are left at their default here, so a caller has to set them before load,
    // save, quick load, quick save and title become available.
    MenuStateInputs in;
    in.top_is_script = true;
    in.backlog_entries = 3;
    in.can_open_system_menu = true;
    in.disguise_available = true;
    in.quick_save_exists = true;
    return in;
}

class MenuStates : public ::testing::Test {
protected:
    // The language tree must exist before a test calls LoadMainMenu.
    void SetUp() override { tree_.WriteEnglish(nlohmann::json::object()); }
    lang_testing::ResourceTree tree_;
};

TEST_F(MenuStates, FollowTheFlagsAndTheSystemWindows) {
    const std::vector<StateCase> cases = {
        {"no flags", [](MenuStateInputs&) {}, {"load", "save", "qload", "qsave", "title"}},
        {"flags 0 1 2",
         [](MenuStateInputs& in) {
             // Compared with the case above, flags 0, 1 and 2 together free load, save, both quick
             // items and title. Most later cases start from these three and add one obstacle.
             in.system_flags = Flags({0, 1, 2});
         },
         {}},
        {"no quick save",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2});
             in.quick_save_exists = false;
         },
         {"qload"}},
        {"message box",
         [](MenuStateInputs& in) {
             // Exit and settings are greyed here but not under the save/load menu, while auto and
             // fast behave the other way round.
             in.system_flags = Flags({0, 1, 2});
             in.message_box_open = true;
         },
         {"load", "save", "qload", "qsave", "title", "exit", "reread", "sysmenu", "settings"}},
        {"save/load menu",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2});
             in.save_load_menu_open = true;
         },
         {"load", "save", "qload", "qsave", "reread", "auto", "fast"}},
        {"quit pending",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2});
             in.quit_pending = true;
         },
         {"exit"}},
        {"flag 5 blocks the backlog",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2, 5});
         },
         {"reread"}},
        {"flag 8 blocks player input",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2, 8});
         },
         {"reread", "auto", "fast"}},
        {"flag 3 keeps auto on",
         [](MenuStateInputs& in) {
             // Flag 8 alone greys reread, auto and fast. Adding 3 frees auto, and adding 23 in the
             // next case frees fast; reread stays grey in both.
             in.system_flags = Flags({0, 1, 2, 3, 8});
         },
         {"reread", "fast"}},
        {"flag 23 keeps skipping on",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2, 8, 23});
         },
         {"reread", "auto"}},
        {"flag 4 forbids skipping",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2, 4});
         },
         {"fast"}},
        {"flag 13 without the network",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2, 13});
             in.connect_network = false;
         },
         {"upload"}},
        {"another process on top",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2});
             in.top_is_script = false;
         },
         {"reread", "auto", "fast"}},
        {"no backlog entries",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2});
             in.backlog_entries = 0;
         },
         {"reread"}},
        {"system menu refused",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2});
             in.can_open_system_menu = false;
         },
         {"sysmenu"}},
        {"no disguise",
         [](MenuStateInputs& in) {
             in.system_flags = Flags({0, 1, 2});
             in.disguise_available = false;
         },
         {"disguise"}},
    };
    for (const StateCase& c : cases) {
        // A new menu for each case keeps grey states left by the previous one from hiding a
        // missing update.
        auto menu = LoadMainMenu();
        MenuStateInputs in = Open();
        in.system_flags = Flags({13});
        c.set(in);
        // Most cases assign system_flags as a whole and so lose the flag 13 set before, which is
        // put back here. The network case sets 13 itself, because upload is greyed by that flag
        // together with a missing connection.
        if (c.name != "flag 13 without the network")
            in.system_flags |= Flags({13});
        ApplyMenuStates(*menu, menu->At(0)->sub.get(), in);
        for (const std::string& name : kNames)
            EXPECT_EQ(Grey(*menu, name), c.grey.count(name) != 0) << c.name << ": " << name;
    }
}

TEST_F(MenuStates, UnderTheDisguiseOnlyExitDisguiseAndRestoreStayInTheOpenedMenu) {
    auto menu = LoadMainMenu();
    WindowMenu& help = *menu->At(3)->sub;
    // Restore is added by hand so that the loop meets an entry that has to stay enabled.
    help.AppendItem(kCmdRestore, u"Restore");
    MenuStateInputs in = Open();
    in.disguise_up = true;
    ApplyMenuStates(*menu, &help, in);
    for (std::size_t i = 0; i < help.size(); ++i) {
        const WindowMenuItem& item = *help.At(i);
        // Separators cannot be chosen, so their grey state is not part of the rule.
        if (item.separator)
            continue;
        const bool kept = item.id == 41027 || item.id == kCmdRestore;
        EXPECT_EQ(item.grayed, !kept) << i;
    }
    EXPECT_TRUE(menu->Find(41027)->checked);
    // Exit, in the File menu, stays when that menu is the one opened.
    ApplyMenuStates(*menu, menu->At(0)->sub.get(), in);
    // Which items survive depends on the popup passed in: Exit is kept now that File is the opened
    // one, while quick load in the same popup is greyed although a quick save exists.
    EXPECT_FALSE(menu->Find(41003)->grayed);
    EXPECT_TRUE(menu->Find(kCmdQuickLoad)->grayed);
}

TEST_F(MenuStates, TheScreenModeItemAndTheChecksFollowTheState) {
    auto menu = LoadMainMenu();
    MenuStateInputs in = Open();
    // No popup is passed here; the wording and the ticks are still updated throughout the menu.
    ApplyMenuStates(*menu, nullptr, in);
    // The item names the mode it switches to, the opposite of the current one, with the shortcut
    // after the tab.
    EXPECT_EQ(menu->Find(41004)->text, u"To &Fullscreen Mode\tAlt+Enter");
    in.fullscreen = true;
    in.system_flags = Flags({3, 14});
    in.capture_format = 1;
    ApplyMenuStates(*menu, nullptr, in);
    EXPECT_EQ(menu->Find(41004)->text, u"To &Window Mode\tAlt+Enter");
    EXPECT_TRUE(menu->Find(41017)->checked);
    EXPECT_TRUE(menu->Find(41018)->checked);
    EXPECT_FALSE(menu->Find(41027)->checked);
    EXPECT_TRUE(menu->Find(kCmdCaptureJpeg)->checked);
    EXPECT_FALSE(menu->Find(kCmdCapturePng)->checked);
    // Reusing the same menu shows that changing the format from 1 to 3 also removes the old JPEG
    // tick, not just adds the PNG one.
    in.capture_format = 3;
    ApplyMenuStates(*menu, nullptr, in);
    EXPECT_FALSE(menu->Find(kCmdCaptureJpeg)->checked);
    EXPECT_TRUE(menu->Find(kCmdCapturePng)->checked);
}

}  // namespace
