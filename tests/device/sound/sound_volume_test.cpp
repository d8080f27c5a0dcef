// Linear volume and DirectSound attenuation.

#include "device/sound/sound_volume.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Checks the conversion between linear volume and attenuation in hundredths of a decibel, each way
// and then as a round trip. The curve is 3320 x log10(linear), cut toward zero and held between
// -10000 and 0.
TEST(SoundVolume, LinearToAttenuationTruncatesThirtyThreePointTwoDecibelsPerDecade) {
    struct Case {
        double linear;
        std::int32_t attenuation;
    };
    // For 0.5 the curve gives -999.4, cut to -999; for 0.0009 it gives about -10112, held at
    // -10000.
    const Case cases[] = {
        {0.0, -10000},
        {-1.0, -10000},
        {1.0, 0},
        {1.5, 0},
        {0.5, -999},
        {0.1, -3320},
        {0.01, -6640},
        {0.001, -9960},
        {0.0009, -10000},
        {0.99999, 0},
        {std::numeric_limits<double>::quiet_NaN(), -10000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinearToDSVolume(c.linear), c.attenuation) << c.linear;
    }
}

TEST(SoundVolume, AttenuationToLinearIsTheInverseCurve) {
    EXPECT_EQ(DSVolumeToLinear(-10000), 0.0);
    EXPECT_EQ(DSVolumeToLinear(-20000), 0.0);
    EXPECT_EQ(DSVolumeToLinear(0), 1.0);
    EXPECT_EQ(DSVolumeToLinear(5), 1.0);
    EXPECT_NEAR(DSVolumeToLinear(-3320), 0.1, 1e-12);
    EXPECT_NEAR(DSVolumeToLinear(-1000), 0.4998, 1e-4);
    EXPECT_NEAR(DSVolumeToLinear(-9999), std::pow(10.0, -9999 / 3320.0), 1e-15);
}

TEST(SoundVolume, RoundTripStaysWithinOneHundredthOfADecibel) {
    // Truncation can lose one unit, so a difference of 1 is allowed.
    for (std::int32_t a = -9999; a < 0; a += 37) {
        const std::int32_t back = LinearToDSVolume(DSVolumeToLinear(a));
        EXPECT_LE(std::abs(back - a), 1) << a;
    }
}

}  // namespace
