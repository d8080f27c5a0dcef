// The layer bindings through Lua: `_layer`, `_patch`, the animation pages,
// `_setanime`, `_playanime`, `_sprite`, `_rename`, `_block_thumbnail`,
// `_trans`, `_capture`, `_clear` and `_priority`, read back as dumps of the
// layer list.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api_layer_fixture.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "platform/path.h"
#include "script/api/layer_bindings.h"
#include "script/host/scenario_link.h"
#include "script/state/system_window_port.h"

namespace {

using api_testing::ApiLayersTest;

// A row pairs a script with the full dump of the layer list it should leave and the name that
// should be current afterwards. The dump gives name, kind, priority, ARGB colour and size in list
// order, so an extra, missing or misplaced layer fails the compare too.
struct layer_case_t {
    const char* script;
    const char* dump;
    const char* current;
};

// The arguments are picture, name, alpha, red, green, blue, priority, width and height. The second
// row shows the masking and the defaults: alpha 128 gives 80, while 256, 257 and 258 keep their
// low bytes 00, 01 and 02. The priority -5 becomes 1 because the layer has a name, and the width
// 100.9 is cut to 100. A side of 0 stays 0 and is not taken as the screen size.
TEST_F(ApiLayersTest, ColourLayersTakeTheirNamesPrioritiesColoursAndSizes) {
    const layer_case_t cases[] = {
        // No name is "BG" at priority 0; negative sizes are the whole screen;
        // only the low 8 bits of alpha count.
        {R"(_layer("", "", 511, 1, 2, 3, -1, -1, -1))", "BG k0 p0 FF010203 1280x720\n", "BG"},
        {R"(_layer("", "A", 128, 256, 257, 258, -5, 100.9, 50))", "A k0 p1 80000102 100x50\n", "A"},
        {R"(_layer(nil, "A", 255, 0, 0, 0, 7, 0, -1))", "A k0 p7 FF000000 0x720\n", "A"},
        // Two of a name leave the later one.
        {R"(_layer("", "A", 255, 0, 0, 0, 2, 8, 8) _layer("", "a", 255, 9, 9, 9, 3, 4, 4))",
         "a k0 p3 FF090909 4x4\n", "a"},
    };
    for (const layer_case_t& c : cases) {
        // The list has to be empty before a row runs, or the BG of the first row would still stand
        // in the dumps of the later ones.
        ScriptClear(nullptr);
        Run(c.script);
        EXPECT_EQ(Dump(), c.dump) << c.script;
        EXPECT_EQ(Current(), c.current) << c.script;
    }
}

// The height 4294967296 is 2 to the 32nd and would wrap to 0 in a 32-bit integer, so the limit has
// to be applied before the number is narrowed. Both sides are over the limit and log a line
// apiece, the width first.
TEST_F(ApiLayersTest, AHugeColourLayerIsHeldToTheTextureLimitWithALogLine) {
    Run(R"(_layer("", "Huge", 255, 0, 0, 0, 1, 1e9, 4294967296))");
    EXPECT_EQ(Dump(), "Huge k0 p1 FF000000 16384x16384\n");
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "_layer: a colour layer side of 1000000000 is held to 16384 pixels");
}

// A copy takes colour and size from its source, not from the arguments: Copy is asked for with
// alpha 0 and black yet gets FF0A141E, which is 10, 20, 30 at full alpha. Name and priority still
// come from the call, so the -1 of Copy2 turns into 1 as for other named layers.
TEST_F(ApiLayersTest, AHashPictureCopiesTheNamedLayerAndALonelyHashCopiesBG) {
    Run(R"(_layer("", "", 255, 10, 20, 30, -1, 64, 32))");
    Run(R"(_layer("", "Other", 255, 1, 1, 1, 4, 8, 8))");
    Run(R"(_layer("#", "Copy", 0, 0, 0, 0, 5, -1, -1))");
    Run(R"(_layer("#Other", "Copy2", 0, 0, 0, 0, -1, -1, -1))");
    EXPECT_EQ(Dump(),
              "BG k0 p0 FF0A141E 64x32\n"
              "Other k0 p4 FF010101 8x8\n"
              "Copy k0 p5 FF0A141E 64x32\n"
              "Copy2 k0 p1 FF010101 8x8\n");
    // A copy of a layer that does not exist makes none.
    Run(R"(_layer("#Missing", "Copy3", 0, 0, 0, 0, -1, -1, -1))");
    EXPECT_EQ(FindLayerEntry(u"Copy3"), nullptr);
    // A hash text names a layer and not a picture, so neither the copies nor the failed one may
    // reach the gallery.
    EXPECT_TRUE(neighbours_.seen_pictures.empty());
}

// The name is resolved from bmp/visual with the extension added, so "..\\other\\door" climbs one
// folder and finds bmp/other/door.png. A file that can't be found makes no layer and raises no
// script error.
TEST_F(ApiLayersTest, PicturesAreMarkedSeenAndLoadedFromVisualOrTheGivenPath) {
    WritePicture("bmp/visual/room.png", 8, 4, 0xFF112233u);
    WritePicture("bmp/other/door.png", 2, 2, 0xFF445566u);
    Run(R"(_layer("room", "Room", 255, 0, 0, 0, -1, -1, -1))");
    Run(R"(_layer("..\\other\\door", "Door", 255, 0, 0, 0, 2, -1, -1))");
    Run(R"(_layer("nothing", "Gone", 255, 0, 0, 0, 2, -1, -1))");
    ASSERT_NE(FindLayer(u"Room"), nullptr);
    ASSERT_NE(FindLayer(u"Door"), nullptr);
    EXPECT_EQ(FindLayer(u"Gone"), nullptr);
    EXPECT_EQ(FindLayerEntry(u"Door")->priority, 2);
    // Names are reported as the script wrote them, in call order, with no folder or extension.
    // "nothing" is in the list although its load failed, so marking must not depend on the load.
    EXPECT_EQ(neighbours_.seen_pictures,
              (std::vector<std::u16string>{u"room", u"..\\other\\door", u"nothing"}));
}

// The three functions share the lookup by prefix without case, but they treat an empty name and
// the current name differently. The steps build on each other, so changing one call shifts what
// the later ones find.
TEST_F(ApiLayersTest, RenamePriorityAndThumbnailFindTheFirstLayerByPrefix) {
    Run(R"(_layer("", "BGM", 255, 0, 0, 0, 1, 4, 4) _layer("", "", 255, 0, 0, 0, -1, 4, 4))");
    // "BG" finds "BGM" first; a negative priority changes nothing.
    Run(R"(_priority("BG", 9))");
    Run(R"(_priority("bgm", -1))");
    EXPECT_EQ(Dump(), "BGM k0 p9 FF000000 4x4\nBG k0 p0 FF000000 4x4\n");
    // The current name is the text the script passed, "bgm", and not the stored spelling "BGM".
    // The refused priority does not stop it from being set.
    EXPECT_EQ(Current(), "bgm");
    // The empty old name is the first layer.
    Run(R"(_rename("", "Music"))");
    EXPECT_EQ(Current(), "Music");
    Run(R"(_rename("missing", "X"))");
    EXPECT_EQ(Current(), "Music");
    // The empty name is the default layer; the whole name becomes the default.
    Run(R"(_block_thumbnail("", true) _block_thumbnail("b", true) _block_thumbnail("b", false))");
    // The empty name meant Music, current since the rename, and it keeps its block. The "b" calls
    // found BG by prefix, set the block and took it off again.
    EXPECT_EQ(Dump(), "Music k0 p9 FF000000 4x4 nothumb\nBG k0 p0 FF000000 4x4\n");
    EXPECT_EQ(Current(), "BG");
    Run(R"(_priority("", 3))");  // the first layer
    // BG is current by now, so a change on Music proves that `_priority` reads an empty name as
    // the first entry, while `_block_thumbnail` reads it as the current layer.
    EXPECT_EQ(FindLayerEntry(u"Music")->priority, 3);
}

// A plain name removes that layer, compared without case, a leading star keeps the named layer and
// removes the others, and an empty name removes the lot. The background colour goes back to opaque
// black in the last form but not in the other two.
TEST_F(ApiLayersTest, ClearRemovesByNameAllButOneOrAllWithTheBackground) {
    // A colour other than black is set first, since otherwise a reset could not be told from no
    // change.
    Scenario().background = 0xFF123456u;
    Run(R"(_layer("", "", 255, 0, 0, 0, -1, 4, 4) _layer("", "A", 255, 0, 0, 0, 1, 4, 4)
           _layer("", "B", 255, 0, 0, 0, 1, 4, 4))");
    Run(R"(_clear("a"))");
    EXPECT_EQ(Dump(), "BG k0 p0 FF000000 4x4\nB k0 p1 FF000000 4x4\n");
    Run(R"(_clear("*BG"))");
    EXPECT_EQ(Dump(), "BG k0 p0 FF000000 4x4\n");
    EXPECT_EQ(Scenario().background, 0xFF123456u);
    Run(R"(_clear(""))");
    EXPECT_EQ(Dump(), "");
    EXPECT_EQ(Scenario().background, 0xFF000000u);
}

TEST_F(ApiLayersTest, CaptureWithoutANameLeavesOnlyBGAndANegativePriorityIsOne) {
    Run(R"(_layer("", "", 255, 0, 0, 0, -1, 4, 4) _layer("", "A", 255, 0, 0, 0, 1, 4, 4))");
    Run(R"(_capture("", "", -3, 1, 0))");
    // The count is asserted as fatal because the next lines call front(), which has no defined
    // result on an empty list.
    ASSERT_EQ(ScenarioLayers().entries.size(), 1u);
    EXPECT_EQ(ScenarioLayers().entries.front().name, u"BG");
    EXPECT_EQ(ScenarioLayers().entries.front().priority, 1);
    EXPECT_EQ(Current(), "BG");
    // The last argument was 0, so no repeated capture is set up. In the named call below it is 2,
    // which arrives as an interval of 2.0 with the new layer as target.
    EXPECT_EQ(ScenarioLayers().refresh_interval, 0.0);
    // A named capture replaces its name only and may start the refresh.
    Run(R"(_layer("", "A", 255, 0, 0, 0, 1, 4, 4) _capture("Shot", "", 6, 0.5, 2))");
    ASSERT_NE(FindLayerEntry(u"Shot"), nullptr);
    EXPECT_EQ(FindLayerEntry(u"Shot")->priority, 6);
    EXPECT_NE(FindLayerEntry(u"A"), nullptr);
    EXPECT_EQ(ScenarioLayers().refresh_target, u"Shot");
    EXPECT_EQ(ScenarioLayers().refresh_interval, 2.0);
}

// The number in the name is the counter before it goes up, padded to four digits. Two unnamed
// sprites therefore end with sp0001 as current and the counter at 2. Both an empty and a nil name
// count as unnamed.
TEST_F(ApiLayersTest, UnnamedSpritesCountUpAndNamedOnesBecomeTheDefault) {
    Run(R"(_sprite("none", "", 0.5, 0.5, "", false) _sprite("none", nil, 0, 0, nil, true))");
    EXPECT_EQ(Current(), "sp0001");
    EXPECT_EQ(ScenarioLayers().sprite_counter, 2);
    Run(R"(_sprite("none", "Named", 0, 0, "walk", true))");
    EXPECT_EQ(Current(), "Named");
}

// The text "s200p0-3w500-1500a[idle]" is read from left to right: s200 sets 200 ms for the pages
// that follow, p0-3 gives four page steps, w500-1500 a wait between two limits, and a[idle] a step
// that names another animation. That makes six steps, with the times stored in seconds.
TEST_F(ApiLayersTest, SetAnimeAppendsTheStepsOfItsScriptToTheNamedAnimation) {
    Run(R"(_layer("", "P", 255, 0, 0, 0, 1, 4, 4))");
    Run(R"(_setanime("blink", "s200p0-3w500-1500a[idle]", "P"))");
    CLayer* layer = FindLayer(u"P");
    ASSERT_NE(layer, nullptr);
    const std::vector<LayerAnimeStep>& steps = layer->animations["blink"];
    ASSERT_EQ(steps.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[i].kind, LayerAnimeStep::kPage);
        EXPECT_EQ(steps[i].page, i);
        EXPECT_DOUBLE_EQ(steps[i].duration, 0.2);
    }
    EXPECT_EQ(steps[4].kind, LayerAnimeStep::kWait);
    EXPECT_DOUBLE_EQ(steps[4].minimum, 0.5);
    EXPECT_DOUBLE_EQ(steps[4].maximum, 1.5);
    // Until the animation is played, the wait holds the middle of its range: 0.5 and 1.5 give 1.0.
    EXPECT_DOUBLE_EQ(steps[4].duration, 1.0);
    EXPECT_EQ(steps[5].kind, LayerAnimeStep::kAction);
    EXPECT_EQ(steps[5].names, std::vector<std::string>{"idle"});
    // The same name again appends; the empty layer name is the default layer.
    Run(R"(_setanime("blink", "s200p0-3w500-1500a[idle]", ""))");
    EXPECT_EQ(layer->animations["blink"].size(), 12u);
    // Name lists one after another join one step.
    Run(R"(_setanime("x", "a[x]a[y]", "P"))");
    ASSERT_EQ(layer->animations["x"].size(), 1u);
    EXPECT_EQ(layer->animations["x"][0].names, (std::vector<std::string>{"x", "y"}));
    // No such layer: nothing.
    Run(R"(_setanime("z", "p1", "Missing"))");
    // count() is used because operator[] would create an empty entry for "z" and hide the
    // difference.
    EXPECT_EQ(layer->animations.count("z"), 0u);
    // Playing: an unknown name plays nothing; a known one starts at 0.
    Run(R"(_playanime("unknown", "P"))");
    // The unknown name is still stored as the current animation; that nothing plays shows in the
    // empty step list.
    EXPECT_EQ(layer->anime, "unknown");
    EXPECT_TRUE(layer->anime_steps.empty());
    Run(R"(_playanime("blink", ""))");
    EXPECT_EQ(layer->anime, "blink");
    EXPECT_EQ(layer->anime_steps.size(), 12u);
    // Pages count from 0, so -1 means that no page has been chosen yet right after the start.
    EXPECT_EQ(layer->anime_page, -1);
    // Playing copies the steps and may settle the wait anywhere between its limits, so the test
    // checks the bounds and not one value.
    EXPECT_GE(layer->anime_steps[4].duration, 0.5);
    EXPECT_LE(layer->anime_steps[4].duration, 1.5);
}

// Reads one pixel of the top level as a 32-bit value. The texture must be lockable and hold four
// bytes per pixel, and x and y must lie inside it.
std::uint32_t Pixel(D3DTexture* t, std::uint32_t x, std::uint32_t y) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->texture2d()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch counts bytes and may be larger than four times the width, so the row offset is added
    // to a byte pointer before the cast. Only then does x step in whole pixels.
    const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
    // The pixel has been copied out by now; the locked pointer may not be used after the unlock.
    t->texture2d()->UnlockRect(0);
    return px;
}

// Sets up a red 8x8 picture as layer P and a green 2x2 picture to draw on it, so a single pixel
// tells whether and where a patch landed. P is also the current layer, which lets the tests pass
// an empty name.
class ApiPatchTest : public ApiLayersTest {
protected:
    void SetUp() override {
        ApiLayersTest::SetUp();
        WritePicture("bmp/visual/base.png", 8, 8, 0xFFFF0000u);
        WritePicture("bmp/visual/dot.png", 2, 2, 0xFF00FF00u);
        Run(R"(_layer("base", "P", 255, 0, 0, 0, -1, -1, -1))");
        layer_ = FindLayer(u"P");
        ASSERT_NE(layer_, nullptr);
        // The tests read pixels from this system memory copy. A fatal failure in SetUp keeps gtest
        // from running the test body, which would use the null pointers.
        ASSERT_TRUE(layer_->system_copy);
    }
    bool GuardExists() const {
        return std::filesystem::exists(platform::to_native(PasteMarkerPath()));
    }
    CLayer* layer_ = nullptr;
};

// With the limit on, a patch at x 600 is refused, while one near the origin is drawn. The marker
// file must be gone after both outcomes, so the refusal has to leave none behind either.
TEST_F(ApiPatchTest, TheLimitRefusesFarPatchesAndAPatchLeavesNoGuardFile) {
    Settings.LimitDifferenceCG = 1;
    Run(R"(_patch("dot", "P", 600, 10))");
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 0, 0), 0xFFFF0000u);
    EXPECT_FALSE(GuardExists());
    Run(R"(_patch("dot", "", 1.9, 2))");  // truncated to (1, 2)
    // The dot covers x 1 to 2 and y 2 to 3. Had 1.9 been rounded to 2, this pixel would still be
    // red.
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 1, 2), 0xFF00FF00u);
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 0, 2), 0xFFFF0000u);
    Settings.LimitDifferenceCG = 0;
    Run(R"(_patch("dot", "P", 6, 6))");
    // At (6, 6) the 2x2 dot just fits, and (7, 7) is the last pixel of the 8x8 layer.
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 7, 7), 0xFF00FF00u);
    EXPECT_FALSE(GuardExists());
    // There are three dots for three calls: the refused patch counts as seen too.
    EXPECT_EQ(neighbours_.seen_pictures,
              (std::vector<std::u16string>{u"base", u"dot", u"dot", u"dot"}));
}

// Preloading returns the index of the new page, or -1 when the layer is not found. Page 0 is the
// dot at (0, 0) and page 1 the dot at (4, 4), so 2 is the first index past the end.
TEST_F(ApiPatchTest, PagesAreNumberedFromZeroAndAPageBeyondTheListDrawsNothing) {
    EXPECT_EQ(Number(R"(return _preload_animepage("dot", "P", 0, 0))"), 0.0);
    EXPECT_EQ(Number(R"(return _preload_animepage("dot", "", 4, 4))"), 1.0);
    EXPECT_EQ(Number(R"(return _preload_animepage("dot", "Missing", 0, 0))"), -1.0);
    for (const int limit : {0, 1}) {
        Settings.LimitDifferenceCG = limit;
        // Loading may have left the flag set, so it is cleared before the calls that must not
        // draw. The loop does this under both limit settings.
        layer_->upload_pending = false;
        Run(R"(_apply_animepage(2, "P") _apply_animepage(-1, "P") _apply_animepage(0, "None"))");
        EXPECT_FALSE(layer_->upload_pending) << limit;
        EXPECT_EQ(Pixel(layer_->system_copy.get(), 4, 4), 0xFFFF0000u) << limit;
    }
    // The index 1.5 is cut to 1, which draws the dot at (4, 4), the pixel that was red in the loop
    // above.
    Run(R"(_apply_animepage(1.5, ""))");
    EXPECT_TRUE(layer_->upload_pending);
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 4, 4), 0xFF00FF00u);
    EXPECT_FALSE(GuardExists());
}

// Provides what a transition needs: a registered effect, a shader file that can be found, a rule
// picture and the shader setting switched on. That setting is global, so its old value is kept and
// put back for later tests.
class ApiTransTest : public ApiLayersTest {
protected:
    void SetUp() override {
        ApiLayersTest::SetUp();
        RegisterTransitionEffect();
        tree_.Write("shader/transition.fx", "// the program is our own port\n");
        WritePicture("bmp/trans/wipe.png", 4, 4, 0xFF808080u);
        saved_shader_ = D3D_ShaderEnableSetting;
        D3D_ShaderEnableSetting = 1;
    }
    void TearDown() override {
        D3D_ShaderEnableSetting = saved_shader_;
        ApiLayersTest::TearDown();
    }
    std::int32_t saved_shader_ = 1;
};

// Effect and rule are dropped under different conditions. With time 0 the rule is still loaded but
// the effect goes, and with an empty rule name both go, even though the time is 1.
TEST_F(ApiTransTest, ARuleAndATimeSetTheTransitionAndTimeZeroDropsTheEffect) {
    Run(R"(_layer("", "A", 255, 0, 0, 0, 1, 4, 4))");
    Run(R"(_trans("A", "wipe", 1.5))");
    LayerEntry* a = FindLayerEntry(u"A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->effect);
    EXPECT_TRUE(a->rule);
    EXPECT_FLOAT_EQ(a->transition_time, 1.5f);
    Run(R"(_trans("", "wipe", 0))");  // the default layer
    EXPECT_FALSE(a->effect);
    EXPECT_TRUE(a->rule);
    EXPECT_FLOAT_EQ(a->transition_time, 0.0f);
    Run(R"(_trans("A", "", 1))");
    EXPECT_FALSE(a->effect);
    EXPECT_FALSE(a->rule);
    Run(R"(_trans("Missing", "wipe", 1))");  // no layer: nothing
}

TEST(GallerySeenHook, ThePlainSystemWindowPortPassesPicturesToTheInstalledHook) {
    // A member function of a local class cannot use the automatic variables around it, so the list
    // is static. It then outlives the test, which is why it is cleared before use.
    static std::vector<std::u16string> seen;
    seen.clear();
    ResetPortsForTesting();
    SystemWindows().SetMeFlag(u"before");  // no hook: nothing
    struct gallery_t final : GalleryPort {
        void MarkSeen(std::u16string_view name) override { seen.emplace_back(name); }
    } gallery;
    InstallPort<GalleryPort>(&gallery);
    SystemWindows().SetMeFlag(u"room");
    MarkGallerySeen(u"door");
    // The hook lives on this test's stack, so it has to be taken out before the test returns. Null
    // is also the state in which marking does nothing, as the next call checks.
    InstallPort<GalleryPort>(nullptr);
    MarkGallerySeen(u"after");
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"room", u"door"}));
}

TEST(BytesToWide, EveryByteBecomesOneUnit) {
    EXPECT_EQ(tavrin::api::bytes_to_wide(nullptr), u"");
    EXPECT_EQ(tavrin::api::bytes_to_wide("s200p0"), u"s200p0");
    // These three bytes are one character in UTF-8, U+3042, but no decoding takes place. Bytes
    // above 7F must also be widened as unsigned, or E3 would turn into FFE3 where char is signed.
    EXPECT_EQ(tavrin::api::bytes_to_wide("\xE3\x81\x82"), std::u16string({0xE3, 0x81, 0x82}));
}

}  // namespace
