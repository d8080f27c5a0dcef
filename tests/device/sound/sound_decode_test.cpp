// DirectSound::DecodeFile on WAV files, the kind detection (ID3 tags), the
// gain, and damaged input.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sound/direct_sound.h"
#include "device/sound/sound_decode.h"
#include "device/sound_fixtures.h"
#include "platform/local_memory.h"

namespace {

using namespace sound_fixtures;

// A decoded block that frees itself.
struct Decoded {
    std::uint32_t bytes = 0;
    PCMWAVEFORMAT format{};
    void* block = nullptr;
    // The decoder allocates the block and this frees it once per object. A copy would free the
    // same block again, so helpers take a Decoded by reference.
    ~Decoded() { LocalFree(block); }
    // The caller must have checked that a block exists and holds at least `n` bytes; nothing is
    // checked here.
    std::string Data(std::size_t n) const {
        return std::string(static_cast<const char*>(block), n);
    }
};

class SoundDecode : public ::testing::Test {
protected:
    std::u16string Write(const std::string& name, const std::string& bytes) {
        return GamePath(dir_.write(name, bytes));
    }
    // The block pointer starts null, which asks the decoder to allocate. A limit of 0 means the
    // whole sound, and a gain of 1 leaves the samples as they are.
    void Decode(Decoded& d, const std::u16string& path, std::uint32_t limit = 0,
                float gain = 1.0f) {
        d.bytes = DirectSound::DecodeFile(path.c_str(), &d.format, &d.block, limit, gain);
    }

    testing_support::temp_dir dir_;
    // Holds the lines logged during the test, so that a refusal can be matched to its path and
    // reason.
    log_capture log_;
};

TEST_F(SoundDecode, WavGivesItsHeaderFormatAndItsSamples) {
    const std::string pcm = Bytes(Sine(100, 2, 22050, 1000));
    std::string file = WavFile(PcmFormat(2, 22050), pcm);
    file[28] = 0x7F;  // a wrong bytes-per-second field is not read
    Decoded d;
    Decode(d, Write("a.wav", file));
    ASSERT_EQ(d.bytes, pcm.size());
    EXPECT_EQ(d.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(d.format.nChannels, 2);
    EXPECT_EQ(d.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(d.format.nBlockAlign, 4);
    EXPECT_EQ(d.format.wBitsPerSample, 16);
    // The rate is worked out as block size times sample rate, 4 x 22050 = 88200, so the byte
    // spoiled above has no effect.
    EXPECT_EQ(d.format.nAvgBytesPerSec, 4u * 22050);
    EXPECT_EQ(d.Data(d.bytes), pcm);
}

TEST_F(SoundDecode, SizeQueryGivesTheDataSizeFromTheHeader) {
    const std::string pcm = Bytes(Sine(5000, 1, 44100, 440));
    PCMWAVEFORMAT format{};
    const std::u16string path = Write("q.wav", WavFile(PcmFormat(1, 44100), pcm));
    // A null block pointer makes this a size query: it returns 5000 samples x 2 bytes = 10000 and
    // leaves nothing to free.
    EXPECT_EQ(DirectSound::DecodeFile(path.c_str(), &format, nullptr, 0, 1.0f), pcm.size());
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
}

TEST_F(SoundDecode, DataShorterThanTheLimitIsPaddedWithZerosToTheLimit) {
    const std::string pcm = Bytes(Sine(10, 1, 44100, 440));
    Decoded d;
    // The sound is 20 bytes and the limit 64. The text after the data chunk would show up in the
    // 44 bytes of padding if the decoder read on past the chunk's end.
    Decode(d, Write("s.wav", WavFile(PcmFormat(1, 44100), pcm) + "LIST trailing chunk"), 64);
    ASSERT_EQ(d.bytes, 64u);
    EXPECT_EQ(d.Data(20), pcm);
    EXPECT_EQ(d.Data(64).substr(20), std::string(44, '\0'));
}

TEST_F(SoundDecode, LimitShorterThanTheDataCutsIt) {
    const std::string pcm = Bytes(Sine(1000, 1, 44100, 440));
    Decoded d;
    Decode(d, Write("c.wav", WavFile(PcmFormat(1, 44100), pcm)), 100);
    ASSERT_EQ(d.bytes, 100u);
    EXPECT_EQ(d.Data(100), pcm.substr(0, 100));
}

TEST_F(SoundDecode, DataSizeBeyondTheFileCountsOnlyWhatTheFileHolds) {
    const std::string pcm = Bytes(Sine(300, 1, 44100, 440));
    std::string file = WavFile(PcmFormat(1, 44100), pcm);
    const std::uint32_t claimed = 0x7FFFFFF0;
    // Offset 40 holds the data size in the plain 44-byte header. It now claims almost 2 GiB, while
    // the file has 600 bytes of samples; both the decode and the size query have to settle for
    // 600.
    std::memcpy(file.data() + 40, &claimed, 4);
    const std::u16string path = Write("cut.wav", file);
    Decoded d;
    Decode(d, path);
    EXPECT_EQ(d.bytes, pcm.size());
    EXPECT_EQ(d.Data(d.bytes), pcm);
    EXPECT_EQ(DirectSound::DecodeFile(path.c_str(), nullptr, nullptr, 0, 1.0f), pcm.size());
}

// A RIFF WAVE file laid out by its chunks: an 18-byte format chunk and a
// LIST chunk of odd length (padded) before the data.
std::string ChunkedWav(const PCMWAVEFORMAT& format, const std::string& pcm,
                       std::uint16_t tag = WAVE_FORMAT_PCM, bool with_data = true) {
    // RIFF numbers are little-endian: the low byte goes first, and a 32-bit value is its low half
    // followed by its high half.
    const auto u16 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    const auto u32 = [&](std::uint32_t v) { return u16(v) + u16(v >> 16); };
    std::string body = "WAVE";
    // The 18 bytes are the 16 of the PCM fields plus a 16-bit extension size of zero.
    body += "fmt " + u32(18) + u16(tag) + u16(format.nChannels) + u32(format.nSamplesPerSec) +
            u32(format.nAvgBytesPerSec) + u16(format.nBlockAlign) + u16(format.wBitsPerSample) +
            u16(0);
    // The size says 5, but a sixth byte pads the chunk to an even length as RIFF requires. A
    // reader that skips only 5 bytes misses the next chunk's name.
    body += "LIST" + u32(5) + std::string("INFOx") + '\0';
    if (with_data) {
        body += "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
    }
    // The RIFF size counts from "WAVE" on and leaves out the 8 bytes in front of it.
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST_F(SoundDecode, WavWithOtherChunksIsReadByItsFormatAndDataChunks) {
    const std::string pcm = Bytes(Sine(300, 2, 22050, 1000));
    // The samples start at byte 60: 12 for the RIFF header, 26 for the format chunk, 14 for LIST
    // and 8 for the data chunk's header. Reading from byte 44 would take 16 bytes of chunk headers
    // and text as sound.
    const std::u16string path = Write("chunks.wav", ChunkedWav(PcmFormat(2, 22050), pcm));
    Decoded d;
    Decode(d, path);
    ASSERT_EQ(d.bytes, pcm.size());
    EXPECT_EQ(d.format.nChannels, 2);
    EXPECT_EQ(d.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(d.format.nBlockAlign, 4);
    EXPECT_EQ(d.format.wBitsPerSample, 16);
    EXPECT_EQ(d.Data(d.bytes), pcm);
    // The size query and a limited decode find the data chunk past 44 bytes.
    EXPECT_EQ(DirectSound::DecodeFile(path.c_str(), nullptr, nullptr, 0, 1.0f), pcm.size());
    Decoded cut;
    Decode(cut, path, 8);
    ASSERT_EQ(cut.bytes, 8u);
    EXPECT_EQ(cut.Data(8), pcm.substr(0, 8));
}

TEST_F(SoundDecode, WavChunksWithoutDataOrWithoutPcmAreRefused) {
    const std::string pcm = Bytes(Sine(100, 1, 44100, 440));
    // The first file has its samples at the end but no data chunk to announce them; the second is
    // complete except that its format tag is 3 instead of PCM.
    const struct {
        const char* name;
        std::string bytes;
        const char16_t* reason;
    } cases[] = {
        {"nodata.wav", ChunkedWav(PcmFormat(1, 44100), pcm, WAVE_FORMAT_PCM, false) + pcm,
         u"The WAV file has no format or data chunk."},
        {"float.wav", ChunkedWav(PcmFormat(1, 44100), pcm, 3),
         u"The WAV file does not hold PCM samples."},
    };
    for (const auto& c : cases) {
        const std::u16string path = Write(c.name, c.bytes);
        Decoded d;
        Decode(d, path);
        EXPECT_EQ(d.bytes, 0u) << c.name;
        EXPECT_EQ(d.block, nullptr) << c.name;
        ASSERT_FALSE(log_.lines().empty()) << c.name;
        // The log keeps growing over the loop, but the path in the expected line differs per case,
        // so a line left by an earlier case cannot match.
        EXPECT_EQ(log_.lines().back(), u"dslib:WAV Error(" + path + u"): " + c.reason) << c.name;
    }
}

TEST_F(SoundDecode, CallersBlockReceivesTheSound) {
    const std::string pcm = Bytes(Sine(8, 1, 44100, 440));
    // Filled with 'x' so that the zeros checked in the second half must have been written by the
    // decoder.
    std::vector<char> mine(32, 'x');
    // A non-null pointer on entry means the caller supplies the memory, with the limit as its
    // size. The pointer must come back unchanged, and the vector still owns the block.
    void* block = mine.data();
    const std::u16string path = Write("m.wav", WavFile(PcmFormat(1, 44100), pcm));
    EXPECT_EQ(DirectSound::DecodeFile(path.c_str(), nullptr, &block, 32, 1.0f), 32u);
    EXPECT_EQ(block, mine.data());
    EXPECT_EQ(std::string(mine.data(), 16), pcm);
    EXPECT_EQ(std::string(mine.data() + 16, 16), std::string(16, '\0'));
}

TEST_F(SoundDecode, Id3TagBeforeTheSoundIsSkipped) {
    const std::string pcm = Bytes(Sine(64, 1, 44100, 440));
    // Tag size 0x81 in 7-bit groups (0x01, 0x01) = 129, plus the 10-byte header.
    std::string tag = std::string("ID3\x04\x00\x00\x00\x00\x01\x01", 10) + std::string(129, 'T');
    Decoded d;
    // The WAV header starts at byte 139, so the kind has to be judged again after the tag has been
    // skipped.
    Decode(d, Write("t.wav", tag + WavFile(PcmFormat(1, 44100), pcm)));
    ASSERT_EQ(d.bytes, pcm.size());
    EXPECT_EQ(d.Data(d.bytes), pcm);
}

TEST_F(SoundDecode, Id3TagLargerThanTheFileIsReadAsWav) {
    const std::string pcm = Bytes(Sine(64, 1, 44100, 440));
    std::string file = WavFile(PcmFormat(1, 44100), pcm);
    // This overwrites the RIFF mark, its size and the first two letters of "WAVE". The tag claims
    // 268,435,455 bytes in a file of 172, so it cannot be skipped, and the header is still read by
    // its fixed offsets without the RIFF mark.
    std::memcpy(file.data(), "ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10);
    Decoded d;
    Decode(d, Write("big-tag.wav", file));
    ASSERT_EQ(d.bytes, pcm.size());
    EXPECT_EQ(d.format.nSamplesPerSec, 44100u);
    EXPECT_EQ(d.Data(d.bytes), pcm);
}

TEST_F(SoundDecode, GainScalesSixteenBitSamplesWithTruncationAndClamping) {
    const std::vector<std::int16_t> in = {3, -3, 20000, -20000, 32767, -32768};
    const std::string file = WavFile(PcmFormat(1, 44100), Bytes(in));
    const std::u16string path = Write("g.wav", file);
    struct Case {
        float gain;
        std::vector<std::int16_t> out;
    };
    // Products are cut toward zero: 3 x 0.5 = 1.5 gives 1, and -1.5 gives -1. Results beyond 16
    // bits stop at the ends instead of wrapping: 20000 x 2 = 40000 gives 32767.
    const Case cases[] = {
        {0.5f, {1, -1, 10000, -10000, 16383, -16384}},
        {2.0f, {6, -6, 32767, -32768, 32767, -32768}},
        {0.0f, {0, 0, 0, 0, 0, 0}},
        {1.0f, in},
    };
    for (const Case& c : cases) {
        Decoded d;
        Decode(d, path, 0, c.gain);
        // Six samples of 2 bytes; the check must stop the test before the copy below reads 12
        // bytes from the block.
        ASSERT_EQ(d.bytes, 12u);
        std::vector<std::int16_t> out(6);
        std::memcpy(out.data(), d.block, 12);
        EXPECT_EQ(out, c.out) << c.gain;
    }
}

// Eight-bit WAV samples are unsigned with silence at 128, so the gain applies to the distance from
// 128 and not to the byte itself.
TEST_F(SoundDecode, GainScalesEightBitSamplesAroundTheirMidpoint) {
    const std::string in = {'\xC8', '\x00', '\x80', '\xFF'};  // 200, 0, 128, 255
    const std::u16string path = Write("g8.wav", WavFile(PcmFormat(1, 8000, 8), in));
    Decoded half;
    Decode(half, path, 0, 0.5f);
    ASSERT_EQ(half.bytes, 4u);
    const auto* h = static_cast<const std::uint8_t*>(half.block);
    EXPECT_EQ(h[0], 164);  // 72 x 0.5 = 36
    EXPECT_EQ(h[1], 64);   // -128 x 0.5 = -64
    EXPECT_EQ(h[2], 128);
    EXPECT_EQ(h[3], 191);  // 127 x 0.5 = 63.5, truncated
    Decoded twice;
    Decode(twice, path, 0, 2.0f);
    const auto* t = static_cast<const std::uint8_t*>(twice.block);
    // 128 + 72 x 2 = 272 is held at 255; in the same way 128 - 256 is held at 0 and 128 + 254 at
    // 255.
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[3], 255);
}

TEST_F(SoundDecode, MissingFileGivesNothing) {
    Decoded d;
    Decode(d, GamePath(dir_.path() / "absent.wav"));
    EXPECT_EQ(d.bytes, 0u);
    EXPECT_EQ(d.block, nullptr);
}

TEST_F(SoundDecode, BrokenWavHeadersAreRefusedWithALogLine) {
    std::string no_channels = WavFile(PcmFormat(1, 44100), std::string(8, '\0'));
    // Offset 22 is the low byte of the channel count. The high byte is already 0 for mono, so the
    // count becomes 0.
    no_channels[22] = 0;
    const struct {
        const char* name;
        std::string bytes;
        const char16_t* reason;
    } cases[] = {
        {"short.wav", "RIFF", u"The file is shorter than a WAV header."},
        {"empty.wav", "", u"The file is shorter than a WAV header."},
        {"zero.wav", no_channels, u"The WAV header has no channels, rate or block size."},
    };
    for (const auto& c : cases) {
        const std::u16string path = Write(c.name, c.bytes);
        Decoded d;
        Decode(d, path);
        EXPECT_EQ(d.bytes, 0u) << c.name;
        EXPECT_EQ(d.block, nullptr) << c.name;
        const std::vector<std::u16string> lines = log_.lines();
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back(), u"dslib:WAV Error(" + path + u"): " + c.reason) << c.name;
    }
}

TEST_F(SoundDecode, EmptyDataDecodesToNothing) {
    Decoded d;
    // A valid header with no samples gives the same 0 and null block as a refused file, so the
    // result alone does not tell them apart.
    Decode(d, Write("nodata.wav", WavFile(PcmFormat(1, 44100), "")));
    EXPECT_EQ(d.bytes, 0u);
    EXPECT_EQ(d.block, nullptr);
}

// The codes probe the edges of the known texts: 1 and 21 have one while 0 and 22 do not, and 512
// and 514 have one while 516 does not.
TEST(SoundAcmErrorText, KnownCodesHaveTheirTextsAndOthersAreUnknown) {
    EXPECT_STREQ(dslib::AcmErrorText(1), "unspecified error.");
    EXPECT_STREQ(dslib::AcmErrorText(11), "invalid parameter passed.");
    EXPECT_STREQ(dslib::AcmErrorText(21), "more data to be returned.");
    EXPECT_STREQ(dslib::AcmErrorText(512), "The requested operation cannot be performed.");
    EXPECT_STREQ(dslib::AcmErrorText(514),
                 "The stream header specified in pash is currently not prepared.");
    EXPECT_STREQ(dslib::AcmErrorText(0), "unknown error.");
    EXPECT_STREQ(dslib::AcmErrorText(22), "unknown error.");
    EXPECT_STREQ(dslib::AcmErrorText(516), "unknown error.");
}

}  // namespace
