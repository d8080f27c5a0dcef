// Text from outside through the online requests' readers: an update
// answer's first token, percent-decoding of query text, the encoders over
// any bytes in any of the program's code pages, and a URL cracked into the
// HTTP client's fixed fields. The first byte picks the code page; the rest
// is the text.

#include <cstring>
#include <string>
#include <string_view>

#include "app/net/http_client.h"
#include "app/net/text_encoders.h"
#include "app/net/update_query.h"
#include "fuzz/fuzz_support.h"
#include "platform/codepage.h"

namespace {

constexpr unsigned kCodePages[] = {1252, 932, 936, 949, 950, 65001};

bool FieldTerminated(const char* field, std::size_t size) {
    return std::memchr(field, '\0', size) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_support::Check;
    fuzz_support::Input input(data, size);
    const unsigned cp = kCodePages[input.Byte() % std::size(kCodePages)];
    const std::span<const std::uint8_t> rest = input.Rest();
    const std::string text(reinterpret_cast<const char*>(rest.data()), rest.size());
    const std::string_view c_text(text.c_str());  // up to the first NUL

    UpdateAnswerCode(text);

    const std::string decoded = UrlDecode(text);
    Check(decoded.size() <= text.size());
    char buffer[kUrlDecodeBufferSize];
    UrlDecode(text, buffer);
    Check(std::strlen(buffer) < kUrlDecodeBufferSize);

    const unsigned saved = platform::ansi_code_page();
    platform::set_ansi_code_page(cp);
    const std::string encoded = UrlEncode(text);
    Check(encoded.size() <= c_text.size() * 3);
    Check(UrlDecode(encoded) == c_text);
    Check(UrlEncode(text, 17).size() <= 16);
    platform::set_ansi_code_page(saved);

    for (bool escape : {false, true}) {
        const std::string base64 = Base64Encode(text.data(), text.size(), escape);
        const std::size_t groups = (text.size() * 8 + 5) / 6;
        Check(base64.size() >= groups);
        Check(base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                       "0123456789+/=%\r\n") == std::string::npos);
        Check(escape || base64.find('%') == std::string::npos);
    }

    static HttpClient client;
    if (client.CrackUrl(c_text.data())) {
        Check(FieldTerminated(client.scheme_text, sizeof client.scheme_text));
        Check(FieldTerminated(client.host_name, sizeof client.host_name));
        Check(FieldTerminated(client.user_name, sizeof client.user_name));
        Check(FieldTerminated(client.password, sizeof client.password));
        Check(FieldTerminated(client.url_path, sizeof client.url_path));
        Check(FieldTerminated(client.extra_info, sizeof client.extra_info));
    }
    return 0;
}
