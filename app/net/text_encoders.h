#pragma once

// The encoders of query strings and form bodies: Base64 and percent-encoding
// of narrow text, and percent-decoding.

#include <cstddef>
#include <string>
#include <string_view>

// Base64 of `length` bytes at `data`, each byte's most significant bit
// first, in the standard alphabet. With `escape`, "+" and "/" are written as
// "%2b" and "%2f". After every character written, when the count of
// characters written so far (line breaks and the characters of escapes
// included) is a multiple of 76, CR LF follows; then "=" pads the groups to
// a multiple of four (line breaks and escapes not counted as extra groups).
// No data gives "".
std::string Base64Encode(const void* data, std::size_t length, bool escape);

// Percent-encoding of `text` (up to its first NUL) walked by the characters
// of the ANSI code page: a two-byte character becomes two "%XX" escapes; a
// byte of ;/?:@&=+,$#%<>" or one at most 0x20 or at least 0x80 becomes one;
// other bytes are kept. With `limit` above 0 the result is cut to at most
// limit - 1 bytes (the room a buffer of `limit` bytes leaves beside its
// terminator), even inside an escape.
std::string UrlEncode(std::string_view text, std::size_t limit = 0);

// Percent-decoding: "%" and two hexadecimal digits become that byte; every
// other character, a "%" without two digits after it included, is copied.
std::string UrlDecode(std::string_view text);

// UrlDecode into a caller's buffer of kUrlDecodeBufferSize bytes: at most
// 1023 characters and the terminator. Returns `output`.
inline constexpr std::size_t kUrlDecodeBufferSize = 1024;
char* UrlDecode(std::string_view text, char* output);
