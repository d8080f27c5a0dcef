/*
 * Gives a test a program folder to fill with loose files and archives, and a log file to read
 * back. The path cache is cleared after each change on disk, since a lookup remembered from before
 * could miss a new file or find a removed one. LogLines points the log at its own file, and Lines
 * reads that file again at each call.
 */
#include "support/file_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files/file_kinds.h"
#include "base/files/pak_archive.h"
#include "base/files/pak_writer.h"
#include "base/log.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "support/utf16_log.h"

namespace file_testing {

// Text that cannot be converted becomes a fixed mark, so it shows up in a comparison instead of
// stopping the test.
std::string Utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text).value_or("<bad text>");
}

LogLines::LogLines() {
    SetLogFilePath(platform::from_native((dir_.path() / "test.log").string()));
    LogEnabled = 1;
}

LogLines::~LogLines() {
    SetLogFilePath(u"");
    LogEnabled = 1;
}

std::vector<std::string> LogLines::Lines() const {
    const testing_support::utf16_log log =
        testing_support::read_utf16_log(dir_.path() / "test.log");
    std::vector<std::string> lines;
    for (const std::u16string& line : testing_support::split_crlf_lines(log.text))
        lines.push_back(Utf8(line));
    return lines;
}

FileTree::FileTree(std::string_view language_tag) : program_(language_tag) {
    InitFileKindTables(u"VelmarchWorks\\orbelle_4");
    platform::invalidate_path_cache();
}

FileTree::~FileTree() {
    platform::invalidate_path_cache();
}

void FileTree::Write(const std::string& relative, const std::string& bytes) const {
    program_.Write(relative, pak_testing::Bytes(bytes.begin(), bytes.end()));
    platform::invalidate_path_cache();
}

void FileTree::MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(program_.Path() / relative);
    platform::invalidate_path_cache();
}

void FileTree::Remove(const std::string& relative) const {
    // remove_all takes a file or a folder with all its contents, and a path that does not exist is
    // no error.
    std::filesystem::remove_all(program_.Path() / relative);
    platform::invalidate_path_cache();
}

void FileTree::MountArchive(
    const std::string& name,
    const std::vector<std::pair<std::u16string, std::string>>& entries) const {
    PakWriter writer;
    for (const auto& [path, bytes] : entries) {
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        ASSERT_TRUE(writer.AddFile(path, data, 0x01D0000000000000ull)) << Utf8(path);
    }
    const std::u16string archive = pak_testing::WindowsPath(program_.Path() / name);
    ASSERT_TRUE(writer.WriteFile(archive));
    // WriteFile has just put a new file on disk, so the cache is cleared before the archive is
    // opened by its path.
    platform::invalidate_path_cache();
    ASSERT_EQ(OpenPakArchive(archive, nullptr), 1);
}

}  // namespace file_testing
