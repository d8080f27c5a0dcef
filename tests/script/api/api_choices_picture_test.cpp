// A choice and a message panel made by the script functions, drawn headless
// on the OpenGL back end (Mesa's software renderer) and read back: three
// rows from `_param`, the default row holding the cursor and lit, a "*" row
// in its own colour; a two-row panel of `_Message` with a "*" row.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/ports.h"
#include "device/device_owner.h"
#include "device/gfx/backend.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gl_device_fixture.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "script/api/script_api.h"
#include "script/frame_menu_picture_fixture.h"
#include "script/menus/frame_menu.h"
#include "script/menus/select_menu.h"
#include "script/port_fakes.h"
#include "script/scenario_choices.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"

namespace {

using frame_menu_testing::Channel;
using frame_menu_testing::CountPixels;

// Ties the script functions to real pixels. A Lua chunk given to Run builds a menu through the
// bindings, the test finds it as the focused menu in FrameMenuGlobals(), DrawMenus paints it, and
// Read gives the image whose pixels are counted inside each row's rectangle. Set-up leaves the
// scenario, choices and ports fresh, with fakes behind two ports.
class ApiChoicePicture : public frame_menu_testing::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be asked for
        // here. GoogleTest still calls TearDown afterwards.
        if (HasFatalFailure())
            return;
        ResetScenarioForTesting();
        ResetScenarioChoicesForTesting();
        ResetPortsForTesting();
        InstallPort<HistoryPort>(&fakes_);
        InstallPort<SnapshotPort>(&fakes_);
        InstallScenarioChoices();
        ScenarioChoices().play_sound = [](const char16_t*) {};
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    void TearDown() override {
        // Null when SetUp gave up early; lua_close must not be given a null state.
        if (state_ != nullptr)
            lua_close(state_);
        ResetChoiceMenuForTesting();
        // The accessor gives a reference, so this puts each field back to its default and no
        // position or colour set for later menus reaches the next test.
        ChoiceMenuGlobals() = ChoiceMenuState{};
        ResetScenarioChoicesForTesting();
        ResetPortsForTesting();
        ResetScenarioForTesting();
        PictureTest::TearDown();
    }

    // Gives "" on success, else the error text. A chunk that does not compile is never called, and
    // in both failures the error value lies on top of the stack.
    std::string Run(const std::string& chunk) {
        std::string error;
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
            const char* text = lua_tostring(state_, -1);
            error = text != nullptr ? text : "(not a text)";
        }
        // Only after the text was copied into `error`: Lua owns the string and may collect it once
        // it is off the stack.
        lua_settop(state_, 0);
        return error;
    }

    file_testing::FileTree tree_{"en-US"};
    // The installed ports refer to this object, so they are reset in TearDown, before the members
    // are destroyed.
    scenario_testing::FakeNeighbours fakes_;
    lua_State* state_ = nullptr;
};

TEST_F(ApiChoicePicture, ThreeRowsWithADefaultRowAndAShortcut) {
    // All sixteen texts are nil, so the menu keeps the rows that the `_param` calls put in it.
    std::string select = "_select(5, false, 0";
    for (int n = 0; n < 16; ++n)
        select += ", nil";
    select += ")";
    ASSERT_EQ(Run("_newmenu(0) _param('Maybe', 0, '') _param('!&+2Yes', 1, '') "
                  "_param('*Never', 2, '') " +
                  select),
              "");
    CMenu* menu = FrameMenuGlobals().focused;
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->ItemCount(), 3);
    // The markers "!" and "&+2" are taken off, the key is appended in brackets and a space is put
    // on both sides.
    EXPECT_EQ(menu->GetItem(1).text, u" Yes(2) ");
    EXPECT_EQ(menu->selected, 1);  // the default row holds the cursor
    FrameMenuGlobals().highlight_time = 0.0;
    DrawMenus();
    const gfx::Image image = Read();

    const auto white = [](D3DCOLOR c) {
        return Channel(c, 16) > 200 && Channel(c, 8) > 200 && Channel(c, 0) > 200;
    };
    // A "*" row is 0xFF0090FF: red 0, green 144, blue 255. Red below 60 here and above 200 in
    // `white` means that no pixel counts as both.
    const auto grey_blue = [](D3DCOLOR c) {
        return Channel(c, 16) < 60 && Channel(c, 8) > 100 && Channel(c, 8) < 180 &&
               Channel(c, 0) > 200;
    };
    // Lit by the highlight: blue well above red and green.
    const auto lit = [](D3DCOLOR c) {
        // White text has no lead of blue and is not counted, but the "*" colour is (255 against
        // 144 + 60), so this check suits rows 0 and 1 only.
        return Channel(c, 0) > 100 && Channel(c, 0) > Channel(c, 16) + 60 &&
               Channel(c, 0) > Channel(c, 8) + 60;
    };
    RECT rows[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(menu->GetItemRect(&rows[i], i));
    for (int i : {0, 1})
        EXPECT_GT(CountPixels(image, rows[i], white), 10) << i;
    EXPECT_GT(CountPixels(image, rows[2], grey_blue), 10);
    EXPECT_EQ(CountPixels(image, rows[2], white), 0);
    // The area of row 1 is the scale for both rows: over half of it lit with the cursor, under a
    // tenth without.
    const int row_area = (rows[1].right - rows[1].left) * (rows[1].bottom - rows[1].top);
    EXPECT_GT(CountPixels(image, rows[1], lit), row_area / 2);
    EXPECT_LT(CountPixels(image, rows[0], lit), row_area / 10);
    // Outside the menu nothing was drawn.
    EXPECT_LT(Channel(image.At(2, 2), 16) + Channel(image.At(2, 2), 8) + Channel(image.At(2, 2), 0),
              6);

    // The shortcut: key "2" and its keypad code pick the default row.
    auto* choice = dynamic_cast<CSelectMenu*>(menu);
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(choice->shortcut_keys);
    // One shortcut makes two entries: '2' is 50, and 50 + 48 = 98 is the Windows code of keypad 2.
    ASSERT_EQ(choice->shortcut_keys->size(), 2u);
    EXPECT_EQ(choice->shortcut_keys->at('2').row, 1);
    EXPECT_EQ(choice->shortcut_keys->at('2' + 48).row, 1);
}

TEST_F(ApiChoicePicture, ATwoRowMessagePanelShowsItsStarRowInItsOwnColour) {
    // The "/" parts the text into rows, and "*" marks only the row it starts.
    ASSERT_EQ(Run("_Message('Notice/*Greyed', false, 0, 0.25)"), "");
    CMenu* panel = FrameMenuGlobals().focused;
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->ItemCount(), 2);
    EXPECT_EQ(panel->y, 60);  // a quarter of 240 down
    DrawMenus();
    const gfx::Image image = Read();
    const auto white = [](D3DCOLOR c) {
        return Channel(c, 16) > 200 && Channel(c, 8) > 200 && Channel(c, 0) > 200;
    };
    const auto grey_blue = [](D3DCOLOR c) {
        return Channel(c, 16) < 60 && Channel(c, 8) > 100 && Channel(c, 8) < 180 &&
               Channel(c, 0) > 200;
    };
    RECT rows[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(panel->GetItemRect(&rows[i], i));
    EXPECT_GE(rows[0].top, 60);
    EXPECT_GT(CountPixels(image, rows[0], white), 10);
    EXPECT_EQ(CountPixels(image, rows[0], grey_blue), 0);
    EXPECT_GT(CountPixels(image, rows[1], grey_blue), 10);
    EXPECT_EQ(CountPixels(image, rows[1], white), 0);
    // Above the panel nothing was drawn.
    const D3DCOLOR above = image.At(160, 10);
    EXPECT_LT(Channel(above, 16) + Channel(above, 8) + Channel(above, 0), 6);
    delete panel;
}

}  // namespace
