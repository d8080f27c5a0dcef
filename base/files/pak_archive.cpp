#include "base/files/pak_archive.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/error_text.h"
#include "base/files/pak_archive_testing.h"
#include "base/files/pak_file.h"
#include "base/files/pak_language.h"
#include "base/files/pak_tree.h"
#include "base/lock.h"
#include "base/log.h"
#include "base/store/cfile.h"
#include "base/store/inflate_whole.h"
#include "base/store/zip_block.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "platform/event.h"
#include "platform/folder_list.h"
#include "platform/path.h"

namespace {

// Archive indexes are 16-bit.
constexpr std::size_t kMaxArchives = 0x10000;

// Entries packed into at most this many bytes are read whole and inflated in
// one call; larger ones stream through the shared read buffer, so that a
// huge entry is never held packed in memory beside its unpacked bytes.
constexpr std::uint32_t kWholeEntryLimit = 64u << 20;
// A thread keeps its buffer for packed entries between reads up to this
// size; a larger one is given back after the read.
constexpr std::size_t kKeptPackedBuffer = 4u << 20;

// This thread's buffer for the packed bytes of whole entries.
class PackedBuffer {
public:
    std::uint8_t* Get(std::size_t size) {
        if (size > capacity_) {
            data_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            capacity_ = size;
        }
        return data_.get();
    }
    void Trim() {
        if (capacity_ > kKeptPackedBuffer) {
            data_.reset();
            capacity_ = 0;
        }
    }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t capacity_ = 0;
};

PackedBuffer& ThreadPackedBuffer() {
    thread_local PackedBuffer buffer;
    return buffer;
}

struct PakArchive {
    std::u16string path;  // as opened, for log lines
    PakHeader header;
    PakBlock block;
    std::uint64_t data_start = 0;
    std::uint64_t data_area_size = 0;  // when the archive was opened
    _CFile file;
};

// "WHAT: the system's text (error N)", for a failed system call.
std::string SystemFailure(const char* what, std::uint32_t error) {
    return std::string(what) + ": " + FormatErrorText(static_cast<HRESULT>(error)) + " (error " +
           std::to_string(error) + ")";
}

struct PakState {
    CCriticalSection entry_lock{"packed-archive tree"};  // the tree
    PakMap root;

    // The archive list, the archives' file positions and the read buffer.
    CCriticalSection archive_lock{"packed-archive reads"};
    std::vector<std::unique_ptr<PakArchive>> archives;
    std::vector<std::uint8_t> read_buffer = std::vector<std::uint8_t>(PAK_READ_CHUNK);

    std::mutex lists_mutex;  // the two lists below
    std::vector<std::unique_ptr<platform::event>> events;
    std::vector<std::thread> parsers;  // those started with an event

    // The parsers use the tree and the events, so they end first.
    ~PakState() { JoinParsers(); }

    void JoinParsers() {
        std::vector<std::thread> running;
        {
            std::lock_guard lock(lists_mutex);
            running.swap(parsers);
        }
        for (std::thread& t : running)
            t.join();
    }
};

PakState& State() {
    static PakState state;
    return state;
}

// The work of one parser thread; it owns the unpacked index.
struct ParseTask {
    std::uint16_t archive;
    unsigned code_page;
    std::uint32_t root_count;
    PakLanguageKeys languages;
    std::vector<std::uint8_t> index;
    platform::event* parsed;

    void Run() {
        PakState& s = State();
        {
            CCriticalSectionScope lock(s.entry_lock);
            try {
                ParsePakEntries(s.root, index, root_count, archive, code_page, languages);
            } catch (const std::bad_alloc&) {
                // Out of memory: the entries merged so far stay.
            }
        }
        std::vector<std::uint8_t>().swap(index);
        if (parsed)
            parsed->set();
    }
};

struct FoundEntry {
    PakEntry entry;
    std::uint16_t archive = 0;
};

bool Lookup(std::u16string_view path, FileFindData* find, FoundEntry* found) {
    const std::u16string upper = PakUpperCase(path);
    const std::u16string program = PakUpperCase(platform::program_folder());
    std::u16string_view rest = upper;
    if (rest.starts_with(program))
        rest.remove_prefix(program.size());
    while (!rest.empty() && rest.front() == u'\\')
        rest.remove_prefix(1);

    PakState& s = State();
    CCriticalSectionScope lock(s.entry_lock);
    const PakMap* map = &s.root;
    for (std::size_t sep = rest.find(u'\\'); sep != std::u16string_view::npos;
         sep = rest.find(u'\\')) {
        const PakNode* folder = map->Find(rest.substr(0, sep));
        if (!folder || !folder->children)
            return false;
        map = folder->children.get();
        rest.remove_prefix(sep + 1);
    }
    if (rest.empty())
        return false;
    const PakNode* node = nullptr;
    if (rest.find_first_of(u"*?") == std::u16string_view::npos) {
        node = map->Find(rest);
    } else {
        for (std::uint32_t i = 0; i < map->Size() && !node; ++i) {
            if (WildcardMatch(rest, map->At(i).name))
                node = &map->At(i);
        }
    }
    if (!node)
        return false;
    if (find) {
        find->name = node->name;
        find->size = node->entry.size;
        find->last_write_time = node->entry.last_write_time;
        find->pattern.assign(rest);
        find->folder = map;
        find->node = map->PositionOf(*node);
    }
    if (found) {
        found->entry = node->entry;
        found->archive = node->archive;
    }
    return true;
}

// The archive of a found entry, its path into *archive_path and the entry's
// size problem (PakEntryDataProblem) into *problem; null when the archive is
// not open. Under the archive lock.
PakArchive* ArchiveOf(const FoundEntry& found, std::u16string* archive_path, const char** problem) {
    PakState& s = State();
    if (found.archive >= s.archives.size())
        return nullptr;
    PakArchive& archive = *s.archives[found.archive];
    *archive_path = archive.path;
    *problem = PakEntryDataProblem(found.entry, archive.data_area_size);
    return &archive;
}

// Reads the whole entry and inflates it into `out` (exactly its size) in one
// call. The packed bytes are read under the archive lock into this thread's
// buffer and inflated after the lock is released. False when anything fails:
// the streaming read then runs and says why.
bool InflateWholeEntry(const FoundEntry& found, std::uint8_t* out, std::u16string* archive_path) {
    PakState& s = State();
    PackedBuffer& buffer = ThreadPackedBuffer();
    const std::uint32_t packed_size = found.entry.packed_size;
    std::uint8_t* packed = nullptr;
    try {
        packed = buffer.Get(packed_size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    {
        CCriticalSectionScope lock(s.archive_lock);
        const char* problem = nullptr;
        PakArchive* archive = ArchiveOf(found, archive_path, &problem);
        std::uint32_t got = 0;
        if (!archive || problem ||
            !archive->file.seek(archive->data_start + found.entry.data_offset) ||
            !archive->file.read(packed, packed_size, &got) || got != packed_size)
            return false;
    }
    const bool inflated =
        InflateWhole({packed, packed_size}, out, static_cast<std::size_t>(found.entry.size));
    buffer.Trim();
    return inflated;
}

// Inflates `want` bytes of the entry into `out` through zlib a chunk at a
// time, under the archive lock; the entry's sizes are checked even when
// nothing is wanted. Empty on success, otherwise why the entry could not be
// read.
std::string InflateEntry(const FoundEntry& found, std::uint8_t* out, std::uint32_t want,
                         std::u16string* archive_path) {
    PakState& s = State();
    CCriticalSectionScope lock(s.archive_lock);
    const char* problem = nullptr;
    PakArchive* found_archive = ArchiveOf(found, archive_path, &problem);
    if (!found_archive)
        return "its archive is not open";
    if (problem)
        return problem;
    if (want == 0)
        return {};
    PakArchive& archive = *found_archive;
    if (!archive.file.seek(archive.data_start + found.entry.data_offset))
        return SystemFailure("the archive cannot be read", archive.file.last_error());
    _CZip zip(0);
    if (const int rc = zip.BeginInflate(); rc != Z_OK)
        return std::string("its data cannot be inflated (") + ZlibCodeName(rc) + ")";
    // Decoded straight into the caller's buffer; the packed data passes
    // through the shared read buffer a chunk at a time.
    std::uint32_t delivered = 0;
    std::uint32_t left = found.entry.packed_size;
    while (delivered < want) {
        if (zip.AvailIn() == 0) {
            if (left == 0)
                return "its packed data ends before its size is reached";
            const std::uint32_t chunk = std::min(left, PAK_READ_CHUNK);
            std::uint32_t got = 0;
            if (!archive.file.read(s.read_buffer.data(), chunk, &got))
                return SystemFailure("the archive cannot be read", archive.file.last_error());
            if (got != chunk)
                return "the archive ends inside the entry's data";
            left -= chunk;
            zip.SetInput(s.read_buffer.data(), chunk);
        }
        zip.SetOutput(out + delivered, want - delivered);
        std::uint32_t produced = 0;
        const int rc = zip.flush(Z_NO_FLUSH, &produced);
        delivered += produced;
        if (rc == Z_STREAM_END) {
            if (delivered == want)
                return {};
            return "its data inflates to fewer bytes than its size";
        }
        // Z_BUF_ERROR only means the input ran out; with input left it
        // would mean no progress at all.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && zip.AvailIn() != 0))
            return std::string("its data does not inflate (") + ZlibCodeName(rc) + ")";
    }
    return {};
}

}  // namespace

int MountPakArchives(std::u16string_view pattern) {
    const std::size_t slash = pattern.find_last_of(u"\\/");
    const std::u16string folder(slash == std::u16string_view::npos ? std::u16string_view()
                                                                   : pattern.substr(0, slash + 1));
    const std::u16string name_pattern =
        PakUpperCase(slash == std::u16string_view::npos ? pattern : pattern.substr(slash + 1));
    const auto items = platform::list_folder(folder);
    if (!items)
        return 0;
    // The system's own enumeration order differs between file systems; names
    // compared without regard to case give every system one order.
    std::vector<std::pair<std::u16string, std::u16string>> matches;  // {key, name}
    for (const platform::folder_item& item : *items) {
        std::u16string key = PakUpperCase(item.name);
        if (!item.is_folder && WildcardMatch(name_pattern, key))
            matches.emplace_back(std::move(key), item.name);
    }
    if (matches.empty())
        return 0;
    std::sort(matches.begin(), matches.end());

    PakState& s = State();
    for (std::size_t i = 0; i < matches.size(); ++i) {
        auto event = std::make_unique<platform::event>(platform::event::mode::manual_reset);
        platform::event* parsed = event.get();
        {
            std::lock_guard lock(s.lists_mutex);
            s.events.push_back(std::move(event));
        }
        // One bad archive stops the rest: the later ones are not mounted.
        // OpenPakArchive has logged why this one was refused.
        if (!OpenPakArchive(folder + matches[i].second, parsed)) {
            for (std::size_t later = i + 1; later < matches.size(); ++later) {
                LogPrintfW(u"MountPakArchives: \"%s\" is not mounted: mounting stopped at \"%s\"",
                           folder + matches[later].second, folder + matches[i].second);
            }
            return 0;
        }
    }
    return 1;
}

int OpenPakArchive(std::u16string_view path, platform::event* parsed) {
    PakState& s = State();
    std::shared_ptr<ParseTask> task;
    std::string refused;
    try {
        auto archive = std::make_unique<PakArchive>();
        archive->path.assign(path);
        PakFileIndex index;
        const char* reason = nullptr;
        if (!archive->file.open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                FILE_FLAG_RANDOM_ACCESS)) {
            refused = SystemFailure("the file cannot be opened", archive->file.last_error());
        } else if (!ReadPakFileIndex(archive->file, &index, &reason)) {
            const std::uint32_t error = archive->file.last_error();
            refused =
                error == ERROR_INVALID_DATA ? std::string(reason) : SystemFailure(reason, error);
        } else {
            archive->header = index.header;
            archive->block = index.block;
            archive->data_start = index.data_start;
            archive->data_area_size = index.DataAreaSize();
            const unsigned code_page =
                index.header.names_flag ? platform::CP_UTF8 : TRANS_CODE::GetThreadAnsiCodePage();
            task = std::make_shared<ParseTask>(ParseTask{0, code_page, index.block.root_count,
                                                         GetPakLanguageKeys(),
                                                         std::move(index.index), parsed});
            CCriticalSectionScope lock(s.archive_lock);
            if (s.archives.size() >= kMaxArchives) {
                refused = "65,536 archives are open already";
            } else {
                task->archive = static_cast<std::uint16_t>(s.archives.size());
                s.archives.push_back(std::move(archive));
            }
        }
    } catch (const std::bad_alloc&) {
        refused = "out of memory";
    }
    if (!refused.empty()) {
        LogPrintfW(u"OpenPakArchive: \"%s\" is not mounted: %S", path, refused);
        if (parsed)
            parsed->set();  // nobody waits for an archive that failed
        return 0;
    }

    try {
        std::thread parser([task] { task->Run(); });
        if (parsed) {
            std::lock_guard lock(s.lists_mutex);
            s.parsers.push_back(std::move(parser));
        } else {
            parser.join();
        }
    } catch (const std::system_error&) {
        task->Run();  // no thread to be had: parse here
    }
    return 1;
}

int FindPakEntry(FileFindData* find, std::u16string_view path) {
    return Lookup(path, find, nullptr) ? 1 : 0;
}

int ReadPakEntry(std::u16string_view path, void* buffer, std::uint32_t capacity,
                 std::uint32_t* out_bytes) {
    std::uint32_t ignored = 0;
    std::uint32_t& out = out_bytes ? *out_bytes : ignored;
    out = 0;
    FoundEntry found;
    if (!Lookup(path, nullptr, &found))
        return 0;
    if (!buffer) {
        out = static_cast<std::uint32_t>(found.entry.size);
        return 1;
    }
    // A folder has no data of its own; its size is a count of children.
    if (found.entry.IsFolder())
        return 0;
    const auto want =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity, found.entry.size));
    std::u16string archive;
    // A whole entry inflates in one call; a read cut short by the capacity,
    // a huge entry, and a whole entry that call refuses go through zlib, so
    // what is accepted and what is logged are zlib's.
    if (want > 0 && want == found.entry.size && found.entry.packed_size <= kWholeEntryLimit &&
        InflateWholeEntry(found, static_cast<std::uint8_t*>(buffer), &archive)) {
        out = want;
        return 1;
    }
    const std::string failure =
        InflateEntry(found, static_cast<std::uint8_t*>(buffer), want, &archive);
    if (!failure.empty()) {
        LogPrintfW(u"ReadPakEntry: \"%s\" in \"%s\" cannot be read: %S", path, archive, failure);
        return 0;
    }
    out = want;
    return 1;
}

std::vector<platform::event*> GetPakArchiveEvents() {
    PakState& s = State();
    std::lock_guard lock(s.lists_mutex);
    std::vector<platform::event*> events;
    for (const auto& e : s.events)
        events.push_back(e.get());
    return events;
}

bool PakArchivesReady() {
    const std::vector<platform::event*> events = GetPakArchiveEvents();
    return std::all_of(events.begin(), events.end(),
                       [](const platform::event* e) { return e->is_set(); });
}

void ResetPakArchivesForTesting() {
    PakState& s = State();
    s.JoinParsers();
    {
        CCriticalSectionScope lock(s.entry_lock);
        s.root.Clear();
    }
    {
        CCriticalSectionScope lock(s.archive_lock);
        s.archives.clear();
    }
    std::lock_guard lock(s.lists_mutex);
    s.events.clear();
}
