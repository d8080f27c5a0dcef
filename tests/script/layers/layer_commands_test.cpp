// The layer commands: `_trans`, `_sprite`, the `_setanime` step language
// with `_playanime` and its run, picture patches, animation pages and
// `_l2d_layer`.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/trans_code.h"
#include "device/gfx/gfx.h"
#include "device/model/d3d_mesh.h"
#include "device/texture/d3d_effect.h"
#include "device/texture/d3d_texture.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "script/layer_fixture.h"

namespace {

using layer_testing::LayerTest;
using Steps = std::vector<LayerAnimeStep>;

// Steps of other kinds are skipped, so comparing the result says nothing about waits or actions
// between the pages.
std::vector<std::int32_t> Pages(const Steps& steps) {
    std::vector<std::int32_t> pages;
    for (const LayerAnimeStep& s : steps)
        if (s.kind == LayerAnimeStep::kPage)
            pages.push_back(s.page);
    return pages;
}

// Starts from an empty list. ParseAnimeSteps appends to the vector it is given and looks back at
// its last steps, so tests of carried-over state call it directly on a filled one.
Steps Parse(std::u16string_view text) {
    Steps steps;
    ParseAnimeSteps(text, steps);
    return steps;
}

// Pixel (x, y) of a texture's level 0 (a lockable one).
std::uint32_t Pixel(D3DTexture* t, std::uint32_t x, std::uint32_t y) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->texture2d()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch counts bytes from row to row and may exceed the width times four, so the row is found
    // on a byte pointer before the cast to 32-bit pixels. The value is copied out here because
    // pBits is valid only until the unlock.
    const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
    t->texture2d()->UnlockRect(0);
    return px;
}

TEST(AnimeStepsTest, StepTimeAndAPageRangeMakeOnePageStepEach) {
    // The step time is in milliseconds and holds for the whole range after it: S50 gives 0.05 s to
    // pages 1 to 4. The letter works in either case.
    const Steps steps = Parse(u"S50p1-4");
    EXPECT_EQ(Pages(steps), (std::vector<std::int32_t>{1, 2, 3, 4}));
    for (const LayerAnimeStep& s : steps)
        EXPECT_DOUBLE_EQ(s.duration, 0.05);
    EXPECT_EQ(Pages(Parse(u"p5-3")), (std::vector<std::int32_t>{5, 4, 3}));
    // An unknown letter ends the page list and adds nothing, so neither x nor its 2 becomes a
    // page.
    EXPECT_EQ(Pages(Parse(u"p1,7,x2")), (std::vector<std::int32_t>{1, 7}));
    EXPECT_DOUBLE_EQ(Parse(u"p9")[0].duration, 0.1);
}

TEST(AnimeStepsTest, ARangeWithoutAnEarlierPageIsIgnored) {
    EXPECT_TRUE(Parse(u"p-5").empty());
    // An earlier call's last page counts.
    Steps steps = Parse(u"p2");
    // The open range continues after page 2, which is already in the list: it adds 3 and 4 and
    // does not repeat 2.
    ParseAnimeSteps(u"p-4", steps);
    EXPECT_EQ(Pages(steps), (std::vector<std::int32_t>{2, 3, 4}));
}

TEST(AnimeStepsTest, WaitsTakeTheirRangeOrThePreviousOne) {
    // Milliseconds become seconds, and the parsed duration is the middle of the range: (0.5 + 1.5)
    // / 2 = 1.0. A single number sets both ends, and the bare w takes over the 0.2 of the wait
    // before it.
    Steps steps = Parse(u"w500-1500W200w");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, LayerAnimeStep::kWait);
    EXPECT_DOUBLE_EQ(steps[0].minimum, 0.5);
    EXPECT_DOUBLE_EQ(steps[0].maximum, 1.5);
    EXPECT_DOUBLE_EQ(steps[0].duration, 1.0);
    EXPECT_DOUBLE_EQ(steps[1].minimum, 0.2);
    EXPECT_DOUBLE_EQ(steps[1].maximum, 0.2);
    EXPECT_DOUBLE_EQ(steps[2].minimum, 0.2);
    EXPECT_DOUBLE_EQ(steps[2].maximum, 0.2);
    // A bare wait at the start of a text has nothing before it: 0.
    steps = Parse(u"w");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_DOUBLE_EQ(steps[0].maximum, 0.0);
}

TEST(AnimeStepsTest, ActionsExtendTheLastActionAndEmptyOnesAddNothing) {
    Steps steps = Parse(u"a[x,y]A[z]");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].names, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_DOUBLE_EQ(steps[0].duration, 0.1);
    EXPECT_TRUE(Parse(u"a[]").empty());
    // Names between commas may be empty and are dropped; an a without a bracket and the unknown b
    // add nothing either.
    EXPECT_TRUE(Parse(u"a[,]ab").empty());
    // The page step between them keeps the two actions apart, since merging looks at the last step
    // alone.
    steps = Parse(u"a[x]p1a[y]");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[2].names, std::vector<std::string>{"y"});
}

TEST(AnimeStepsTest, HugeNumbersSaturateAndAnAnimationIsCapped) {
    const Steps big = Parse(u"s99999999999999999999999p99999999999999999999");
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].page, 0x7FFFFFFF);
    EXPECT_GT(big[0].duration, 1e15);
    // The range starts at page 1 and makes one step a page, so the last page kept equals the cap:
    // the cut falls at the end.
    const Steps capped = Parse(u"p1-2000000000");
    EXPECT_EQ(capped.size(), kMaxAnimeSteps);
    EXPECT_EQ(capped.back().page, static_cast<std::int32_t>(kMaxAnimeSteps));
}

class LayerCommandTest : public LayerTest {};

TEST_F(LayerCommandTest, AnAnimationOverTheCapIsCutWithOneLogLine) {
    AddLayer(u"A", 1);
    // The first range already fills the animation and the second overflows it again, yet the whole
    // call logs one line.
    ScriptSetAnime(u"A", "long", u"p1-2000000000p1-5");
    EXPECT_EQ(FindLayer(u"A")->animations["long"].size(), kMaxAnimeSteps);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "_setanime: an animation holds at most 65536 steps; the rest is left out");
}

TEST_F(LayerCommandTest, SetAnimeNeedsTheLayerAndPlayAnimeDrawsEachWait) {
    ScriptSetAnime(u"none", "idle", u"p1");
    CLayer* a = AddLayer(u"A", 1);
    ScenarioLayers().current_layer_name = std::u16string(u"A");
    // An empty layer name means the current layer. The next call uses the same animation name and
    // appends to it, which makes three steps: page 1, the wait, page 2.
    ScriptSetAnime(u"", "idle", u"p1w500-1500");
    ScriptSetAnime(u"A", "idle", u"p2");
    ASSERT_EQ(a->animations["idle"].size(), 3u);
    ScriptPlayAnime("idle", a);
    ASSERT_EQ(a->anime_steps.size(), 3u);
    // Step 1 is the wait. Playing fills the layer's own step list and draws the duration from the
    // 0.5 to 1.5 s range, anew at each start.
    const double first = a->anime_steps[1].duration;
    EXPECT_GE(first, 0.5);
    EXPECT_LE(first, 1.5);
    ScriptPlayAnime("idle", a);
    EXPECT_NE(a->anime_steps[1].duration, first);
    EXPECT_EQ(a->anime, "idle");
    EXPECT_EQ(a->anime_page, -1);
    // An unknown name still replaces the running animation: the steps are emptied and the name is
    // recorded.
    ScriptPlayAnime("unknown", a);
    EXPECT_TRUE(a->anime_steps.empty());
    EXPECT_EQ(a->anime, "unknown");
}

TEST_F(LayerCommandTest, TheAnimationStopsAtItsEndAndActionsStartAnother) {
    CLayer* a = AddLayer(u"A", 1);
    ScriptSetAnime(u"A", "run", u"p1,2");
    ScriptSetAnime(u"A", "loop", u"p1a[run]");
    ScriptPlayAnime("run", a);
    // With the default 0.1 s a step, page 1 lasts until 0.1 and page 2 until 0.2. The clock
    // reaches 0.05, then 0.15, and the ten seconds after that stop at the end, 0.2.
    RunLayerProgram(*a, 0.05);
    EXPECT_EQ(a->anime_page, 1);
    RunLayerProgram(*a, 0.1);
    EXPECT_EQ(a->anime_page, 2);
    RunLayerProgram(*a, 10.0);
    EXPECT_DOUBLE_EQ(a->anime_clock, 0.2);
    ScriptPlayAnime("loop", a);
    // 0.15 s lies past page 1 and inside the action step, which starts "run" with its clock at 0;
    // the 0.05 s already spent in the step is not carried over.
    RunLayerProgram(*a, 0.15);
    EXPECT_EQ(a->anime, "run");
    EXPECT_DOUBLE_EQ(a->anime_clock, 0.0);
}

TEST_F(LayerCommandTest, UnnamedSpritesAreNumberedAndBecomeTheDefaultLayer) {
    ScriptSprite(u"none", u"", 0.5, 0.5, "", false);
    ScriptSprite(u"none", u"", 0.5, 0.5, "", false);
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"sp0001");
    EXPECT_EQ(ScenarioLayers().sprite_counter, 2);
    EXPECT_TRUE(ScenarioLayers().entries.empty());  // no such sprite file
    ScriptSprite(u"none", u"Named", 0.0, 0.0, "", false);
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"Named");
}

class TransitionTest : public LayerCommandTest {
protected:
    void SetUp() override {
        LayerCommandTest::SetUp();
        RegisterTransitionEffect();
        tree_.Write("shader/transition.fx", "// the program is our own port\n");
        WritePicture("bmp/trans/wipe.png", 4, 4, 0xFF808080u);
        // The shader setting is a global, so it is saved here and put back in TearDown for the
        // tests that follow.
        saved_shader_ = D3D_ShaderEnableSetting;
        D3D_ShaderEnableSetting = 1;
    }
    void TearDown() override {
        D3D_ShaderEnableSetting = saved_shader_;
        LayerCommandTest::TearDown();
    }
    std::int32_t saved_shader_ = 1;
};

TEST_F(TransitionTest, ARuleAndATimeTakeTheSharedEffectOnce) {
    ScriptLayer(u"A", u"", 255, 0, 0, 0, -1, -1.0, -1.0);
    ScriptLayer(u"B", u"", 255, 0, 0, 0, -1, -1.0, -1.0);
    ScriptTrans(u"", u"wipe", 1.0);  // the default layer: "B"
    LayerEntry* b = FindLayerEntry(u"B");
    ASSERT_TRUE(b->effect);
    EXPECT_NE(b->technique, nullptr);
    ASSERT_TRUE(b->rule);
    EXPECT_EQ(b->layer->rebuild_request, 1);
    EXPECT_EQ(b->layer->fvf, D3DPlane::kFvfTex2);
    // A plain pointer takes no reference, so the counts below are those of the layers: still one
    // after B repeats the command, two once A shares the effect.
    D3DEffect* effect = b->effect.get();
    ScriptTrans(u"B", u"wipe", 0.5);
    EXPECT_EQ(b->effect.get(), effect);
    EXPECT_EQ(effect->reference_count, 1);
    EXPECT_FLOAT_EQ(b->transition_time, 0.5f);
    ScriptTrans(u"A", u"wipe", 0.5);
    EXPECT_EQ(FindLayerEntry(u"A")->effect.get(), effect);
    EXPECT_EQ(effect->reference_count, 2);
}

TEST_F(TransitionTest, NoTimeDropsTheEffectAndNoRuleDropsBoth) {
    ScriptLayer(u"A", u"", 255, 0, 0, 0, -1, -1.0, -1.0);
    ScriptTrans(u"A", u"wipe", 1.0);
    LayerEntry* a = FindLayerEntry(u"A");
    ScriptTrans(u"A", u"wipe", 0.0);
    EXPECT_FALSE(a->effect);
    EXPECT_TRUE(a->rule);
    ScriptTrans(u"A", u"", 1.0);
    EXPECT_FALSE(a->effect);
    EXPECT_FALSE(a->rule);
    // Without shaders a rule keeps no effect.
    D3D_ShaderEnableSetting = 0;
    ScriptTrans(u"A", u"wipe", 1.0);
    EXPECT_FALSE(a->effect);
    EXPECT_TRUE(a->rule);
    ScriptTrans(u"nothing", u"wipe", 1.0);  // no layer: nothing happens
}

class PatchTest : public LayerCommandTest {
protected:
    void SetUp() override {
        LayerCommandTest::SetUp();
        // The base is red, the dot in bmp blue and the one in bmp/visual green, so a pixel's
        // colour tells which file a patch name led to.
        WritePicture("bmp/visual/base.png", 8, 8, 0xFFFF0000u);
        WritePicture("bmp/dot.png", 2, 2, 0xFF0000FFu);
        WritePicture("bmp/visual/dot.png", 2, 2, 0xFF00FF00u);
        ASSERT_EQ(ScriptLayer(u"P", u"base", 255, 0, 0, 0, -1, -1.0, -1.0), S_OK);
        layer_ = FindLayer(u"P");
        // Cleared so that a flag found set later comes from the patch and not from loading the
        // base picture.
        layer_->upload_pending = false;
    }
    bool MarkerExists() const {
        return std::filesystem::exists(platform::to_native(PasteMarkerPath()));
    }
    CLayer* layer_ = nullptr;
};

TEST_F(PatchTest, APatchOutsideVisualPastesIntoTheSystemCopy) {
    // Names are taken from bmp/visual, so the leading "..\\" reaches bmp. The 2 x 2 dot covers
    // columns 2 and 3, which leaves (4, 3) as the first pixel beside it.
    ScriptPatch(u"..\\dot", u"P", 2, 3);
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 2, 3), 0xFF0000FFu);
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 4, 3), 0xFFFF0000u);
    EXPECT_TRUE(layer_->upload_pending);
    EXPECT_FALSE(MarkerExists());
    ScriptPatch(u"dot", u"", 6, 6);  // the default layer
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 7, 7), 0xFF00FF00u);
    // The neighbours are told the names as the script wrote them, before any path is resolved.
    EXPECT_EQ(neighbours_.seen_pictures,
              (std::vector<std::u16string>{u"base", u"..\\dot", u"dot"}));
}

TEST_F(PatchTest, TheLimitKeepsPastesBelow512) {
    Settings.LimitDifferenceCG = 1;
    // The refusal comes before any side effect: no upload, no marker left and no eviction, while
    // the allowed paste below evicts once.
    ScriptPatch(u"..\\dot", u"P", 600, 10);
    EXPECT_FALSE(layer_->upload_pending);
    EXPECT_FALSE(MarkerExists());
    EXPECT_EQ(recorder_.Calls("EvictManagedResources").size(), 0u);
    ScriptPatch(u"..\\dot", u"P", 0, 0);
    EXPECT_TRUE(layer_->upload_pending);
    EXPECT_EQ(recorder_.Calls("EvictManagedResources").size(), 1u);
}

TEST_F(PatchTest, TheMarkerHoldsOneOnlyWhileAPasteRuns) {
    EXPECT_FALSE(MarkerExists());
    bool seen = false;
    RunWithPasteMarker([&] {
        std::ifstream in(platform::to_native(PasteMarkerPath()), std::ios::binary);
        char bytes[8] = {};
        in.read(bytes, sizeof bytes);
        // The buffer is larger than the file, so a count of 4 proves its exact length: a 32-bit 1,
        // low byte first.
        seen = in.gcount() == 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
    });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(MarkerExists());
}

TEST_F(PatchTest, PagesAreNumberedInOrderAndShownOnRequest) {
    EXPECT_EQ(ScriptPreloadAnimePage(u"..\\dot", u"P", 0, 0), 0);
    EXPECT_EQ(ScriptPreloadAnimePage(u"dot", u"P", 4, 4), 1);
    EXPECT_EQ(ScriptPreloadAnimePage(u"dot", u"none", 0, 0), -1);
    // Preloading stores the page and leaves the picture as it was; applying the page does the
    // paste.
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 4, 4), 0xFFFF0000u);
    ScriptApplyAnimePage(1, layer_);
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 4, 4), 0xFF00FF00u);
    EXPECT_TRUE(layer_->upload_pending);
    layer_->upload_pending = false;
    // Two pages exist, so 0 and 1 are valid; 2 and -1 are ignored without asking for an upload.
    ScriptApplyAnimePage(2, layer_);
    ScriptApplyAnimePage(-1, layer_);
    EXPECT_FALSE(layer_->upload_pending);
    // A page animation shows its pages as they come.
    ScriptSetAnime(u"P", "blink", u"p0,1");
    ScriptPlayAnime("blink", layer_);
    // No time has to pass: a run of 0 s already shows the first step, page 0, the blue dot at the
    // origin.
    RunLayerProgram(*layer_, 0.0);
    EXPECT_EQ(Pixel(layer_->system_copy.get(), 0, 0), 0xFF0000FFu);
}

TEST_F(LayerCommandTest, TheLive2DLayerCommandOnlyReportsAndNamesTheLayer) {
    // The line is written in the ANSI code page: a Japanese one keeps it.
    platform::set_ansi_code_page(932);
    // The thread keeps its own code page, which must be dropped after each change or the next
    // conversion would use the earlier one.
    TRANS_CODE::ClearThreadAnsiCodePage();
    // The name "#" is not reported as a picture, and an empty layer name stands for "BG".
    ScriptL2dLayer(u"#", u"");
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"BG");
    EXPECT_TRUE(neighbours_.seen_pictures.empty());
    ScriptL2dLayer(u"model", u"Stand");
    EXPECT_EQ(ScenarioLayers().current_layer_name, u"Stand");
    EXPECT_EQ(neighbours_.seen_pictures, std::vector<std::u16string>{u"model"});
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "エラー：Live2がリンクされていないため _l2d_layer は未実装です。");
    // Another code page writes its default character for what it lacks.
    platform::set_ansi_code_page(1252);
    TRANS_CODE::ClearThreadAnsiCodePage();
    ScriptL2dLayer(u"#", u"");
    ASSERT_EQ(Lines().size(), 3u);
    // Each Japanese character becomes one question mark, as the four before "Live2" show, while
    // the ASCII parts stay.
    EXPECT_EQ(Lines()[2], "????Live2???????????? _l2d_layer ???????");
}

}  // namespace
