#pragma once

// Text operations on the program's Windows-style paths ('\' between
// components, '/' accepted as well). Nothing here touches the disk.

#include <cstddef>
#include <string>
#include <string_view>

namespace backslash_path {

// "\\server\share..." (either separator).
bool is_unc(std::u16string_view path);

// Neither rooted ('\' or '/' first) nor carrying a drive ("C:"). The empty
// path is relative.
bool is_relative(std::u16string_view path);

// `name` when it is not relative; otherwise `folder`, one '\' and `name`.
// The result is canonicalised.
std::u16string combine(std::u16string_view folder, std::u16string_view name);

// Removes "." components and folds each ".." into the component before it
// ("a\.\b" gives "a\b", "a\b\..\c" gives "a\c"); a ".." with nothing before
// it is dropped, so the result never climbs above its start. A leading root,
// drive or "\\" and a trailing '\' are kept; '/' becomes '\'.
std::u16string canonicalize(std::u16string_view path);

// The folder part of `path`: everything before its last separator, which
// goes with the name after it ("a\b\c.x" gives "a\b"). A root keeps its
// separator ("\c.x" gives "\", "C:\c.x" gives "C:\", "\\c" gives "\\"), a
// drive stays ("C:c.x" gives "C:"), a path without a separator gives "".
std::u16string remove_file_spec(std::u16string_view path);

// The position of the extension's '.' in the last component, or npos when
// that component has no '.'.
std::size_t find_extension(std::u16string_view path);

// Upper case by the simple per-unit mapping, as the C runtime's wide
// upper-casing does; for comparing paths without regard to case.
std::u16string upper_case(std::u16string_view text);

// True when `path` begins with `prefix`, compared without regard to case.
bool starts_with_no_case(std::u16string_view path, std::u16string_view prefix);

}  // namespace backslash_path
