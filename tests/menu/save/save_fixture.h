#pragma once

// The save tests' fixture: the documents folder in a temporary folder with
// the file kinds built, so that "save\save%03d" files land in
// <temp>/VelmarchWorks/orbelle_4/save; small BMP images and save images made
// by our own writers.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_kinds.h"
#include "platform/image_writers.h"
#include "platform/path.h"
#include "support/documents_folder.h"

namespace save_testing {

using Bytes = std::vector<std::uint8_t>;

// A 24-bit BMP of `width` x `height` whose pixel (x, y) is
// 0xFF000000 | x << 16 | y << 8 | seed.
inline Bytes MakeBmp(std::uint32_t width, std::uint32_t height, std::uint8_t seed = 0) {
    std::vector<std::uint32_t> argb(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            argb[std::size_t{y} * width + x] =
                0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | seed;
    Bytes out;
    platform::encode_bmp(width, height, argb, true, &out);
    return out;
}

inline std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

inline void PutU32At(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void AppendU32(Bytes& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Points the documents folder at a temporary folder while it lives.
class SaveFolderTest : public ::testing::Test {
protected:
    std::filesystem::path Folder() const { return documents_.save_folder(); }
    // A file of the save folder by its name ("save001.dat").
    std::filesystem::path File(const std::string& name) const { return Folder() / name; }
    bool Has(const std::string& name) const { return std::filesystem::exists(File(name)); }
    Bytes Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const Bytes& bytes) const {
        std::filesystem::create_directories(Folder());
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        platform::invalidate_path_cache();
    }
    // The names of the files in the save folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        if (std::filesystem::exists(Folder()))
            for (const auto& entry : std::filesystem::directory_iterator(Folder()))
                out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    testing_support::documents_folder documents_;
};

}  // namespace save_testing
