// The WAV writer: the canonical 44-byte header and the file it writes.

#include "platform/wav_writer.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Builds a little-endian value from four bytes. The top byte is cast before its shift because a
// byte of 0x80 or more, promoted to int, would be moved into the sign bit. Bytes 22 56 00 00 (hex)
// give 0x5622, which is 22050. No bounds check: the caller has to know that at + 3 lies inside the
// vector.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

TEST(SoundWavWriter, HeaderHoldsTheFormatAndSizesAtTheirOffsets) {
    // The rate fields agree with each other: 2 channels of 16 bits make 4 bytes a frame, and 22050
    // frames of 4 bytes make 88200 bytes a second.
    const PCMWAVEFORMAT format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16};
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<std::uint8_t> file = platform::make_wav(format, data);
    // An ASSERT, because the reads below index the vector unchecked and a short result must stop
    // the test here.
    ASSERT_EQ(file.size(), 44u + data.size());
    EXPECT_EQ(Tag(file, 0), "RIFF");
    // The RIFF size leaves out the 8 bytes of its own tag and size field: 44 - 8 + 12 data bytes =
    // 48.
    EXPECT_EQ(Read32(file, 4), 36u + data.size());
    EXPECT_EQ(Tag(file, 8), "WAVE");
    EXPECT_EQ(Tag(file, 12), "fmt ");
    EXPECT_EQ(Read32(file, 16), 16u);
    EXPECT_EQ(Read16(file, 20), WAVE_FORMAT_PCM);
    EXPECT_EQ(Read16(file, 22), 2);
    EXPECT_EQ(Read32(file, 24), 22050u);
    EXPECT_EQ(Read32(file, 28), 88200u);
    EXPECT_EQ(Read16(file, 32), 4);
    EXPECT_EQ(Read16(file, 34), 16);
    EXPECT_EQ(Tag(file, 36), "data");
    EXPECT_EQ(Read32(file, 40), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 44));
}

TEST(SoundWavWriter, WritesTheFileAndReplacesAnOldOne) {
    testing_support::temp_dir dir;
    // The old file's 1000 bytes are longer than the new 54, so a writer that did not truncate
    // would leave a tail of x and fail the comparison.
    const std::filesystem::path path = dir.write("out.wav", std::string(1000, 'x'));
    const PCMWAVEFORMAT format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8};
    const std::vector<std::uint8_t> data(10, 0x80);
    std::string why;
    ASSERT_TRUE(platform::write_wav(path, format, data, &why)) << why;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    EXPECT_EQ(back, platform::make_wav(format, data));
}

TEST(SoundWavWriter, UnwritablePathFailsWithAReason) {
    testing_support::temp_dir dir;
    const PCMWAVEFORMAT format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8};
    std::string why;
    EXPECT_FALSE(platform::write_wav(dir.path() / "no-such-folder" / "out.wav", format, {}, &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
