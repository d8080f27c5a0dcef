#pragma once

// The fuzz targets the seed replayer (fuzz/seed_main.cpp) holds, by name.
// fuzz/CMakeLists.txt writes the table: it compiles each target's file with
// its entry points renamed after the target.

#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz_support {

struct SeedTarget {
    const char* name;  // the target's file name without "_fuzz.cpp"
    int (*test_one_input)(const std::uint8_t* data, std::size_t size);
    // Its one-time set-up; null when the target needs none.
    int (*initialize)(int* argc, char*** argv);
};

// Every target, in the order of the build's list.
std::span<const SeedTarget> SeedTargets();

}  // namespace fuzz_support
