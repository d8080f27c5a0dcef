/*
 * Checks a block format, a 12-byte header followed by a raw deflate stream, and the stream class
 * used for packing and unpacking. Zip and Unzip wrap ByteToZip and ZipToByte, copy the result into
 * a vector and free the returned memory, so the tests can edit blocks byte by byte. Refused blocks
 * are recognised by a null result, a size set to 0 and an error name in the captured log. The
 * later tests drive _CZip directly: BeginInflate first, then chunks, then InflateFinish, with one
 * running count of delivered bytes.
 */
#include "base/store/zip_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/codepage.h"
#include "platform/local_memory.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An xorshift generator that keeps the low byte of each state, so a seed repeats its bytes
// exactly. The seed must not be 0: the state would stay 0 and so would the output.
Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    std::uint32_t x = seed;
    for (std::uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

// Compressible data: a cycle of 251 bytes, raised by one every 997 bytes so that distant parts
// differ and a misplaced piece shows. For i = 1000 it is 7000 % 251 + 1 = 224; larger sums wrap at
// 256.
Bytes PatternBytes(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((i * 7) % 251 + i / 997);
    return out;
}

// A zipped block as an owned vector of its used bytes.
Bytes Zip(const Bytes& data, int level = -1) {
    // The total counts header and stream together.
    std::uint32_t total = 0;
    void* block = ByteToZip(level, data.data(), static_cast<std::uint32_t>(data.size()), &total);
    EXPECT_NE(block, nullptr);
    if (!block)
        return {};
    const auto* p = static_cast<const std::uint8_t*>(block);
    Bytes out(p, p + total);
    // The caller owns the returned block and must release it with LocalFree, here after the bytes
    // are copied out.
    LocalFree(block);
    return out;
}

// ZipToByte into an owned vector; false when it fails.
bool Unzip(const Bytes& block, Bytes* out) {
    // Starts at a value other than 0, so a failing call that leaves the size untouched is noticed
    // below.
    std::uint32_t size = 12345;
    void* data = ZipToByte(block.data(), block.size(), &size);
    // Null means failure and nothing else: a block of no data must give a pointer and size 0, or
    // the empty-input test would read it as an error.
    if (!data) {
        EXPECT_EQ(size, 0u);
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->assign(p, p + size);
    LocalFree(data);
    return true;
}

// Reads low byte first: 40 42 0F 00 is 1,000,000. The top byte is made unsigned before the shift
// because a value of 0x80 or more would not fit a signed int. Four bytes must exist at the
// position.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The counterpart of U32At. When the room is missing it records a failure and writes nothing;
// ADD_FAILURE doesn't end the test, so the return is needed.
void PutU32At(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) {
        ADD_FAILURE() << "no room for 4 bytes at " << at;
        return;
    }
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// 12 header bytes plus the two bytes that deflate needs for an empty stream.
TEST(ZippedBlock, EmptyInputGivesAFourteenByteBlockThatUnzipsToNothing) {
    const Bytes block = Zip({});
    ASSERT_EQ(block.size(), 14u);
    const Bytes header(block.begin(), block.begin() + 12);
    // Mark and version fill the first four bytes, then come the unpacked size 0 and the stream
    // length 2, both low byte first.
    EXPECT_EQ(header, (Bytes{0x5A, 0x46, 0x01, 0x00, 0, 0, 0, 0, 0x02, 0, 0, 0}));
    // Filled beforehand, so the test sees that unzipping replaces the old content.
    Bytes out{1, 2, 3};
    ASSERT_TRUE(Unzip(block, &out));
    EXPECT_TRUE(out.empty());
}

TEST(ZippedBlock, RandomMegabyteRoundTrips) {
    // Random bytes hardly compress, so the stream is about as long as the input.
    const Bytes data = RandomBytes(1'000'000, 0x1234567);
    const Bytes block = Zip(data);
    EXPECT_EQ(U32At(block, 4), 1'000'000u);
    // The stored length covers the stream alone, hence the 12 for the header.
    EXPECT_EQ(U32At(block, 8) + 12, block.size());
    Bytes out;
    ASSERT_TRUE(Unzip(block, &out));
    EXPECT_EQ(out, data);
}

// -1 is zlib's default level and 0 stores without compressing. A stored deflate block holds at
// most 65,535 bytes, so 70,000 bytes at level 0 need more than one.
TEST(ZippedBlock, EveryLevelRoundTrips) {
    const Bytes data = PatternBytes(70'000);
    for (int level : {-1, 0, 1, 6, 9}) {
        SCOPED_TRACE(level);
        const Bytes block = Zip(data, level);
        Bytes out;
        ASSERT_TRUE(Unzip(block, &out));
        EXPECT_EQ(out, data);
    }
}

// Bytes 0 to 2 are overwritten and the result must not change: unzipping relies on the two sizes
// and the stream, not on the mark.
TEST(ZippedBlock, WrongMarkOrVersionIsStillInflated) {
    const Bytes data = PatternBytes(5000);
    Bytes block = Zip(data);
    block[0] = 'X';
    block[1] = 'Y';
    block[2] = 7;
    Bytes out;
    ASSERT_TRUE(Unzip(block, &out));
    EXPECT_EQ(out, data);
}

TEST(ZippedBlock, CorruptStreamFailsWithDataError) {
    // The capture has to exist before the failing call, or the message would be missed.
    testing_support::log_capture log;
    Bytes block = Zip(PatternBytes(5000));
    // Byte 12 is the first of the stream. Deflate reads from the low bit: 0xFF gives the final
    // flag 1, then the two type bits 11.
    block[12] = 0xFF;  // block type 3 does not exist
    Bytes out;
    EXPECT_FALSE(Unzip(block, &out));
    EXPECT_NE(log.text().find("ZipToByte:_CZip::flush: error. Data error(-3)"), std::string::npos)
        << log.text();
}

// The header is not trusted: a block must hold its whole stream, and the
// stream must give exactly the size the header claims.
TEST(ZippedBlock, BlocksThatDisagreeWithTheirHeaderAreRefused) {
    const Bytes data = PatternBytes(20'000);
    const Bytes good = Zip(data);
    struct Case {
        const char* what;
        Bytes block;
        const char* logged;
    };
    std::vector<Case> cases;
    // One byte short of a whole header, so the sizes can't be read in full.
    cases.push_back(
        {"shorter than a header", Bytes(good.begin(), good.begin() + 11), "Data error(-3)"});
    // The header still states the full stream length, one byte more than the block holds.
    cases.push_back({"stream cut off by the block's end", Bytes(good.begin(), good.end() - 1),
                     "Data error(-3)"});
    {
        Bytes b = good;
        PutU32At(b, 8, U32At(b, 8) / 2);  // header and block agree; the stream stops halfway
        b.resize(12 + U32At(b, 8));
        cases.push_back({"stream ends before its end", b, "Buf error(-5)"});
    }
    {
        // The stream ends after 20,000 bytes while the header asks for 20,001.
        Bytes b = good;
        PutU32At(b, 4, U32At(b, 4) + 1);
        cases.push_back({"header claims one byte more", b, "Data error(-3)"});
    }
    {
        // The claimed 19,999 bytes are full while the stream still has one to give.
        Bytes b = good;
        PutU32At(b, 4, U32At(b, 4) - 1);
        cases.push_back({"header claims one byte less", b, "Buf error(-5)"});
    }
    {
        // Deflate expands by roughly 1000 to 1 at best, so a stream made from 20,000 bytes can't
        // come near 4 GB.
        Bytes b = good;
        PutU32At(b, 4, 0xFFFFFFFFu);
        cases.push_back({"claimed size no stream of this length can give", b, "Data error(-3)"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so a message from an earlier one can't satisfy the
        // search.
        testing_support::log_capture log;
        Bytes out;
        EXPECT_FALSE(Unzip(c.block, &out));
        EXPECT_NE(log.text().find(std::string("ZipToByte:_CZip::flush: error. ") + c.logged),
                  std::string::npos)
            << log.text();
    }
}

// The stream length in the header marks the end, so a buffer may be longer than its block, though
// not shorter.
TEST(ZippedBlock, TrailingBytesAfterTheBlockAreIgnored) {
    const Bytes data = PatternBytes(3000);
    Bytes block = Zip(data);
    block.insert(block.end(), {9, 9, 9, 9});
    Bytes out;
    ASSERT_TRUE(Unzip(block, &out));
    EXPECT_EQ(out, data);
}

// zlib's levels run from -1 to 9, so 10 is the first one refused. The total starts at 99 to show
// that failure sets it to 0.
TEST(ZippedBlock, BadLevelFailsWithStreamError) {
    testing_support::log_capture log;
    const std::uint8_t byte = 1;
    std::uint32_t total = 99;
    EXPECT_EQ(ByteToZip(10, &byte, 1, &total), nullptr);
    EXPECT_EQ(total, 0u);
    EXPECT_NE(log.text().find("ByteToZip:_CZip::flush: error. Stream error(-2)"), std::string::npos)
        << log.text();
}

// Codes outside -6 to 2 are named by sign: -7 is an unknown error, 3 an unknown ok.
TEST(ZippedBlock, CodeNames) {
    const std::pair<int, const char*> cases[] = {
        {-6, "Version error"}, {-5, "Buf error"},     {-4, "Mem error"}, {-3, "Data error"},
        {-2, "Stream error"},  {-1, "Errno"},         {0, "Ok"},         {1, "Stream end"},
        {2, "Need dict"},      {-7, "Unknown error"}, {3, "Unknown ok"}};
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(ZlibCodeName(code), name) << code;
}

// flush needs a stream begun earlier. Without one it returns -1, sets the count to 0 and leaves a
// message for the caller.
TEST(ZipStream, CallWithoutAStreamAsksForOneFirst) {
    _CZip zip;
    std::uint32_t produced = 7;
    EXPECT_EQ(zip.flush(0, &produced), -1);
    EXPECT_EQ(produced, 0u);
    EXPECT_STREQ(zip.Message(), "Call deflate/inflate first.");
}

// The first argument is how many pending bytes to drop, and the new bytes go on the end: abcdef
// less 2 plus gh is cdefgh. Dropping 7 of 6 is refused as a whole, so ij isn't added either.
TEST(ZipStream, ShiftInputDropsFromTheFrontAndAppends) {
    _CZip zip(0);
    EXPECT_EQ(zip.OutputBufferSize(), 0u);
    ASSERT_TRUE(zip.ShiftInput(0, "abcdef", 6));
    ASSERT_TRUE(zip.ShiftInput(2, "gh", 2));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zip.PendingData()), zip.PendingSize()),
              "cdefgh");
    EXPECT_FALSE(zip.ShiftInput(7, "ij", 2));
    EXPECT_EQ(zip.PendingSize(), 6u);
    ASSERT_TRUE(zip.ShiftInput(6, nullptr, 0));
    EXPECT_EQ(zip.PendingSize(), 0u);
}

TEST(ZipStream, DefaultOutputBufferIs32768Bytes) {
    _CZip zip;
    EXPECT_EQ(zip.OutputBufferSize(), 32768u);
}

// The archive reader's way: chunks of packed data in, a destination of a
// given capacity out, through a 65,536-byte output buffer.
TEST(ZipStream, ChunkedInflateDeliversWhatTheDestinationWants) {
    const Bytes data = PatternBytes(300'000);
    const Bytes block = Zip(data);
    // _CZip works on the bare stream, so the header is cut off.
    const Bytes raw(block.begin() + 12, block.end());
    struct Case {
        std::size_t chunk;
        std::size_t capacity;
    };
    // Chunks range from single bytes to the whole stream. The capacities 100,000 and 1 make the
    // destination fill up long before the stream ends.
    const Case cases[] = {{1, data.size()},          {1000, data.size()}, {65536, data.size()},
                          {raw.size(), data.size()}, {777, 100'000},      {65536, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chunk " << c.chunk << " capacity " << c.capacity);
        _CZip zip(65536);
        ASSERT_EQ(zip.BeginInflate(), 0);
        Bytes dest(c.capacity);
        // Carried from call to call: the destination pointer never moves, so this count is what
        // tells each call where to continue.
        std::uint32_t delivered = 0;
        const auto cap = static_cast<std::uint32_t>(dest.size());
        for (std::size_t at = 0; at < raw.size(); at += c.chunk) {
            const std::size_t n = std::min(c.chunk, raw.size() - at);
            // Any code from 0 up is accepted, and chunks that arrive after the destination is full
            // must not turn into errors.
            ASSERT_GE(zip.InflateChunk(raw.data() + at, static_cast<std::uint32_t>(n), dest.data(),
                                       cap, &delivered),
                      0);
        }
        const int rc = zip.InflateFinish(dest.data(), cap, &delivered);
        // Reaching the stream's end, code 1, is required only when the destination can hold
        // everything; for a smaller one the code is left open.
        if (c.capacity == data.size()) {
            EXPECT_EQ(rc, 1);
        }
        // Holds for the small destinations too: they are filled to the last byte and no further.
        ASSERT_EQ(delivered, c.capacity);
        EXPECT_TRUE(std::equal(dest.begin(), dest.end(), data.begin()));
        EXPECT_LE(zip.PendingSize(), raw.size());
    }
}

}  // namespace
