#pragma once

// Writes packed archives in exactly the form the archive reader reads
// (base/pak_format.h): used by the developer tool, the build of the game data
// and the tests' fixtures.
//
//   PakWriter writer;                        // UTF-8 names
//   writer.AddFile(u"bmp\\title.png", bytes, time);
//   writer.WriteFile(u"\\out\\data.pak");
//
// Entries keep the order in which they were first named: a folder's children
// in the order they were added, each folder where its first entry put it.
// Each file is deflated when it is added; the packed data stays in memory
// until the archive is written.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class PakWriter {
public:
    // `names_code_page`: 65001 writes the names flag 1 and UTF-8 names; any
    // other code page writes the flag 0 and names in that code page (the
    // reader's thread ANSI code page must then be the same). `level`: zlib's
    // compression level, -1 its default.
    explicit PakWriter(unsigned names_code_page = 65001, int level = -1);
    ~PakWriter();
    PakWriter(const PakWriter&) = delete;
    PakWriter& operator=(const PakWriter&) = delete;

    // Adds a file at `path` ('\' between components, no leading '\'); folders
    // on the way are created with time 0 unless added before. False, with
    // nothing added, when the path is empty or has an empty component, a
    // name does not convert to the names' code page, the path runs through a
    // file, the file exists already, or the data is 4 GiB or more.
    bool AddFile(std::u16string_view path, std::span<const std::uint8_t> data,
                 std::uint64_t last_write_time);
    // Adds a folder (and those on the way); adding an existing folder sets its
    // time. False as for AddFile.
    bool AddFolder(std::u16string_view path, std::uint64_t last_write_time);

    // The whole archive; nullopt when an index size passes 32 bits.
    std::optional<std::vector<std::uint8_t>> Build() const;
    // Builds and writes the archive to `path` (Windows form), replacing a file
    // that is there. False, with the platform's last error, on failure.
    bool WriteFile(std::u16string_view path) const;

private:
    struct Node;
    Node* Walk(std::u16string_view path, bool last_is_folder, bool* created);
    // Pre-order: each entry's record and name into the index, each file's
    // data into the data area.
    static void Emit(const Node& node, std::vector<std::uint8_t>& index,
                     std::vector<std::uint8_t>& data);

    unsigned code_page_;
    int level_;
    std::unique_ptr<Node> root_;
};
