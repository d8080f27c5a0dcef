// The backlog window on the headless OpenGL device: five entries over the
// darkened screen, the selected slot's blue highlight and the voice icon of
// an entry with a voice, read back from the back buffer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "app/shell_state.h"
#include "device/device_owner.h"
#include "device/font_fixture.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/pixel_format.h"
#include "device/gl_device_fixture.h"
#include "device/sprite_fixture.h"
#include "device/text/d3d_font.h"
#include "script/backlog/backlog.h"
#include "script/backlog/backlog_window.h"
#include "script/port_fakes.h"
#include "script/scenario_reset.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"

namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 360;

class BacklogDrawGlTest : public ::testing::Test {
protected:
    explicit BacklogDrawGlTest(std::uint32_t width = kWidth, std::uint32_t height = kHeight)
        : width_(width), height_(height) {}

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        saved_settings_ = Settings;
        Settings = DefaultShellSettings();
        Settings.AdvEffectEnable = 0;
        ASSERT_TRUE(D3D_CreateDirect3D(false));
        const D3DPRESENT_PARAMETERS p = device_testing::WindowedParameters(width_, height_);
        ASSERT_EQ(D3DApp::SetDevice(&p, D3DDEVTYPE_HAL), D3D_OK);
        ASSERT_TRUE(GDIPLUS::Initialize());
        ComputeContentRect(width_, height_);
        ResetScenarioForTesting();
        services_.Install();
        ResetBacklogDrawingForTesting();
        GetBacklog().Clear();
        GetBacklog().SetSoundPlayer(nullptr);
        // "voice": a 16 x 16 green picture at the sprite's position.
        tree_.Write("sprite/green.png", [] {
            const auto b = image_testing::PngBytes(image_testing::Solid(16, 16, 0xFF00FF00u), true);
            return std::string(b.begin(), b.end());
        }());
        sprite_testing::SpriteFile f;
        f.textures = {{"green.png", 0}};
        f.parts.push_back({0, 1, 0, 0, 16, 16, 0, 0});
        f.animations.push_back({"VOICE", "p1"});
        const auto bytes = sprite_testing::SpriteBytes(f);
        tree_.Write("sprite/voice.spr", std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override {
        GetBacklog().Clear();
        ClearFontCache();
        ResetPortsForTesting();
        ResetScenarioForTesting();
        ResetBacklogDrawingForTesting();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        delete g_D3DApplication;
        ResetShellState();
        Settings = saved_settings_;
    }

    static gfx::Image ReadBackBuffer() {
        gfx::Image image;
        EXPECT_EQ(g_D3DApplication->device->ReadBackBuffer(&image), D3D_OK);
        return image;
    }

    static int Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

    // Sets the slot's message font to `face` at `height` pixels.
    static void UseMessageFont(const char16_t* face, std::int32_t height) {
        MessageSlot& slot = Scenario().Current();
        D3DFont* font = nullptr;
        ASSERT_EQ(D3D_CreateFont(device_testing::MakeFontSpec(face, height, 0), &font, 0), S_OK);
        slot.font.reset(font);
        slot.font_desc = font->shared->description;
    }

    // Opens the backlog on what was recorded and draws it over grey.
    static gfx::Image DrawOpenBacklog() {
        CBacklog& b = GetBacklog();
        b.Open(false);
        EXPECT_TRUE(b.IsOpen());
        gfx::Device* d = g_D3DApplication->device;
        EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
        EXPECT_EQ(d->BeginScene(), D3D_OK);
        b.Draw();
        d->EndScene();
        return ReadBackBuffer();
    }

    std::uint32_t width_;
    std::uint32_t height_;
    file_testing::FileTree tree_{"en-US"};
    scenario_testing::FakeNeighbours services_;
    ShellSettings saved_settings_;
};

// The window at full scale (cell 27, ruby height 12).
class BacklogDrawFullGlTest : public BacklogDrawGlTest {
protected:
    BacklogDrawFullGlTest() : BacklogDrawGlTest(1280, 720) {}
};

TEST_F(BacklogDrawGlTest, FiveEntriesWithAVoiceIconAndTheHighlight) {
    // The message font.
    MessageSlot& slot = Scenario().Current();
    D3DFont* font = nullptr;
    ASSERT_EQ(D3D_CreateFont(device_testing::MakeFontSpec(u"DejaVu Sans Mono", 14, 0), &font, 0),
              S_OK);
    slot.font.reset(font);
    slot.font_desc = font->shared->description;
    CBacklog& b = GetBacklog();
    for (const char16_t* m : {u"first", u"second", u"third", u"fourth"})
        b.RecordLog(m, u"Ann", nullptr, nullptr);
    b.RecordLog(u"WWWWWWWW", u"Bob", u"_voiced", nullptr);
    b.Open(false);
    ASSERT_TRUE(b.IsOpen());
    ASSERT_EQ(b.Window()->selected, 3);
    ASSERT_TRUE(b.EntryVoiceVolume(3));
    EXPECT_FALSE(b.EntryVoiceVolume(2));

    gfx::Device* d = g_D3DApplication->device;
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    b.Draw();
    d->EndScene();
    const gfx::Image image = ReadBackBuffer();
    ASSERT_EQ(image.width, kWidth);

    // Geometry at scale 0.5: cell 13, pitch 18, slots 90 high, x0 138.
    const BacklogGeometry g = BacklogGeometry::Current();
    ASSERT_EQ(g.c, 13);
    ASSERT_EQ(g.h, 90);
    ASSERT_EQ(g.x0, 138);
    // Twice darkened (the whole screen, then the snapshot's own background).
    const std::uint32_t plain = image.At(620, 45);
    EXPECT_NEAR(Channel(plain, 16), 0x20, 6);
    EXPECT_NEAR(Channel(plain, 0), 0x20, 6);
    // The selected bottom slot is tinted blue, additively.
    const std::uint32_t lit = image.At(620, 300);
    EXPECT_NEAR(Channel(lit, 16), 0x20, 6);
    EXPECT_NEAR(Channel(lit, 0), 0x20 + 120, 8);
    // The voice icon of the bottom entry, at (x0 - c, its name line + p).
    const int icon_x = g.x0 - g.c;
    const int icon_y = g.SlotY(3) + g.p;
    int green = 0;
    for (int y = icon_y - 10; y < icon_y + 20; ++y)
        for (int x = icon_x - 10; x < icon_x + 20; ++x) {
            const std::uint32_t px = image.At(x, y);
            if (Channel(px, 8) > 0xE0 && Channel(px, 16) < 0x30)
                ++green;
        }
    EXPECT_GE(green, 30) << "an 8 x 8 icon at half scale";
    // No icon for the entries without voices.
    for (int y = g.SlotY(2) + g.p - 10; y < g.SlotY(2) + g.p + 20; ++y)
        for (int x = icon_x - 10; x < icon_x + 20; ++x)
            ASSERT_FALSE(Channel(image.At(x, y), 8) > 0xE0 && Channel(image.At(x, y), 16) < 0x30)
                << x << ", " << y;
    // The text is drawn light on the dark background, in every slot.
    for (int k = 0; k < 4; ++k) {
        int bright = 0;
        for (int y = g.SlotY(k); y < g.SlotY(k) + 4 * g.p; ++y)
            for (int x = g.x0 - g.c; x < 600; ++x)
                if (Channel(image.At(x, y), 16) > 0xC0 && Channel(image.At(x, y), 8) > 0xC0)
                    ++bright;
        EXPECT_GT(bright, 20) << "slot " << k;
    }
    b.Close();
    b.Draw();
    EXPECT_FALSE(b.WindowExists());
}

TEST_F(BacklogDrawGlTest, AColouredWordKeepsADarkShadow) {
    UseMessageFont(u"DejaVu Sans Mono", 14);
    CBacklog& b = GetBacklog();
    b.RecordLog(u"MMMMMM", u"Ann", nullptr, nullptr);
    // A leading bracket group is the line's own tag: the colour stands after
    // a first letter, as in a story's line.
    b.RecordLog(u"x[FF0000]MMMMMM[]", u"Ann", nullptr, nullptr);
    const gfx::Image image = DrawOpenBacklog();
    const BacklogGeometry g = BacklogGeometry::Current();
    const auto count = [&](int slot, auto match) {
        int n = 0;
        for (int y = g.SlotY(slot) + g.p; y < g.SlotY(slot) + 3 * g.p; ++y)
            for (int x = g.x0 - g.c; x < g.x0 + 12 * g.c; ++x)
                n += match(image.At(x, y)) ? 1 : 0;
        return n;
    };
    const int white = count(2, [](std::uint32_t px) {
        return Channel(px, 16) > 0xC0 && Channel(px, 8) > 0xC0 && Channel(px, 0) > 0xC0;
    });
    // (The newest slot is selected: its highlight adds blue.)
    const int red =
        count(3, [](std::uint32_t px) { return Channel(px, 16) > 0xC0 && Channel(px, 8) < 0x40; });
    ASSERT_GT(white, 40);
    // The same glyphs in red: as many red pixels as white ones, not the
    // five shadow copies smeared around them in red.
    EXPECT_GT(red, white * 8 / 10);
    EXPECT_LT(red, white * 12 / 10);
}

TEST_F(BacklogDrawFullGlTest, RubySitsAboveItsBaseAtRubySize) {
    UseMessageFont(u"DejaVu Sans Mono", 25);
    CBacklog& b = GetBacklog();
    b.RecordLog(u"{MMMM/MMMM}", nullptr, nullptr, nullptr);  // no name line
    const gfx::Image image = DrawOpenBacklog();
    const BacklogGeometry g = BacklogGeometry::Current();
    ASSERT_EQ(g.c, 27);
    // The bottom slot: its first text line starts at the name line + p + 4.
    const int base_top = g.SlotY(3) + g.p + 4;
    const auto bright_in_row = [&](int y) {
        int n = 0;
        for (int x = g.x0 - g.c; x < g.x0 + 8 * g.c; ++x) {
            const std::uint32_t px = image.At(x, y);
            n += Channel(px, 16) > 0xC0 && Channel(px, 8) > 0xC0 && Channel(px, 0) > 0xC0;
        }
        return n;
    };
    // Ruby ink above the line, base ink in it, and a clear row between.
    int ruby_top = -1;
    int ruby_bottom = -1;
    for (int y = base_top - 20; y < base_top; ++y)
        if (bright_in_row(y) > 0) {
            if (ruby_top < 0)
                ruby_top = y;
            ruby_bottom = y;
        }
    ASSERT_GE(ruby_top, 0) << "no ruby above the base text";
    EXPECT_LE(ruby_bottom - ruby_top + 1, 12) << "the ruby is drawn at ruby size";
    int gap = 0;
    for (int y = ruby_bottom + 1; y < base_top + 8; ++y)
        gap += bright_in_row(y) == 0 ? 1 : 0;
    EXPECT_GT(gap, 0) << "ruby and base text touch";
    int base = 0;
    for (int y = base_top; y < base_top + 27; ++y)
        base += bright_in_row(y);
    EXPECT_GT(base, 60);
}

}  // namespace
