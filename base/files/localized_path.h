#pragma once

// Language folders: a path built from a read kind holds the language
// placeholder (kLocalizePoint, base/file_kinds.h) where a language folder
// ("lang_" + tag) may stand. The lookup order of a file is
//   1. a loose file in the current language's folder,
//   2. a loose neutral file (no language folder),
//   3. a loose file in the English fallback folder "lang_en-US" (skipped when
//      the current language is English),
//   4. the archives, which merged their language folders with the same
//      priorities when they were mounted (base/pak_archive.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32_types.h"

struct FileFindData;

// What ResolveLocalizedPath found. `find` and `in_archive` are handed to the
// loose existence tests of the candidates (TestPathExists) and filled by the
// one that succeeds.
struct LocalizedPathStatus {
    FileFindData* find = nullptr;
    int* in_archive = nullptr;
    std::uint8_t has_placeholder = 0;
    std::uint8_t found = 0;  // a candidate exists as a loose file
};

// Replaces the first placeholder of `path` by the first language folder
// variant (1 to 3 above) that exists as a loose file, or by nothing when none
// does (the archives may still hold it). A null, empty or placeholder-free
// path is returned as it is. `status` may be null.
std::u16string ResolveLocalizedPath(const char16_t* path, LocalizedPathStatus* status);

// `path` as a log line or a message shows it: the placeholder resolved as
// above, so a reader never sees it; "(NULL)" for a null path.
std::u16string ShownPath(const char16_t* path);

// For the script query that asks whether a file exists: `name` (relative to
// the program folder, or absolute) with the language folder it is found in,
// trying the current language's folder, the neutral path and the English
// fallback folder, each through FileExists (loose files and archives). A
// language folder is tried first right below the program folder and then
// after the name's first component ("script\lang_ja-JP\x.esc").
//   S_OK      a variant exists; its full path is in `buffer`;
//   S_FALSE   the full path as it is: nothing exists, the name lies outside
//             the program folder, or it already names a language folder or
//             holds the placeholder;
//   0x80070057 no buffer or no name; 0x8007007A capacity 0, or a candidate
//             longer than 32,768 characters; the copy's error code (that of
//             ERANGE) when the result does not fit `capacity`.
HRESULT LocalizeFileName(char16_t* buffer, std::size_t capacity, const char16_t* name);
