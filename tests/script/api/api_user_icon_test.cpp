// The user icon functions called from Lua on the offscreen device: loading a
// sheet by a relative or an absolute name, the "BOOL" answer, releasing,
// the path and the grid handed out as new objects, and a headless shot of
// text with an inline icon drawn from the sheet and none after a release.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <tolua++.h>
#include <lua.hpp>

#include "base/files/file_kinds.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/present_rules.h"
#include "device/text/d3d_font.h"
#include "device/texture/d3d_image_cache.h"
#include "script/api/script_api.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/temp_dir.h"

namespace api_user_icon_test {
namespace {

// Drives the user icon functions from a real Lua state against an offscreen device. A generated
// sheet of 32 solid cells is written as a picture into a temporary file tree, loaded by script
// calls, and then checked through the info and path functions or by drawing text and reading one
// pixel back. The loaded sheet and its grid live outside the fixture, so each test sees what its
// earlier calls left, and TearDown has to clear it. Error messages are compared in full, as the
// script would see them.
constexpr std::uint32_t kCell = 24;
// Fills the picture before the text is drawn, and is what a pixel must still show when no icon
// covers it. It has to differ from the cell colours that are tested.
constexpr std::uint32_t kBackground = 0xFF102030u;

// The colour of cell i of the generated sheet.
constexpr std::uint32_t kCellColours[8 * 4] = {
    0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu, 0xFF808000u,
    0xFF008080u, 0xFF800080u, 0xFF400000u, 0xFF004000u, 0xFF000040u, 0xFFC0C0C0u, 0xFF404040u,
    0xFFFF8000u, 0xFF0080FFu, 0xFF80FF00u, 0xFFFF0080u, 0xFF8000FFu, 0xFF00FF80u, 0xFF200020u,
    0xFF202000u, 0xFF002020u, 0xFFE0E0E0u, 0xFF600000u, 0xFF006000u, 0xFF000060u, 0xFF606000u,
    0xFF600060u, 0xFF006060u, 0xFFA00000u, 0xFF00A000u,
};

// An 8 by 4 sheet of solid cells of kCell pixels.
platform::image Sheet() {
    // The picture is 8 * 24 = 192 pixels wide and 4 * 24 = 96 high.
    platform::image sheet = image_testing::Solid(8 * kCell, 4 * kCell, 0);
    for (std::uint32_t y = 0; y < sheet.height; ++y) {
        for (std::uint32_t x = 0; x < sheet.width; ++x) {
            // Integer division turns a pixel into its cell, counted row by row. Pixel (125, 30) is
            // in column 5 of row 1, so it takes colour 1 * 8 + 5 = 13.
            sheet.argb[y * sheet.width + x] = kCellColours[(y / kCell) * 8 + x / kCell];
        }
    }
    return sheet;
}

::testing::AssertionResult Near(std::uint32_t argb, std::uint32_t want, int tolerance = 3) {
    // Compares red, green and blue one by one and leaves the alpha byte out. Each channel may
    // differ by the tolerance, which allows for small rounding in drawing.
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>((argb >> shift) & 0xFF);
        const int expected = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(got - expected) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "got " << argb << ", want " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

class ApiUserIcon : public ::testing::Test {
protected:
    // Builds a fresh device, picture file and Lua state for each test. The picture is written
    // before any script runs, so a test can load it by name at once.
    void SetUp() override {
        // The last argument 0 keeps a driver that is already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Drops an application left from earlier; deleting a null pointer does nothing.
        delete g_D3DApplication;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        D3DPRESENT_PARAMETERS p = gfx::WindowedPresentParameters(160, 64);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        const image_testing::Bytes png = image_testing::PngBytes(Sheet(), true);
        tree_.Write("bmp/usericon.png", std::string(png.begin(), png.end()));
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        tolua_script_api_open(state_);
        ASSERT_TRUE(GDIPLUS::Initialize());
    }
    // Undoes the setup in an order that matters: closing Lua collects the objects it still owns,
    // then the font, the icon sheet and the cached images go, and the device they were used with
    // goes last.
    void TearDown() override {
        lua_close(state_);
        if (font_ != nullptr) {
            font_->Release();
        }
        ClearDefaultUserIcon();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        D3D_ClearImageCache();
        delete g_D3DApplication;
        // The next SetUp deletes this pointer again, so a stale value would be freed twice.
        g_D3DApplication = nullptr;
    }

    // Runs `chunk`, expecting success.
    void Run(const std::string& chunk) {
        // A compile error and a runtime error both leave their message on top of the stack, so one
        // branch reports either.
        if (luaL_loadstring(state_, chunk.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
            ADD_FAILURE() << chunk << ": " << lua_tostring(state_, -1);
        }
        lua_settop(state_, 0);
    }
    // The results of `expression` through tostring, joined by ",".
    std::string Eval(const std::string& expression) {
        lua_settop(state_, 0);
        // LUA_MULTRET keeps all results, so one expression list such as "a, b, c" can be checked
        // in a single comparison.
        if (luaL_loadstring(state_, ("return " + expression).c_str()) != 0 ||
            lua_pcall(state_, 0, LUA_MULTRET, 0) != 0) {
            // The message is copied before the stack is cleared, because Lua may free the string
            // once it is off the stack.
            const std::string error = lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return "error: " + error;
        }
        std::string out;
        // The limit is read from the stack top on each pass, so the text that tostring pushes must
        // be popped before the next one; otherwise the loop would run over its own output. No
        // results at all give an empty text.
        for (int i = 1; i <= lua_gettop(state_); ++i) {
            lua_getglobal(state_, "tostring");
            lua_pushvalue(state_, i);
            lua_call(state_, 1, 1);
            out += (i > 1 ? "," : "") + std::string(lua_tostring(state_, -1));
            lua_pop(state_, 1);
        }
        lua_settop(state_, 0);
        return out;
    }
    // The type name and the boolean a `_LoadUserIcon` call hands over.
    std::string Loaded(const std::string& call) {
        lua_settop(state_, 0);
        // Asks for exactly one result, which Lua fills with nil if the call returns none, so index
        // 1 is always valid below.
        if (luaL_loadstring(state_, ("return " + call).c_str()) != 0 ||
            lua_pcall(state_, 0, 1, 0) != 0) {
            const std::string error = lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return "error: " + error;
        }
        const std::string type = tolua_typename(state_, 1);
        lua_pop(state_, 1);  // the type name
        // The object behind "BOOL" is read as a 32-bit integer, where zero means false. A null
        // pointer, as for a nil result, is shown as "none".
        const auto* flag = static_cast<const std::int32_t*>(tolua_tousertype(state_, 1, nullptr));
        const std::string answer =
            type + " " + (flag == nullptr ? "none" : (*flag != 0 ? "true" : "false"));
        lua_settop(state_, 0);
        return answer;
    }
    std::string Info() {
        // Each field comes from a separate call and so from a separate object. The path is last,
        // so an empty one leaves a trailing comma, as in "16,16,16,".
        return Eval(
            "_GetUserIconInfo().div_x, _GetUserIconInfo().div_y, "
            "_GetUserIconInfo().size, _GetUserIconPath()");
    }
    // Resolves the name with CreateFileName, so the expected text follows the temporary folder
    // instead of spelling it out.
    static std::string SheetPath() {
        return file_testing::Utf8(
            CreateFileName(GetReadKindTable(), 17, static_cast<const char16_t*>(u"usericon")));
    }

    // Clears, draws `text` at (8, 8) with a white 24-pixel font over the
    // background, and reads the picture back; `box` receives the centre of
    // the first advance box.
    gfx::Image Shot(std::u16string_view text, std::uint32_t* centre_x, std::uint32_t* centre_y) {
        // The font is made on the first shot and kept in the fixture for later ones; TearDown
        // releases it.
        if (font_ == nullptr) {
            FontSpec spec{};
            spec.logfont.lfHeight = 24;
            spec.logfont.lfWeight = 400;
            spec.logfont.lfQuality = ANTIALIASED_QUALITY;
            const std::u16string face = u"DejaVu Sans";
            // Copies only the letters; the terminator is already there, because the spec was
            // zeroed when it was created.
            for (std::size_t i = 0; i < face.size(); ++i) {
                spec.logfont.lfFaceName[i] = face[i];
            }
            spec.flags = 0x3;
            EXPECT_EQ(D3D_CreateFont(spec, &font_, 0), S_OK);
        }
        gfx::Device* device = g_D3DApplication->device;
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        // Blending lets the soft edges of glyphs and the transparent parts of a picture mix with
        // the cleared background, and with the depth test off nothing drawn can be rejected by
        // depth.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        // Modulate multiplies the texture by the draw colour. The text is drawn in opaque white,
        // so the colours of an icon come through unchanged and can be compared with the sheet.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        EXPECT_EQ(D3DFont::Draw(font_->shared.get(), 8, 8, nullptr, 0, text.data(),
                                text.data() + text.size(), nullptr, font_->flags, 0xFFFFFFFF,
                                nullptr, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        // The picture is read after EndScene, when drawing is complete. The centre is the drawing
        // position plus half the advance and half the line height: an advance of 24 would give x =
        // 8 + 12 = 20.
        gfx::Image image;
        EXPECT_EQ(device->ReadBackBuffer(&image), D3D_OK);
        *centre_x = 8 + static_cast<std::uint32_t>(font_->shared->default_advance) / 2;
        *centre_y = 8 + static_cast<std::uint32_t>(font_->shared->line_height) / 2;
        return image;
    }

    file_testing::FileTree tree_{"en-US"};
    lua_State* state_ = nullptr;
    // Stays null in tests that draw nothing, which is why TearDown checks it.
    D3DFont* font_ = nullptr;
};

TEST_F(ApiUserIcon, NilOrEmptyReleasesTheSheetAndAnswersAFalseBool) {
    // The state before any load: a default grid of 16 by 16 with size 16 and no path. A release
    // has to bring back exactly this.
    EXPECT_EQ(Info(), "16,16,16,");
    EXPECT_EQ(Loaded("_LoadUserIcon('usericon', 8, 4, 24)"), "BOOL true");
    // The grid passed with a nil name is ignored: the info shows the defaults afterwards, not
    // 4,4,32.
    EXPECT_EQ(Loaded("_LoadUserIcon(nil, 4, 4, 32)"), "BOOL false");
    EXPECT_EQ(Info(), "16,16,16,");
    EXPECT_EQ(Loaded("_LoadUserIcon('usericon', 8, 4, 24)"), "BOOL true");
    EXPECT_EQ(Loaded("_LoadUserIcon('', 4, 4, 32)"), "BOOL false");
    EXPECT_EQ(Info(), "16,16,16,");
    // Not a Lua boolean: the object itself is true in a condition.
    EXPECT_EQ(Eval("type(_LoadUserIcon(nil, 4, 4, 32)), tolua.type(_LoadUserIcon(nil, 1, 1, 1))"),
              "userdata,BOOL");
}

TEST_F(ApiUserIcon, ARelativeNameIsAPictureOfTheBmpFolder) {
    EXPECT_EQ(Loaded("_LoadUserIcon('usericon', 8, 4, 24)"), "BOOL true");
    EXPECT_EQ(Info(), "8,4,24," + SheetPath());
    // Without the picture: no texture, but the grid as given.
    EXPECT_EQ(Loaded("_LoadUserIcon('missing', 4, 2, 16)"), "BOOL false");
    // Unlike a nil name, a picture that cannot be found still stores the new grid; only the path
    // is empty.
    EXPECT_EQ(Info(), "4,2,16,");
    // ".jpg" when there is no ".png".
    const image_testing::Bytes jpeg = image_testing::JpegBytes(Sheet());
    // There is no photo.png in the tree, so the lookup has to fall back to this file.
    tree_.Write("bmp/photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(Loaded("_LoadUserIcon('photo', 8, 4, 24)"), "BOOL true");
    EXPECT_EQ(Eval("_GetUserIconPath()"),
              file_testing::Utf8(
                  CreateFileName(GetReadKindTable(), 17, static_cast<const char16_t*>(u"photo"))));
    // Checks the extension itself, since the comparison above takes its expected path from the
    // same lookup and would not notice a wrong one.
    EXPECT_NE(Eval("_GetUserIconPath()").find("photo.jpg"), std::string::npos);
    // A grid below 1 is kept as given.
    EXPECT_EQ(Loaded("_LoadUserIcon('usericon', 0, -2, 24.9)"), "BOOL true");
    // Zero and negative divisions are stored unchanged, and the size 24.9 is truncated to 24.
    EXPECT_EQ(Info(), "0,-2,24," + SheetPath());
    Run("_ReleaseUserIcon()");
    EXPECT_EQ(Info(), "16,16,16,");
}

TEST_F(ApiUserIcon, AnAbsolutePathIsUsedAsItIs) {
    // A folder outside the file tree, so the picture can be found only if the absolute path is
    // used directly.
    testing_support::temp_dir elsewhere;
    const image_testing::Bytes png = image_testing::PngBytes(Sheet(), true);
    const std::string path = (elsewhere.path() / "sheet.png").string();
    elsewhere.write("sheet.png", std::string(png.begin(), png.end()));
    EXPECT_EQ(Loaded("_LoadUserIcon('" + path + "', 8, 4, 24)"), "BOOL true");
    EXPECT_EQ(Info(), "8,4,24," + path);
}

TEST_F(ApiUserIcon, EveryInfoIsANewObjectThatLuaCollects) {
    Run("_LoadUserIcon('usericon', 8, 4, 24)");
    // Writing 99 into one object leaves the other at 8, so each call hands out its own copy and a
    // script cannot alter the loaded grid through it.
    EXPECT_EQ(Eval("(function() local a = _GetUserIconInfo() local b = _GetUserIconInfo() "
                   "a.div_x = 99 return b.div_x, rawequal(a, b), tolua.type(a) end)()"),
              "8,false,USERICONINF");
    // Many objects of both kinds made and collected.
    Run("for i = 1, 200 do local info = _GetUserIconInfo() "
        "local ok = _LoadUserIcon(i % 2 == 0 and 'missing' or nil, 1, 1, 1) end "
        "collectgarbage('collect')");
    // The last pass, i = 200, is even and loads 'missing' with the grid 1, 1, 1, which is kept.
    // Had the loop ended on an odd number, the nil name would have restored size 16.
    EXPECT_EQ(Eval("_GetUserIconInfo().size"), "1");
    // The function returns no value at all, which Eval shows as an empty text.
    EXPECT_EQ(Eval("_ReleaseUserIcon()"), "");
    EXPECT_EQ(Eval("_GetUserIconPath(1)"),
              "error: error in function '_GetUserIconPath'.\n     argument #1 is 'number'; "
              "'[no object]' expected.\n");
    // The grid has no default arguments: leaving out the last number is an error at position 4.
    EXPECT_EQ(Eval("_LoadUserIcon('usericon', 8, 4)"),
              "error: error in function '_LoadUserIcon'.\n     argument #4 is '[no object]'; "
              "'number' expected.\n");
}

TEST_F(ApiUserIcon, TextShowsTheIconOfItsCellUntilTheSheetIsReleased) {
    Run("_LoadUserIcon('usericon', 8, 4, 24)");
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    // The braces hold a two-digit hexadecimal cell number. "{05}" is column 5 of the first row.
    gfx::Image image = Shot(u"{05}", &x, &y);
    EXPECT_TRUE(Near(image.At(x, y), kCellColours[5]));
    // Hexadecimal 0a is cell 10, row 1 and column 2, which shows that the digits are not read as
    // decimal and that rows hold eight cells.
    image = Shot(u"{0a}", &x, &y);
    EXPECT_TRUE(Near(image.At(x, y), kCellColours[10]));
    Run("_ReleaseUserIcon()");
    // The same text in the same font gives the same centre, so this samples the spot where the
    // icon was, and the background there shows that nothing is drawn in its place.
    image = Shot(u"{05}", &x, &y);
    EXPECT_TRUE(Near(image.At(x, y), kBackground));
}

}  // namespace
}  // namespace api_user_icon_test
