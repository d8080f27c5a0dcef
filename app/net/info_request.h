#pragma once

// The query every request to the information and update servers carries
// (which product, edition and version asks, in which language), and the two
// requests to the information server: the GET of a page and the POST of an
// upload form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct HttpFormData;

// The product's short name: the query's "product" and the product's folder
// on the servers.
inline constexpr const char* kOnlineProductKey = "orbelle_4";

// An encoding choice given as a flag: true asks for "utf-8".
inline constexpr std::string_view kUtf8Encoding = "utf-8";
inline std::string_view EncodingFlag(bool utf8) {
    return utf8 ? kUtf8Encoding : std::string_view();
}

// The answer buffers of the requests: at most 4095 bytes and a terminator.
inline constexpr std::size_t kInfoAnswerSize = 4096;

struct InfoQueryFields {
    std::string_view edition;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t revision = 0;
    std::string_view locale;    // "" leaves out "&locale="
    std::string_view encoding;  // "" leaves out "&encoding="
};

// "product=%s&type=%s&major=%d&minor=%d&revision=%d", then "&locale=" and
// the locale, then "&encoding=" and the encoding, each pair only when its
// text is not empty.
std::string FormatInfoQuery(const InfoQueryFields& fields);

// FormatInfoQuery of this program: the configured edition (online_config.h),
// the product version's major, minor and revision, and the current
// language's locale name in the thread's ANSI code page.
std::string BuildInfoQuery(std::string_view encoding);

// The GET of `page` (null: none) of the information server with the query
// and `extra` ("&" and it, when not null or empty). Nothing is requested
// while "ConnectNetwork" is off, or when the URL would be longer than 2083
// characters. True with the answer (at most 4095 bytes) terminated in
// `answer` (kInfoAnswerSize bytes); the client is always closed.
bool StartInfoRequest(const char* page, const char* extra, char* answer, std::string_view encoding);

// The POST of `form` to the information server's upload page with the
// query. As StartInfoRequest for the setting, the URL and the answer.
bool StartUploadRequest(const HttpFormData& form, char* answer, std::string_view encoding);
