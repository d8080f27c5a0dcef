// Whole-buffer inflation against zlib's streaming inflation: the same good
// and damaged streams give the same results through the whole-buffer readers
// (zipped blocks, whole archive entries) and through the streaming ones
// (_CZip fed in chunks, an archive entry read in part).

#include "base/store/inflate_whole.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/files/pak_archive.h"
#include "base/files/pak_writer.h"
#include "base/store/zip_block.h"
#include "platform/codepage.h"
#include "platform/local_memory.h"
#include "support/log_capture.h"
#include "support/pak_fixture.h"

namespace {

using pak_testing::Bytes;

// The raw deflate stream of `data` and the size it claims to inflate to.
struct Stream {
    Bytes packed;
    std::uint32_t size = 0;
};

Stream Deflated(const Bytes& data) {
    std::uint32_t total = 0;
    void* block = ByteToZip(-1, data.data(), static_cast<std::uint32_t>(data.size()), &total);
    EXPECT_NE(block, nullptr);
    const auto* p = static_cast<const std::uint8_t*>(block);
    Stream s{Bytes(p + ZIP_BLOCK_HEADER_SIZE, p + total), static_cast<std::uint32_t>(data.size())};
    LocalFree(block);
    return s;
}

// The outcome of a whole read, in ZipToByte's terms: "ok" or the code it
// logs, "Data error(-3)" and the like.
std::string Code(int rc) {
    return std::string(ZlibCodeName(rc)) + "(" + std::to_string(rc) + ")";
}

std::string ThroughZipToByte(const Stream& s, const Bytes& data) {
    Bytes block(ZIP_BLOCK_HEADER_SIZE);
    const std::uint32_t packed = static_cast<std::uint32_t>(s.packed.size());
    for (int i = 0; i < 4; ++i) {
        block[4 + i] = static_cast<std::uint8_t>(s.size >> (8 * i));
        block[8 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
    }
    block.insert(block.end(), s.packed.begin(), s.packed.end());
    testing_support::log_capture log;
    std::uint32_t size = 0;
    void* out = ZipToByte(block.data(), block.size(), &size);
    if (out) {
        const auto* p = static_cast<const std::uint8_t*>(out);
        const bool same = Bytes(p, p + size) == data;
        LocalFree(out);
        return same ? "ok" : "ok, but other bytes";
    }
    const std::string text = log.text();
    const std::string mark = "ZipToByte:_CZip::flush: error. ";
    const std::size_t at = text.find(mark);
    if (at == std::string::npos)
        return "failed without its line";
    return text.substr(at + mark.size(), text.find('\r', at) - at - mark.size());
}

// The stream fed to _CZip seven bytes at a time, then finished; its outcome
// judged as ZipToByte judges its one call: the stream must end and have
// given exactly the claimed size. The destination has room for one byte
// more, so that the stream runs until it shows what it holds.
std::string ThroughStreaming(const Stream& s, const Bytes& data) {
    _CZip zip(PAK_READ_CHUNK);
    if (zip.BeginInflate() != Z_OK)
        return "no stream";
    Bytes out(s.size + 1);
    const auto room = static_cast<std::uint32_t>(out.size());
    std::uint32_t delivered = 0;
    int rc = Z_OK;
    for (std::size_t at = 0; at < s.packed.size() && (rc == Z_OK || rc == Z_BUF_ERROR); at += 7) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(7, s.packed.size() - at));
        rc = zip.InflateChunk(s.packed.data() + at, n, out.data(), room, &delivered);
    }
    if (rc == Z_OK || rc == Z_BUF_ERROR)
        rc = zip.InflateFinish(out.data(), room, &delivered);
    if (delivered > s.size)
        return Code(Z_BUF_ERROR);  // more than claimed: a one-call inflate runs out of room
    if (rc == Z_STREAM_END) {
        if (delivered < s.size)
            return Code(Z_DATA_ERROR);  // ended early
        out.pop_back();
        return out == data ? "ok" : "ok, but other bytes";
    }
    return Code(rc < 0 && rc != Z_BUF_ERROR ? rc : Z_BUF_ERROR);
}

// The stream as the only entry "e.bin" of an archive, read whole through
// ReadPakEntry: "ok" or the reason it logs.
std::string ThroughArchive(const Stream& s, const Bytes& data) {
    PakWriter writer;
    EXPECT_TRUE(writer.AddFile(u"e.bin", pak_testing::ToBytes("placeholder"), 1));
    pak_testing::PakParts parts = pak_testing::Split(pak_testing::Build(writer));
    parts.data = s.packed;
    pak_testing::EditRecord(parts.index, "e.bin", [&](PakEntry& e) {
        e.size = s.size;
        e.packed_size = static_cast<std::uint32_t>(s.packed.size());
    });
    pak_testing::ProgramFolder folder;
    if (OpenPakArchive(folder.Write("e.pak", pak_testing::Join(parts, true)), nullptr) != 1)
        return "not mounted";
    testing_support::log_capture log;
    Bytes out(s.size);
    std::uint32_t got = 0;
    if (ReadPakEntry(u"e.bin", out.data(), s.size, &got) == 1)
        return got == s.size && out == data ? "ok" : "ok, but other bytes";
    const std::string text = log.text();
    const std::string mark = "cannot be read: ";
    const std::size_t at = text.find(mark);
    if (at == std::string::npos)
        return "failed without its line";
    return text.substr(at + mark.size(), text.find('\r', at) - at - mark.size());
}

struct Case {
    const char* what;
    Stream stream;
    Bytes data;         // what a good read gives
    const char* code;   // ZipToByte's and the streaming inflater's outcome
    const char* entry;  // the archive entry's outcome
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.what;
}

std::vector<Case> Cases() {
    const Bytes text = pak_testing::Compressible(20'000, 3);
    const Stream good = Deflated(text);
    const Bytes noise = pak_testing::Noise(70'000, 5);  // stored blocks
    const Stream stored = Deflated(noise);
    std::vector<Case> cases;
    const auto add = [&](const char* what, Stream s, const Bytes& data, const char* code,
                         const char* entry) {
        cases.push_back({what, std::move(s), data, code, entry});
    };

    add("intact", good, text, "ok", "ok");
    add("intact stored blocks", stored, noise, "ok", "ok");
    add("empty data", Deflated({}), {}, "ok", "ok");
    {
        Stream s = good;
        s.packed.push_back(0x5A);
        s.packed.push_back(0xA5);
        add("bytes after the end of the stream", s, text, "ok", "ok");
    }
    {
        Stream s = good;
        s.packed.resize(s.packed.size() / 2);
        add("cut to half", s, text, "Buf error(-5)",
            "its packed data ends before its size is reached");
    }
    {
        Stream s = stored;
        s.packed.resize(s.packed.size() - 1);
        add("stored blocks cut by one byte", s, noise, "Buf error(-5)",
            "its packed data ends before its size is reached");
    }
    {
        Stream s = good;
        s.packed.resize(1);
        s.size = 1000;  // as much as one byte could hold
        add("only the first byte", s, Bytes(text.begin(), text.begin() + 1000), "Buf error(-5)",
            "its packed data ends before its size is reached");
    }
    {
        Stream s = good;
        s.packed[0] |= 0x06;  // block type 3 does not exist
        add("a block of an invalid type", s, text, "Data error(-3)",
            "its data does not inflate (Data error)");
    }
    {
        // A stored block whose length and its complement disagree.
        Stream s{{0x01, 0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'}, 5};
        add("stored block lengths that disagree", s, pak_testing::ToBytes("hello"),
            "Data error(-3)", "its data does not inflate (Data error)");
    }
    {
        Stream s = good;
        ++s.size;
        add("claims one byte more than it holds", s, text, "Data error(-3)",
            "its data inflates to fewer bytes than its size");
    }
    {
        Stream s = good;
        --s.size;
        Bytes shorter(text.begin(), text.end() - 1);
        // An entry's read stops once it has its size, as zlib's chunked read
        // always did; a zipped block must end exactly.
        add("claims one byte less than it holds", s, shorter, "Buf error(-5)", "ok");
    }
    {
        Stream s = stored;
        for (std::size_t i = 40'000; i < 40'010; ++i)
            s.packed[i] ^= 0xFF;  // inside a stored block: other bytes, no error
        Bytes changed = noise;
        add("stored bytes changed", s, changed, "ok, but other bytes", "ok, but other bytes");
    }
    return cases;
}

class InflateWholeMatchesStreaming : public ::testing::TestWithParam<Case> {};

TEST_P(InflateWholeMatchesStreaming, ForEveryStream) {
    const Case& c = GetParam();
    EXPECT_EQ(ThroughZipToByte(c.stream, c.data), c.code);
    EXPECT_EQ(ThroughStreaming(c.stream, c.data), c.code);
    EXPECT_EQ(ThroughArchive(c.stream, c.data), c.entry);
    // The whole-buffer inflater alone takes exactly the good ones.
    Bytes out(c.stream.size);
    const bool whole = InflateWhole(c.stream.packed, out.data(), out.size());
    EXPECT_EQ(whole, std::string(c.code).starts_with("ok"));
    if (whole && std::string(c.code) == "ok") {
        EXPECT_EQ(out, c.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, InflateWholeMatchesStreaming, ::testing::ValuesIn(Cases()));

}  // namespace
