#pragma once

// Fixtures for the file-layer tests: a temporary program folder with its
// language, the kind tables built, loose files and mounted archives made by
// our own writers, and the log lines written meanwhile.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pak_fixture.h"

namespace file_testing {

// UTF-16 to UTF-8, for readable failures.
std::string Utf8(std::u16string_view text);

// Points the log at a file of its own while it lives.
class LogLines {
public:
    LogLines();
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // The lines written so far, as UTF-8.
    std::vector<std::string> Lines() const;

private:
    testing_support::temp_dir dir_;
};

// A program folder whose current language is `language_tag`, with the file
// kinds built ("VelmarchWorks\orbelle_4") and no archive mounted.
class FileTree {
public:
    explicit FileTree(std::string_view language_tag = "ja-JP");
    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    // The program folder in Windows form, ending with '\'.
    std::u16string Program() const { return program_.Windows(); }
    const std::filesystem::path& Path() const { return program_.Path(); }

    // Writes a loose file ('/' between components), creating folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    void MakeFolder(const std::string& relative) const;
    void Remove(const std::string& relative) const;

    // Writes the archive `name` holding `entries` ({'\'-separated path,
    // bytes}) into the program folder and mounts it.
    void MountArchive(const std::string& name,
                      const std::vector<std::pair<std::u16string, std::string>>& entries) const;

private:
    pak_testing::ProgramFolder program_;
};

}  // namespace file_testing
