// What the music thread puts into its ring: the rest of the file, silence
// after a single play, loops, and an introduction's loop file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "device/sound/music_stream.h"
#include "device/sound_fixtures.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace {

using byte_list = std::vector<std::uint8_t>;

// A source over bytes of the test; `stop_at` makes it end early.
class bytes_source final : public music_source {
public:
    // bytes_ is declared before stop_at_ and so is initialised first; the limit is taken from the
    // moved-in member, and the emptied parameter is not read.
    explicit bytes_source(byte_list bytes, std::size_t stop_at = SIZE_MAX)
        : bytes_(std::move(bytes)), stop_at_(std::min(stop_at, bytes_.size())) {}
    // Clamping to stop_at_ keeps at_ from passing the end, so the subtraction in read() cannot
    // wrap round.
    void seek(std::uint32_t offset) override { at_ = std::min<std::size_t>(offset, stop_at_); }
    // Gives fewer bytes than asked for near the end and 0 at it, and leaves the rest of `out`
    // untouched; filling that rest is up to the caller.
    std::uint32_t read(std::uint8_t* out, std::uint32_t n) override {
        const std::size_t k = std::min<std::size_t>(n, stop_at_ - at_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), k, out);
        at_ += k;
        return static_cast<std::uint32_t>(k);
    }

private:
    byte_list bytes_;
    std::size_t stop_at_;
    std::size_t at_ = 0;
};

// The letters start again after 26, so an expected string shows directly which offset of the file
// a byte came from.
byte_list Letters(char first, std::size_t n) {
    byte_list b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>(first + i % 26);
    }
    return b;
}

// Returns the source already moved to `at`. The stream is told the same offset as its consumed
// count, so the two arguments have to agree.
std::unique_ptr<music_source> Source(const byte_list& bytes, std::uint32_t at,
                                     std::size_t stop_at = SIZE_MAX) {
    auto s = std::make_unique<bytes_source>(bytes, stop_at);
    s->seek(at);
    return s;
}

// The region starts as '?' and zero bytes are turned into '.', so silence the stream wrote can be
// told from bytes it never touched.
std::string Fill(music_stream& stream, std::uint32_t n) {
    std::string out(n, '?');
    stream.fill(reinterpret_cast<std::uint8_t*>(out.data()), n);
    for (char& c : out) {
        c = c == '\0' ? '.' : c;
    }
    return out;
}

TEST(MusicStream, ModeZeroEndsInSilence) {
    const byte_list file = Letters('a', 10);
    // Ten bytes with four already consumed: the first fill takes "efgh", the second the last two
    // bytes and three of silence. Later fills stay silent.
    music_stream stream(0, 10, Source(file, 4), 4, 0, nullptr);
    EXPECT_EQ(Fill(stream, 4), "efgh");
    EXPECT_EQ(Fill(stream, 5), "ij...");
    EXPECT_TRUE(stream.ended());
    EXPECT_EQ(Fill(stream, 3), "...");
}

TEST(MusicStream, ModeOneLoopsAsOftenAsTheRegionNeeds) {
    const byte_list file = Letters('a', 3);
    // Starting at offset 2 of 3, the region of 8 takes "c", then "abc" twice, then "a". Several
    // loops happen in one fill, and the consumed count is 1, the position within the current
    // round.
    music_stream stream(1, 3, Source(file, 2), 2, 0, nullptr);
    EXPECT_EQ(Fill(stream, 8), "cabcabca");
    EXPECT_EQ(stream.consumed(), 1u);
}

TEST(MusicStream, ModeTwoGoesOnWithTheLoopFileAndLoopsIt) {
    const byte_list intro = Letters('a', 4);
    const byte_list loop = Letters('A', 3);
    // One byte of the introduction is left, then the loop file goes round. From there total() is
    // the loop file's 3 bytes and no longer the introduction's 4.
    music_stream stream(2, 4, Source(intro, 3), 3, 3, Source(loop, 0));
    EXPECT_EQ(Fill(stream, 9), "dABCABCAB");
    EXPECT_EQ(stream.total(), 3u);
}

TEST(MusicStream, ModeTwoWithoutALoopFileLoopsTheIntroduction) {
    const byte_list intro = Letters('a', 4);
    // The introduction is already used up when the fill begins, so the stream has to go back to
    // its start before it writes a single byte.
    music_stream stream(2, 4, Source(intro, 4), 4, 0, nullptr);
    EXPECT_EQ(Fill(stream, 6), "abcdab");
}

TEST(MusicStream, MissingOrShortSourcesReadAsSilence) {
    music_stream none(1, 5, nullptr, 0, 0, nullptr);
    EXPECT_EQ(Fill(none, 7), ".......");
    const byte_list file = Letters('a', 8);
    // The file ends after 5 of the 8 bytes its header promised.
    music_stream cut(1, 8, Source(file, 0, 5), 0, 0, nullptr);
    // Five bytes are read, the three that the total of 8 still promises become silence, and then
    // the loop starts again with "ab". The length of a round stays that of the header.
    EXPECT_EQ(Fill(cut, 10), "abcde...ab");
    // With a total of 0 a loop would never make progress, so looping mode has to give silence here
    // too.
    music_stream empty(1, 0, Source(file, 0), 0, 0, nullptr);
    EXPECT_EQ(Fill(empty, 3), "...");
}

TEST(MusicSource, ALooseWavIsReadAfterItsHeader) {
    InitFileKindTables(u"VelmarchWorks\\orbelle_4");
    testing_support::temp_dir dir;
    const std::string pcm = "0123456789abcdef";
    const auto native =
        dir.write("m.wav", sound_fixtures::WavFile(sound_fixtures::PcmFormat(2, 44100), pcm));
    // The file was written a moment ago, so cached path lookups are dropped before open() searches
    // for it.
    platform::invalidate_path_cache();
    std::unique_ptr<music_source> source = music_source::open(sound_fixtures::GamePath(native));
    ASSERT_NE(source, nullptr);
    std::string out(6, '?');
    // Offsets count from the first byte of sample data, not of the file: 4 gives "456789".
    source->seek(4);
    EXPECT_EQ(source->read(reinterpret_cast<std::uint8_t*>(out.data()), 6), 6u);
    EXPECT_EQ(out, "456789");
    // Only 2 of the 16 data bytes lie after offset 14, so the read comes back short.
    source->seek(14);
    EXPECT_EQ(source->read(reinterpret_cast<std::uint8_t*>(out.data()), 6), 2u);
}

TEST(MusicSource, AWavWithOtherChunksIsReadFromItsDataChunk) {
    InitFileKindTables(u"VelmarchWorks\\orbelle_4");
    testing_support::temp_dir dir;
    const std::string pcm = "0123456789abcdef";
    // The fixed header with a LIST chunk between the format and the data.
    std::string file = sound_fixtures::WavFile(sound_fixtures::PcmFormat(2, 44100), pcm);
    // A chunk is a four-letter name, a 32-bit little-endian size and its data; here the size is 4
    // and the whole chunk 12 bytes.
    const std::string list = std::string("LIST") + '\x04' + std::string(3, '\0') + "INFO";
    // The RIFF header takes 12 bytes and the format chunk 24, so offset 36 is where the data chunk
    // began. A reader that assumes a fixed header length would return bytes of the chunk headers.
    file.insert(36, list);
    // Adding to the lowest byte is enough, because the file is so small that the sum does not
    // carry into the next one.
    file[4] = static_cast<char>(file[4] + list.size());  // the RIFF size
    const auto native = dir.write("chunks.wav", file);
    platform::invalidate_path_cache();
    std::unique_ptr<music_source> source = music_source::open(sound_fixtures::GamePath(native));
    ASSERT_NE(source, nullptr);
    std::string out(6, '?');
    source->seek(4);
    EXPECT_EQ(source->read(reinterpret_cast<std::uint8_t*>(out.data()), 6), 6u);
    EXPECT_EQ(out, "456789");
}

TEST(MusicSource, AnOggFileIsDecodedIntoMemory) {
    InitFileKindTables(u"VelmarchWorks\\orbelle_4");
    testing_support::temp_dir dir;
    const std::vector<std::int16_t> sine = sound_fixtures::Sine(4410, 2, 44100, 440);
    const auto native = dir.write("m.ogg", sound_fixtures::OggFile(sine, 2, 44100));
    platform::invalidate_path_cache();
    std::unique_ptr<music_source> source = music_source::open(sound_fixtures::GamePath(native));
    ASSERT_NE(source, nullptr);
    // 4410 frames of two 16-bit channels are 17640 bytes. The buffer has 100 bytes to spare, so
    // the read must stop at the end of the decoded sound.
    std::vector<std::uint8_t> out(4 * 4410 + 100);
    EXPECT_EQ(source->read(out.data(), static_cast<std::uint32_t>(out.size())), 4u * 4410u);
    EXPECT_EQ(music_source::open(u"\\no\\such\\file.wav"), nullptr);
}

}  // namespace
