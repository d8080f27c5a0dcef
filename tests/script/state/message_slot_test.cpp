// The message window's frame, fonts and button bar against the recording
// device: a sprite file "message" written by the test gives the frame, its
// points and the eight buttons' pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/process.h"
#include "app/shell_state.h"
#include "base/clock.h"
#include "base/lock.h"
#include "device/font_fixture.h"
#include "device/sound/sound_by_name.h"
#include "device/sprite_fixture.h"
#include "device/texture/d3d_texture.h"
#include "script/port_fakes.h"
#include "script/scenario_page.h"
#include "script/scenario_reset.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"
#include "support/temp_dir.h"

namespace {

using sprite_testing::Point;

// The index in this array is the button number used throughout the tests: it sets the button's
// place in the sprite, its bit in the enable masks and its entry in the bar's arrays. Reordering
// the names would break all three.
const char* const kButtons[] = {"SKIP", "AUTO", "LOG", "MENU", "SAVE", "QSAVE", "LOAD", "QLOAD"};
const char* const kPictures[] = {"ENABLE", "OVER", "DOWN", "DISABLE"};

using scenario_testing::FakeNeighbours;

// The mode flags live with the window bar; the others in the flag table.
void SetFlag(std::int32_t n, bool value) {
    ScenarioState& s = Scenario();
    // The table entry is written for the mode flags as well, so the two copies cannot disagree
    // after a call.
    s.flags[n] = value;
    if (n == kFlagMsgAutoMode)
        s.Modes().auto_mode = value;
    else if (n == kFlagMsgSkipFlag)
        s.Modes().skip_now = value;
    else if (n == kFlagMsgSkipMode)
        s.Modes().skip_latch = value;
}

// Much of what these tests touch is global and outlives the fixture object, so the state is reset
// both before and after a test. The configuration folder is pointed at a temporary directory
// meanwhile, and the neighbouring ports are answered by services_.
class MessageSlotTest : public sprite_testing::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        ASSERT_TRUE(GDIPLUS::Initialize());
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may not survive the change.
        if (const char* v = std::getenv("XDG_CONFIG_HOME"))
            saved_config_ = v;
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        ComputeContentRect(1280, 720);
        ResetScenario();
        services_.Install();
        WriteMessageSprite({});
    }
    // Takes things down roughly in reverse: the scenario lets go of its frames and fonts first,
    // then the remaining fonts go while GDI+ is still running, and the base fixture's teardown
    // comes last.
    void TearDown() override {
        ResetScenario();
        ResetPortsForTesting();
        // A test may install a clock that reads one of its own local variables by reference; that
        // source must be gone before the next test asks for the time.
        ResetHighResolutionClockForTesting();
        DestroyAllFonts();
        GDIPLUS::Shutdown();
        if (saved_config_)
            setenv("XDG_CONFIG_HOME", saved_config_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        ResetShellState();
        SpriteTest::TearDown();
    }

    static void ResetScenario() {
        ScenarioState& s = Scenario();
        ClearFontCache();
        DestroyWindowButtons();
        for (MessageSlot& slot : s.slots)
            slot.Reset();
        s.display = MessageWindowDisplay{};
        s.default_frame_exists.reset();  // this test's program folder has one
        // Going through SetFlag also clears the auto and skip modes; zeroing the flag table
        // directly would leave them set.
        for (std::int32_t n = 0; n < kSystemFlagCount; ++n)
            SetFlag(n, false);
        GetButtonBar() = ButtonBar{};
    }

    // "message": frame 1 is the window with `points`; button i's pictures
    // are frames 10 + 4i + k (k: ENABLE, OVER, DOWN, DISABLE), each a
    // 32 x 16 part at (100 + 40i, -30) from the sprite's position.
    void WriteMessageSprite(std::vector<std::uint32_t> points) {
        WriteImage("a.png", 0xFFFFFFFFu, 64, 64);
        sprite_testing::SpriteFile f;
        f.magic = "SPA4";
        f.textures = {{"a.png", 0}};
        // The points go into the second list; the first stays empty. With no points given, the
        // layout falls back to its default geometry.
        f.lists = {{}, std::move(points)};
        // The frame's own part is 64 x 64 at (0, -200), measured from the sprite's position like
        // the buttons.
        f.parts.push_back({0, 1, 0, 0, 64, 64, 0, -200});
        f.animations.push_back({"FRAME", "p1"});
        for (int i = 0; i < 8; ++i) {
            for (int k = 0; k < 4; ++k) {
                // Each button takes four consecutive frames. For MENU (i = 3) and DOWN (k = 2)
                // this is 10 + 12 + 2 = 24, so the animation "MENU_DOWN" plays "p24".
                const auto frame = static_cast<std::uint16_t>(10 + 4 * i + k);
                f.parts.push_back(
                    {0, frame, 0, 0, 32, 16, static_cast<std::int16_t>(100 + 40 * i), -30});
                f.animations.push_back(
                    {std::string(kButtons[i]) + "_" + kPictures[k], "p" + std::to_string(frame)});
            }
        }
        WriteSprite("message", f);
    }

    // The current slot shows a page, so that the bar takes the pointer.
    void ShowPage() {
        ScenarioState& s = Scenario();
        s.display.state[0] = kDisplayShownCurrent;
        s.slots[0].layers.texture.reset(new D3DTexture());
        s.slots[0].page_counter = 1;
    }

    // A missing sprite becomes a readable text instead of a null access, so a failed comparison
    // shows what was wrong.
    static std::string Picture(int button) {
        const ISprite* sprite = GetButtonBar().sprites[button].get();
        return sprite ? sprite->animation_name : std::string("(none)");
    }

    // The returned font carries one reference that passes to the caller, who hands it to a Ref
    // through reset or adopt. If creation fails but still delivers a font, that reference is
    // released here.
    static D3DFont* MakeFontFor(const FontSpec& spec) {
        D3DFont* font = nullptr;
        if (D3D_CreateFont(spec, &font, 0) != S_OK) {
            if (font)
                font->Release();
            return nullptr;
        }
        return font;
    }

    // Requests are measured by the number of entries in the sound cache, so the cache has to be
    // emptied with ForgetSounds before the step being measured.
    static std::size_t SoundRequests() { return tavrin::sound::cache_size(); }
    static void ForgetSounds() {
        // The lock is held for the whole clearing, since clear_cache works on the cache shared
        // with the sound code.
        CCriticalSectionScope lock(tavrin::sound::detail::cache_lock());
        tavrin::sound::detail::clear_cache();
    }

    FakeNeighbours services_;
    testing_support::temp_dir config_;
    // Stays empty when the variable was not set at all, which lets TearDown remove it again
    // instead of leaving it set to an empty text.
    std::optional<std::string> saved_config_;
};

TEST_F(MessageSlotTest, AFrameThatCannotBeMadeIsNotTriedEveryFrame) {
    ScenarioState& s = Scenario();
    s.slots[0].frame_name = u"other";
    EXPECT_FALSE(PrepareWindowFrame());
    // The file appears: the slot does not look again by itself...
    sprite_testing::SpriteFile f;
    f.magic = "SPA4";
    // The image a.png is already there: SetUp wrote it along with the "message" sprite. This
    // sprite has neither points nor button pictures, and a frame can still be made from it.
    f.textures = {{"a.png", 0}};
    f.parts.push_back({0, 1, 0, 0, 64, 64, 0, -200});
    f.animations.push_back({"FRAME", "p1"});
    WriteSprite("other", f);
    EXPECT_FALSE(PrepareWindowFrame());
    EXPECT_EQ(s.slots[0].frame, nullptr);
    // ...but choosing the frame again tries it.
    SetMessageFrame(u"other", u"", true);
    EXPECT_TRUE(PrepareWindowFrame());
    EXPECT_NE(s.slots[0].frame, nullptr);
}

TEST_F(MessageSlotTest, TheDefaultFrameIsLookedUpOncePerScenario) {
    // A program folder without the default frame: the window has none, and
    // the answer is kept while the scenario lives...
    tree_.Remove("sprite/message.spr");
    EXPECT_FALSE(PrepareWindowFrame());
    WriteMessageSprite({});
    EXPECT_FALSE(PrepareWindowFrame());
    // ...but a scenario made afresh (another program folder, as a test
    // program's next suite may bring) looks again.
    ResetScenarioForTesting();
    EXPECT_TRUE(PrepareWindowFrame());
    EXPECT_NE(Scenario().slots[0].frame, nullptr);
}

TEST_F(MessageSlotTest, WithoutAFrameBothSlotsGetTheDefaultGeometry) {
    // At scale 1: font size 25, c = 27, p = 39; the window is centred on the
    // 1280-pixel back buffer, (1280 - 28c) / 2 = 262.
    struct Expected {
        // The two rows share their x values and their offsets from base_y: -17, -162 and -136. For
        // slot 0, 720 - 162 = 558; for slot 1, 243 - 162 = 81.
        std::int32_t base_y;
        POINT points[3];
    };
    const Expected expected[2] = {
        {720, {{1045, 703}, {262, 558}, {262, 584}}},
        {243, {{1045, 226}, {262, 81}, {262, 107}}},
    };
    ScenarioState& s = Scenario();
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        // With this name no frame is made, although SetUp has written a usable "message" sprite.
        // That is how the test reaches the default geometry.
        s.slots[0].frame_name = u"*";
        s.slots[1].frame_name = u"*";
        // Set beforehand so that the check at the end of the loop sees it being cleared, which has
        // to happen even though no frame could be made.
        s.slots[index].layout_flag = true;
        s.display.current = index;
        // False says there is no frame, not that nothing was done: the base position and points
        // below are filled in by this same call.
        EXPECT_FALSE(PrepareWindowFrame());
        const MessageSlot& slot = s.slots[index];
        EXPECT_EQ(slot.frame, nullptr);
        EXPECT_EQ(slot.base_x, 0);
        EXPECT_EQ(slot.base_y, expected[index].base_y);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(slot.points[i].x, expected[index].points[i].x) << "point " << i;
            EXPECT_EQ(slot.points[i].y, expected[index].points[i].y) << "point " << i;
        }
        // The fourth point has no default place and keeps -1, -1; a value appears there when the
        // frame's sprite brings a fourth point.
        EXPECT_EQ(slot.points[3].x, -1);
        EXPECT_EQ(slot.points[3].y, -1);
        EXPECT_FALSE(slot.layout_flag);
    }
    // No frame, no buttons.
    for (const Ref<ISprite>& sprite : GetButtonBar().sprites)
        EXPECT_EQ(sprite, nullptr);
}

TEST_F(MessageSlotTest, FramePointsReplaceTheDefaultsAndTheButtonsFollowTheFrame) {
    // Points are given relative to the slot's base, here (0, 720), so a negative y lies above the
    // bottom edge of the back buffer.
    WriteMessageSprite({Point(700, -40), Point(200, -150), Point(210, -120), Point(30, -100)});
    ScenarioState& s = Scenario();
    ASSERT_TRUE(PrepareWindowFrame());
    const MessageSlot& slot = s.slots[0];
    ASSERT_NE(slot.frame, nullptr);
    EXPECT_EQ(slot.frame->animation_name, "FRAME");
    EXPECT_EQ(slot.frame->position.x, 0.0f);
    EXPECT_EQ(slot.frame->position.y, 720.0f);
    EXPECT_EQ(slot.frame->texture_filter, 1);  // point filtering at scale 1
    // Adding base_y gives 720 - 40 = 680, 720 - 120 = 600 and 720 - 100 = 620. The second point is
    // raised by a further 13, from 570 to 557.
    const POINT expected[4] = {{700, 680}, {200, 720 - 150 - 13}, {210, 600}, {30, 620}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(slot.points[i].x, expected[i].x) << "point " << i;
        EXPECT_EQ(slot.points[i].y, expected[i].y) << "point " << i;
    }
    ButtonBar& bar = GetButtonBar();
    // The threshold is the third point's y plus 39, the p of the default geometry: 600 + 39 = 639.
    // The side of the bar is decided against it.
    EXPECT_EQ(bar.threshold_y, 600 + 39);
    // This is 394, the base line mirrored at the second point: 720 lies 163 below 557 and 394 lies
    // 163 above it.
    EXPECT_EQ(bar.second_value, 2 * 557 - 720);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Picture(i), std::string(kButtons[i]) + "_ENABLE");
        RECT r{};
        ASSERT_TRUE(GetButtonRect(i, false, &r));
        // The rectangle is the picture's part moved by the sprite's position: top 720 - 30 = 690,
        // bottom 690 + 16 = 706, and 32 pixels of width from 100 + 40i.
        EXPECT_EQ(r.left, 100 + 40 * i);
        EXPECT_EQ(r.top, 690);
        EXPECT_EQ(r.right, 132 + 40 * i);
        EXPECT_EQ(r.bottom, 706);
    }
    const RECT all = GetButtonBarRect();
    EXPECT_EQ(all.left, 100);
    // The last button begins at 100 + 40 * 7 = 380 and is 32 wide, so the bar ends at 412.
    EXPECT_EQ(all.right, 412);
    EXPECT_EQ(GetButtonBarSide(), 2);  // a horizontal bar below the threshold

    // A frame already made is kept; slot 1 is laid out too.
    EXPECT_TRUE(PrepareWindowFrame());
    EXPECT_EQ(s.slots[0].frame, slot.frame);
    s.display.current = 1;
    EXPECT_TRUE(PrepareWindowFrame());
    EXPECT_EQ(s.slots[1].base_y, 243);
    // The same sprite point -120 is now applied to slot 1's base of 243, giving 123.
    EXPECT_EQ(s.slots[1].points[2].y, 243 - 120);

    // Reset takes the record back to its first state.
    s.slots[0].page_counter = 3;
    s.slots[0].Reset();
    EXPECT_EQ(s.slots[0].frame, nullptr);
    EXPECT_EQ(s.slots[0].points[2].y, 0);
    // The fourth point goes back to -1 while the third goes to 0, so a slot that was reset is not
    // simply a zeroed one.
    EXPECT_EQ(s.slots[0].points[3].x, -1);
    EXPECT_EQ(s.slots[0].page_counter, -1);
    EXPECT_EQ(s.slots[0].font_desc.logfont.lfHeight, 27);
}

TEST_F(MessageSlotTest, AHiddenBarMovesOutByItsSizeTowardsItsSide) {
    ASSERT_TRUE(PrepareWindowFrame());
    ButtonBar& bar = GetButtonBar();
    ASSERT_EQ(GetButtonBarSide(), 2);
    // A quarter visible means three quarters hidden. The bar is 16 high and its side is 2, so the
    // sprites move down by 0.75 * 16 = 12, from 720 to 732.
    bar.alpha = 0.25;
    PlaceButtonBar();
    EXPECT_EQ(bar.sprites[3]->position.y, 720.0f + 0.75f * 16.0f);
    // The offset is worked out from the alpha anew on each placing, not added to the previous one,
    // so full alpha brings the bar back to exactly 720.
    bar.alpha = 1.0;
    PlaceButtonBar();
    EXPECT_EQ(bar.sprites[3]->position.y, 720.0f);
    // Drawn with the bar's alpha; a drawing measures the same rectangles.
    DrawWindowButtons(300);
    for (const Ref<ISprite>& sprite : bar.sprites) {
        // 300 does not fit a byte. It has to be limited to 0xFF; merely cutting off the high bits
        // would give 0x2C and a faint bar.
        EXPECT_EQ(sprite->color, 0xFFFFFFFFu);
        EXPECT_EQ(sprite->drawn, 1u);
    }
    DrawWindowButtons(0x80);
    // The alpha fills the top byte of the colour and leaves the white of the other three alone.
    EXPECT_EQ(bar.sprites[0]->color, 0x80FFFFFFu);
    RECT drawn{};
    bar.sprites[5]->GetBounds(&drawn);
    // Button 5 starts at 100 + 40 * 5 = 300, so the rectangle measured from the sprite after
    // drawing is the one the layout promised.
    EXPECT_EQ(drawn.left, 300);
    EXPECT_EQ(drawn.top, 690);
    EXPECT_EQ(drawn.right, 332);
    EXPECT_EQ(drawn.bottom, 706);
}

// The input the bar tests read.
ScenarioInput g_input;
// The input source is installed as a plain function pointer, which cannot carry a test's local
// state; that is why the input is kept in a global.
void ReadTestInput(ScenarioInput& input) {
    input = g_input;
}

TEST_F(MessageSlotTest, TheBarReadsTheCursorAndTheArrowKeysOfTheScenarioInput) {
    ASSERT_TRUE(PrepareWindowFrame());
    ShowPage();
    SetScenarioInputSource(&ReadTestInput);
    // The global keeps its value between tests, so it is cleared before being filled.
    g_input = ScenarioInput{};
    // MENU is button 3 and covers x 220 to 252, y 690 to 706, so (221, 700) is just inside its
    // left edge.
    g_input.cursor = POINT{100 + 40 * kButtonMenu + 1, 700};
    g_input.cursor_inside = true;
    EXPECT_EQ(UpdateButtonHoverAtCursor(), kButtonMenu);
    g_input.cursor_inside = false;
    // 8 is one past the last button and means that none is hovered. The position has not changed;
    // being outside the window is enough.
    EXPECT_EQ(UpdateButtonHoverAtCursor(), 8);
    EXPECT_FALSE(LeftHeld());
    EXPECT_FALSE(RightHeld());
    // The high bit 0x80 marks a key as held, as in a Windows keyboard state array.
    g_input.keys[0x64] = 0x80;  // numeric-pad 4
    EXPECT_TRUE(LeftHeld());
    g_input.keys[0x27] = 0x80;  // Right arrow
    EXPECT_TRUE(RightHeld());
    // Without this, later tests would go on reading g_input.
    SetScenarioInputSource(nullptr);
}

TEST_F(MessageSlotTest, TheBarSideComesFromTheShapeAndPlaceOfTheButtons) {
    struct Case {
        RECT all;
        std::int32_t threshold;
        std::int32_t side;
    };
    // Wider than high counts as horizontal and is judged by the centre's y: (690 + 706) / 2 = 698
    // is below 639, while (10 + 26) / 2 = 18 is above it and equals the threshold in the third
    // row. The vertical bars are judged by the centre's x, 26 and 1216, on a 1280-pixel width.
    const Case cases[] = {
        {{100, 690, 412, 706}, 639, 2},     // horizontal, centre below the threshold
        {{100, 10, 412, 26}, 639, 1},       // horizontal, above it
        {{100, 10, 412, 26}, 18, 2},        // a centre on the threshold counts as below
        {{10, 100, 42, 400}, 639, -2},      // vertical, left half
        {{1200, 100, 1232, 400}, 639, -1},  // vertical, right half
        {{0, 0, 0, 0}, 639, 0},             // no buttons: nothing known yet
    };
    ButtonBar& bar = GetButtonBar();
    for (const Case& c : cases) {
        bar.union_rect = c.all;
        // A side once found is kept, so it must go back to 0 here or every later row would get the
        // first row's answer.
        bar.side = 0;
        bar.threshold_y = c.threshold;
        EXPECT_EQ(GetButtonBarSide(), c.side) << c.all.left << "," << c.all.top;
    }
    // A known side is kept.
    bar.side = -1;
    bar.union_rect = cases[0].all;
    EXPECT_EQ(GetButtonBarSide(), -1);
}

TEST_F(MessageSlotTest, TrimmingFiveCachedFontsDropsTheLeastRecentlyUsed) {
    // The test moves the time by hand. The 1000 ms between steps give the fonts distinct times of
    // use, so which one is oldest does not depend on the speed of the machine.
    std::uint32_t ms = 0;
    HighResolutionClockSource clock;
    clock.milliseconds = [&ms] { return ms; };
    SetHighResolutionClockSourceForTesting(clock);
    std::vector<FontSpec> specs;
    for (int i = 0; i < 5; ++i) {
        // Heights 20, 22, 24, 26 and 28 make five descriptions that do not compare equal, so each
        // font gets its own entry.
        specs.push_back(device_testing::MakeFontSpec(u"DejaVu Sans", 20 + 2 * i, 0));
        D3DFont* font = MakeFontFor(specs.back());
        ASSERT_NE(font, nullptr);
        ms += 1000;
        AddCachedFont(Ref<D3DFont>::adopt(font));  // the cache holds the only reference
    }
    ms += 1000;
    // A successful lookup counts as a use. It makes font 0 the most recent and leaves font 1 as
    // the oldest, which is the one trimming must drop.
    EXPECT_NE(FindCachedFont(specs[0]), nullptr);  // the oldest is used again
    TrimFontCache();
    EXPECT_EQ(CachedFontCount(), 4u);
    EXPECT_EQ(FindCachedFont(specs[1]), nullptr);
    for (int i : {0, 2, 3, 4})
        EXPECT_NE(FindCachedFont(specs[i]), nullptr) << i;
    // Four fonts are within the limit, so another trim removes nothing.
    TrimFontCache();
    EXPECT_EQ(CachedFontCount(), 4u);
    ClearFontCache();
    EXPECT_EQ(CachedFontCount(), 0u);
}

TEST_F(MessageSlotTest, FontDescriptionsCompareByStyleWithHeightZeroMeaningTheSlotFont) {
    MessageSlot& slot = Scenario().Current();
    const FontSpec own = device_testing::MakeFontSpec(u"DejaVu Sans", 30, 0);
    // The comparison needs a slot font: a height of 0 in the first description is read as this
    // font's height, 30.
    slot.font.reset(MakeFontFor(own));
    ASSERT_NE(slot.font, nullptr);
    struct Case {
        const char* what;
        // Plain function pointers suffice, because the lambdas in the table capture nothing.
        void (*change_a)(FontSpec&);
        void (*change_b)(FontSpec&);
        bool equal;
    };
    // The zero is replaced in the first argument only. Height 0 in a becomes 30 and matches b, but
    // height 0 in b is compared as it is and 30 differs from 0. Swapping the arguments can
    // therefore change the answer.
    const Case cases[] = {
        {"same", [](FontSpec&) {}, [](FontSpec&) {}, true},
        {"height 0 in a", [](FontSpec& a) { a.logfont.lfHeight = 0; }, [](FontSpec&) {}, true},
        {"height 0 in b", [](FontSpec&) {}, [](FontSpec& b) { b.logfont.lfHeight = 0; }, false},
        {"other height", [](FontSpec& a) { a.logfont.lfHeight = 31; }, [](FontSpec&) {}, false},
        {"width, charset, quality",
         [](FontSpec& a) {
             // Three fields are changed at once and the descriptions still compare equal, so a
             // font found by description may differ in any of them.
             a.logfont.lfWidth = 7;
             a.logfont.lfCharSet = 128;
             a.logfont.lfQuality = 0;
         },
         [](FontSpec&) {}, true},
        {"flags", [](FontSpec& a) { a.flags = 2; }, [](FontSpec&) {}, false},
        {"weight", [](FontSpec& a) { a.logfont.lfWeight = 700; }, [](FontSpec&) {}, false},
        {"italic", [](FontSpec& a) { a.logfont.lfItalic = 1; }, [](FontSpec&) {}, false},
        {"strike-out", [](FontSpec& a) { a.logfont.lfStrikeOut = 1; }, [](FontSpec&) {}, false},
        {"face case", [](FontSpec& a) { a.logfont.lfFaceName[0] = u'd'; }, [](FontSpec&) {}, false},
    };
    for (const Case& c : cases) {
        // Both sides start again from the slot font's description, so a row's result depends on
        // its own changes alone.
        FontSpec a = own, b = own;
        c.change_a(a);
        c.change_b(b);
        EXPECT_EQ(FontDescEquals(a, b), c.equal) << c.what;
    }
    // The slot font answers for its own description; another one is made.
    EXPECT_EQ(FindCachedFont(own), slot.font);
    // Null is not a failure here: the slot's font already fits this description, so no second one
    // is made. A caller has to look for an existing font first.
    EXPECT_EQ(CreateFontForDescription(own), nullptr);
    FontSpec bold = own;
    bold.logfont.lfWeight = 700;
    // The width asked for is not honoured. The font made has 30 / 2 = 15, the width that a request
    // of 0 leads to, and not 9.
    bold.logfont.lfWidth = 9;
    EXPECT_EQ(FindCachedFont(bold), nullptr);
    const Ref<D3DFont> made = CreateFontForDescription(bold);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->shared->description.logfont.lfWidth, 15);  // width 0 asked: half the height
}

TEST_F(MessageSlotTest, EnsureSlotFontMakesTheMessageFontOnce) {
    MessageSlot& slot = Scenario().Current();
    ASSERT_TRUE(EnsureSlotFont());
    ASSERT_NE(slot.font, nullptr);
    // Kept as a bare pointer, without a reference of its own, just to compare identity after the
    // later calls.
    D3DFont* first = slot.font.get();
    EXPECT_EQ(MessageFontDescription().logfont.lfHeight, 27);
    // The slot keeps the description the font was made with.
    EXPECT_EQ(slot.font_desc.logfont.lfHeight, first->shared->description.logfont.lfHeight);
    EXPECT_TRUE(EnsureSlotFont());
    EXPECT_EQ(slot.font, first);
    // Made again when the message font option changes.
    RecreateSlotFont();
    ASSERT_NE(slot.font, nullptr);
    EXPECT_NE(slot.font, first);
    EXPECT_EQ(slot.font_desc.logfont.lfHeight, slot.font->shared->description.logfont.lfHeight);
}

TEST_F(MessageSlotTest, ButtonPicturesShowStateDisabledAndTheSkipLatch) {
    ASSERT_TRUE(PrepareWindowFrame());
    ShowPage();
    ButtonBar& bar = GetButtonBar();

    // Without the scenario on top, LOG cannot be used: whatever its state,
    // it shows "DISABLE".
    RefreshButtonEnabled();
    EXPECT_FALSE(bar.enabled[kButtonLog]);
    EXPECT_EQ(Picture(kButtonLog), "LOG_DISABLE");
    // True reports that the stored state changed, even though the picture did not. The state is
    // remembered behind the disabled picture and shows once the button can be used.
    EXPECT_TRUE(SetButtonState(kButtonLog, kButtonOver));
    EXPECT_EQ(Picture(kButtonLog), "LOG_DISABLE");
    EXPECT_FALSE(SetButtonState(kButtonLog, kButtonOver));  // no change
    // The valid buttons are 0 to 7. An index or, in the next line, a state outside its range is
    // refused with false.
    EXPECT_FALSE(SetButtonState(8, kButtonOver));
    EXPECT_FALSE(SetButtonState(0, 4));

    // While this object lives, the process named "Script" is on top, one of the conditions for
    // LOG.
    CProcess script("Script");
    // LOG also needs history to show: with the scenario on top but no entries it would remain
    // disabled.
    services_.entries = 1;
    RefreshButtonEnabled();
    // The hover state set while LOG was disabled comes through now, without another SetButtonState
    // call.
    EXPECT_EQ(Picture(kButtonLog), "LOG_OVER");

    // Skipping latches SKIP down with the pointer elsewhere; the pointer
    // over LOG hovers it.
    SetFlag(kFlagMsgSkipFlag, true);
    // LOG is button 2 and covers x 180 to 212, so 185 is well inside it.
    const POINT over_log{100 + 40 * kButtonLog + 5, 695};
    EXPECT_EQ(UpdateButtonHover(over_log, true, false), kButtonLog);
    EXPECT_EQ(bar.states[kButtonSkip], kButtonLatched);
    EXPECT_EQ(Picture(kButtonSkip), "SKIP_DOWN");
    EXPECT_EQ(bar.states[kButtonLog], kButtonOver);
    EXPECT_EQ(bar.states[kButtonAuto], kButtonEnable);
    // Off the bar: LOG returns to normal, SKIP stays latched.
    EXPECT_EQ(UpdateButtonHover(POINT{5, 5}, true, false), 8);
    EXPECT_EQ(Picture(kButtonLog), "LOG_ENABLE");
    EXPECT_EQ(Picture(kButtonSkip), "SKIP_DOWN");
    // Without "force" the pointer must be inside the window.
    EXPECT_EQ(UpdateButtonHover(over_log, false, false), 8);
    // A faded bar takes no pointer.
    bar.alpha = 0.5;
    EXPECT_EQ(UpdateButtonHover(over_log, true, false), 8);
}

TEST_F(MessageSlotTest, EnteringOverSoundsOnlyWhenNothingMutesIt) {
    ASSERT_TRUE(PrepareWindowFrame());
    struct Case {
        int button;
        bool enabled, skipping, auto_mode, sound;
    };
    // The rows for LOG show that auto mode silences just the button latched by it, while skipping
    // silences LOG too, and a disabled button makes no sound in any mode.
    const Case cases[] = {
        {kButtonAuto, true, false, false, true},
        {kButtonAuto, true, false, true, false},  // latched in auto mode
        {kButtonLog, true, false, true, true},
        {kButtonLog, true, true, false, false},
        {kButtonLog, false, false, false, false},
    };
    ButtonBar& bar = GetButtonBar();
    for (const Case& c : cases) {
        // Starting from the normal state makes the later call a real change; setting a state the
        // button already has returns false.
        SetButtonState(c.button, kButtonEnable);
        // Written directly into the bar, so the case does not have to arrange the scenario
        // conditions that would lead to it.
        bar.enabled[c.button] = c.enabled;
        SetFlag(kFlagMsgSkipFlag, c.skipping);
        SetFlag(kFlagMsgAutoMode, c.auto_mode);
        // The cache is emptied after the preparation, so what is counted afterwards comes from the
        // hover alone.
        ForgetSounds();
        EXPECT_TRUE(SetButtonState(c.button, kButtonOver));
        EXPECT_EQ(SoundRequests(), c.sound ? 1u : 0u)
            << c.button << " " << c.enabled << c.skipping << c.auto_mode;
    }
    // Leaves no cache entries behind for the tests that follow.
    ForgetSounds();
}

TEST_F(MessageSlotTest, ButtonsAreEnabledByTheScenarioStateAndTheFlags) {
    // One bit per button, SKIP the lowest.
    struct Case {
        const char* what;
        bool script_on_top;
        void (*setup)(FakeNeighbours&);
        std::vector<std::int32_t> flags;
        // Bit i stands for button i. 0x7B is 0111 1011: all but LOG (bit 2) and QLOAD (bit 7).
        // 0xA3 is 1010 0011: SKIP, AUTO, QSAVE and QLOAD.
        unsigned expected;
    };
    const Case cases[] = {
        {"another mode on top", false, [](FakeNeighbours&) {}, {}, 0x00},
        {"latches work from anywhere",
         false,
         [](FakeNeighbours&) {},
         {kFlagMsgSkipMode, kFlagMsgAutoMode},
         0x03},
        {"plain scenario", true, [](FakeNeighbours&) {}, {}, 0x03},
        {"history", true, [](FakeNeighbours& s) { s.entries = 2; }, {}, 0x07},
        {"backlog forbidden",
         true,
         [](FakeNeighbours& s) { s.entries = 2; },
         {kFlagDisableLog},
         0x03},
        {"input disabled",
         true,
         [](FakeNeighbours& s) { s.entries = 2; },
         {kFlagDisableInput},
         0x00},
        {"skip forbidden", true, [](FakeNeighbours&) {}, {kFlagDisableSkip}, 0x02},
        {"a menu shown", true, [](FakeNeighbours& s) { s.menus_hidden = false; }, {}, 0x00},
        // The bar takes no clicks at a choice: nothing looks ready there.
        {"a choice open",
         true,
         [](FakeNeighbours& s) {
             // Everything that would enable LOG, MENU and the four save and load buttons is
             // switched on, so the expected 0 shows that the shown menu overrides all of it.
             s.menus_hidden = false;
             s.entries = 2;
             s.can_open_menu = true;
             s.quick_save = true;
         },
         {kFlagSaveEnable, kFlagLoadEnable},
         0x00},
        {"backlog open",
         true,
         [](FakeNeighbours& s) {
             // An open backlog turns off SKIP and AUTO but leaves LOG usable, the reverse of the
             // plain scenario without history.
             s.backlog_shown = true;
             s.entries = 2;
         },
         {},
         0x04},
        {"system menu", true, [](FakeNeighbours& s) { s.can_open_menu = true; }, {}, 0x0B},
        {"save and load",
         true,
         [](FakeNeighbours& s) { s.can_open_menu = true; },
         {kFlagSaveEnable, kFlagLoadEnable},
         0x7B},
        {"quick saves",
         true,
         [](FakeNeighbours& s) { s.quick_save = true; },
         {kFlagSaveEnable, kFlagLoadEnable},
         0xA3},
        {"system window open",
         true,
         [](FakeNeighbours& s) {
             // Opening the system menu is allowed by its own condition here, yet the open system
             // window still keeps MENU and SAVE disabled.
             s.system_window = true;
             s.can_open_menu = true;
         },
         {kFlagSaveEnable},
         0x00},
        {"save menu open",
         true,
         [](FakeNeighbours& s) { s.save_load_menu = true; },
         {kFlagSaveEnable},
         0x00},
    };
    for (const Case& c : cases) {
        // The fake is assigned in place. Its address stays the one installed by SetUp, so the
        // ports answer with the new row's values without another Install.
        services_ = FakeNeighbours{};
        c.setup(services_);
        for (std::int32_t n = 0; n < kSystemFlagCount; ++n)
            SetFlag(n, false);
        for (std::int32_t n : c.flags)
            SetFlag(n, true);
        // The optional lets the process exist for the rows that ask for it and ends it with the
        // iteration, so it cannot stay on top for the next row.
        std::optional<CProcess> script;
        if (c.script_on_top)
            script.emplace("Script");
        unsigned got = 0;
        for (int i = 0; i < 8; ++i)
            got |= IsButtonEnabled(i) ? 1u << i : 0u;
        EXPECT_EQ(got, c.expected) << c.what;
        // Indexes on either side of 0 to 7 are answered with false, whatever the scenario's state.
        EXPECT_FALSE(IsButtonEnabled(8));
        EXPECT_FALSE(IsButtonEnabled(-1));
    }
}

}  // namespace
