/*
 * Builds file paths from a kind number and printf-style arguments. A public builder locks
 * KindMutex, finds the kind's row and runs a worker that formats the path and moves along the
 * fallback kinds while the file is missing. Read kinds start at the program folder, write kinds at
 * a user folder that is resolved once and cached. InitFileKindTables must run first, since until
 * then the process-wide tables are empty and their kinds are unknown. The pointer forms return
 * work buffers, while the log path has a buffer of its own.
 */
#include "base/files/file_kinds.h"

#include <map>
#include <mutex>

#include "base/files/backslash_path.h"
#include "base/files/file_access.h"
#include "base/hresult.h"
#include "base/log.h"
#include "base/trans_code.h"
#include "base/work_buffer.h"
#include "platform/path.h"
#include "platform/user_folders.h"

namespace {

constexpr HRESULT kInternalError = HRESULT_FROM_WIN32(ERROR_INTERNAL_ERROR);  // 0x8007054F
constexpr HRESULT kInsufficientBuffer = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
// Room that CreateFileName adds to its base folder for the rest of the path.
constexpr std::size_t kNameRoom = 260;
constexpr std::size_t kLogPathCapacity = 32768;

// The log file's path; empty until GetLogFilePath names it, and again after
// the tables are set up anew.
char16_t g_log_path[kLogPathCapacity];

// ERANGE as the C run-time numbers it.
constexpr int kCrtErange = 34;
// No chain of the fixed tables is longer than two kinds; this bound only
// keeps a table with a cycle from looping.
constexpr int kMaxFallbackSteps = 64;

// The kind maps point straight at these rows, so they need static storage. A null folder leaves
// the placeholder out, while an empty one still inserts it. The row with id -1 ends the loop that
// fills the map and must stay last.
constexpr ReadKind kReadKinds[] = {
    {0, 1, nullptr, u"%s", nullptr, -1},
    {1, 1, nullptr, u"music\\bgm%02da", u".wav", -1},
    {2, 1, nullptr, u"movie\\%s", u".avi", -1},
    {3, 1, u"doc\\", u"%s", nullptr, -1},
    {4, 0, u"", u"data\\%s", u".dat", -1},
    {5, 0, u"", u"sprite\\%s", u".spr", -1},
    {6, 0, u"", u"script\\%s", u".scb", -1},
    {7, 0, u"", u"script\\%s", u".lua", -1},
    {8, 0, nullptr, u"sound\\%s", u".ogg", 9},
    {9, 0, nullptr, u"sound\\%s", u".wav", -1},
    {10, 0, u"", u"voice\\%s", u".ogg", 11},
    {11, 0, u"", u"voice\\%s", u".wav", -1},
    {12, 0, nullptr, u"shader\\%s", u".fxo", 13},
    {13, 0, nullptr, u"shader\\%s", u".fx", -1},
    {14, 0, u"", u"articulated\\%s", u".sspj", 15},
    {15, 0, u"", u"articulated\\%s", u".bpj", -1},
    {16, 0, u"", u"model\\%s", u".model3.json", -1},
    {17, 0, u"", u"bmp\\%s", u".png", 18},
    {18, 0, u"", u"bmp\\%s", u".jpg", -1},
    {19, 0, u"", u"bmp\\effect\\%s", u".png", -1},
    {20, 0, u"", u"mesh\\%s", u".x", -1},
    {21, 0, nullptr, u"mesh\\map\\%s", u".x", -1},
    {22, 0, nullptr, u"mesh\\map\\%sway", u".x", -1},
    {23, 0, nullptr, u"mesh\\map\\%splane", u".x", -1},
    {24, 0, u"", u"mesh\\obj\\%s", u".x", -1},
    {25, 0, u"", u"mesh\\enemy\\%s", u".x", -1},
    {26, 0, nullptr, u"mesh\\effect\\%s", u".x", -1},
    {27, 0, nullptr, u"mesh\\bmd\\%s", u".bmd", -1},
    {-1, 0, nullptr, nullptr, nullptr, -1},
};

// Kinds 1 and 2 differ only in their root. No row here names a next kind, so a write path built
// from these rows takes a single pass.
constexpr WriteKind kWriteKinds[] = {
    {0, 1, u"%s", nullptr, -1},
    {1, 1, u"save\\save%03d", u".dat", -1},
    {2, 3, u"save\\save%03d", u".dat", -1},
    {3, 2, u"%s\\%s", u".tmp", -1},
    {4, 1, u"edit\\%s", nullptr, -1},
    {5, 4, u"%s", nullptr, -1},
    {-1, 0, nullptr, nullptr, -1},
};

// Guards both tables, the subfolders and the root cache. Recursive: a builder
// holds it while the existence tests of fallback kinds run, and those may
// build names again.
std::recursive_mutex& KindMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// State behind the write roots, to be touched only under KindMutex. Both subfolders begin and end
// with a backslash, which lets them be appended directly to a folder. An empty string in the cache
// means that the root is not resolved yet.
struct RootState {
    std::u16string game_subfolder = u"\\";   // roots 1 and 4
    std::u16string root3_subfolder = u"\\";  // root 3
    std::map<std::int32_t, std::u16string> cache;
};

RootState& Roots() {
    static RootState state;
    return state;
}

// Turns an empty folder into a lone backslash, so a caller for whom empty means "no folder" must
// test for that first.
std::u16string WithTrailingBackslash(std::u16string folder) {
    if (folder.empty() || folder.back() != u'\\')
        folder += u'\\';
    return folder;
}

std::u16string NativeFolder(const std::string& native) {
    return platform::from_native(native);
}

// Joins a user folder and its subfolder without touching the cache. Root 2 has no subfolder, so
// its closing backslash is left to GetWriteRootFolder.
std::u16string BuildRootFolder(std::int32_t root) {
    const RootState& state = Roots();
    switch (root) {
        case 1:
            return NativeFolder(platform::documents_folder()) + state.game_subfolder;
        case 2:
            return NativeFolder(platform::temp_folder());
        case 3:
            return NativeFolder(platform::documents_folder()) + state.root3_subfolder;
        case 4:
            return NativeFolder(platform::user_data_folder()) + state.game_subfolder;
        default:
            return std::u16string();
    }
}

// Appends `text` when it fits with its terminator.
HRESULT Append(char16_t* buffer, std::size_t capacity, std::size_t& length,
               std::u16string_view text) {
    // Counts the terminator: with capacity 10 and length 6, three more characters fit and four do
    // not. The subtraction cannot wrap, because length stays below capacity and the workers turn a
    // capacity of 0 away. On failure the text already there is left whole.
    if (text.size() + 1 > capacity - length)
        return kInsufficientBuffer;
    text.copy(buffer + length, text.size());
    length += text.size();
    buffer[length] = u'\0';
    return S_OK;
}

// One pass of the workers: base folder, optional folder and placeholder, the
// formatted name, the extension when the name has none.
HRESULT FormatOnce(char16_t* buffer, std::size_t capacity, std::u16string_view base,
                   const char16_t* folder, const char16_t* format, const char16_t* extension,
                   platform::format_args args) {
    buffer[0] = u'\0';
    std::size_t length = 0;
    HRESULT hr = Append(buffer, capacity, length, base);
    if (FAILED(hr))
        return hr;
    // The placeholder goes between folder and format: kind 3 gives doc\, placeholder, name, while
    // kind 4 with its empty folder gives placeholder, data\, name.
    if (folder) {
        hr = Append(buffer, capacity, length, folder);
        if (SUCCEEDED(hr))
            hr = Append(buffer, capacity, length, kLocalizePoint);
        if (FAILED(hr))
            return hr;
    }
    const int written =
        platform::vformat_to(buffer + length, capacity - length, format ? format : u"", args);
    if (written < 0) {
        // The bounded C run-time formatter reports a name that does not fit as
        // ERANGE; its HRESULT is what callers and the log have always seen.
        buffer[length] = u'\0';
        return ErrcToHResult(kCrtErange);
    }
    length += static_cast<std::size_t>(written);
    // The extension is added after formatting, so a dot that came in with the argument counts: in
    // kind 17 "intro" becomes intro.png, but "intro.bmp" stays as it is. Such a name gives the
    // same path again in the fallback kind 18.
    if (extension && backslash_path::find_extension(std::u16string_view(buffer, length)) ==
                         std::u16string_view::npos) {
        hr = Append(buffer, capacity, length, extension);
    }
    return hr;
}

// Each pass rebuilds the whole path from the same arguments, so the formats along a chain must
// accept the same argument types.
HRESULT FormatKindPath(char16_t* buffer, std::size_t capacity, const ReadKindTable& table,
                       const ReadKind* row, platform::format_args args) {
    if (!buffer)
        return E_INVALIDARG;
    if (capacity == 0)
        return kInsufficientBuffer;
    buffer[0] = u'\0';
    const std::u16string base = platform::program_folder();
    for (int step = 0;; ++step) {
        const HRESULT hr =
            FormatOnce(buffer, capacity, base, row->folder, row->format, row->extension, args);
        // The order matters: a failed build leaves no path to test, and the last kind is returned
        // without a file test. For kind 17 the .png path is tested; if it is missing, row 18
        // builds the .jpg path and returns it with S_OK whether or not that file exists.
        if (FAILED(hr) || row->fallback < 0 || step >= kMaxFallbackSteps ||
            FileExists(buffer, nullptr, nullptr)) {
            return hr;
        }
        // The buffer still holds the path of the missing file here; on an unknown fallback
        // ReportBuildFailure empties it.
        row = table.Find(row->fallback);
        if (!row)
            return kInternalError;
    }
}

HRESULT FormatWriteKindPath(char16_t* buffer, std::size_t capacity, const WriteKindTable& table,
                            const WriteKind* row, platform::format_args args) {
    if (!buffer)
        return E_INVALIDARG;
    if (capacity == 0)
        return kInsufficientBuffer;
    buffer[0] = u'\0';
    for (int step = 0;; ++step) {
        // The root is looked up on each pass because a next kind may lie under another root. The
        // returned string is a temporary that lives until the call ends, long enough for the view
        // FormatOnce takes of it.
        const HRESULT hr = FormatOnce(buffer, capacity, GetWriteRootFolder(row->root), nullptr,
                                      row->format, row->extension, args);
        if (FAILED(hr) || row->next < 0 || step >= kMaxFallbackSteps ||
            FileExists(buffer, nullptr, nullptr)) {
            return hr;
        }
        row = table.Find(row->next);
        if (!row)
            return kInternalError;
    }
}

// The workers report a null buffer or a capacity of 0 through here as well, hence the test before
// writing.
void ReportBuildFailure(char16_t* buffer, std::size_t capacity, HRESULT hr) {
    if (buffer && capacity > 0)
        buffer[0] = u'\0';
    LogPrintfW(u"error: CreateFileName: %08x %S", static_cast<std::uint32_t>(hr),
               GetHResultText(hr));
}

// Shared frame of both builders. The lock covers lookup, formatting and file tests, so the tables
// cannot be swapped halfway through a chain. An unknown kind returns before the worker runs,
// without a log line.
template <class Row, class Worker>
HRESULT BuildToBuffer(char16_t* buffer, std::size_t capacity, const FileKindTable<Row>& table,
                      std::int32_t kind, platform::format_args args, Worker worker) {
    std::lock_guard lock(KindMutex());
    const Row* row = table.Find(kind);
    if (!row)
        return kInternalError;
    const HRESULT hr = worker(buffer, capacity, table, row, args);
    if (FAILED(hr))
        ReportBuildFailure(buffer, capacity, hr);
    return hr;
}

}  // namespace

ReadKindTable& GetReadKindTable() {
    static ReadKindTable table;
    return table;
}

WriteKindTable& GetWriteKindTable() {
    static WriteKindTable table;
    return table;
}

void InitFileKindTables(std::u16string_view company_product) {
    std::lock_guard lock(KindMutex());
    ReadKindTable::Map reads;
    for (const ReadKind* row = kReadKinds; row->id >= 0; ++row)
        reads[row->id] = row;
    // The swap leaves the former rows in the local map, which drops them on return. The rows
    // themselves are static and stay valid.
    GetReadKindTable().Swap(reads);
    WriteKindTable::Map writes;
    for (const WriteKind* row = kWriteKinds; row->id >= 0; ++row)
        writes[row->id] = row;
    GetWriteKindTable().Swap(writes);
    // Takes KindMutex again while this function holds it, which the recursive mutex allows. Root 1
    // also sets the subfolder for root 4.
    SetRootSubfolder(1, company_product);
    SetRootSubfolder(3, u"");
    g_log_path[0] = u'\0';
}

// Leaves g_log_path alone, so a log path that is already built keeps its folder until
// InitFileKindTables runs again.
void SetRootSubfolder(std::int32_t root, std::u16string_view text) {
    std::lock_guard lock(KindMutex());
    RootState& state = Roots();
    std::u16string subfolder;
    // For example "a\b" becomes "\a\b\", "\a\" stays unchanged, and an empty text ends as a single
    // backslash because the closing step finds one already there.
    if (text.empty() || text.front() != u'\\')
        subfolder = u"\\";
    subfolder += text;
    subfolder = WithTrailingBackslash(std::move(subfolder));
    if (root == 1) {
        state.game_subfolder = std::move(subfolder);
        state.cache.erase(1);
        // Root 4 shares the subfolder; a root resolved before start-up set it
        // must not keep the old one.
        state.cache.erase(4);
    } else if (root == 3) {
        state.root3_subfolder = std::move(subfolder);
        state.cache.erase(3);
    }
}

// Returns a copy, so a later SetRootSubfolder that erases the cache entry cannot invalidate what a
// caller holds. Root 2 is not erased by it and keeps its first non-empty result.
std::u16string GetWriteRootFolder(std::int32_t root) {
    std::lock_guard lock(KindMutex());
    RootState& state = Roots();
    std::u16string& cached = state.cache[root];
    if (cached.empty()) {
        std::u16string folder = BuildRootFolder(root);
        // Without this test an unknown root would become "\" instead of "". Its entry stays empty,
        // so the next call tries again.
        if (!folder.empty())
            cached = WithTrailingBackslash(std::move(folder));
    }
    return cached;
}

HRESULT VCreateFileNameToBuffer(char16_t* buffer, std::size_t capacity, const ReadKindTable& table,
                                std::int32_t kind, platform::format_args args) {
    return BuildToBuffer(buffer, capacity, table, kind, args, FormatKindPath);
}

const char16_t* VCreateFileName(const ReadKindTable& table, std::int32_t kind,
                                platform::format_args args) {
    // Held over both the lookup and the nested build, so the kind found here is still in the table
    // when the builder looks for it.
    std::lock_guard lock(KindMutex());
    // The builder leaves the buffer untouched for an unknown kind, so that case must end here,
    // before a work buffer with unset contents could be returned.
    if (!table.Find(kind))
        return u"";
    const WorkStringBuffer work =
        GetWorkStringBuffer(platform::program_folder().size() + kNameRoom);
    // The result can be ignored, since a failure has already been logged and has left "" in the
    // buffer.
    VCreateFileNameToBuffer(work.buffer, work.capacity, table, kind, args);
    return work.buffer;
}

HRESULT VCreateWriteFileNameToBuffer(char16_t* buffer, std::size_t capacity,
                                     const WriteKindTable& table, std::int32_t kind,
                                     platform::format_args args) {
    return BuildToBuffer(buffer, capacity, table, kind, args, FormatWriteKindPath);
}

const char16_t* VCreateWriteFileName(const WriteKindTable& table, std::int32_t kind,
                                     platform::format_args args) {
    std::lock_guard lock(KindMutex());
    const WriteKind* row = table.Find(kind);
    if (!row)
        return u"";
    // Sized by the root of the first kind; a next kind under a longer root would have to fit the
    // same room.
    const WorkStringBuffer work =
        GetWorkStringBuffer(GetWriteRootFolder(row->root).size() + kNameRoom);
    VCreateWriteFileNameToBuffer(work.buffer, work.capacity, table, kind, args);
    return work.buffer;
}

// The name is passed as text, so this form does not suit kind 1, whose format wants a number. The
// buffer belongs to the thread because the conversion runs before any lock is taken.
const char16_t* CreateFileNameA(std::int32_t kind, const char* name) {
    thread_local char16_t path[kNarrowNameCapacity];
    MultiByteToWideBuffer(TRANS_CODE::GetThreadAnsiCodePage(), path, name);
    // The cast passes a pointer; without it the template would deduce an array of 514 characters.
    return CreateFileName(GetReadKindTable(), kind, static_cast<const char16_t*>(path));
}

const char16_t* GetLogFilePath() {
    std::lock_guard lock(KindMutex());
    char16_t* const path = g_log_path;
    // An empty path means not named yet. A failed build leaves it empty, so a call made before the
    // tables are set up returns "" and a later one tries again.
    if (path[0] == u'\0') {
        const std::u16string name = platform::format(u"%s.log", kProductKey);
        if (SUCCEEDED(CreateWriteFileNameToBuffer(path, kLogPathCapacity, GetWriteKindTable(), 0,
                                                  name))) {
            SetLogFilePath(path);
        }
    }
    return path;
}

// Takes no capacity, so the buffer must really have kNarrowNameCapacity characters.
int MultiByteToWideBuffer(unsigned code_page, char16_t* buffer, const char* text) {
    if (!buffer)
        return 0;
    TRANS_CODE::Source source{code_page, text ? text : "", -1, 0};
    const TRANS_CODE::Result result = source.ToWide(buffer, static_cast<int>(kNarrowNameCapacity));
    if (FAILED(result.hr)) {
        buffer[0] = u'\0';
        return 0;
    }
    return result.count;
}

const char16_t* MultiByteToWide(unsigned code_page, const char* text) {
    const std::string_view view(text ? text : "");
    // Room grows with the text, 30 characters for 5 bytes, so the fixed limit of
    // MultiByteToWideBuffer does not apply. The caller gets a work buffer and must not free it.
    const WorkStringBuffer work = GetWorkStringBuffer(4 * view.size() + 10);
    TRANS_CODE::Source source{code_page, view.data(), static_cast<std::int32_t>(view.size()), 0};
    const TRANS_CODE::Result result = source.ToWide(work.buffer, static_cast<int>(work.capacity));
    if (FAILED(result.hr))
        return u"";
    return work.buffer;
}
