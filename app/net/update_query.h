#pragma once

// The question to the update server whether a newer build exists. The
// server decides: the program sends its query and reads the answer's first
// token.

#include <cstdint>
#include <string>
#include <string_view>

class HttpClient;

// The first token of an update answer that means "an update exists".
inline constexpr std::int32_t kUpdateAvailableCode = 101;
// The most bytes of an update answer that are read.
inline constexpr std::uint32_t kUpdateAnswerCapacity = 2084;

// The answer's first token (separated by spaces, CR or LF; the text ends at
// its first NUL) read as a decimal number: optional blanks and sign, then
// digits up to the first other character, saturated to 32 bits; 0 when
// there is no token or no digit.
std::int32_t UpdateAnswerCode(std::string_view answer);

// GET of the update server's address, "?" and the information query (no
// encoding) with `client`'s session; reads at most kUpdateAnswerCapacity
// bytes with ReadAll's polling. True exactly when the first token is 101.
// `answer` (may be null) receives the text read, for the rest of the check.
// Without a session: false. When opening or reading fails, logs
// "Connect failed(%d) : %s" with the last error and the server's address
// and gives false.
bool QueryUpdateAvailable(HttpClient& client, std::string* answer);
