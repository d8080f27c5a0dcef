/*
 * Checks how a screen size is chosen from the desktop size and the modes a display offers. A table
 * of desktops and mode lists runs through ChooseScreenSizeFor; the other tests count the questions
 * asked of the mode source, with and without a ScreenSizeCache. Display stands in for the real
 * display and is asked by index until it answers false.
 */
#include "app/screen_size.h"

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

// GoogleTest prints a size through this when a comparison fails, as 1280x720 instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ScreenSize& s) {
    return out << s.width << "x" << s.height;
}

namespace {

// A display whose modes are `modes`, in that order; counts the questions.
struct Display {
    std::vector<ScreenSize> modes;
    int asked = 0;
    // The returned function holds a pointer to this Display, so it must not be used after the
    // Display is gone.
    DisplayModeSource Source() {
        return [this](std::uint32_t index, ScreenSize* mode) {
            // Counted before the range check, so the failing question that ends a list counts too.
            ++asked;
            if (index >= modes.size())
                return false;
            *mode = modes[index];
            return true;
        };
    }
};

TEST(ChooseScreenSize, PicksTheSizeTheRulesGiveForEachDesktop) {
    struct Case {
        const char* what;
        ScreenSize desktop;
        std::vector<ScreenSize> modes;
        ScreenSize expected;
    };
    const std::vector<ScreenSize> large = {{1920, 1080}, {2560, 1440}, {2560, 1600}, {2880, 1620},
                                           {3200, 1800}, {3440, 1440}, {3840, 2160}};
    const Case cases[] = {
        {"a desktop narrower than 2560 keeps the game's size", {1920, 1080}, large, {1280, 720}},
        {"the first of the equal area ratios in the byte order of the records",
         {3840, 2160},
         large,
         {2560, 1440}},
        {"the order the display lists them in does not matter",
         {3840, 2160},
         {large.rbegin(), large.rend()},
         {2560, 1440}},
        {"the tolerance grows until a candidate is near a half step",
         {3840, 2160},
         {{2720, 1530}, {2880, 1620}},
         {2720, 1530}},
        {"no candidate below the desktop keeps the game's size",
         {2560, 1440},
         {{2560, 1440}, {1920, 1080}},
         {1280, 720}},
        {"a whole scale below 2 is no candidate", {2560, 1600}, {{2400, 1350}}, {1280, 720}},
        {"only the largest whole scale is left for the area ratio",
         {5120, 2880},
         {{2560, 1440}, {3840, 2160}, {4000, 2160}},
         {3840, 2160}},
    };
    for (const Case& c : cases) {
        // A fresh Display with its own copy of the modes, so no case sees the list of another.
        Display display{c.modes};
        EXPECT_EQ(ChooseScreenSizeFor(c.desktop, display.Source()), c.expected) << c.what;
    }
}

TEST(ChooseScreenSize, AsksForAtMostAThousandModesAndStopsAtTheFirstFailure) {
    int asked = 0;
    // This source never fails, so only the limit inside ChooseScreenSizeFor can end the questions.
    ChooseScreenSizeFor({3840, 2160}, [&](std::uint32_t, ScreenSize* mode) {
        ++asked;
        *mode = ScreenSize{2560, 1440};
        return true;
    });
    EXPECT_EQ(asked, 1000);
    // With no modes, index 0 already fails: one question, then the fallback size.
    Display empty;
    EXPECT_EQ(ChooseScreenSizeFor({3840, 2160}, empty.Source()), (ScreenSize{1280, 720}));
    EXPECT_EQ(empty.asked, 1);
    Display small{{{2560, 1440}}};
    ChooseScreenSizeFor({1920, 1080}, small.Source());
    EXPECT_EQ(small.asked, 0) << "a small desktop does not enumerate";
}

TEST(ChooseScreenSize, ASecondCallForTheSameDesktopDoesNotEnumerate) {
    ScreenSizeCache cache;
    Display display{{{2560, 1440}, {3200, 1800}}};
    const ScreenSize* first = ChooseScreenSize(cache, {3840, 2160}, display.Source());
    // The exact number is left open; what counts is whether it grows later.
    const int asked = display.asked;
    EXPECT_GT(asked, 0);
    EXPECT_EQ(*first, (ScreenSize{2560, 1440}));
    EXPECT_EQ(*ChooseScreenSize(cache, {3840, 2160}, display.Source()), (ScreenSize{2560, 1440}));
    EXPECT_EQ(display.asked, asked);
    // Another desktop asks again.
    EXPECT_EQ(*ChooseScreenSize(cache, {1920, 1080}, display.Source()), (ScreenSize{1280, 720}));
    // A 1920 wide desktop asks nothing in ChooseScreenSizeFor, as the test above shows, so the
    // growth expected below has to come from this return to 3840x2160.
    EXPECT_EQ(*ChooseScreenSize(cache, {3840, 2160}, display.Source()), (ScreenSize{2560, 1440}));
    EXPECT_GT(display.asked, asked);
}

}  // namespace
