#pragma once

// The existence test under both the language-folder lookup and the file
// access functions: one path, loose files first, then the archives.

#include <string>
#include <string_view>

struct FileFindData;

// The path as the archives look it up: as given, with "." and ".." folded
// when it holds them.
std::u16string ArchiveLookupPath(std::u16string_view path);

// Tests one path, placeholder not resolved. A relative path is joined to the
// program folder for the loose test. With `find`, anything the path names is
// found, folders included, and a last component may hold '*' and '?' (the
// first match in byte order of the names is taken); `find` then gets the full
// path, the size and the last write time (FILETIME), and *in_archive 0.
// Without `find`, only a file counts: a folder of that name does not. When
// no loose file is found and `archives` is set, *in_archive becomes 1 and the
// path as given (".\" and "..\" folded first) is looked up in the archives,
// filling `find` when found. `find` and `in_archive` may be null.
bool TestPathExists(const char16_t* path, FileFindData* find, int* in_archive, bool archives);
