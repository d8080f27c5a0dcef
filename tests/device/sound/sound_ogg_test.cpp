// Ogg Vorbis decoding through DirectSound::DecodeFile, on files encoded by
// the test itself.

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

// Encodes sine waves to Ogg Vorbis, writes them to a temporary folder and decodes them through
// DirectSound::DecodeFile, checking the format, byte count, samples and logged refusals. Tests
// call Write for a path and pass it to Decode, which copies the decoded block into a string and
// frees it. The log is captured for the life of each test, so LastLine gives the text left by the
// latest refusal.
class SoundOgg : public ::testing::Test {
protected:
    std::u16string Write(const std::string& name, const std::string& bytes) {
        return GamePath(dir_.write(name, bytes));
    }
    // Decodes into a new block; the result's bytes, or "" on failure.
    std::string Decode(const std::u16string& path, PCMWAVEFORMAT* format, std::uint32_t limit = 0,
                       std::uint32_t* result = nullptr) {
        void* block = nullptr;
        // The final 1.0f is the same in every call here, so the tests vary only the path, the
        // format pointer and the limit.
        const std::uint32_t n = DirectSound::DecodeFile(path.c_str(), format, &block, limit, 1.0f);
        if (result != nullptr) {
            *result = n;
        }
        std::string bytes;
        if (block != nullptr) {
            // With a limit, that many bytes are copied even when fewer were decoded: limit 8000
            // with n = 2000 gives an 8000-byte string, which lets a test look at the tail.
            bytes.assign(static_cast<const char*>(block), limit != 0 ? limit : n);
        }
        LocalFree(block);
        return bytes;
    }
    std::u16string LastLine() const {
        const std::vector<std::u16string> lines = log_.lines();
        return lines.empty() ? std::u16string() : lines.back();
    }

    testing_support::temp_dir dir_;
    log_capture log_;
};

TEST_F(SoundOgg, StereoStreamDecodesToItsLengthAndPitch) {
    const std::size_t frames = 22050;  // half a second
    const std::vector<std::int16_t> sine = Sine(frames, 2, 44100, 441);
    const std::u16string path = Write("s.ogg", OggFile(sine, 2, 44100));
    PCMWAVEFORMAT format{};
    const std::string pcm = Decode(path, &format);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
    ASSERT_EQ(pcm.size(), frames * 4);
    std::vector<std::int16_t> out(frames * 2);
    std::memcpy(out.data(), pcm.data(), pcm.size());
    // 441 Hz left and 661.5 Hz right over half a second.
    EXPECT_NEAR(ZeroCrossings(out.data(), frames, 2, 0), 441, 4);
    // A sine changes sign twice per cycle, so over half a second the count equals the frequency:
    // 441 x 0.5 x 2 = 441. The margin of 4 allows for lossy coding.
    EXPECT_NEAR(ZeroCrossings(out.data(), frames, 2, 1), 661, 4);
    double error = 0;
    // Compares the left channel only and leaves 1000 frames off each end, so the mean is over
    // 20050 frames. The bound of 500 is about 3% of the 16000 peak.
    for (std::size_t i = 1000; i < frames - 1000; ++i) {
        error += std::abs(out[i * 2] - sine[i * 2]);
    }
    EXPECT_LT(error / (frames - 2000), 500.0);  // close to the source, not just the pitch
}

TEST_F(SoundOgg, SizeOfAMonoStreamIsItsFrameTotal) {
    const std::u16string path = Write("m.ogg", OggFile(Sine(12345, 1, 22050, 300), 1, 22050));
    PCMWAVEFORMAT format{};
    std::uint32_t n = 0;
    const std::string pcm = Decode(path, &format, 0, &n);
    // 12345 is no multiple of the encoder's 1024-frame chunks, so a size rounded to whole chunks
    // would fail here.
    EXPECT_EQ(n, 12345u * 2);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.nAvgBytesPerSec, 44100u);
}

TEST_F(SoundOgg, LimitBeyondTheStreamLeavesZerosAfterIt) {
    const std::u16string path = Write("l.ogg", OggFile(Sine(1000, 1, 44100, 440), 1, 44100));
    PCMWAVEFORMAT format{};
    std::uint32_t n = 0;
    const std::string pcm = Decode(path, &format, 8000, &n);
    // The result counts decoded bytes, 1000 frames x 2, and not the 8000 asked for.
    EXPECT_EQ(n, 2000u);
    ASSERT_EQ(pcm.size(), 8000u);
    EXPECT_EQ(pcm.substr(2000), std::string(6000, '\0'));
}

TEST_F(SoundOgg, LimitInsideTheStreamCutsIt) {
    const std::u16string path = Write("c.ogg", OggFile(Sine(5000, 1, 44100, 440), 1, 44100));
    PCMWAVEFORMAT format{};
    std::uint32_t n = 0;
    Decode(path, &format, 1000, &n);
    // The whole stream would be 5000 x 2 = 10000 bytes, so here the limit decides the result.
    EXPECT_EQ(n, 1000u);
}

TEST_F(SoundOgg, DamagedHeadersAreRefusedWithTheirTexts) {
    const std::string good = OggFile(Sine(4000, 1, 44100, 440), 1, 44100);
    std::string no_vorbis = good;
    // The identification packet's "vorbis" signature in the first page.
    const std::size_t sig = no_vorbis.find("vorbis");
    ASSERT_NE(sig, std::string::npos);
    // The page checksum is not recomputed, so this page also fails its Ogg CRC, unlike the damaged
    // comments below.
    no_vorbis[sig] = 'X';
    // The 120-byte cut keeps the first page, 27 + 1 + 30 = 58 bytes, and only the start of the
    // next.
    const struct {
        const char* name;
        std::string bytes;
        const char16_t* reason;
    } cases[] = {
        {"nothing.ogg", "OggS", u"Bitstream does not contain any Vorbis data."},
        {"no-vorbis.ogg", no_vorbis, u"Bitstream does not contain any Vorbis data."},
        {"cut-header.ogg", good.substr(0, 120), u"Bitstream does not contain any Vorbis data."},
        {"bad-comments.ogg", OggFile(Sine(4000, 1, 44100, 440), 1, 44100, true),
         u"Invalid Vorbis bitstream header."},
    };
    for (const auto& c : cases) {
        const std::u16string path = Write(c.name, c.bytes);
        // Starts at 1 so that a result of 0 must have been written by the call.
        std::uint32_t n = 1;
        EXPECT_EQ(Decode(path, nullptr, 0, &n), "") << c.name;
        EXPECT_EQ(n, 0u) << c.name;
        EXPECT_EQ(LastLine(), u"dslib:Ogg/Vorbis Error(" + path + u"): " + c.reason)
            << c.name << "\n"
            << log_.text();
    }
}

TEST_F(SoundOgg, StreamCutAfterItsHeadersGivesWhatItHolds) {
    const std::string good = OggFile(Sine(5 * 44100, 1, 44100, 440), 1, 44100);
    // Keeps 80% of the bytes. With a variable bit rate that is not exactly 80% of the time, hence
    // the loose bounds of one and five seconds.
    const std::u16string path = Write("cut.ogg", good.substr(0, good.size() * 8 / 10));
    std::uint32_t n = 0;
    Decode(path, nullptr, 0, &n);
    EXPECT_GT(n, 44100u * 2);
    EXPECT_LT(n, 5 * 44100u * 2);
}

TEST_F(SoundOgg, SizeQueryReadsTheWholeStream) {
    const std::u16string path = Write("q.ogg", OggFile(Sine(3000, 2, 48000, 440), 2, 48000));
    PCMWAVEFORMAT format{};
    // A null block pointer asks for the size alone: 3000 frames x 4 bytes = 12000.
    EXPECT_EQ(DirectSound::DecodeFile(path.c_str(), &format, nullptr, 0, 1.0f), 3000u * 4);
    EXPECT_EQ(format.nSamplesPerSec, 48000u);
}

}  // namespace
