#pragma once

// Compares a committed fixture file with the bytes our writers make today.
// With the environment variable `write_variable` set, the fixture is written
// first (how fixtures are made and refreshed).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testing_support {

inline void check_committed_file(const std::filesystem::path& path,
                                 const std::vector<std::uint8_t>& expected,
                                 const char* write_variable) {
    if (std::getenv(write_variable) != nullptr) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(expected.data()),
                  static_cast<std::streamsize>(expected.size()));
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<std::uint8_t> committed((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, expected) << path;
}

}  // namespace testing_support
