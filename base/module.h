#pragma once

// The program's own file and the system libraries it loads.
//
// Paths here are the system's native paths ('/' between components) as
// UTF-16 text; the folder ends with '/'.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shared_library.h"

// Loads a library by bare file name ("libm.so.6") from the system's library
// search path only. A null or empty name sets the last error to
// ERROR_BAD_ARGUMENTS; a name with a path separator ('/' or '\') is refused
// with ERROR_BAD_PATHNAME, so no library is ever taken from a folder the
// caller names; a library that cannot be loaded gives ERROR_MOD_NOT_FOUND.
// All three return an empty handle.
platform::shared_library LoadSystemLibrary(const char16_t* name);

// The executable's full path, computed once. Empty when the system cannot
// tell.
const std::u16string& GetModulePath();
// The executable's folder with a trailing '/', computed once.
const std::u16string& GetModuleFolder();
// The executable's file name without its extension (without the last '.'
// and what follows; the whole name when it has no '.'), computed once.
const std::u16string& GetModuleBaseName();

// The file-name part of `path` without its extension, as GetModuleBaseName
// takes it.
std::u16string BaseNameWithoutExtension(std::u16string_view path);

// The program's fixed version numbers, each 16 bits: the most significant
// word holds major << 16 | minor, the least significant patch << 16 | tweak.
// The file and product versions are the same build number.
struct FileVersionInfo {
    std::uint32_t file_version_ms = 0;
    std::uint32_t file_version_ls = 0;
    std::uint32_t product_version_ms = 0;
    std::uint32_t product_version_ls = 0;
};

// The program's version numbers; never null here, since they are built into
// the program (callers keep their null check for a missing version
// record).
const FileVersionInfo* GetFileVersion();
