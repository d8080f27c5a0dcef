#pragma once

// The packed archive file ("*.pak"), little-endian throughout:
//
//   header, 16 bytes at offset 0
//     0  4   magic 'P' 'A' 'K' 0
//     4  u16 header size: offset of the block from the start of the file
//     6  u16 reserved
//     8  u16 names flag: 0 names in the ANSI code page, otherwise UTF-8
//     10 u16 must be 0; any other value rejects the archive
//     12 u32 reserved
//   block, 24 bytes at offset header size
//     0  u32 index offset from the start of the block (24: right after it)
//     4  u32 reserved
//     8  u32 root entry count
//     12 u32 unpacked index size
//     16 u32 packed index size
//     20 u32 reserved
//   packed index at header size + index offset: a raw deflate stream
//   data area right after the packed index; entry data offsets count from it
//
// The unpacked index is a pre-order tree of entries, each a 52-byte record
// followed by its NUL-terminated name (no path); a folder's children follow
// it at once, their number in the folder's size field:
//     0  u64 data offset     8  u64 size (files: bytes; folders: child count)
//     16 u32 packed size     20 u32 reserved    24 u32 attributes (0x10 folder)
//     28 16 bytes reserved   44 u64 last write time (FILETIME)
//
// Records are read and written field by field through byte copies, never by
// casting the bytes to a structure.

#include <array>
#include <cstdint>

inline constexpr std::uint32_t PAK_HEADER_SIZE = 16;
inline constexpr std::uint32_t PAK_BLOCK_SIZE = 24;
inline constexpr std::uint32_t PAK_ENTRY_SIZE = 52;
inline constexpr std::uint32_t PAK_DIRECTORY_ATTRIBUTE = 0x10;
// Entry data is read, and index data inflated, in pieces of this size.
inline constexpr std::uint32_t PAK_READ_CHUNK = 65536;

struct PakHeader {
    std::array<std::uint8_t, 4> magic = {'P', 'A', 'K', 0};
    std::uint16_t header_size = PAK_HEADER_SIZE;
    std::uint16_t reserved = 0;
    std::uint16_t names_flag = 0;
    std::uint16_t must_be_zero = 0;
    std::uint32_t reserved2 = 0;

    // "PAK" followed by a zero byte.
    bool HasMagic() const;
};

struct PakBlock {
    std::uint32_t index_offset = PAK_BLOCK_SIZE;
    std::uint32_t reserved = 0;
    std::uint32_t root_count = 0;
    std::uint32_t unpacked_index_size = 0;
    std::uint32_t packed_index_size = 0;
    std::uint32_t reserved2 = 0;
};

struct PakEntry {
    std::uint64_t data_offset = 0;
    std::uint64_t size = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t reserved = 0;
    std::uint32_t attributes = 0;
    std::array<std::uint8_t, 16> reserved2 = {};
    std::uint64_t last_write_time = 0;

    bool IsFolder() const { return (attributes & PAK_DIRECTORY_ATTRIBUTE) != 0; }
    // A folder's number of children: the low 32 bits of its size.
    std::uint32_t ChildCount() const { return static_cast<std::uint32_t>(size); }
};

// Each reads or writes exactly the record's size at `p`.
PakHeader ReadPakHeader(const std::uint8_t* p);
void WritePakHeader(const PakHeader& header, std::uint8_t* p);
PakBlock ReadPakBlock(const std::uint8_t* p);
void WritePakBlock(const PakBlock& block, std::uint8_t* p);
PakEntry ReadPakEntryRecord(const std::uint8_t* p);
void WritePakEntryRecord(const PakEntry& entry, std::uint8_t* p);
