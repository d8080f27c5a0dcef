#pragma once

// The standard reflected CRC-32 of IEEE 802.3 and zlib (polynomial
// 0xEDB88320, initial value 0xFFFFFFFF, final complement). Save files carry
// it over their 128-byte header block.

#include <cstdint>
#include <span>

// CRC-32 of `bytes`. Passing the result of an earlier call as `crc` continues
// it over more bytes: Crc32(b, Crc32(a)) equals the CRC of a followed by b.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// CRC-32 of exactly 128 bytes.
std::uint32_t Crc32Of128(std::span<const std::uint8_t, 128> block);
