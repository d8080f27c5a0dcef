#pragma once

// Existence tests and whole-file reads for every other part: a loose file
// below the program folder wins over an entry of the packed archives
// (base/pak_archive.h), which callers never name themselves. Paths are
// Windows-style wide text; relative ones are taken below the program folder,
// and loose files are found without regard to case.
//
// Whole-file buffers are fixed LocalAlloc blocks (platform/local_memory.h)
// that the caller frees with LocalFree, or, in the owning forms, a
// platform::local_buffer that frees itself; each holds the file's bytes
// followed by 4 zero bytes, so narrow, UTF-8 and UTF-16 texts in it are
// terminated.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/files/file_find_data.h"
#include "base/files/path_exists.h"
#include "platform/local_buffer.h"

// FileFindData with the name in the thread's ANSI code page.
struct FileFindDataA {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t last_write_time = 0;
};

// Copies the name (converted; "" when it does not convert), size and time.
FileFindDataA ToNarrowFindData(const FileFindData& find);

// TestPathExists, the loose-or-archive test of one path, is declared in
// base/files/path_exists.h.

// Tests a path that may hold the language placeholder: a loose file in the
// current language's folder, a loose neutral file, a loose file in the
// English fallback folder, then the archives (ResolveLocalizedPath).
bool FileExists(const char16_t* path, FileFindData* find, int* in_archive);
// FileExists for a path in the thread's ANSI code page.
bool FileExistsA(const char* path, FileFindDataA* find);

// Reads a whole file (placeholder not resolved) into a new block of its size
// plus 4 zero bytes; with `maximum` above 0, at most that many bytes. A file
// that is found nowhere logs "File not found." with the path ("(NULL)" for a
// null one). Returns null, silently, when memory, the open or the read fails,
// or when the bytes to read reach 4 GiB. `size` (may be null) receives the
// bytes read once the block exists, also when the read then fails.
void* ReadWholeFile(const char16_t* path, std::uint32_t* size, std::uint32_t maximum);

// ReadWholeFile after resolving the language placeholder.
void* LoadLocalizedFile(const char16_t* path, std::uint32_t* size, std::uint32_t maximum);

// The owning forms of ReadWholeFile and LoadLocalizedFile: the block in a
// buffer whose size() is the file's bytes read (the 4 zero bytes follow
// them); an empty buffer when nothing was read.
platform::local_buffer ReadWholeFileOwned(const char16_t* path, std::uint32_t maximum = 0);
platform::local_buffer LoadLocalizedFileOwned(const char16_t* path, std::uint32_t maximum = 0);

// A whole-file block and its size; {null, 0} when nothing was read.
using LocalFileBuffer = std::pair<void*, std::uint32_t>;
// LoadLocalizedFile with no maximum, stored into `out`; returns `out`.
LocalFileBuffer& LoadLocalizedFileBuffer(LocalFileBuffer& out, const char16_t* path);

// Writes "file:///" and `path` (`length` characters, -1: up to its
// terminator) with every '\' turned into '/' into `buffer` of `capacity`
// characters. With `escape`, characters that a URL cannot carry as they are
// are written as %XX escapes of their UTF-8 bytes: controls, space, non-ASCII
// characters and " # % < > [ \ ] ^ ` { | }; when the escaped form does not
// fit, the plain form is tried. Returns the characters written (without the
// terminator), or 0 with "" in the buffer when nothing fits, the capacity is
// 8 or less or the path is null; a null buffer or a capacity of 0 gives 0.
int MakeFileUrl(char16_t* buffer, std::size_t capacity, const char16_t* path, int length,
                bool escape);

// Appends `text` escaped for use in a URL (as MakeFileUrl escapes) to the
// terminated text in `buffer` of `capacity` characters. False, with the
// buffer unchanged, when the result and its terminator do not fit, the
// buffer holds no terminator, `text` or `buffer` is null, or `text` holds
// an unpaired surrogate (it has no UTF-8 form).
bool EscapeUrlText(char16_t* buffer, std::size_t capacity, const char16_t* text);

// The path, or "" for a null one.
std::u16string NullableToWString(const char16_t* path);

// Text conversions for file names and file texts (base/trans_code.h).
//
// TransCode<char>: ANSI text (thread code page) to a new wide array owned by
// the caller; null for a null text or a text that does not convert.
template <class C>
std::unique_ptr<char16_t[]> TransCode(const C* text);
template <>
std::unique_ptr<char16_t[]> TransCode<char>(const char* text);

// Wide text to `code_page`; "" when it does not convert.
std::string WideToMultiByteString(std::u16string_view text, unsigned code_page);
// `length` bytes of narrow text (-1: up to its NUL) in `code_page` to wide
// text; "" when it does not convert.
std::u16string MultiByteToWideString(const char* text, int length, unsigned code_page);
