// The message panel and text settings as script functions: `_Message` on the
// real panel (rows, fonts, height, style, backlog record, replay), the
// backlog records of `_RecordLog`, the click-wait cursor switches, the text
// sizes by screen size and window font, the draw time, point and column, and
// message lengths in bytes and drawn characters.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "app/settings.h"
#include "app/shell_state.h"
#include "base/text/font_descriptions.h"
#include "base/trans_code.h"
#include "gamedata/common/script_variables.h"
#include "platform/codepage.h"
#include "script/api/message_functions.h"
#include "script/api/script_api.h"
#include "script/backlog/backlog.h"
#include "script/link_fixture.h"
#include "script/menus/frame_menu.h"
#include "script/message/message_text.h"
#include "script/message_box.h"
#include "script/scenario_choices.h"
#include "script/scenario_page.h"
#include "script/state/scenario_state.h"

namespace {

// Runs message functions through a Lua state of its own and looks at the real panels, backlog and
// scenario state they change. Settings, backlog and screen size are shared by the whole process,
// so they are restored or cleared on the way out.
class ApiMessageTest : public link_testing::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        saved_settings_ = Settings;
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
        GetBacklog().Clear();
    }
    void TearDown() override {
        lua_close(state_);
        GetBacklog().Clear();
        Settings = saved_settings_;
        SetScreen(1280, 720, 1.0, RECT{0, 0, 1280, 720});
        LinkTest::TearDown();
    }

    static void SetScreen(std::int32_t width, std::int32_t height, double scale, RECT content) {
        Shell.ScreenWidth = width;
        Shell.ScreenHeight = height;
        Shell.ScreenScale = scale;
        Shell.ContentRect = content;
    }
    std::string Run(const std::string& chunk) {
        std::string error;
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
            // lua_tostring gives null for an error value that is neither text nor number, and a
            // std::string must not be built from null.
            const char* text = lua_tostring(state_, -1);
            error = text != nullptr ? text : "(not a text)";
        }
        lua_settop(state_, 0);
        return error;
    }
    double Number(const std::string& chunk) {
        // No test expects this value, so a failed chunk cannot pass by chance.
        double value = -12345.0;
        if (luaL_loadstring(state_, ("return " + chunk).c_str()) == 0 &&
            lua_pcall(state_, 0, 1, 0) == 0) {
            value = lua_tonumber(state_, -1);
        } else {
            ADD_FAILURE() << chunk << ": " << lua_tostring(state_, -1);
        }
        lua_settop(state_, 0);
        return value;
    }
    static std::vector<std::u16string> Rows(const CMenu& menu) {
        std::vector<std::u16string> out;
        for (const auto& item : menu.items)
            out.push_back(item->text);
        return out;
    }
    // The one menu open, or null.
    static CMenu* OnlyMenu() {
        // Null stands for several open menus as well as for none, so a panel left over from an
        // earlier step shows up as a failure.
        return FrameMenuGlobals().menus.size() == 1 ? FrameMenuGlobals().menus.front() : nullptr;
    }

    lua_State* state_ = nullptr;
    ShellSettings saved_settings_;
};

// The slash splits the text into rows, and the star turns its row grey; neither mark is shown. The
// height is the last argument times the screen height: 720 * 0.5 gives 360. NaN gives 0, and
// products beyond the integer range stop at its ends. The second argument picks the style bit,
// with nil read as false.
TEST_F(ApiMessageTest, MessageShowsAPanelAtItsHeightWithItsRowsFontAndStyle) {
    const struct {
        const char* chunk;
        std::int32_t y;
        std::uint32_t style_flag;
        const FontSpec* font;  // null: the panel's default
    } cases[] = {
        {"_Message('a/*b', false, 0x12, 0.5)", 360, 0x2, &(*GetCondensedFontSpec())[0]},
        {"_Message('a/*b', true, 3, 0.25)", 180, 0x80, &(*GetMonospaceFontSpec())[0]},
        {"_Message('a/*b', nil, 0, 1)", 720, 0x2, nullptr},
        {"_Message('a/*b', false, 0, 0/0)", 0, 0x2, nullptr},
        {"_Message('a/*b', false, 0, 1e30)", std::numeric_limits<std::int32_t>::max(), 0x2,
         nullptr},
        {"_Message('a/*b', false, 0, -1e30)", std::numeric_limits<std::int32_t>::min(), 0x2,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        fakes_.recorded.clear();
        // The counter keeps running from case to case, so the check below compares the difference.
        const int triggers = fakes_.snapshot_triggers;
        ASSERT_EQ(Run(c.chunk), "");
        CMenu* panel = OnlyMenu();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Rows(*panel), (std::vector<std::u16string>{u"a", u"b"}));
        ASSERT_EQ(panel->items.size(), 2u);
        EXPECT_EQ(panel->items[0]->colour, 0xFFFFFFFFu);
        EXPECT_EQ(panel->items[1]->colour, kMessageBoxGrey);
        EXPECT_EQ(panel->y, c.y);
        EXPECT_NE(panel->flags & c.style_flag, 0u);
        // Of the two style bits exactly the expected one may be set; a panel with both would pass
        // the line above.
        EXPECT_EQ(panel->flags & (0x80u | 0x2u), c.style_flag);
        const std::u16string face(panel->font_description.logfont.lfFaceName);
        if (c.font != nullptr) {
            EXPECT_EQ(face, std::u16string(c.font->logfont.lfFaceName));
        }
        // The backlog gets one text with a line break after each row and without the star.
        EXPECT_EQ(fakes_.recorded, std::vector<std::u16string>{u"a\nb\n"});
        EXPECT_EQ(fakes_.snapshot_triggers, triggers + 1);
        // Deleting the panel must also take it off the list of open menus, or the next round would
        // find two and get null.
        delete panel;
    }
}

// "#0" is replaced by the value of Result, so the row reads "Got 7". Percent signs have to come
// through unchanged.
TEST_F(ApiMessageTest, MessageExpandsGlobalWordsAndShowsNothingWhileReplaying) {
    SetScriptVar("Result", 7);
    ASSERT_EQ(Run("_Message('Got #0', false, 0, 0)"), "");
    CMenu* panel = OnlyMenu();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Rows(*panel), std::vector<std::u16string>{u"Got 7"});
    delete panel;

    // A nil text shows an empty panel; the text as written is never a format.
    ASSERT_EQ(Run("_Message(nil, false, 0, 0)"), "");
    panel = OnlyMenu();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Rows(*panel).empty());
    delete panel;
    ASSERT_EQ(Run("_Message('%s%n%d', false, 0, 0)"), "");
    panel = OnlyMenu();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Rows(*panel), std::vector<std::u16string>{u"%s%n%d"});
    delete panel;

    replay_.replaying = true;
    fakes_.recorded.clear();
    ASSERT_EQ(Run("_Message('Hidden', true, 1, 0.5)"), "");
    EXPECT_TRUE(FrameMenuGlobals().menus.empty());
    EXPECT_TRUE(fakes_.recorded.empty());
    // The replay is still on here, so the argument check runs even when nothing would be shown.
    EXPECT_NE(Run("_Message('a', false, 0)").find("argument #4"), std::string::npos);
}

TEST_F(ApiMessageTest, RecordLogWritesAWholeEntryAndNilTextsPassAsNone) {
    // An entry still being collected is given a name, which shows later that `_RecordLog` writes
    // straight to the history without finishing or changing it.
    GetBacklog().Current().name = u"pending";
    ASSERT_EQ(Run("_RecordLog('line', 'Ann', nil, nil) _RecordLog('two', nil, 'v01', 'face')"), "");
    ASSERT_EQ(GetBacklog().Count(), 2u);
    const BacklogEntry& first = *GetBacklog().History()[0];
    EXPECT_EQ(first.lines, std::vector<std::u16string>{u"line"});
    EXPECT_EQ(first.name, u"Ann");
    // A nil voice still gives one entry in the list, an empty one, while a nil face is just an
    // empty text.
    EXPECT_EQ(first.voices, std::vector<std::u16string>{u""});
    EXPECT_TRUE(first.face.empty());
    const BacklogEntry& second = *GetBacklog().History()[1];
    EXPECT_EQ(second.name, u"");
    EXPECT_EQ(second.voices, std::vector<std::u16string>{u"v01"});
    EXPECT_EQ(second.face, u"face");
    // The pending entry is not disturbed.
    EXPECT_EQ(GetBacklog().Current().name, u"pending");
    EXPECT_NE(Run("_RecordLog('a', 'b', 'c', 'd', 'e')").find("argument #5"), std::string::npos);
}

TEST_F(ApiMessageTest, EnterCursorSwitchesAreStored) {
    ASSERT_EQ(Run("_SetEnterCursor(false, true, true)"), "");
    EXPECT_FALSE(Scenario().icon_enabled);
    EXPECT_TRUE(Scenario().icon_follow_text);
    EXPECT_TRUE(Scenario().icon_suppressed);
    // The second call turns all three switches round, so a switch that was not stored would show.
    // nil counts as false.
    ASSERT_EQ(Run("_SetEnterCursor(true, nil, false)"), "");
    EXPECT_TRUE(Scenario().icon_enabled);
    EXPECT_FALSE(Scenario().icon_follow_text);
    EXPECT_FALSE(Scenario().icon_suppressed);
}

// The sizes grow with the screen scale and are cut to whole numbers: 27 * 1.5 is 40.5 and gives
// 40. In the second case the content is 1080 high inside a screen of 1200, with a bar of 60 above
// and below.
TEST_F(ApiMessageTest, TextSizesFollowTheScreenAndTheWindowInUse) {
    const struct {
        std::int32_t width, height;
        double scale;
        RECT content;
        double font_base, height_base;
    } cases[] = {
        {1280, 720, 1.0, RECT{0, 0, 1280, 720}, 27, 39},
        {1920, 1200, 1.5, RECT{0, 60, 1920, 1140}, 40, 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        SetScreen(c.width, c.height, c.scale, c.content);
        EXPECT_EQ(Number("_GetTextFontSizeBase()"), c.font_base);
        EXPECT_EQ(Number("_GetTextHeightBase()"), c.height_base);
        // A height of 0 means that the window has no size of its own, so the getters fall back to
        // the base.
        for (MessageSlot& slot : Scenario().slots)
            slot.font_desc.logfont.lfHeight = 0;
        EXPECT_EQ(Number("_GetTextFontSize()"), c.font_base);
        EXPECT_EQ(Number("_GetTextHeight()"), c.height_base);
    }
    // An own size of the window in use (flag 17 picks the upper one).
    SetScreen(1280, 720, 1.0, RECT{0, 0, 1280, 720});
    Scenario().slots[0].font_desc.logfont.lfHeight = 30;
    EXPECT_EQ(Number("_GetTextFontSize()"), 30);
    // The window's own size grows by the same 12 as the base size, 30 to 42 just as 27 to 39.
    EXPECT_EQ(Number("_GetTextHeight()"), 42);
    SetSystemFlag(kFlagMsgUpper, true);
    // Window 1 still has height 0 from the loop, so the base returns although window 0 keeps its
    // 30.
    EXPECT_EQ(Number("_GetTextFontSize()"), 27);
    EXPECT_EQ(Number("_GetTextHeight()"), 39);
    Scenario().slots[1].font_desc.logfont.lfHeight = -5;  // not an own size
    EXPECT_EQ(Number("_GetTextFontSize()"), 27);
    SetSystemFlag(kFlagMsgUpper, false);
}

// In these rows the growth is half the base, rounded down: 25 adds 12, so 27 becomes 39, and 37
// adds 18, so 40 becomes 58. A base of 1 or 0 adds nothing.
TEST(TextHeight, SizePlusTheBaseGrowth) {
    const struct {
        std::int32_t size, base, expected;
    } cases[] = {
        {27, 25, 39}, {30, 25, 42}, {40, 37, 58}, {10, 0, 10}, {27, 1, 27},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tavrin::api::text_height_for(c.size, c.base), c.expected)
            << c.size << " " << c.base;
}

TEST_F(ApiMessageTest, DrawTimePointAndColumnAreStored) {
    Settings.TextSpeed = 3;
    ASSERT_EQ(Run("_SetTextDrawTime(0.2)"), "");
    EXPECT_DOUBLE_EQ(TextDelaySeconds(), 0.2);
    ASSERT_EQ(Run("_SetTextDrawTime(-1)"), "");
    // A negative time gives up the fixed delay, and the one for text speed 3 applies again.
    EXPECT_DOUBLE_EQ(TextDelaySeconds(), TextSpeedDelay(3));
    EXPECT_DOUBLE_EQ(MessageCharacterDelay(Scenario().page.draw_time, 3), TextSpeedDelay(3));

    // Values down to -10000 are kept and cut towards zero, so -3.9 becomes -3. Anything lower, NaN
    // or a number too large for an integer becomes the largest integer. The two coordinates are
    // judged separately: in the first row x is replaced while y stays 5.
    const struct {
        const char* chunk;
        std::int32_t x, y;
    } points[] = {
        {"_SetTextDrawPoint(-20000, 5)", 2147483647, 5},
        {"_SetTextDrawPoint(-10000, -10001)", -10000, 2147483647},
        {"_SetTextDrawPoint(12.9, -3.9)", 12, -3},
        {"_SetTextDrawPoint(0/0, 1e12)", 2147483647, 2147483647},
    };
    for (const auto& p : points) {
        ASSERT_EQ(Run(p.chunk), "");
        EXPECT_EQ(Scenario().text_draw_x, p.x) << p.chunk;
        EXPECT_EQ(Scenario().text_draw_y, p.y) << p.chunk;
    }

    ASSERT_EQ(Run("_SetTextColumn(0)"), "");
    // A column of 0 is not kept as such; reading it gives the default 28.
    EXPECT_EQ(Number("_GetTextColumn()"), 28);
    ASSERT_EQ(Run("_SetTextColumn(20)"), "");
    EXPECT_EQ(Number("_GetTextColumn()"), 20);
    GetBacklog().RecordLog(u"one", nullptr, nullptr, nullptr);
    GetBacklog().Open(false);
    ASSERT_TRUE(GetBacklog().WindowExists());
    // While the backlog window is open the default is reported instead of the stored 20. The 20
    // comes back below, once Clear has removed the window.
    EXPECT_EQ(Number("_GetTextColumn()"), 28);
    GetBacklog().Clear();
    EXPECT_EQ(Number("_GetTextColumn()"), 20);
}

// Without the flag the length is in bytes of the ANSI code page, with it in characters. Lua turns
// the decimal escapes into the UTF-8 bytes E3 81 82, one character that takes two bytes in code
// page 932. Global words are expanded first: "n=#0" becomes "n=1234", which is 6 either way.
TEST_F(ApiMessageTest, MessageLengthCountsBytesOrDrawnCharacters) {
    SetScriptVar("Result", 1234);
    const unsigned saved = platform::ansi_code_page();
    platform::set_ansi_code_page(932);
    // The thread's own code page is dropped after each change of the global one, here and when it
    // is restored, so that the conversions follow the new value.
    TRANS_CODE::ClearThreadAnsiCodePage();
    const struct {
        const char* chunk;
        double expected;
    } cases[] = {
        {"_GetMsgLength(nil, false)", 0},
        {"_GetMsgLength(nil, true)", 0},
        {"_GetMsgLength('', true)", 0},
        {"_GetMsgLength('abc', false)", 3},
        {"_GetMsgLength('\\227\\129\\130', false)", 2},  // one two-byte character
        {"_GetMsgLength('\\227\\129\\130', true)", 1},
        {"_GetMsgLength('n=#0', false)", 6},
        {"_GetMsgLength('n=#0', true)", 6},
        {"_GetMsgLength('#7', false)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Number(c.chunk), c.expected) << c.chunk;
    // The checks in the loop are not fatal, so this line is reached after a mismatch too and later
    // tests get their code page back.
    platform::set_ansi_code_page(saved);
    TRANS_CODE::ClearThreadAnsiCodePage();
    // The unknown word "#7" expands to nothing, which gives the length 0 above, and leaves this
    // line in the log.
    bool logged = false;
    for (const std::string& line : Lines())
        logged |= line == "GetGlobalWord: error. no(7)";
    EXPECT_TRUE(logged);
}

}  // namespace
