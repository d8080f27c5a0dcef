// MP3 decoding through DirectSound::DecodeFile, on the committed fixture
// (tests/device/fixtures/make_mp3_fixture.sh).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sound/direct_sound.h"
#include "device/sound_fixtures.h"
#include "platform/local_memory.h"

namespace {

using namespace sound_fixtures;

// Decodes a real MP3 fixture, whole or altered, and compares the resulting 16-bit samples, format
// and byte counts. The fixture is loaded before each test, and variants are written to a temporary
// directory and passed by path to the decoder. Several tests decode the untouched file first and
// use its size or samples as the reference for the altered one.
class SoundMp3 : public ::testing::Test {
protected:
    void SetUp() override {
        mp3_ = Mp3Fixture();
        // A missing or empty fixture stops the test here, before its results could mislead.
        ASSERT_GT(mp3_.size(), 1000u);
    }
    std::u16string Write(const std::string& name, const std::string& bytes) {
        return GamePath(dir_.write(name, bytes));
    }
    // Copies the decoded block into a vector and frees it, so callers own plain samples. The byte
    // count goes out through `result`, because with a limit it can differ from the size of the
    // block.
    std::vector<std::int16_t> Decode(const std::u16string& path, PCMWAVEFORMAT* format,
                                     std::uint32_t limit = 0, std::uint32_t* result = nullptr) {
        void* block = nullptr;
        const std::uint32_t n = DirectSound::DecodeFile(path.c_str(), format, &block, limit, 1.0f);
        if (result != nullptr) {
            *result = n;
        }
        std::vector<std::int16_t> samples;
        if (block != nullptr) {
            // With a limit the block is `limit` bytes long even if the sound is shorter, so the
            // padding is copied too. Halving turns bytes into 16-bit samples.
            samples.resize((limit != 0 ? limit : n) / 2);
            std::memcpy(samples.data(), block, samples.size() * 2);
        }
        LocalFree(block);
        return samples;
    }
    std::u16string LastLine() const {
        const std::vector<std::u16string> lines = log_.lines();
        return lines.empty() ? std::u16string() : lines.back();
    }

    std::string mp3_;
    testing_support::temp_dir dir_;
    log_capture log_;
};

TEST_F(SoundMp3, FixtureDecodesToItsRateChannelsAndPitch) {
    PCMWAVEFORMAT format{};
    const std::vector<std::int16_t> pcm = Decode(Write("s.mp3", mp3_), &format);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
    // The encoder's delay and padding are trimmed: about the 11,025 frames
    // that went in.
    const std::size_t frames = pcm.size() / 2;
    // The tolerance is one MPEG-1 Layer III frame, 1152 samples per channel.
    EXPECT_NEAR(static_cast<double>(frames), 11025.0, 1152.0);
    // 11025 frames at 44100 Hz last 0.25 s, and a sine crosses zero twice per period: 440 x 0.25 x
    // 2 = 220 on the left and 330 on the right.
    EXPECT_NEAR(ZeroCrossings(pcm.data(), frames, 2, 0), 220, 6);  // 440 Hz
    EXPECT_NEAR(ZeroCrossings(pcm.data(), frames, 2, 1), 330, 6);  // 660 Hz
}

TEST_F(SoundMp3, Id3TagsAtBothEndsAreSkipped) {
    PCMWAVEFORMAT plain_format{};
    const std::vector<std::int16_t> plain = Decode(Write("p.mp3", mp3_), &plain_format);
    // The size byte 0x14 announces the 20 zero bytes after the 10-byte header. The tag at the
    // other end is the fixed 128 bytes, 3 + 125.
    const std::string v2 =
        std::string("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + std::string(20, '\0');
    const std::string v1 = "TAG" + std::string(125, 'x');
    PCMWAVEFORMAT format{};
    const std::vector<std::int16_t> tagged = Decode(Write("t.mp3", v2 + mp3_ + v1), &format);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(tagged, plain);
}

TEST_F(SoundMp3, LimitCutsTheSoundAndPadsTheBlock) {
    PCMWAVEFORMAT format{};
    std::uint32_t n = 0;
    const std::vector<std::int16_t> cut = Decode(Write("c.mp3", mp3_), &format, 4000, &n);
    EXPECT_EQ(n, 4000u);
    std::uint32_t whole = 0;
    Decode(Write("w.mp3", mp3_), &format, 0, &whole);
    const std::uint32_t beyond = whole + 1000;
    const std::vector<std::int16_t> padded = Decode(Write("p.mp3", mp3_), &format, beyond, &n);
    // Unlike a WAV decode, which reports the limit, this reports the sound's own size, while the
    // block is still zero-filled up to the limit.
    EXPECT_EQ(n, whole);
    ASSERT_EQ(padded.size() * 2, beyond);
    for (std::size_t i = whole / 2; i < padded.size(); ++i) {
        ASSERT_EQ(padded[i], 0) << i;
    }
}

TEST_F(SoundMp3, SizeQueryDecodesTheWholeStream) {
    const std::u16string path = Write("q.mp3", mp3_);
    std::uint32_t whole = 0;
    PCMWAVEFORMAT format{};
    Decode(path, &format, 0, &whole);
    PCMWAVEFORMAT queried{};
    // The query must agree with a full decode to the byte, or a block sized by it would not fit
    // the sound.
    EXPECT_EQ(DirectSound::DecodeFile(path.c_str(), &queried, nullptr, 0, 1.0f), whole);
    EXPECT_EQ(queried.nChannels, 2);
}

TEST_F(SoundMp3, TruncatedFileGivesTheFramesItHolds) {
    std::uint32_t whole = 0;
    PCMWAVEFORMAT format{};
    Decode(Write("w.mp3", mp3_), &format, 0, &whole);
    std::uint32_t n = 0;
    // The cut may fall inside a frame, so the test asks only for some sound and less than the
    // whole.
    Decode(Write("half.mp3", mp3_.substr(0, mp3_.size() / 2)), &format, 0, &n);
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, whole);
}

TEST_F(SoundMp3, FrameSyncFollowedByGarbageIsRefusedWithALogLine) {
    std::string garbage = "\xFF\xFB";
    for (int i = 0; i < 3000; ++i) {
        // The remainder is at most 250, so the byte 0xFF that starts a frame sync never appears
        // again after the first two bytes.
        garbage += static_cast<char>((i * 7919) % 251);
    }
    const std::u16string path = Write("g.mp3", garbage);
    // Starts at 1 so that the 0 has to come from the decoder.
    std::uint32_t n = 1;
    EXPECT_TRUE(Decode(path, nullptr, 0, &n).empty());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(LastLine(),
              u"dslib:ACM Error(" + path + u"): The requested operation cannot be performed.")
        << log_.text();
}

}  // namespace
