/*
 * Puts a title test's input files on disk and reads back or plants the files of the save folder.
 * Tests derive from the fixture and call its helpers before and after the code under test. The
 * three writing helpers drop the path cache last, so a lookup made afterwards cannot rest on what
 * was on disk before the write.
 */
#pragma once

// The title tests' files: a program folder for the title's data files and
// pictures, a documents folder for the flag files, the log, and the data
// files written by our own writers.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/title_gallery.h"
#include "platform/path.h"
#include "support/documents_folder.h"
#include "support/file_tree.h"
#include "support/image_fixtures.h"
#include "support/log_capture.h"

namespace title_testing {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
inline void AppendU32(Bytes& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes NameFile(const std::vector<std::string>& entries) {
    return WriteTitleNameRecords(entries);
}

class TitleFilesTest : public ::testing::Test {
protected:
    // "data\<name>.dat" of the program folder.
    void WriteData(const std::string& name, const Bytes& bytes) {
        tree_.Write("data/" + name + ".dat", std::string(bytes.begin(), bytes.end()));
        platform::invalidate_path_cache();
    }
    // "bmp\title\<name>" as a one-colour PNG.
    void WritePicture(const std::string& name, std::uint32_t width, std::uint32_t height,
                      std::uint32_t argb) {
        const image_testing::Bytes bytes =
            image_testing::PngBytes(image_testing::Solid(width, height, argb), true);
        tree_.Write("bmp/title/" + name, std::string(bytes.begin(), bytes.end()));
        platform::invalidate_path_cache();
    }
    std::filesystem::path SaveFile(const std::string& name) const {
        return documents_.save_folder() / name;
    }
    bool Has(const std::string& name) const { return std::filesystem::exists(SaveFile(name)); }
    // A file that is missing reads as empty bytes, just like an empty one; Has tells the two
    // apart.
    Bytes Read(const std::string& name) const {
        std::ifstream in(SaveFile(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const Bytes& bytes) const {
        // The stream creates a file but not its folder, so the folder has to exist first.
        std::filesystem::create_directories(documents_.save_folder());
        std::ofstream out(SaveFile(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the bytes to disk before the cache is dropped and before a test goes on
        // to read them.
        out.close();
        platform::invalidate_path_cache();
    }

    file_testing::FileTree tree_{"en-US"};
    testing_support::documents_folder documents_;
    testing_support::log_capture log_;
};

}  // namespace title_testing
