#pragma once

// File kinds: every data file of the game is named by a small kind number
// that selects a folder, a name format, an extension and, for some kinds, a
// fallback kind used when the file is missing. Read kinds name files below
// the program folder (most with the language placeholder, resolved later by
// ResolveLocalizedPath); write kinds name files below the user's folders.
//
// The kind numbers are fixed vocabulary shared by every subsystem:
//
//   read kind  path below the program folder; (ph) the language placeholder
//    0  name                         14  (ph)articulated\name.sspj, else 15
//    1  music\bgmNNa.wav (a number)  15  (ph)articulated\name.bpj
//    2  movie\name.avi               16  (ph)model\name.model3.json
//    3  doc\(ph)name                 17  (ph)bmp\name.png, else 18
//    4  (ph)data\name.dat            18  (ph)bmp\name.jpg
//    5  (ph)sprite\name.spr          19  (ph)bmp\effect\name.png
//    6  (ph)script\name.scb          20  (ph)mesh\name.x
//    7  (ph)script\name.lua          21  mesh\map\name.x
//    8  sound\name.ogg, else 9       22  mesh\map\nameway.x
//    9  sound\name.wav               23  mesh\map\nameplane.x
//   10  (ph)voice\name.ogg, else 11  24  (ph)mesh\obj\name.x
//   11  (ph)voice\name.wav           25  (ph)mesh\enemy\name.x
//   12  shader\name.fxo, else 13     26  mesh\effect\name.x
//   13  shader\name.fx               27  mesh\bmd\name.bmd
//
//   write kind  root  path
//   0           1     name                 (log, screenshots, "memo.txt")
//   1           1     save\saveNNN.dat     (integer argument)
//   2           3     save\saveNNN.dat     (integer argument)
//   3           2     name\name.tmp        (two text arguments)
//   4           1     edit\name
//   5           4     name
//
// Write roots (each ends with '\'): 1 the documents folder + the game
// subfolder ("\company\product\"), 2 the temp folder, 3 the documents folder,
// 4 the local application-data folder + the game subfolder; any other root is
// empty. Here the documents folder is the XDG documents folder, the local
// application-data folder $XDG_DATA_HOME and the temp folder $TMPDIR
// (platform/user_folders.h).
//
// Names take printf-style arguments (platform/format.h); a name that brings
// its own extension ("_variable.esc") keeps it. Paths are Windows-style wide
// text below platform::program_folder().

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/format.h"
#include "platform/win32_types.h"

// The language placeholder: replaced by a language folder, or by nothing for
// the neutral file, when a path is resolved.
inline constexpr char16_t kLocalizePoint[] = u"@LOCALIZAE_POINT@|\\";
inline constexpr std::size_t kLocalizePointLength = 19;

// The product key: names the log file and the game subfolder.
inline constexpr char16_t kProductKey[] = u"orbelle_4";
inline constexpr char16_t kCompanyName[] = u"VelmarchWorks";

// Capacity of the path buffers that narrow names are converted into.
inline constexpr std::size_t kNarrowNameCapacity = 514;

// One row of the read-kind table.
struct ReadKind {
    std::int32_t id;
    std::int32_t reserved;  // 1 for kinds 0 to 3; nothing reads it
    // Null: no language placeholder. Otherwise the folder (possibly empty)
    // and then the placeholder follow the program folder.
    const char16_t* folder;
    const char16_t* format;
    const char16_t* extension;  // null: none
    std::int32_t fallback;      // kind used when the file is missing; -1 none
};

// One row of the write-kind table.
struct WriteKind {
    std::int32_t id;
    std::int32_t root;
    const char16_t* format;
    const char16_t* extension;  // null: none
    std::int32_t next;          // kind used when the file is missing; -1 none
};

// A kind table: kind number to its row. Read and changed only under the kind
// lock that the builders take.
template <class Row>
class FileKindTable {
public:
    using Map = std::unordered_map<std::int32_t, const Row*>;

    const Row* Find(std::int32_t id) const {
        const auto it = rows_.find(id);
        return it == rows_.end() ? nullptr : it->second;
    }
    void Swap(Map& rows) { rows_.swap(rows); }

private:
    Map rows_;
};

using ReadKindTable = FileKindTable<ReadKind>;
using WriteKindTable = FileKindTable<WriteKind>;

// The process-wide tables; empty until InitFileKindTables.
ReadKindTable& GetReadKindTable();
WriteKindTable& GetWriteKindTable();

// Builds both tables from the fixed rows and sets the game subfolder from
// `company_product` ("company\product"); called once at start-up.
void InitFileKindTables(std::u16string_view company_product);

// Sets the subfolder of root 1 (which root 4 shares) or root 3: '\' + text +
// '\', with neither separator doubled; an empty text gives "\". Clears that
// root's cached folder. Other roots have no subfolder and are left alone.
void SetRootSubfolder(std::int32_t root, std::u16string_view text);

// The folder of a write root, ending with '\' (an unknown root gives ""),
// resolved on first use and cached.
std::u16string GetWriteRootFolder(std::int32_t root);

// Builds the path of read kind `kind` into `buffer` (`capacity` characters,
// terminator included). S_OK, or:
//   0x8007054F unknown kind (buffer untouched) or unknown fallback kind;
//   0x80070057 no buffer; 0x8007007A capacity 0 or a path that does not fit;
//   the HRESULT of the formatter's C run-time error.
// On a failure other than an unknown kind the buffer holds "" and one line
// "error: CreateFileName: %08x %S" is logged. Along a chain of fallback kinds
// the first path whose file exists (FileExists: loose or in an archive) is
// built, or the last kind's path when none does.
HRESULT VCreateFileNameToBuffer(char16_t* buffer, std::size_t capacity, const ReadKindTable& table,
                                std::int32_t kind, platform::format_args args);
// The same into a work buffer (base/work_buffer.h); "" on any failure.
const char16_t* VCreateFileName(const ReadKindTable& table, std::int32_t kind,
                                platform::format_args args);

// The write-kind builders: as above, below the kind's write root, with no
// language placeholder.
HRESULT VCreateWriteFileNameToBuffer(char16_t* buffer, std::size_t capacity,
                                     const WriteKindTable& table, std::int32_t kind,
                                     platform::format_args args);
const char16_t* VCreateWriteFileName(const WriteKindTable& table, std::int32_t kind,
                                     platform::format_args args);

template <class... A>
HRESULT CreateFileNameToBuffer(char16_t* buffer, std::size_t capacity, const ReadKindTable& table,
                               std::int32_t kind, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    return VCreateFileNameToBuffer(buffer, capacity, table, kind,
                                   platform::format_args(list, sizeof...(A)));
}
template <class... A>
const char16_t* CreateFileName(const ReadKindTable& table, std::int32_t kind, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    return VCreateFileName(table, kind, platform::format_args(list, sizeof...(A)));
}
template <class... A>
HRESULT CreateWriteFileNameToBuffer(char16_t* buffer, std::size_t capacity,
                                    const WriteKindTable& table, std::int32_t kind, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    return VCreateWriteFileNameToBuffer(buffer, capacity, table, kind,
                                        platform::format_args(list, sizeof...(A)));
}
template <class... A>
const char16_t* CreateWriteFileName(const WriteKindTable& table, std::int32_t kind, const A&... a) {
    const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
    return VCreateWriteFileName(table, kind, platform::format_args(list, sizeof...(A)));
}

// CreateFileName of the process-wide read table for a narrow name in the
// thread's ANSI code page, converted through the calling thread's path buffer
// of kNarrowNameCapacity characters (a name that does not convert or fit
// counts as "").
const char16_t* CreateFileNameA(std::int32_t kind, const char* name);

// Names the log file on the first call ("orbelle_4.log" in write root 1,
// through write kind 0), hands it to the log (SetLogFilePath) and returns it;
// later calls return the same path, until InitFileKindTables sets the
// tables up again.
const char16_t* GetLogFilePath();

// Narrow text (null counts as "") in `code_page` to wide text in `buffer` of
// kNarrowNameCapacity characters; the characters written, 0 on failure (the
// buffer then holds "").
int MultiByteToWideBuffer(unsigned code_page, char16_t* buffer, const char* text);
// The same into a work buffer; "" on failure.
const char16_t* MultiByteToWide(unsigned code_page, const char* text);
