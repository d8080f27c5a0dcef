// The fixed-step driver: its options, its time and the clock that follows
// it, its seed words; the sound recorder it stamps.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/math/random.h"
#include "core/scene.h"
#include "tools/screen_kit/frame_driver.h"
#include "tools/screen_kit/seed_words.h"
#include "tools/screen_kit/sound_recorder.h"
#include "tools/screen_kit/trace_text.h"

namespace screen_kit_driver_test {

using screen_kit::driver_options_t;
using screen_kit::frame_driver_t;

// Holds the two process-wide states a driver takes over, the global random words and the
// high-resolution clock. Both are put back after a test, so a failed assertion cannot leave a seed
// or a stepped clock to the next one.
class FrameDriver : public ::testing::Test {
protected:
    void SetUp() override { saved_ = GetGlobalXorShift128(); }
    void TearDown() override {
        SetGlobalXorShift128(saved_);
        ResetHighResolutionClockForTesting();
    }
    RandomState128 saved_{};
};

TEST_F(FrameDriver, SixtyStepsOfASixtiethAddToOneSecond) {
    driver_options_t options;
    options.steps = 60;
    // Building the driver is enough to switch the clock: it reads 0 before the first step.
    frame_driver_t driver(options);
    EXPECT_EQ(GetHighResolutionTime(), 0.0);
    screen_kit::step_t last;
    // step() counts the steps already taken, so advance() runs 60 times and the last step has
    // index 60: indices start at 1, and 0 means that nothing has run.
    while (driver.step() < options.steps)
        last = driver.advance();
    EXPECT_EQ(last.index, 60);
    EXPECT_EQ(last.dt, 1.0 / 60.0);
    // A sixtieth has no exact binary form, so a time built from 60 of them may miss 1.0 by
    // rounding. dt itself is compared exactly above, the times within 1e-12.
    EXPECT_NEAR(driver.now(), 1.0, 1e-12);
    EXPECT_NEAR(last.now, 1.0, 1e-12);
    EXPECT_NEAR(GetHighResolutionTime(), 1.0, 1e-12);
}

TEST_F(FrameDriver, TheClockReadsTheDriversTimeAfterEachStep) {
    driver_options_t options;
    // A quarter is exact in binary, as are 0.5 and 0.75, so the three times can be compared
    // without a tolerance.
    options.dt = 0.25;
    frame_driver_t driver(options);
    for (int i = 1; i <= 3; ++i) {
        const screen_kit::step_t step = driver.advance();
        EXPECT_EQ(step.index, i);
        EXPECT_EQ(step.now, 0.25 * i);
        EXPECT_EQ(GetHighResolutionTime(), 0.25 * i);
    }
}

TEST_F(FrameDriver, SeedOneTwoThreeFourSetsTheFourWords) {
    driver_options_t options;
    std::string error;
    ASSERT_TRUE(screen_kit::set_driver_option("--seed", "1,2,3,4", options, error)) << error;
    EXPECT_EQ(options.seed, (RandomState128{1, 2, 3, 4}));
    // Words that differ from the seed, so that the last check can tell a restored state from a
    // seed left behind.
    SetGlobalXorShift128({9, 9, 9, 9});
    {
        frame_driver_t driver(options);
        // The effect runtime's words: the process-wide state.
        EXPECT_EQ(GetGlobalXorShift128(), (RandomState128{1, 2, 3, 4}));
        // The scene's shake words.
        tavrin::core::scene_t scene;
        // The scene has random words of its own. Seeding it also sets random_seeded, which is
        // checked apart from the words.
        driver.seed_scene(scene);
        EXPECT_EQ(scene.random, (RandomState128{1, 2, 3, 4}));
        EXPECT_TRUE(scene.random_seeded);
    }
    // The state the driver found comes back.
    EXPECT_EQ(GetGlobalXorShift128(), (RandomState128{9, 9, 9, 9}));
}

TEST_F(FrameDriver, DefaultsAreASixtiethAndTheClassicSeed) {
    const driver_options_t options;
    EXPECT_EQ(options.dt, 1.0 / 60.0);
    EXPECT_EQ(options.steps, 0);
    EXPECT_EQ(options.seed, (RandomState128{123456789u, 362436069u, 521288629u, 88675123u}));
}

TEST_F(FrameDriver, OptionsTakeTheirValuesOrSayWhatIsWrong) {
    // A step is accepted at 1 and refused at 0 and at 2, and a fraction is held to the same
    // limits: 3/2 is 1.5 and fails. Each seed word must fit 32 bits, so 4294967296, which is 2 to
    // the power 32, is one too large.
    const struct {
        const char* name;
        const char* value;
        bool ok;
    } cases[] = {
        {"--dt", "0.5", true},
        {"--dt", "1", true},
        {"--dt", "0", false},
        {"--dt", "-0.1", false},
        {"--dt", "2", false},
        {"--dt", "nan", false},
        {"--dt", "0.1x", false},
        {"--dt", "", false},
        {"--dt", "1/60", true},
        {"--dt", "1/0", false},
        {"--dt", "1/", false},
        {"--dt", "/60", false},
        {"--dt", "3/2", false},
        {"--dt", "1/60x", false},
        {"--steps", "30", true},
        {"--steps", "0", true},
        {"--steps", "-1", false},
        {"--steps", "1e3", false},
        {"--steps", "1000001", false},
        {"--seed", "0x10,2,3,4", true},
        {"--seed", "1,2,3", false},
        {"--seed", "1,2,3,4,5", false},
        {"--seed", "1,,3,4", false},
        {"--seed", "-1,2,3,4", false},
        {"--seed", "4294967296,2,3,4", false},
        {"--speed", "1", false},
    };
    for (const auto& c : cases) {
        // Fresh options and a fresh error for each case, so no earlier message can satisfy the
        // check on the error text.
        driver_options_t options;
        std::string error;
        EXPECT_EQ(screen_kit::set_driver_option(c.name, c.value, options, error), c.ok)
            << c.name << " " << c.value;
        // The error text is filled exactly when the option is refused; a caller may go by either.
        EXPECT_EQ(error.empty(), c.ok) << c.name << " " << c.value << ": " << error;
        // Only the name counts here: "--dt" stays a driver option even when its value is refused.
        EXPECT_EQ(screen_kit::is_driver_option(c.name), std::string(c.name) != "--speed");
    }
    // The table checks acceptance only; from here on the stored values are checked. One options
    // object takes the three settings in turn.
    driver_options_t options;
    std::string error;
    ASSERT_TRUE(screen_kit::set_driver_option("--seed", "0x10,2,3,0xFFFFFFFF", options, error));
    EXPECT_EQ(options.seed, (RandomState128{16, 2, 3, 0xFFFFFFFFu}));
    ASSERT_TRUE(screen_kit::set_driver_option("--steps", "30", options, error));
    EXPECT_EQ(options.steps, 30);
    ASSERT_TRUE(screen_kit::set_driver_option("--dt", "1/30", options, error));
    EXPECT_EQ(options.dt, 1.0 / 30.0);
}

TEST_F(FrameDriver, TheSystemClockComesBackWhenTheDriverGoes) {
    {
        frame_driver_t driver(driver_options_t{});
        driver.advance();
    }
    // From 0 again, on the steady clock: small, but never the driver's 1/60.
    const double t = GetHighResolutionTime();
    // The upper bound is strict: a clock still held by the driver would read exactly 1/60 after
    // its single step.
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 1.0 / 60.0);
}

TEST_F(FrameDriver, TheRecorderListsCallsByStep) {
    frame_driver_t driver(driver_options_t{});
    // The recorder is given the driver's address to stamp calls with its step, so the driver is
    // declared first and outlives it.
    screen_kit::sound_recorder_t recorder(&driver);
    const screen_kit::sound_recorder_t::play_function_t play = recorder.function();
    // No step has been taken yet, so this call is stamped 0.
    EXPECT_EQ(play(u"sound\\before.ogg", -100, 0xC0, 1.0f), S_OK);
    driver.advance();
    play(u"sound\\ef060.ogg", 0, 0xC0, 1.0f);
    play(u"sound\\ef061.ogg", -5000, 0xC0, 1.0f);
    driver.advance();
    driver.advance();
    // What play returns from now on. The call is recorded all the same, and its null path is kept
    // as an empty string.
    recorder.answer = E_FAIL;
    EXPECT_EQ(play(nullptr, -10000, 0, 0.5f), E_FAIL);

    ASSERT_EQ(recorder.calls().size(), 4u);
    EXPECT_EQ(recorder.calls_at(0).size(), 1u);
    const std::vector<screen_kit::sound_call_t> first = recorder.calls_at(1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].path, u"sound\\ef060.ogg");
    EXPECT_EQ(first[1].path, u"sound\\ef061.ogg");
    EXPECT_EQ(first[1].attenuation, -5000);
    EXPECT_EQ(first[1].flags, 0xC0);
    // The second advance had no sound before the third, so step 2 is empty while step 3 holds the
    // failed call.
    EXPECT_TRUE(recorder.calls_at(2).empty());
    ASSERT_EQ(recorder.calls_at(3).size(), 1u);
    EXPECT_EQ(recorder.calls_at(3)[0].path, u"");

    screen_kit::trace_text_t trace;
    recorder.trace(trace);
    // The trace writes one line per call in calling order, doubles the backslashes in paths and
    // gives the flags in decimal: 0xC0 becomes 192.
    EXPECT_EQ(trace.text(),
              "sound step=0 path=\"sound\\\\before.ogg\" attenuation=-100 flags=192 factor=1\n"
              "sound step=1 path=\"sound\\\\ef060.ogg\" attenuation=0 flags=192 factor=1\n"
              "sound step=1 path=\"sound\\\\ef061.ogg\" attenuation=-5000 flags=192 factor=1\n"
              "sound step=3 path=\"\" attenuation=-10000 flags=0 factor=0.5\n");
}

TEST(SeedWords, ReadFourDecimalOrHexadecimalWords) {
    RandomState128 seed{};
    ASSERT_TRUE(screen_kit::parse_seed_words("1,2,3,4", seed));
    EXPECT_EQ(seed, (RandomState128{1, 2, 3, 4}));
    // The prefix may be 0x or 0X, both forms may be mixed in one list, and 4294967295 is the
    // largest word that fits.
    ASSERT_TRUE(screen_kit::parse_seed_words("0XFF,0,4294967295,0x1", seed));
    EXPECT_EQ(seed, (RandomState128{255, 0, 4294967295u, 1}));
    // Besides a wrong count, a comma at either end, a space inside and a prefix without digits are
    // refused.
    for (const char* bad : {"", "1,2,3", "1,2,3,", ",1,2,3", "1 ,2,3,4", "0x,1,2,3", "1,2,3,4,"})
        EXPECT_FALSE(screen_kit::parse_seed_words(bad, seed)) << bad;
}

}  // namespace screen_kit_driver_test
