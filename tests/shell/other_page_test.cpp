// The "Other Settings" page and its battle group: the labels, the filter
// lists a device allows, the values written at once and on close, the
// window-mode rules, the image cache and the resets.

#include <string>
#include <vector>

#include "app/settings.h"
#include "base/store/registry.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_constants.h"
#include "device/texture/d3d_texture.h"
#include "dialog_shell_fixture.h"
#include "shell/battle_group.h"
#include "shell/other_page.h"

namespace other_page_test {

using namespace shell_dialog_testing;

TEST(OtherPageLabels, TheDelayAndTheCursorSpeedAreNamed) {
    // Milliseconds become seconds with one decimal: 1500 reads 1.5.
    EXPECT_EQ(shell::BalloonTimeLabel(1500), u"1.5 Seconds Until Display");
    EXPECT_EQ(shell::BalloonTimeLabel(0), u"0.0 Seconds Until Display");
    EXPECT_EQ(shell::BalloonTimeLabel(500), u"0.5 Seconds Until Display");
    EXPECT_EQ(shell::CursorSpeedLabel(1), u"Speed(Instant)");
    EXPECT_EQ(shell::CursorSpeedLabel(4), u"Speed(Slow)");
    // A speed above 4 takes the fourth name, so a stray stored number still gets a label.
    EXPECT_EQ(shell::CursorSpeedLabel(9), u"Speed(Slow)") << "held to the four names";
}

// A filter value is 0 for point, 1 for linear, and from 2 on an anisotropy of 2 to the power of
// value minus one: 2 is x2, 3 is x4, 4 is x8 and 5 is x16. The device's greatest anisotropy limits
// how far the list goes.
TEST(OtherPageFilters, TheDeviceOffersTheFiltersItSupports) {
    constexpr std::uint32_t kMin =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC;
    constexpr std::uint32_t kMag = D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // Minifying and magnifying look at separate capability bits, so the first two rows differ in
    // their lists for the same device. An anisotropy bit with a greatest value of 1 adds nothing,
    // as x2 is the smallest step. A greatest value of 8 without the bit adds nothing either, which
    // leaves the linear filter alone in its row.
    const struct {
        shell::TextureFilterCaps caps;
        bool magnify;
        std::vector<std::int32_t> values;
    } cases[] = {
        {{kMin | kMag, 4}, false, {0, 1, 2, 3}},
        {{kMin | kMag, 4}, true, {0, 1}},
        {{kMin | D3DPTFILTERCAPS_MAGFANISOTROPIC, 16}, true, {2, 3, 4, 5}},
        {{kMin, 16}, false, {0, 1, 2, 3, 4, 5}},
        {{kMin, 1}, false, {0, 1}},
        {{D3DPTFILTERCAPS_MINFLINEAR, 8}, false, {1}},
        {{0, 0}, false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::SupportedFilterValues(c.caps, c.magnify), c.values)
            << c.caps.filter_caps << " " << c.caps.max_anisotropy << " " << c.magnify;
    }
}

// Opens the page over the fixture's own settings, device capabilities and memory size. Calls that
// would reach the rest of the program, such as drawing a frame or emptying the cache, are counted
// or recorded instead. Tests set the members first, open the page with WithPage and a list of
// steps, and look at the settings and the store after it has closed.
class OtherPage : public ShellDialogTest {
protected:
    void SetUp() override {
        ShellDialogTest::SetUp();
        // The page writes these globals of the device layer. They outlive a test, so they are
        // saved here and put back in TearDown.
        saved_min_ = TextureFilterMin;
        saved_mag_ = TextureFilterMag;
        saved_cache_ = D3D_EnableImageCache;
        shell_->templates().add(shell::OtherPageTemplate());
        // The page is made anew from fresh sources each time this maker is called, so one test can
        // open it twice under different conditions.
        shell_->pages()[3] = {133, [this] { return shell::MakeOtherPage(*shell_, Sources()); }};
    }
    void TearDown() override {
        TextureFilterMin = saved_min_;
        TextureFilterMag = saved_mag_;
        D3D_EnableImageCache = saved_cache_;
        ShellDialogTest::TearDown();
    }

    // Most callbacks capture the fixture and read its members when called. A test may therefore
    // change `windowed_` or `memory_` between two openings without building new sources. The
    // settings are shared by pointer, so a step sees a change as soon as the page makes it.
    shell::OtherPageSources Sources() {
        shell::OtherPageSources sources;
        sources.settings = &settings_;
        sources.windowed = [this] { return windowed_; };
        sources.texture_caps = [this] { return caps_; };
        sources.pixel_shaders = [] { return true; };
        sources.vertex_shaders = [] { return true; };
        sources.cursor_names = [] {
            return std::vector<std::u16string>{u"System", u"Classic", u"Standard"};
        };
        // The start-up image is 1, the second of the three names. The reset goes back to it, and
        // the tests of CursorImage are built around it.
        sources.startup_cursor_image = [] { return std::int32_t{1}; };
        sources.cursor_image_changed = [this](std::int32_t image) {
            cursor_images_.push_back(image);
        };
        sources.total_memory = [this] { return memory_; };
        // Nothing is drawn; the count shows which changes ask for a frame.
        sources.run_frame = [this] { ++frames_; };
        sources.clear_image_cache = [this] { ++cache_clears_; };
        return sources;
    }

    std::vector<std::u16string> ComboItems(dlg::handle box) {
        std::vector<std::u16string> items;
        for (int i = 0; i < System().combo_count(box); ++i)
            items.push_back(System().combo_item(box, i));
        return items;
    }
    // Chooses an item by its text and then tells the page, as a user's choice would.
    void Pick(dlg::handle page, std::int32_t id, const std::u16string& text) {
        const dlg::handle box = Item(page, id);
        for (int i = 0; i < System().combo_count(box); ++i) {
            if (System().combo_item(box, i) == text) {
                System().combo_select(box, i);
                // In Win32 a selection made by code sends no CBN_SELCHANGE, so the page would not
                // hear of it without this message. The notification code is in the high word, the
                // control's id in the low word, and the box's handle goes along as the last
                // argument.
                System().send_message(page, WM_COMMAND,
                                      static_cast<std::uintptr_t>(CBN_SELCHANGE) << 16 |
                                          static_cast<std::uintptr_t>(id),
                                      reinterpret_cast<std::intptr_t>(box));
                return;
            }
        }
        // Reached when the text is not in the list. The test fails but runs on, and the page gets
        // no message.
        ADD_FAILURE() << "no item of that text in " << id;
    }

    bool windowed_ = true;
    // All three filters for both directions, with a greatest anisotropy of 4. The lists therefore
    // run from value 0 to 3, and an item's index equals its value.
    shell::TextureFilterCaps caps_{D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                       D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFPOINT |
                                       D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC,
                                   4};
    // 8 << 30 is 8 GiB, well over the gigabyte below which the image cache is off by default.
    std::uint64_t memory_ = std::uint64_t{8} << 30;
    int frames_ = 0;
    int cache_clears_ = 0;
    std::vector<std::int32_t> cursor_images_;
    std::int32_t saved_min_ = 1;
    std::int32_t saved_mag_ = 1;
    bool saved_cache_ = true;
};

// The store names checked for the page itself, without those of the battle group. The list serves
// to show that closing wrote none of them.
constexpr const char16_t* kPageValues[] = {
    u"BalloonEnable",    u"BalloonTime",        u"AdvEffectEnable",
    u"EnableImageCache", u"ShadowEnable",       u"GlareEnable",
    u"BumpEnable",       u"ReflectLevel",       u"CursorAutoMove",
    u"CursorSpeed",      u"CursorImage",        u"LimitDifferenceCG",
    u"HSceneSkip",       u"WindowDisguiseType", u"FullScreenDisguiseType",
    u"PauseInactive",    u"TextureFilterMin",   u"TextureFilterMag"};
constexpr const char16_t* kBattleValues[] = {u"BtlSkipEnable", u"BtlTextVisible", u"BtlReopen",
                                             u"BtlExclamation", u"BtlSortMode"};

TEST_F(OtherPage, AnUntouchedPageWritesNothingAndShowsTheSettings) {
    // Equal to the start-up image, so this choice counts as the default and closing has no reason
    // to store it.
    settings_.CursorImage = 1;
    WithPage(41014,
             {{"shown", Always, [&](dlg::handle page) {
                   EXPECT_EQ(ComboItems(Item(page, shell::kWindowDisguiseBox)),
                             (std::vector<std::u16string>{u"No Disguise", u"Completely Black",
                                                          u"Notepad Like", u"Minimize to Tray"}));
                   EXPECT_EQ(System().combo_count(Item(page, shell::kFullScreenDisguiseBox)), 3);
                   // Index 2 is "Notepad Like" in the list above.
                   EXPECT_EQ(System().combo_selection(Item(page, shell::kWindowDisguiseBox)), 2);
                   EXPECT_EQ(System().combo_selection(Item(page, shell::kCursorImageBox)), 1);
                   EXPECT_EQ(ComboItems(Item(page, shell::kFilterMinBox)),
                             (std::vector<std::u16string>{u"None", u"Linear", u"Anisotropy(x2)",
                                                          u"Anisotropy(x4)"}))
                       << "a greatest anisotropy of 4";
                   EXPECT_EQ(System().combo_selection(Item(page, shell::kFilterMagBox)), 1);
                   EXPECT_EQ(System().item_text(page, shell::kCursorSpeedLabel), u"Speed(Slow)");
                   // The slider's position is not the stored speed: the name "Slow", which belongs
                   // to speed 4, goes with position 1.
                   EXPECT_EQ(System().slider_position(Item(page, shell::kCursorSpeedSlider)), 1);
                   EXPECT_EQ(ComboItems(Item(page, shell::kBtlSortBox)),
                             (std::vector<std::u16string>{
                                 u"Do Not Organize", u"No Organizing in the Dungeon",
                                 u"Show Organize Command", u"Auto-Organize"}));
                   EXPECT_EQ(System().combo_selection(Item(page, shell::kBtlSortBox)), 2);
                   // These controls are in the dialog but hidden, and disabled as well, so the
                   // keyboard cannot reach them either.
                   for (std::int32_t id : {shell::kBtlHiddenFirst, shell::kBtlHiddenSecond}) {
                       EXPECT_FALSE(System().is_visible(Item(page, id)));
                       EXPECT_FALSE(System().is_enabled(Item(page, id)));
                   }
                   EXPECT_FALSE(System().is_visible(Item(page, shell::kHSceneSkipBox)));
                   // Unlike the hidden box above, this control and the next do not exist on the
                   // page at all. Closing has to cope with that, which a later test checks.
                   EXPECT_EQ(Item(page, shell::kLimitDifferenceBox), nullptr);
                   EXPECT_EQ(Item(page, shell::kBtlReopenBox), nullptr);
               }}});
    // An absent value is meant here, not a stored 0; where a 0 is expected the tests compare with
    // 0u.
    for (const char16_t* name : kPageValues)
        EXPECT_FALSE(StoredDword(u"main", name)) << "closing wrote a default";
    for (const char16_t* name : kBattleValues)
        EXPECT_FALSE(StoredDword(u"main", name)) << "closing wrote a default";
    EXPECT_EQ(frames_, 0);
    EXPECT_EQ(cache_clears_, 0);
}

TEST_F(OtherPage, InFullScreenPauseIsCheckedDisabledAndLeftAlone) {
    windowed_ = false;
    // The stored 0 is the opposite of what the full-screen page shows, so a close that wrote the
    // box back would be noticed.
    RegWriteDword(0, u"main", u"PauseInactive");
    WithPage(41014, {{"shown", Always, [&](dlg::handle page) {
                          EXPECT_EQ(System().is_checked(page, shell::kPauseInactiveBox),
                                    BST_CHECKED);
                          EXPECT_FALSE(System().is_enabled(Item(page, shell::kPauseInactiveBox)));
                      }}});
    // The check mark is display only: neither the setting nor the store took it over.
    EXPECT_EQ(settings_.PauseInactive, 0);
    EXPECT_EQ(StoredDword(u"main", u"PauseInactive"), 0u) << "untouched";

    // The same stored 0 now shows as an unchecked box that can be clicked.
    windowed_ = true;
    WithPage(41014, {{"pause", Always,
                      [&](dlg::handle page) {
                          EXPECT_EQ(System().is_checked(page, shell::kPauseInactiveBox),
                                    BST_UNCHECKED);
                          EXPECT_TRUE(System().is_enabled(Item(page, shell::kPauseInactiveBox)));
                          // The click takes effect in a later turn of the loop. The step after
                          // this one has no work of its own; it keeps the page open until the
                          // check mark is there, and the close then stores 1.
                          Click(Item(page, shell::kPauseInactiveBox));
                      }},
                     {"checked",
                      [&](dlg::handle page) {
                          return System().is_checked(page, shell::kPauseInactiveBox) == BST_CHECKED;
                      },
                      [](dlg::handle) {}}});
    EXPECT_EQ(settings_.PauseInactive, 1);
    EXPECT_EQ(StoredDword(u"main", u"PauseInactive"), 1u);
}

TEST_F(OtherPage, TheDelayLabelFollowsItsSliderAndItsSwitch) {
    // One step of the slider is 500 milliseconds, so 1500 stands at position 3.
    settings_.BalloonTime = 1500;
    WithPage(41014,
             {{"label", Always,
               [&](dlg::handle page) {
                   EXPECT_EQ(System().item_text(page, shell::kBalloonTimeLabel),
                             u"1.5 Seconds Until Display");
                   EXPECT_EQ(System().slider_position(Item(page, shell::kBalloonTimeSlider)), 3);
                   // 0.0 is the left end of the slider, where the delay is 0.
                   const dlg::point left = SliderPoint(Item(page, shell::kBalloonTimeSlider), 0.0);
                   Press(left);
                   Release(left);
                   // Queued after the press on the slider. Once the next step sees the switch off,
                   // the new delay has been taken over too, and both can be checked together.
                   Click(Item(page, shell::kBalloonBox));
               }},
              {"switched off", [&](dlg::handle) { return settings_.BalloonEnable == 0; },
               [&](dlg::handle page) {
                   EXPECT_EQ(settings_.BalloonTime, 0);
                   EXPECT_EQ(System().item_text(page, shell::kBalloonTimeLabel),
                             u"0.0 Seconds Until Display");
                   // Switching the balloons off greys their label and slider, while the cursor
                   // speed keeps its own slider enabled.
                   EXPECT_FALSE(System().is_enabled(Item(page, shell::kBalloonTimeLabel)));
                   EXPECT_FALSE(System().is_enabled(Item(page, shell::kBalloonTimeSlider)));
                   EXPECT_TRUE(System().is_enabled(Item(page, shell::kCursorSpeedSlider)));
               }}});
    // The delay is stored even though the balloons are off.
    EXPECT_EQ(StoredDword(u"main", u"BalloonTime"), 0u);
    EXPECT_EQ(StoredDword(u"main", u"BalloonEnable"), 0u);
}

TEST_F(OtherPage, AChosenFilterIsWrittenAtOnceAndShownByOneFrame) {
    WithPage(41014, {{"filter", Always, [&](dlg::handle page) {
                          // The fourth item, hence value 3. The lines below check it in the
                          // settings, in the device layer and in the store while the page is still
                          // open.
                          Pick(page, shell::kFilterMinBox, u"Anisotropy(x4)");
                          EXPECT_EQ(settings_.TextureFilterMin, 3);
                          EXPECT_EQ(TextureFilterMin, 3) << "the device's copy";
                          EXPECT_EQ(StoredDword(u"main", u"TextureFilterMin"), 3u) << "at once";
                          EXPECT_EQ(frames_, 1);
                          // Neither this choice nor the next asks for a frame: the count is still
                          // 1 after the close.
                          Pick(page, shell::kCursorImageBox, u"Standard");
                          Pick(page, shell::kFullScreenDisguiseBox, u"Completely Black");
                      }}});
    EXPECT_EQ(frames_, 1);
    // The callback was told once, with the index of "Standard".
    EXPECT_EQ(cursor_images_, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(StoredDword(u"main", u"CursorImage"), 2u) << "the start-up index is 1";
    EXPECT_EQ(StoredDword(u"main", u"FullScreenDisguiseType"), 1u);
    // Closing stores what was changed; the other filter was left alone and stays absent.
    EXPECT_FALSE(StoredDword(u"main", u"TextureFilterMag"));
}

TEST_F(OtherPage, AStoredFilterTheDeviceLacksLeavesItsBoxWithoutASelection) {
    // Value 5 is x16, but this device stops at x4, which is value 3.
    RegWriteDword(5, u"main", u"TextureFilterMin");
    WithPage(41014, {{"shown", Always, [&](dlg::handle page) {
                          EXPECT_EQ(settings_.TextureFilterMin, 5) << "read from the store";
                          // No other filter is put in its place: the setting keeps 5 and the box
                          // shows nothing chosen.
                          EXPECT_EQ(System().combo_selection(Item(page, shell::kFilterMinBox)), -1);
                      }}});
}

TEST_F(OtherPage, UnderAGigabyteAnUncheckedCacheLeavesNoValueAndIsEmptied) {
    // 512 << 20 is 512 MiB. With less than a gigabyte the default for the cache is 0, so an
    // unchecked box matches it and no value is stored.
    memory_ = std::uint64_t{512} << 20;
    settings_.EnableImageCache = 0;
    WithPage(41014, {{"shown", Always, [&](dlg::handle page) {
                          EXPECT_EQ(System().is_checked(page, shell::kImageCacheBox),
                                    BST_UNCHECKED);
                      }}});
    EXPECT_FALSE(StoredDword(u"main", u"EnableImageCache"));
    EXPECT_EQ(cache_clears_, 1);
    EXPECT_FALSE(D3D_EnableImageCache) << "the device layer's copy";

    // 2 << 30 is 2 GiB, where the default is 1. The same unchecked box now differs from it and has
    // to be stored as 0.
    memory_ = std::uint64_t{2} << 30;
    // No steps: the page just opens and closes, and that alone stores the value and empties the
    // cache a second time.
    WithPage(41014, {});
    EXPECT_EQ(StoredDword(u"main", u"EnableImageCache"), 0u) << "against a default of 1";
    EXPECT_EQ(cache_clears_, 2);
}

// Closing gathers values from the page's boxes, and these two settings have none here. One is 0
// and the other 1, so a close that wrote the same number for every missing box would change one of
// them.
TEST_F(OtherPage, ValuesWithoutTheirBoxesSurviveAClose) {
    settings_.BtlReopen = 0;
    settings_.LimitDifferenceCG = 1;
    RegWriteDword(0, u"main", u"BtlReopen");
    RegWriteDword(1, u"main", u"LimitDifferenceCG");
    WithPage(41014, {});
    EXPECT_EQ(settings_.BtlReopen, 0);
    EXPECT_EQ(settings_.LimitDifferenceCG, 1);
    EXPECT_EQ(StoredDword(u"main", u"BtlReopen"), 0u);
    EXPECT_EQ(StoredDword(u"main", u"LimitDifferenceCG"), 1u);
}

TEST_F(OtherPage, TheSortModeActsAtOnceAndTheSwitchesOnClose) {
    WithPage(41014, {{"battle", Always,
                      [&](dlg::handle page) {
                          Pick(page, shell::kBtlSortBox, u"Auto-Organize");
                          // Checked inside the step, before the close: the sort mode is taken over
                          // as soon as it is chosen.
                          EXPECT_EQ(settings_.BtlSortMode, 3);
                          // The next step waits for the check mark and still finds the setting at
                          // 0, because the switches are read when the page closes.
                          Click(Item(page, shell::kBtlSkipBox));
                      }},
                     {"clicked",
                      [&](dlg::handle page) {
                          return System().is_checked(page, shell::kBtlSkipBox) == BST_CHECKED;
                      },
                      [&](dlg::handle) { EXPECT_EQ(settings_.BtlSkipEnable, 0); }}});
    EXPECT_EQ(settings_.BtlSkipEnable, 1);
    EXPECT_EQ(StoredDword(u"main", u"BtlSkipEnable"), 1u);
    EXPECT_EQ(StoredDword(u"main", u"BtlSortMode"), 3u);
    // A switch nobody touched is not written along with the one that was clicked.
    EXPECT_FALSE(StoredDword(u"main", u"BtlTextVisible"));
}

TEST_F(OtherPage, ResetRestoresTheDefaultsAndNothingIsWrittenAfterIt) {
    // Each setting starts away from its default, so that the reset has something to change in
    // every one checked below.
    settings_.CursorSpeed = 1;
    settings_.CursorImage = 2;
    settings_.BtlSortMode = 0;
    settings_.BtlSkipEnable = 1;
    settings_.HSceneSkip = 0;
    settings_.TextureFilterMag = 0;
    // This filter has a stored value and TextureFilterMin has none, which lets the reset be
    // checked for both cases.
    RegWriteDword(0, u"main", u"TextureFilterMag");
    for (const char16_t* name : {u"CursorSpeed", u"HSceneSkip", u"BtlSortMode", u"BtlSkipEnable",
                                 u"PauseInactive", u"GlareEnable"}) {
        // 7 is a mere marker: the test looks at whether the value is still there, not at its
        // number.
        RegWriteDword(7, u"main", name);
    }
    // Resetting asks first. The Yes is prepared before the page opens, as the question comes up
    // while the steps are running.
    platform::window::script_message_box_answers({IDYES});
    WithPage(41014,
             {{"reset", Always, [&](dlg::handle page) { Click(Item(page, shell::kOtherReset)); }},
              {"reset done", [&](dlg::handle) { return settings_.CursorSpeed == 4; },
               [&](dlg::handle page) {
                   EXPECT_EQ(settings_.CursorImage, 1) << "the start-up index";
                   // The program is told of the image once, so the cursor on screen follows the
                   // reset.
                   EXPECT_EQ(cursor_images_, (std::vector<std::int32_t>{1}));
                   EXPECT_EQ(settings_.HSceneSkip, 1);
                   EXPECT_EQ(settings_.BtlSortMode, 2);
                   EXPECT_EQ(settings_.BtlSkipEnable, 0);
                   EXPECT_EQ(settings_.TextureFilterMag, 1);
                   EXPECT_EQ(StoredDword(u"main", u"TextureFilterMag"), 1u)
                       << "a stored filter becomes 1";
                   EXPECT_FALSE(StoredDword(u"main", u"TextureFilterMin"))
                       << "an absent one stays absent";
                   // The controls are filled again from the defaults. Old positions left in them
                   // would be written back by the close.
                   EXPECT_EQ(System().combo_selection(Item(page, shell::kBtlSortBox)), 2);
                   EXPECT_EQ(System().item_text(page, shell::kCursorSpeedLabel), u"Speed(Slow)");
                   for (const char16_t* name : {u"CursorSpeed", u"HSceneSkip", u"BtlSortMode",
                                                u"BtlSkipEnable", u"PauseInactive", u"GlareEnable"})
                       EXPECT_FALSE(StoredDword(u"main", name)) << "deleted";
               }}});
    for (const char16_t* name : kBattleValues)
        EXPECT_FALSE(StoredDword(u"main", name))
            << "none of the battle values after reset and close";
    for (const char16_t* name : kPageValues) {
        // The one exception: the reset itself stored this filter as 1, and that value remains
        // after the close.
        if (std::u16string_view(name) != u"TextureFilterMag") {
            EXPECT_FALSE(StoredDword(u"main", name)) << "closing after a reset writes nothing";
        }
    }
}

}  // namespace other_page_test
