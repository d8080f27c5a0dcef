#pragma once

// The .x fixtures of the model tests: readable text files under fixtures/,
// and the binary and compressed forms our own writers make of them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/model/x_file.h"
#include "device/model/x_file_writer.h"
#include "support/source_tree.h"

namespace x_fixtures {

inline std::filesystem::path FixturePath(const std::string& name) {
    return testing_support::test_source_dir() / "device" / "fixtures" / name;
}

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// A reader that knows the standard templates.
inline XFile& StandardReader() {
    static XFile* file = [] {
        auto* f = new XFile();
        f->RegisterStandardTemplates();
        return f;
    }();
    return *file;
}

inline std::unique_ptr<XFileDocument> Open(const void* data, std::size_t size,
                                           XFileError* error = nullptr) {
    std::unique_ptr<XFileDocument> doc;
    StandardReader().Open(data, size, &doc, error);
    return doc;
}

// The binary form of a text file, written by our own writer.
inline std::vector<std::uint8_t> BinaryOf(const std::string& text) {
    XFileError error;
    const auto doc = Open(text.data(), text.size(), &error);
    EXPECT_TRUE(doc) << error.text;
    std::vector<std::uint8_t> out;
    if (doc) {
        EXPECT_EQ(XWriteBinary(*doc, &out), S_OK);
    }
    return out;
}

}  // namespace x_fixtures
