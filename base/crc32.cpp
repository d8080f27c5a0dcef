/*
 * Computes CRC-32 one byte at a time from a 256-entry table built at compile time.
 */
#include "base/crc32.h"

#include <array>

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    // Undoes the final complement of an earlier call, so chaining resumes its register; the
    // default 0 becomes 0xFFFFFFFF.
    crc = ~crc;
    for (std::uint8_t b : bytes)
        crc = kTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t Crc32Of128(std::span<const std::uint8_t, 128> block) {
    return Crc32(block);
}
