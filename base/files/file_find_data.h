#pragma once

// What a file lookup found: a loose file or an entry of a packed archive.

#include <cstdint>
#include <string>

class PakMap;

struct FileFindData {
    std::u16string name;  // archives: the entry's upper-cased name
    std::uint64_t size = 0;
    std::uint64_t last_write_time = 0;  // FILETIME: 100 ns units since 1601
    std::u16string pattern;             // the last component searched for
    // Archives: the folder map of the found entry and its position there.
    const PakMap* folder = nullptr;
    std::uint32_t node = 0;
};
