#pragma once

// One packed archive read and checked on its own: its header, block and
// unpacked index, before it joins the process-wide tree (base/pak_archive.h)
// or is listed by the developer tool. Record layouts: base/pak_format.h.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/files/pak_format.h"

class _CFile;

// The index is believed only up to this many bytes, packed or unpacked
// (about four million entries), so a damaged header cannot ask for more.
inline constexpr std::uint32_t PAK_MAX_INDEX_SIZE = 256u << 20;

// Folders nest at most this deep (root entries are at depth 0). Game paths
// stay far below it; a deeper tree is damage, refused before the merged tree
// (whose folders hold one another) could grow without bound.
inline constexpr std::uint32_t PAK_MAX_DEPTH = 256;

struct PakFileIndex {
    PakHeader header;
    PakBlock block;
    std::uint64_t file_size = 0;
    // header size + index offset + packed index size: where entry data
    // offsets count from.
    std::uint64_t data_start = 0;
    std::vector<std::uint8_t> index;  // exactly the unpacked index size

    std::uint64_t DataAreaSize() const { return file_size - data_start; }
};

// Reads the archive open in `file` from its start. Refuses it when
//  - the magic is not "PAK" and a zero byte, or the must-be-0 field is not 0;
//  - the block, the packed index or the data area's start lie past the end of
//    the file, or an index size exceeds PAK_MAX_INDEX_SIZE;
//  - the index does not inflate completely to exactly its unpacked size;
//  - the tree does not pass CheckPakIndex.
// Entry data is not looked at: an entry whose data is damaged or lies past the
// end of the file fails only its own read (PakEntryDataProblem).
// False on any failure, with the file's last error set (ERROR_INVALID_DATA
// for content that is not an archive, or the failing call's error) and, when
// `reason` is given, a fixed English text saying what was wrong; `out` is
// then unspecified.
bool ReadPakFileIndex(_CFile& file, PakFileIndex* out, const char** reason = nullptr);

// One entry of an index walk. `name` points into the index (no terminator
// counted); `depth` is 0 for root entries.
struct PakIndexItem {
    PakEntry entry;
    std::string_view name;
    std::uint32_t depth = 0;
};

// Visits the entries of an unpacked index in order: the `root_count` root
// entries, each folder followed at once by its children. Stops and returns
// false at the first entry that is not whole inside `index` (record or
// terminated name) or a folder whose children would lie deeper than
// PAK_MAX_DEPTH; `reason` (may be null) then receives a fixed English text.
// Entries visited before that have been visited. Bytes after the last entry
// are ignored.
bool WalkPakIndex(std::span<const std::uint8_t> index, std::uint32_t root_count,
                  const std::function<void(const PakIndexItem&)>& visit,
                  const char** reason = nullptr);

// The whole tree checked without visiting.
bool CheckPakIndex(std::span<const std::uint8_t> index, std::uint32_t root_count,
                   const char** reason = nullptr);

// Why the data of the file entry `entry` cannot be read from a data area of
// `data_area_size` bytes (it lies past the area's end, or its size is more
// than its packed size can inflate to), as a fixed English text; null when
// nothing is wrong with it as far as sizes tell.
const char* PakEntryDataProblem(const PakEntry& entry, std::uint64_t data_area_size);
