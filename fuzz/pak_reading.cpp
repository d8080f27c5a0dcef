#include "fuzz/pak_reading.h"

#include <string>
#include <vector>

#include "base/files/file_find_data.h"
#include "base/files/pak_archive.h"
#include "base/files/pak_archive_testing.h"
#include "base/files/pak_file.h"
#include "base/store/cfile.h"
#include "fuzz/fuzz_support.h"
#include "platform/codepage.h"
#include "platform/win32_types.h"

namespace fuzz_support {

namespace {

// Entries are read into a buffer of at most this size; the reader is asked
// for no more, whatever the index claims.
constexpr std::uint32_t kReadCap = 1u << 20;

// The paths of the index's entries, relative to the program folder.
std::vector<std::u16string> ListPaths(const std::u16string& path) {
    std::vector<std::u16string> paths;
    _CFile file;
    PakFileIndex index;
    if (!file.open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0) ||
        !ReadPakFileIndex(file, &index))
        return paths;
    const unsigned code_page = index.header.names_flag ? platform::CP_UTF8 : 1252;
    std::vector<std::u16string> folders;
    WalkPakIndex(index.index, index.block.root_count, [&](const PakIndexItem& item) {
        folders.resize(item.depth);
        const std::u16string name = platform::to_utf16(code_page, item.name).value_or(u"?");
        std::u16string full;
        for (const std::u16string& f : folders)
            full += f + u"\\";
        full += name;
        if (item.entry.IsFolder())
            folders.push_back(name);
        if (paths.size() < 64)
            paths.push_back(full);
    });
    return paths;
}

}  // namespace

void MountAndReadArchive(std::span<const std::uint8_t> archive) {
    WriteWorkFile("fuzz.pak", archive);
    const std::u16string path = WorkFolderWindows() + u"fuzz.pak";
    if (OpenPakArchive(path, nullptr) == 1) {
        std::vector<std::uint8_t> buffer;
        for (const std::u16string& entry : ListPaths(path)) {
            FileFindData find{};
            (void)FindPakEntry(&find, entry);
            std::uint32_t size = 0;
            if (ReadPakEntry(entry, nullptr, 0, &size) != 1)
                continue;
            // The whole entry (inflated in one call when it fits the cap),
            // then half of it (streamed through zlib).
            buffer.assign(size < kReadCap ? size : kReadCap, 0);
            const auto capacity = static_cast<std::uint32_t>(buffer.size());
            (void)ReadPakEntry(entry, buffer.data(), capacity, &size);
            (void)ReadPakEntry(entry, buffer.data(), capacity / 2, &size);
        }
        (void)FindPakEntry(nullptr, u"*");
        (void)FindPakEntry(nullptr, u"no-such-entry");
    }
    ResetPakArchivesForTesting();
}

}  // namespace fuzz_support
