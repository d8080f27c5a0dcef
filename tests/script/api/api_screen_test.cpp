// Screen, file and system queries as script functions: the screen and
// visual sizes, the packed version, the skip and screen questions, the
// screen switch and the settings sheet over the recording device, label and
// file existence (loose, archived, textures, layer pictures and sprites) and
// the debug line.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "api_fixture.h"
#include "api_layer_fixture.h"
#include "app/dialog_box.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/shell_fixture_device.h"
#include "app/shell_state.h"
#include "app/window_ports.h"
#include "base/log.h"
#include "base/module.h"
#include "device/texture/d3d_texture.h"
#include "platform/window.h"
#include "script/api/screen_functions.h"
#include "script/host/script_engine.h"
#include "script/host/script_stack.h"
#include "script/layers/scenario_layers.h"
#include "script/scenario_reset.h"
#include "script/state/scenario_state.h"

namespace {

using api_testing::ApiTest;

class ApiScreenTest : public ApiTest {
protected:
    // The settings are copied before anything else runs, because the tests write straight into the
    // global Settings and the destructor needs the earlier values.
    ApiScreenTest() : saved_settings_(Settings) { ResetScenarioForTesting(); }
    ~ApiScreenTest() override {
        Settings = saved_settings_;
        // Shell is not saved beforehand; the fields these tests change are set to a fixed 1280 by
        // 720 windowed state instead. A test that changes another Shell field has to restore it as
        // well.
        Shell.ScreenWidth = 1280;
        Shell.ScreenHeight = 720;
        Shell.ScreenScale = 1.0;
        Shell.ContentRect = RECT{0, 0, 1280, 720};
        Shell.WindowedFlag = 1;
        ResetScenarioForTesting();
    }
    ShellSettings saved_settings_;
};

// The client size is the whole screen, the visual size is the extent of the content rectangle, and
// the base size stays 1280 by 720. At 1920 by 1200 the picture runs from 60 to 1140, so it is 1080
// high with 60 left above and below. At 1000 by 1000 it is 781 - 219 = 562 high.
TEST_F(ApiScreenTest, SizesOfTheScreenAndOfThePicture) {
    const struct {
        std::int32_t width, height;
        RECT content;
        const char* visual_width;
        const char* visual_height;
    } cases[] = {
        {1280, 720, RECT{0, 0, 1280, 720}, "1280", "720"},
        {1920, 1200, RECT{0, 60, 1920, 1140}, "1920", "1080"},
        {1000, 1000, RECT{0, 219, 1000, 781}, "1000", "562"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Shell.ScreenWidth = c.width;
        Shell.ScreenHeight = c.height;
        Shell.ContentRect = c.content;
        EXPECT_EQ(Eval("return _ClientWidth()"), std::to_string(c.width));
        EXPECT_EQ(Eval("return _ClientHeight()"), std::to_string(c.height));
        EXPECT_EQ(Eval("return _ClientWidthBase()"), "1280");
        EXPECT_EQ(Eval("return _ClientHeightBase()"), "720");
        EXPECT_EQ(Eval("return _VisualWidth()"), c.visual_width);
        EXPECT_EQ(Eval("return _VisualHeight()"), c.visual_height);
    }
    EXPECT_EQ(ErrorOf("_ClientWidth(1)"),
              ArgumentError("_ClientWidth", 1, "number", "[no object]"));
}

// The major number fills the high byte, and minor * 10 + build the low byte. 1.2.3 gives 256 + 23
// = 279, and 2.30.1 gives 301, held at 255. The rows 255.25.4 and 1.25.5 sit at the edge with low
// bytes of 254 and 255. Because each part is capped separately, a large minor number cannot spill
// into the major byte.
TEST(PackedVersion, MajorAndMinorTimesTenPlusBuildEachCappedAtAByte) {
    const struct {
        std::uint32_t major, minor, build;
        std::int32_t expected;
    } cases[] = {
        {1, 2, 3, 279},     {2, 30, 1, 0x02FF},   {300, 1, 0, 0xFF0A},           {0, 0, 0, 0},
        {1, 25, 5, 0x01FF}, {255, 25, 4, 0xFFFE}, {65535, 65535, 65535, 0xFFFF},
    };
    for (const auto& c : cases) {
        FileVersionInfo info;
        info.product_version_ms = c.major << 16 | c.minor;
        info.product_version_ls = c.build << 16 | 7;  // the fourth number plays no part
        EXPECT_EQ(tavrin::api::packed_version(&info), c.expected)
            << c.major << "." << c.minor << "." << c.build;
    }
    // Without version information the result is 256, the same as for version 1.0.0.
    EXPECT_EQ(tavrin::api::packed_version(nullptr), 256);
}

// Compares against the helper's result for the running program, so the test holds whatever version
// the test binary carries.
TEST_F(ApiScreenTest, VersionIsTheProgramsOwn) {
    EXPECT_EQ(Eval("return _GetVersion()"),
              std::to_string(tavrin::api::packed_version(GetFileVersion())));
}

// Effects are skipped if the player is skipping or if effects are turned off, so only the row with
// skipping off and effects on gives false. For the scene setting, each nonzero value counts as on,
// -3 included. Full screen is the reverse of WindowedFlag.
TEST_F(ApiScreenTest, SkipQuestionsFollowTheFlagsAndSettings) {
    const struct {
        bool skipping, effects;
        const char* expected;
    } cases[] = {
        {false, true, "false"},
        {true, true, "true"},
        {false, false, "true"},
        {true, false, "true"},
    };
    for (const auto& c : cases) {
        Scenario().Modes().skip_now = c.skipping;
        Settings.AdvEffectEnable = c.effects ? 1 : 0;
        EXPECT_EQ(Eval("return _IsEffectSkip()"), c.expected) << c.skipping << c.effects;
    }
    for (const auto& [setting, expected] : std::vector<std::pair<std::int32_t, const char*>>{
             {0, "false"}, {1, "true"}, {-3, "true"}}) {
        Settings.HSceneSkip = setting;
        EXPECT_EQ(Eval("return _IsHSceneSkip()"), expected) << setting;
    }
    Shell.WindowedFlag = 1;
    EXPECT_EQ(Eval("return _IsFullScreen()"), "false");
    Shell.WindowedFlag = 0;
    EXPECT_EQ(Eval("return _IsFullScreen()"), "true");
}

// Each script's exist function knows a single label, 'top' in story and 'x' in other, so the
// answer shows which script was asked. An empty or nil script name asks the script on top of the
// stack. The script other is never started here, yet it can be asked by name, and a script that
// does not exist gives false.
TEST_F(ApiScreenTest, LabelExistenceAsksTheTopScriptOrTheNamedOne) {
    // Without an engine, or with a nil label: false.
    EXPECT_EQ(Eval("return _is_exist_label('top', '')"), "false");
    WriteScript("story",
                "function _story_jump_(label) end\n"
                "function _story_loop_(label) return nil end\n"
                "function _story_exist_(label) return label == 'top' end\n");
    WriteScript("other",
                "function _other_jump_(label) end\n"
                "function _other_loop_(label) return nil end\n"
                "function _other_exist_(label) return label == 'x' end\n");
    ASSERT_TRUE(InitScriptEngine());
    ScriptEngine* engine = GetScriptEngine();
    // Puts story on the stack, which gives the queries without a script name something to ask.
    ASSERT_TRUE(ExecScript(engine, ScriptPath("story").c_str(), "top"));
    const struct {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return _is_exist_label('top', '')", "true"},
        {"return _is_exist_label('top', nil)", "true"},
        {"return _is_exist_label('top', '*story')", "true"},
        {"return _is_exist_label('x', '')", "false"},
        {"return _is_exist_label('x', 'other')", "true"},
        {"return _is_exist_label('top', 'other')", "false"},
        {"return _is_exist_label('x', 'missing')", "false"},
        {"return _is_exist_label(nil, '')", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(engine->state, c.chunk), c.expected) << c.chunk;
}

// Each file exists in one place only, so each true answer proves that place is searched. The
// language folder file is asked for by its plain path, without the folder prefix. Letter case does
// not matter. The kinds 5, 0 and -1 give false even for a file that is present. Four backslashes
// in the C++ text are two in Lua and one in the path.
TEST_F(ApiScreenTest, DataFilesAreFoundLooseArchivedOrInTheLanguageFolder) {
    tree_.Write("bmp/loose.png", "x");
    tree_.Write("lang_ja-JP/bmp/local.png", "x");
    tree_.MountArchive("data.pak", {{u"bmp\\packed.png", "y"}});
    const struct {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"return _is_exist('bmp\\\\loose.png', 1)", "true"},
        {"return _is_exist('BMP\\\\LOOSE.PNG', 1)", "true"},
        {"return _is_exist('bmp\\\\packed.png', 1)", "true"},
        {"return _is_exist('bmp\\\\local.png', 1)", "true"},
        {"return _is_exist('bmp\\\\missing.png', 1)", "false"},
        {"return _is_exist('', 1)", "false"},
        {"return _is_exist(nil, 1)", "false"},
        {"return _is_exist('bmp\\\\loose.png', 5)", "false"},
        {"return _is_exist('bmp\\\\loose.png', 0)", "false"},
        {"return _is_exist('bmp\\\\loose.png', -1)", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.chunk), c.expected) << c.chunk;
}

TEST_F(ApiScreenTest, DebugLinesOnlyWithTheFlagAndAsWritten) {
    // The flag is the log switch.
    LogEnabled = 0;
    ASSERT_EQ(ErrorOf("_DispDebugMsg('hidden')"), "");
    // Logging has to be back on before the log is read, so that a missing "hidden" line means it
    // was dropped when written.
    LogEnabled = 1;
    for (const std::string& line : Logged())
        EXPECT_EQ(line.find("hidden"), std::string::npos);

    ASSERT_TRUE(GetSystemFlag(kFlagDebugMsgFlag));
    // Counting first makes the later check exact: four calls add four lines, so the empty and the
    // nil message must each produce an empty line.
    const std::size_t before = Logged().size();
    // The percent signs must come out unchanged, which shows the message is not treated as a
    // format string. The escapes \195\169 are decimal in Lua and are the same two bytes as
    // \xC3\xA9 in the check.
    ASSERT_EQ(ErrorOf("_DispDebugMsg('') _DispDebugMsg('%s%n%d') _DispDebugMsg(nil) "
                      "_DispDebugMsg('caf\\195\\169')"),
              "");
    const std::vector<std::string> lines = Logged();
    ASSERT_EQ(lines.size(), before + 4);
    EXPECT_EQ(lines[before], "");
    EXPECT_EQ(lines[before + 1], "%s%n%d");
    EXPECT_EQ(lines[before + 2], "");
    EXPECT_EQ(lines[before + 3], "caf\xC3\xA9");
}

// Textures, pictures and sprites need the device and the layers.
class ApiExistTest : public api_testing::ApiLayersTest {
protected:
    // The boolean is turned into 1 or 0 because `Number` hands back a number. The name is pasted
    // into a quoted Lua string, so a backslash in it must already be escaped for Lua.
    bool Exists(const std::string& name, int kind) {
        return Number("return _is_exist('" + name + "', " + std::to_string(kind) +
                      ") and 1 or 0") == 1.0;
    }
};

TEST_F(ApiExistTest, LoadedTexturesLayerPicturesAndSprites) {
    WritePicture("bmp/shown.png", 4, 4, 0xFF102030u);
    D3DTexture* loaded = nullptr;
    ASSERT_EQ(D3D_LoadTexture(u"bmp\\shown.png", &loaded, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED),
              S_OK);
    // This texture has a path but was created empty instead of being loaded from a file, and kind
    // 2 does not report it. A path set on a texture is therefore not enough to count as loaded.
    D3DTexture* blank = nullptr;
    ASSERT_EQ(D3D_CreateTexture(4, &blank, 4, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT), D3D_OK);
    ASSERT_TRUE(blank->SetPath(u"bmp\\blank.png"));
    EXPECT_TRUE(Exists("bmp\\\\shown.png", 2));
    EXPECT_TRUE(Exists("BMP\\\\Shown.PNG", 2));
    EXPECT_FALSE(Exists("bmp\\\\blank.png", 2));
    EXPECT_FALSE(Exists("bmp\\\\never.png", 2));
    // Both textures are held until the checks are done, since the question is about textures that
    // are loaded at that moment.
    loaded->Release();
    blank->Release();

    AddLayer(u"Back", 0);
    // The entry is built by hand with kind 2 and its own sprite, so that it is found as a sprite
    // (kind 4) and not as a layer picture (kind 3). Back, added as a picture layer, gives the
    // opposite answers.
    LayerEntry walker;
    walker.kind = 2;
    walker.name = u"Walker";
    walker.sprite = std::make_unique<CSprite>();
    // The entry holds its sprite in a unique_ptr and cannot be copied, so it is moved into the
    // list, which then owns the sprite.
    ScenarioLayers().entries.push_back(std::move(walker));
    const struct {
        const char* name;
        int kind;
        bool expected;
    } cases[] = {
        {"Back", 3, true},    {"bAcK", 3, true},    {"Walker", 3, false},
        {"Walker", 4, true},  {"WALKER", 4, true},  {"Back", 4, false},
        {"Nobody", 3, false}, {"Nobody", 4, false}, {"Back", 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exists(c.name, c.kind), c.expected) << c.name << " " << c.kind;
}

// The screen switch and the settings sheet over the recording device.
class ApiShellTest : public shell_testing::RecordedShell {
protected:
    void SetUp() override {
        RecordedShell::SetUp();
        // This fixture does not derive from ApiTest, so it makes its own Lua state and registers
        // the script functions in it, after the base class has set up the shell.
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
    }
    void TearDown() override {
        // The script state goes first, while the ports and the shell that its functions call are
        // still there; the base class is taken down last.
        lua_close(state_);
        ResetPortsForTesting();
        RecordedShell::TearDown();
    }
    void Run(const std::string& chunk) {
        // If loading fails, the chunk is not run. Either failure leaves its message on top of the
        // stack, where the next line reads it. ADD_FAILURE does not end the test, and clearing the
        // stack afterwards gives the next chunk a clean start.
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0)
            ADD_FAILURE() << chunk << ": " << lua_tostring(state_, -1);
        lua_settop(state_, 0);
    }
    lua_State* state_ = nullptr;
};

// The shell's flag and the device's present parameters must change together, so both are checked
// after each switch. The window and device have to exist before the first one.
TEST_F(ApiShellTest, ChangeScreenSwitchesWindowedToFullScreenAndBack) {
    MakeWindowAndDevice();
    ASSERT_EQ(Shell.WindowedFlag, 1);
    Run("_ChangeScreen()");
    EXPECT_EQ(Shell.WindowedFlag, 0);
    EXPECT_EQ(g_D3DApplication->present_parameters.Windowed, 0);
    // A failing Lua assert raises an error, which `Run` reports as a test failure.
    Run("assert(_IsFullScreen() == true)");
    Run("_ChangeScreen()");
    EXPECT_EQ(Shell.WindowedFlag, 1);
    EXPECT_EQ(g_D3DApplication->present_parameters.Windowed, 1);
}

// Records the sheet's page and the dialog mode while it runs.
class RecordingSheet final : public ShellDialogPort {
public:
    std::intptr_t AboutVersion(void*) override { return 0; }
    std::intptr_t ScreenModeFailure(void*, std::int32_t) override { return 0; }
    std::intptr_t UploadScreenshot(void*, const std::u16string&) override { return 0; }
    // Shell's dialog state is copied at the moment of the call, because checking it after the
    // sheet has returned could not show what it was while the sheet ran. The four lists grow
    // together, so the same index in each belongs to the same opening.
    std::intptr_t OpenOptionsSheet(void* owner, std::uint16_t command) override {
        pages.push_back(command);
        owners.push_back(owner);
        dialog_mode.push_back(Shell.DialogModeFlag);
        dialogs_open.push_back(Shell.DialogCount);
        return 1;
    }
    std::intptr_t SupportMail(void*) override { return 0; }
    std::uint32_t TrackPopupMenu(void*, WindowMenu&, int, int) override { return 0; }

    std::vector<std::uint16_t> pages;
    std::vector<void*> owners;
    std::vector<std::int32_t> dialog_mode;
    std::vector<std::int32_t> dialogs_open;
};

// The sheet itself brackets its run and posts the change
// (tests/shell/dialog_sheet_test.cpp): the function only opens it.
TEST_F(ApiShellTest, OpenConfigOpensTheSoundPageThroughThePortAlone) {
    MakeWindowAndDevice();
    RecordingSheet sheet;
    InstallPort<ShellDialogPort>(&sheet);
    platform::window::message m{};
    // Empties the queue first, so that a settings message found later can only have come from the
    // script call.
    while (platform::window::peek_message(&m, true)) {
    }
    Run("_OpenConfig()");
    EXPECT_EQ(sheet.pages, std::vector<std::uint16_t>{41012});
    EXPECT_EQ(sheet.owners, std::vector<void*>{Shell.MainWindow});
    EXPECT_EQ(sheet.dialog_mode, std::vector<std::int32_t>{0});
    // Zero at the time of the call shows that the script function did not count the dialog itself
    // before opening the sheet.
    EXPECT_EQ(sheet.dialogs_open, std::vector<std::int32_t>{0});
    EXPECT_EQ(Shell.DialogCount, 0);
    bool posted = false;
    // Reads the whole queue rather than stopping at the first message, and remembers whether a
    // settings change for the main window was among them.
    while (platform::window::peek_message(&m, true))
        posted |= m.id == WM_SETTINGS_CHANGED && m.window == Shell.MainWindow;
    EXPECT_FALSE(posted);
}

}  // namespace
