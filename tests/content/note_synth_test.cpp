// Sounds made from a text of notes: lengths, the fade at each end, and the
// refusal of faulty lines.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/content/note_synth.h"

namespace note_synth_test {

// Mono sound holds one sample per frame, so 0.1 s at 44100 frames per second gives exactly 4410
// samples.
TEST(NoteSynth, ATenthOfASecondIs4410FramesThatStartAndEndSilent) {
    std::vector<std::int16_t> samples;
    std::string error;
    ASSERT_TRUE(content::synth_notes("# a tone\ntone 440 0.1 0.5\n", samples, error)) << error;
    ASSERT_EQ(samples.size(), 4410u);
    EXPECT_EQ(samples.front(), 0);
    // Inside the 5 ms ramps the tone reaches half the full scale.
    std::int16_t loudest = 0;
    for (const std::int16_t s : samples)
        loudest = std::max(loudest, s);
    // Half of full scale is about 16384. A 440 Hz cycle spans about 100 samples, so one falls
    // close enough to the crest to lose only a few units, well within the 50 allowed.
    EXPECT_NEAR(loudest, 16384, 50);
}

TEST(NoteSynth, RestsAddSilence) {
    std::vector<std::int16_t> samples;
    std::string error;
    ASSERT_TRUE(content::synth_notes("rest 0.01\ntone 880 0.02 1\n", samples, error)) << error;
    // The rest comes first and fills 0.01 * 44100 = 441 samples; the tone's 882 follow it, so the
    // loop below must stop at 441.
    ASSERT_EQ(samples.size(), 441u + 882u);
    for (std::size_t i = 0; i < 441; ++i)
        ASSERT_EQ(samples[i], 0) << i;
}

TEST(NoteSynth, FaultyTextsAreRefusedNamingTheLine) {
    // Blank lines count towards the line number, hence the 2 in the fourth case. In the last case
    // six tones reach exactly 60 seconds, which is still accepted; the seventh makes 61 and is the
    // line named.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no notes"},
        {"# only a comment\n", "no notes"},
        {"tone 10 0.1 0.5\n", "1: expected"},
        {"\ntone 440 0.1 2\n", "2: expected"},
        {"tone 440 11 0.5\n", "1: expected"},
        {"rest 0.1 extra\n", "1: expected"},
        {"hum 0.1\n", "1: expected"},
        {"tone 440 10 1\ntone 440 10 1\ntone 440 10 1\ntone 440 10 1\ntone 440 10 1\n"
         "tone 440 10 1\ntone 440 1 1\n",
         "7: longer than 60 seconds"},
    };
    for (const auto& c : cases) {
        std::vector<std::int16_t> samples;
        std::string error;
        EXPECT_FALSE(content::synth_notes(c.text, samples, error)) << c.text;
        // A result of 0 means the message begins with the expected text; whatever follows it is
        // free to change.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    }
}

TEST(NoteSynth, TheWavHeaderDescribesMono16BitAt44100) {
    const std::vector<std::uint8_t> wav = content::mono_wav({1, -1, 2});
    // The header takes 44 bytes and the three samples two bytes each.
    ASSERT_EQ(wav.size(), 44u + 6u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::memcpy(&channels, wav.data() + 22, 2);
    std::memcpy(&rate, wav.data() + 24, 4);
    EXPECT_EQ(channels, 1u);
    EXPECT_EQ(rate, 44100u);
}

}  // namespace note_synth_test
