/*
 * Checks the CRC-32 functions against known values, then checks that a split input and the
 * 128-byte variant agree with a single general call.
 */
#include "base/crc32.h"

#include <array>
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

namespace crc32_test {

namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TEST(Crc32, OneHundredTwentyEightZeroBytes) {
    const std::array<std::uint8_t, 128> zeros{};
    EXPECT_EQ(Crc32Of128(zeros), 0xC2A8FA9Du);
}

TEST(Crc32, StandardCheckValues) {
    EXPECT_EQ(Crc32(Bytes("")), 0x00000000u);
    EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32(Bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(Crc32, ContinuingEqualsOneCall) {
    const std::string_view text = "The quick brown fox jumps over the lazy dog";
    const std::uint32_t first = Crc32(Bytes(text.substr(0, 10)));
    // The finished checksum of the first ten bytes goes in unchanged as the start value for the
    // rest.
    EXPECT_EQ(Crc32(Bytes(text.substr(10)), first), Crc32(Bytes(text)));
}

TEST(Crc32, BlockOf128DependsOnEveryByte) {
    std::array<std::uint8_t, 128> block{};
    const std::uint32_t zero = Crc32Of128(block);
    // Changing the last byte exposes a loop that ends before byte 128.
    block[127] = 1;
    EXPECT_NE(Crc32Of128(block), zero);
    EXPECT_EQ(Crc32Of128(block), Crc32(block));
}

}  // namespace crc32_test
