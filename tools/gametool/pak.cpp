// gametool pak: packed archives ("*.pak").

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "base/files/pak_archive.h"
#include "base/files/pak_file.h"
#include "base/files/pak_tree.h"
#include "base/files/pak_writer.h"
#include "base/log.h"
#include "base/store/cfile.h"
#include "base/trans_code.h"
#include "command.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/win32_types.h"
#include "tools/gametool/game_files.h"

namespace gametool {
namespace {

namespace fs = std::filesystem;

// Creates, lists and reads packed archives, one handler for each verb of a self-registering topic.
// Packing walks a folder recursively, collects everything in a PakWriter and writes the archive at
// the end. Listing reads the archive's index and rebuilds the paths from the depth of its items.
// Reading one entry goes through the archive reader's own open, find and read calls, which have to
// run in that order and after the code page is set.
int pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int pak_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int cat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The order of the verbs matters: the handlers pass verbs[0], verbs[1] and verbs[2] to
// usage_error, so a verb inserted in front of another needs those indexes changed too.
const topic_t& pak_topic() {
    static const topic_t topic{
        "pak",
        "packed archives of game data (*.pak)",
        {{"pack", "FOLDER OUT.pak",
          "pack every file and folder under FOLDER into a new archive (UTF-8 names)", pack},
         {"list", "ARCHIVE.pak [--codepage N]",
          "print every entry: size, packed size and path, and why an entry's data cannot be "
          "read when its sizes tell; names of an archive without the UTF-8 flag are read in "
          "code page N (the ANSI code page, 1252, by default; 932 for Japanese names)",
          pak_list},
         {"cat", "ARCHIVE.pak NAME [--codepage N]",
          "write the entry NAME ('\\' or '/' between folders, without regard to case) of the "
          "archive to standard output, inflated as the game reads it; names without the UTF-8 "
          "flag are read in code page N",
          cat}}};
    return topic;
}

// FILETIME: 100-nanosecond units since 1601-01-01.
std::uint64_t ToFileTime(fs::file_time_type time) {
    // The distance from 1601 to 1970 in 100 ns units, so a file dated exactly 1970-01-01 00:00 UTC
    // gets the value 116444736000000000.
    constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000;
    // The epoch of file_clock is left to the implementation, so the time goes through the system
    // clock, which counts from 1970.
    const auto since_unix =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            std::chrono::file_clock::to_sys(time).time_since_epoch());
    const std::int64_t ticks = since_unix.count() + kUnixEpochIn100ns;
    // A time before 1601 becomes 0; cast directly to unsigned, a small negative count would turn
    // into a date far in the future.
    return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

// The state of one pack run, shared by all levels of the recursion. The counters grow as files are
// accepted by the writer, and folders are not counted.
struct Packer {
    PakWriter writer;
    fs::path skip;  // the archive being written, when it lies inside the folder
    std::ostream& err;
    std::uint64_t files = 0;
    // Sizes as read from disk, before any packing.
    std::uint64_t bytes = 0;

    // Adds the entries of `folder` under the archive path `prefix` (empty or
    // ending with '\'), in the order of their names compared without regard
    // to case, so an archive does not depend on the file system's order.
    bool AddFolder(const fs::path& folder, const std::u16string& prefix) {
        std::error_code ec;
        std::vector<std::pair<std::u16string, fs::directory_entry>> entries;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
            const auto name = platform::utf8_to_utf16(e.path().filename().string(), true);
            if (!name) {
                err << "gametool pak pack: \"" << e.path().string() << "\": name is not UTF-8\n";
                return false;
            }
            // The whole folder is gathered before anything is added, because directory_iterator
            // promises no order and the sort needs the full list.
            entries.emplace_back(*name, e);
        }
        // When the folder cannot be opened, the iterator starts out equal to the end and the loop
        // does not run, so the error is looked at here.
        if (ec) {
            err << "gametool pak pack: cannot list \"" << folder.string() << "\": " << ec.message()
                << "\n";
            return false;
        }
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            const std::u16string ka = PakUpperCase(a.first);
            const std::u16string kb = PakUpperCase(b.first);
            // Names that differ in case alone, such as "a.txt" and "A.TXT", have equal keys;
            // comparing the names themselves then still gives one fixed order.
            return ka != kb ? ka < kb : a.first < b.first;
        });
        for (const auto& [name, entry] : entries) {
            const std::u16string path = prefix + name;
            const std::string shown = entry.path().string();
            // Keeps an archive left by an earlier run from being packed into its own replacement.
            if (!skip.empty() && fs::equivalent(entry.path(), skip, ec))
                continue;
            const std::uint64_t time = ToFileTime(entry.last_write_time(ec));
            if (entry.is_directory(ec)) {
                // The folder's own entry goes in before its contents, and the backslash added here
                // keeps the prefix rule: "data" is passed down as "data\", so "a.txt" inside
                // becomes "data\a.txt". A failure deeper down prints its own line, followed by one
                // "cannot add folder" line for each enclosing folder.
                if (!writer.AddFolder(path, time) || !AddFolder(entry.path(), path + u'\\')) {
                    err << "gametool pak pack: cannot add folder \"" << shown << "\"\n";
                    return false;
                }
            } else if (entry.is_regular_file(ec)) {
                std::ifstream in(entry.path(), std::ios::binary);
                const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                                     std::istreambuf_iterator<char>());
                // The buffer iterators bypass the stream's own state flags, so what shows here is
                // a file that failed to open.
                if (!in.good() && !in.eof()) {
                    err << "gametool pak pack: cannot read \"" << shown
                        << "\": " << errno_words(errno) << "\n";
                    return false;
                }
                if (!writer.AddFile(path, data, time)) {
                    err << "gametool pak pack: cannot add \"" << shown
                        << "\" (a name clash without regard to case, or 4 GiB or more)\n";
                    return false;
                }
                // Counted after the writer has accepted the file, so the totals match what the
                // archive holds.
                ++files;
                bytes += data.size();
            }
        }
        return true;
    }
};

// Returns 0 once the archive is written and 1 when reading, adding or writing fails. The verb has
// no options, so the arguments are used as they come, without parse_arguments.
int pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2)
        return usage_error(pak_topic(), pak_topic().verbs[0], err);
    const fs::path folder = args[0];
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        err << "gametool pak pack: \"" << args[0] << "\" is not a folder\n";
        return 1;
    }
    Packer packer{PakWriter(), {}, err};
    // Set when the output file already exists, inside the folder or not; an archive elsewhere
    // matches no entry. A new one needs no skipping, as it is written after the walk.
    if (fs::exists(args[1], ec))
        packer.skip = args[1];
    // The empty prefix puts the contents of FOLDER at the root of the archive, without FOLDER's
    // own name. AddFolder has already printed the reason when it fails.
    if (!packer.AddFolder(folder, u""))
        return 1;
    // Writing starts after the whole tree has been collected, so a failed walk leaves an existing
    // archive as it was.
    if (!packer.writer.WriteFile(platform::from_native(args[1]))) {
        err << "gametool pak pack: cannot write \"" << args[1]
            << "\": " << error_words(platform::last_error()) << "\n";
        return 1;
    }
    out << "packed " << packer.files << " files, " << packer.bytes << " bytes, into \"" << args[1]
        << "\" (" << fs::file_size(args[1], ec) << " bytes)\n";
    return 0;
}

// Returns 0 even when entries are marked as damaged; 1 means that the archive could not be opened
// or its index not read.
int pak_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--codepage"}, "gametool pak list", parsed, err))
        return 2;
    if (parsed.positional.size() != 1)
        return usage_error(pak_topic(), pak_topic().verbs[1], err);
    // The platform's code page is the default, which --codepage may overwrite.
    unsigned ansi = platform::ansi_code_page();
    if (!code_page_option(parsed, "gametool pak list", &ansi, err))
        return 2;
    const std::string& shown = parsed.positional[0];
    _CFile file;
    PakFileIndex archive;
    if (!file.open(platform::from_native(shown), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                   FILE_FLAG_SEQUENTIAL_SCAN)) {
        err << "gametool pak list: cannot open \"" << shown
            << "\": " << error_words(file.last_error()) << "\n";
        return 1;
    }
    const char* reason = nullptr;
    if (!ReadPakFileIndex(file, &archive, &reason)) {
        err << "gametool pak list: \"" << shown << "\" is not a readable archive: " << reason;
        // ERROR_INVALID_DATA would add nothing to the reason already printed; another code, such
        // as a failed read, is put into words as well.
        if (file.last_error() != ERROR_INVALID_DATA)
            err << ": " << error_words(file.last_error());
        err << "\n";
        return 1;
    }
    // The archive's UTF-8 flag wins over --codepage, which counts for unflagged archives alone.
    const unsigned code_page = archive.header.names_flag ? platform::CP_UTF8 : ansi;
    std::vector<std::string> folders;  // the names of the open folders, by depth
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t packed = 0;
    std::uint64_t folder_count = 0;
    std::uint64_t damaged = 0;
    WalkPakIndex(archive.index, archive.block.root_count, [&](const PakIndexItem& item) {
        // Closes the folders that the walk has left. After "data" and "map" are open, an item of
        // depth 1 cuts the list back to "data" and gets the path "data\name". This relies on a
        // folder arriving before its contents.
        folders.resize(item.depth);
        const auto wide = platform::to_utf16(code_page, item.name);
        // A name that cannot be decoded does not stop the listing: it comes out empty when the
        // first conversion fails and as "?" when the second does.
        std::string name = platform::utf16_to_utf8(wide.value_or(u"")).value_or("?");
        std::string path;
        for (const std::string& f : folders)
            path += f + "\\";
        path += name;
        // Dashes fill both size columns to keep the paths aligned, and the name is kept for the
        // items below this folder.
        if (item.entry.IsFolder()) {
            ++folder_count;
            folders.push_back(name);
            out << std::setw(12) << "-"
                << " " << std::setw(12) << "-"
                << "  " << path << "\\\n";
            return;
        }
        ++files;
        // The totals add up the sizes the index states, damaged entries included.
        bytes += item.entry.size;
        packed += item.entry.packed_size;
        out << std::setw(12) << item.entry.size << " " << std::setw(12) << item.entry.packed_size
            << "  " << path;
        // Judged from the entry's fields and the size of the data area; the entry is not unpacked
        // here.
        if (const char* problem = PakEntryDataProblem(item.entry, archive.DataAreaSize())) {
            ++damaged;
            out << "  [damaged: " << problem << "]";
        }
        out << "\n";
    });
    out << files << " files, " << folder_count << " folders, " << bytes << " bytes (" << packed
        << " packed)";
    if (damaged)
        out << ", " << damaged << " damaged";
    out << "\n";
    return 0;
}

// Writes the bytes of one entry to `out` and nothing else, so the output can be redirected to a
// file; messages go to `err`. Returns 1 when the archive, the entry or the output fails.
int cat(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    parsed_arguments parsed;
    if (!parse_arguments(args, {"--codepage"}, "gametool pak cat", parsed, err))
        return 2;
    if (parsed.positional.size() != 2)
        return usage_error(pak_topic(), pak_topic().verbs[2], err);
    unsigned ansi = platform::ansi_code_page();
    if (!code_page_option(parsed, "gametool pak cat", &ansi, err))
        return 2;
    // OpenPakArchive takes no code page, so the choice is made through the platform's setting,
    // before the archive is opened.
    platform::set_ansi_code_page(ansi);
    TRANS_CODE::ClearThreadAnsiCodePage();  // this thread reads it again
    // The reader's own lines (why an archive is refused or an entry cannot be
    // read) go to standard error.
    SetLogDebuggerOutput(true);
    const std::string& shown = parsed.positional[0];
    const std::u16string archive = platform::from_native(fs::absolute(shown).string());
    if (OpenPakArchive(archive, nullptr) != 1) {
        err << "gametool pak cat: \"" << shown << "\" is not a readable archive\n";
        return 1;
    }
    const std::u16string name = game_path_argument(parsed.positional[1]);
    FileFindData find;
    std::uint32_t size = 0;
    // The read with a null buffer and length 0 asks for the entry's size, which the buffer below
    // is allocated from.
    if (FindPakEntry(&find, name) != 1 || ReadPakEntry(name, nullptr, 0, &size) != 1) {
        err << "gametool pak cat: \"" << shown << "\" has no entry \"" << parsed.positional[1]
            << "\"\n";
        return 1;
    }
    // A folder can be found by name like a file, so it is told apart here and gets a message of
    // its own.
    if (find.folder && find.folder->At(find.node).entry.IsFolder()) {
        err << "gametool pak cat: \"" << parsed.positional[1] << "\" is a folder of \"" << shown
            << "\"\n";
        return 1;
    }
    std::vector<std::uint8_t> data(size);
    std::uint32_t got = 0;
    // A read that reports success but delivers fewer bytes than announced also counts as damage.
    // Nothing has been written to `out` by then, so no partial entry gets there.
    if (ReadPakEntry(name, data.data(), size, &got) != 1 || got != size) {
        err << "gametool pak cat: the entry \"" << parsed.positional[1] << "\" of \"" << shown
            << "\" is damaged\n";
        return 1;
    }
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(size));
    return out.good() ? 0 : 1;
}

// Calling pak_topic() here builds the topic before the registrar receives it.
const topic_registrar pak_registrar(pak_topic());

}  // namespace
}  // namespace gametool
