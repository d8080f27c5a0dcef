#pragma once

// Text files decoded into wide text by their byte-order mark, a code-page
// line or a default code page.

#include <string>

// Reads the whole file at `path` (no placeholder resolution) and decodes it:
//   FF FE 00 00 or 00 00 FE FF (UTF-32)   refused: "Unsupported UTF-XX."
//   "+/v" and one of 8 9 + /  (UTF-7)    the whole file, mark dropped
//   EF BB BF (UTF-8)                      the rest as UTF-8
//   FF FE (UTF-16LE) / FE FF (UTF-16BE)   the rest, an odd last byte dropped
//   anything else                         `default_code_page`, or, with a
//                                         `pattern`, the code page in the
//                                         first capture group of the pattern
//                                         (ECMAScript regular expression)
//                                         searched in the first line; the
//                                         whole file, that line included, is
//                                         decoded with it
// Failures give "" and one log line "%s \"%s\"" with the reason ("File not
// found.", "Unsupported UTF-XX.", "Could not get codepage from line.", a
// number or pattern error's text, a UTF-7 conversion's result text, or "Could
// not load text file.") and the path. Text that does not convert exactly in
// its code page is a failure.
//
// The script host passes "^\s*//\s*codepage\s+(\d+).*$" with the current
// language's code page, so a script may start with "// codepage 932".
std::u16string ReadTextFile(const char16_t* path, unsigned default_code_page, const char* pattern);
