// The display settings: the mode lists of made-up displays, the stored size
// kept usable, and the present parameters made from the stored values.

#include "app/display_settings.h"

#include <gtest/gtest.h>

#include "base/store/registry.h"
#include "device/gfx/d3d_constants.h"
#include "shell_fixture.h"
#include "support/fake_displays.h"

namespace display_settings_test {

using display_testing::FakeDisplays;
using display_testing::Mode;

// Drops refresh rate and adapter but keeps order and repeated sizes, so a comparison still notices
// a mode listed twice.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Sizes(const DisplayModeList& list) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    for (const DisplayMode& m : list)
        sizes.emplace_back(m.width, m.height);
    return sizes;
}

TEST(DisplayModeOrder, ScaleThenSizeThenRefreshThenAdapter) {
    // Each pair: the first goes before the second.
    const struct {
        DisplayMode first;
        DisplayMode second;
    } cases[] = {
        {Mode(1280, 720), Mode(1280, 800)},                // no wider, no taller
        {Mode(1280, 720, 60), Mode(1280, 720, 75)},        // lower refresh
        {Mode(1280, 720, 60, 0), Mode(1280, 720, 60, 1)},  // lower adapter
        {Mode(1024, 768), Mode(1280, 720)},                // smaller scale
        {Mode(1920, 1080, 144, 1), Mode(2560, 1440, 60, 0)},
    };
    for (const auto& c : cases) {
        // Both directions are checked because sorting needs a strict order: if each mode went
        // before the other, the result of the sort would be undefined.
        EXPECT_TRUE(ModeBefore(c.first, c.second)) << c.first << " before " << c.second;
        EXPECT_FALSE(ModeBefore(c.second, c.first)) << c.second << " after " << c.first;
    }
    // Equal scale, one wider and the other taller: still ordered one way.
    EXPECT_NE(ModeBefore(Mode(1280, 1024), Mode(1366, 720)),
              ModeBefore(Mode(1366, 720), Mode(1280, 1024)));
    // The scale follows the tighter side measured against 1280x720, in ten-thousandths and rounded
    // down: 1366/1280 gives 10671, 768/720 gives 10666, and the smaller one counts. That is why
    // 1024x768, at 8000, sorts before 1280x720, at 10000.
    EXPECT_EQ(ModeScale(Mode(1366, 768)), 10666);
}

TEST(DisplayModeOrder, TheLargestModeNamesThePreferredAdapter) {
    DisplayModeList modes = {Mode(1920, 1080, 60, 0), Mode(2560, 1440, 60, 1),
                             Mode(2560, 1440, 144, 2), Mode(1280, 720, 60, 1)};
    // After sorting, the last entry is adapter 2's 2560x1440 at 144 Hz, yet adapter 1 is
    // preferred. Refresh rate orders the list but does not make a mode larger, so taking the
    // adapter of the last entry would be wrong.
    SortModes(modes);
    EXPECT_EQ(PreferredAdapter(modes), 1u) << "the lower adapter wins for one size";
    EXPECT_EQ(PreferredAdapter({}), 0u);
    EXPECT_EQ(PreferredAdapter({Mode(1920, 1080, 60, 0), Mode(1920, 1200, 60, 1)}), 1u)
        << "the taller at equal scale";
}

TEST(DisplayModeReplacement, TheFirstAtLeastAsLargeOrTheLargest) {
    // The lists are given in ascending order. For 1600x900 the first entry is too small and the
    // second is taken; in the next check nothing is large enough, so the largest, 1366x768, has to
    // do.
    EXPECT_EQ(ReplacementMode({Mode(1280, 720), Mode(1920, 1080)}, 1600, 900), Mode(1920, 1080));
    EXPECT_EQ(ReplacementMode({Mode(1280, 720), Mode(1366, 768)}, 1600, 900), Mode(1366, 768));
    EXPECT_EQ(ReplacementMode({Mode(1280, 720), Mode(1600, 900), Mode(1920, 1080)}, 1600, 900),
              Mode(1600, 900));
    EXPECT_FALSE(ReplacementMode({}, 1600, 900).has_value());
}

class DisplaySettings : public ::testing::Test {
protected:
    // Begins with a fresh state each time, so whatever carries over between two loads in one test
    // comes from the stored values or the fake displays.
    DisplaySettingsState Load(FakeDisplays& displays, ScreenSize standard = {1280, 720}) {
        DisplaySettingsState state;
        LoadDisplaySettings(state, displays, SystemGenerations{}, standard.width, standard.height);
        return state;
    }
    // Has to run before the Load that should see the value; it stays in place for later loads in
    // the same test.
    static void Store(const char16_t* name, std::int32_t value) {
        RegWriteDword(static_cast<std::uint32_t>(value), u"main", name);
    }

    shell_testing::UserFolders folders_;
};

TEST_F(DisplaySettings, AWindowOffersSizesBelowTheDesktopPlusTheStandardSize) {
    // The first list holds the desktop of each adapter, the second the modes each adapter offers.
    // Against a 1366x768 desktop, 640x480 is too small, 1024x768 and 1366x768 reach its height,
    // 1600x900 exceeds it, and the second 800x600 differs only in refresh rate. 1280x720 is not
    // offered at all and comes from the standard size.
    FakeDisplays displays = FakeDisplays::With(
        {Mode(1366, 768)}, {{Mode(800, 600), Mode(800, 600, 75), Mode(1024, 768), Mode(1152, 648),
                             Mode(1366, 768), Mode(1600, 900), Mode(640, 480)}});
    const DisplaySettingsState state = Load(displays);
    EXPECT_EQ(Sizes(state.windowed), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                         {800, 600}, {1152, 648}, {1280, 720}}))
        << "1024x768 is as tall as the desktop";
    ASSERT_GE(state.current, 0);
    EXPECT_EQ(state.windowed[static_cast<std::size_t>(state.current)], Mode(1280, 720));
    EXPECT_EQ(state.present.Windowed, 1);
    // Direct3D 9 requires a refresh rate of zero for a windowed device.
    EXPECT_EQ(state.present.FullScreen_RefreshRateInHz, 0u) << "windowed refresh";
    EXPECT_EQ(state.present.BackBufferWidth, 1280u);
    // Of the seven modes only 640x480 drops out. 1600x900 stays, although it is larger than this
    // single adapter's desktop.
    EXPECT_EQ(state.fullscreen.size(), 6u) << "full-screen modes of at least 800x600";
}

TEST_F(DisplaySettings, ASmallDesktopTakesTheStoredSizeDownTo800x600) {
    FakeDisplays displays =
        FakeDisplays::With({Mode(1024, 768)}, {{Mode(800, 600), Mode(1024, 768)}});
    // 1280 is wider than the 1024 desktop, so neither the stored nor the standard size fits a
    // window, and 800x600 takes the place of both.
    Store(u"ScreenWidth", 1280);
    Store(u"ScreenHeight", 720);
    const DisplaySettingsState state = Load(displays);
    EXPECT_EQ(state.values.screen_width, 800);
    EXPECT_EQ(state.values.screen_height, 600);
    EXPECT_DOUBLE_EQ(state.aspect, 4.0 / 3.0);
    // The windowed list may hold the same size twice, so code that looks up an entry must not
    // count on a unique match.
    EXPECT_EQ(std::count(state.windowed.begin(), state.windowed.end(), Mode(800, 600)), 2)
        << "added even when listed";
    ASSERT_GE(state.current, 0);
    EXPECT_EQ(state.windowed[static_cast<std::size_t>(state.current)].width, 800u);
}

TEST_F(DisplaySettings, AFullScreenModeNoLongerOfferedIsReplaced) {
    const struct {
        std::vector<DisplayMode> modes;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        {{Mode(1280, 720), Mode(1920, 1080)}, 1920, 1080},
        {{Mode(1280, 720), Mode(1366, 768)}, 1366, 768},
        {{}, 1680, 1050},  // no mode at all: the desktop
    };
    for (const auto& c : cases) {
        FakeDisplays displays = FakeDisplays::With({Mode(1680, 1050, 60)}, {c.modes});
        // The values are stored anew for each case, so that every round starts from 1600x900
        // whatever the load before it did.
        Store(u"Fullscreen", 1);
        Store(u"ScreenWidth", 1600);
        Store(u"ScreenHeight", 900);
        const DisplaySettingsState state = Load(displays);
        EXPECT_EQ(state.values.screen_width, static_cast<std::int32_t>(c.width));
        EXPECT_EQ(state.values.screen_height, static_cast<std::int32_t>(c.height));
        // Despite its name, windowed is the list in use: in full-screen play it equals the
        // full-screen list, and current is an index into it.
        EXPECT_EQ(state.windowed, state.fullscreen) << "the current list is the full-screen one";
        // With no modes there is nothing to point at, so current is negative and must be tested
        // before it is used as an index.
        EXPECT_EQ(state.current < 0, c.modes.empty());
        EXPECT_EQ(state.present.BackBufferWidth, c.width);
    }
}

TEST_F(DisplaySettings, FullScreenModesOfEveryAdapterWithinTheirMonitor) {
    FakeDisplays displays = FakeDisplays::With(
        {Mode(1920, 1080), Mode(1280, 1024)},
        {{Mode(1280, 720), Mode(1920, 1080)}, {Mode(1280, 1024, 75), Mode(1920, 1080)}});
    Store(u"Fullscreen", 1);
    Store(u"DisplayAdapter", 1);
    Store(u"RefreshRate", 75);
    Store(u"ScreenWidth", 1280);
    Store(u"ScreenHeight", 1024);
    const DisplaySettingsState state = Load(displays);
    // Both 1280-wide modes have scale 10000, so the taller one comes second, and 1920x1080 at
    // 15000 comes last. The stored size, rate and adapter therefore match index 1, while the
    // preferred adapter is 0, which owns the largest mode.
    EXPECT_EQ(state.fullscreen, (DisplayModeList{Mode(1280, 720, 60, 0), Mode(1280, 1024, 75, 1),
                                                 Mode(1920, 1080, 60, 0)}))
        << "adapter 1's 1920x1080 is larger than its monitor";
    EXPECT_TRUE(state.SeveralAdapters());
    EXPECT_EQ(state.preferred_adapter, 0u);
    EXPECT_EQ(state.adapter, 1u);
    EXPECT_EQ(state.present.FullScreen_RefreshRateInHz, 75u);
    EXPECT_EQ(state.current, 1);
}

TEST_F(DisplaySettings, AnUnknownAdapterFallsBackToTheFirst) {
    FakeDisplays displays = FakeDisplays::With({Mode(1920, 1080, 60)}, {{Mode(1280, 720, 60)}});
    Store(u"Fullscreen", 1);
    // Only adapter 0 exists, so 3 is out of range. The refresh rate stored with it is dropped too:
    // 144 becomes 0 and then the desktop's 60.
    Store(u"DisplayAdapter", 3);
    Store(u"RefreshRate", 144);
    const DisplaySettingsState state = Load(displays);
    EXPECT_EQ(state.values.display_adapter, 0);
    EXPECT_EQ(state.values.refresh_rate, 60) << "0, then the desktop's";
}

TEST_F(DisplaySettings, PresentParametersFollowTheStoredValues) {
    FakeDisplays displays = FakeDisplays::With({Mode(1920, 1080)}, {{Mode(1280, 720)}});
    DisplaySettingsState state = Load(displays);
    EXPECT_EQ(state.present.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(state.present.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(state.present.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(state.present.BackBufferFormat, D3DFMT_X8R8G8B8);

    Store(u"Vsync", 0);
    Store(u"DepthFormat", 77);
    // The stored 77 is missing from the accepted depth formats, so an accepted one is chosen
    // instead. With the list emptied below, the choice ends at D15S1 without any format being
    // accepted.
    displays.depths = {79, 73};
    state = Load(displays);
    EXPECT_EQ(state.present.PresentationInterval, 0x80000000u);
    EXPECT_EQ(state.present.AutoDepthStencilFormat, D3DFMT_D24X4S4) << "77 is not accepted";
    displays.depths = {};
    state = Load(displays);
    EXPECT_EQ(state.present.AutoDepthStencilFormat, D3DFMT_D15S1);

    // The stored 77 outlived the loads that had to choose another format, so it is used again once
    // the display accepts it.
    displays.depths = {77, 75};
    state = Load(displays);
    EXPECT_EQ(static_cast<int>(state.present.AutoDepthStencilFormat), 77);

    state.present.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(4);
    displays.multisample = true;
    displays.discard = false;
    // Called directly because Load would start from a fresh state and lose the sample type set
    // above. Direct3D 9 allows multisampling only with the discard swap effect, so falling back to
    // copy has to clear it.
    ConfigurePresentParameters(state, displays, SystemGenerations{});
    EXPECT_EQ(state.present.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(state.present.MultiSampleType, D3DMULTISAMPLE_NONE) << "copy keeps no multisample";
    // The previous call reset the sample type in this same state, so it must be set again before
    // checking that discard keeps it.
    state.present.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(4);
    displays.discard = true;
    ConfigurePresentParameters(state, displays, SystemGenerations{});
    EXPECT_EQ(static_cast<int>(state.present.MultiSampleType), 4);
}

TEST_F(DisplaySettings, WithoutWindowedRenderingFullScreenIsForced) {
    FakeDisplays displays = FakeDisplays::With({Mode(1920, 1080)}, {{Mode(1280, 720)}});
    displays.windowed_ok = false;
    const DisplaySettingsState state = Load(displays);
    EXPECT_EQ(state.values.fullscreen, 1);
    EXPECT_TRUE(state.FullscreenPlay());

    // Windowed rendering is still refused here, but an unusable device no longer forces full
    // screen. With its modes gone as well, not even the standard size is added to the list.
    displays.usable = false;
    displays.adapters[0].modes.clear();
    const DisplaySettingsState unusable = Load(displays);
    EXPECT_FALSE(unusable.FullscreenPlay()) << "an unusable device forces nothing";
    EXPECT_TRUE(unusable.windowed.empty()) << "no completion without modes and device";
}

TEST_F(DisplaySettings, OlderSystemsReadTheColourDepth) {
    FakeDisplays displays = FakeDisplays::With({Mode(1920, 1080)}, {{Mode(1280, 720)}});
    Store(u"Fullscreen", 1);
    Store(u"Fullcolor", 0);
    DisplaySettingsState state;
    // With both generation flags false the stored Fullcolor is honoured: 0 selects a 16-bit back
    // buffer, and none of the fake display's modes match that depth.
    LoadDisplaySettings(state, displays, SystemGenerations{false, false}, 1280, 720);
    EXPECT_EQ(state.present.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_TRUE(state.fullscreen.empty()) << "no 16-bit modes offered";
    // Fullcolor is still 0 and the state is reused, so this load must both ignore the value and
    // replace the earlier format.
    LoadDisplaySettings(state, displays, SystemGenerations{}, 1280, 720);
    EXPECT_EQ(state.present.BackBufferFormat, D3DFMT_X8R8G8B8) << "never read on newer ones";
}

}  // namespace display_settings_test
