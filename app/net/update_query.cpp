/*
 * Asks the update server whether an update exists and judges the answer by its leading number.
 * QueryUpdateAvailable builds the URL, reads the text through the caller's client and passes it to
 * UpdateAnswerCode; the same text can go back to the caller for further parsing. A failure gives
 * false just as "no update" does, but it is also logged.
 */
#include "app/net/update_query.h"

#include <climits>

#include <curl/curl.h>

#include "app/net/http_client.h"
#include "app/net/info_request.h"
#include "app/net/online_config.h"
#include "base/log.h"
#include "platform/win32_types.h"

std::int32_t UpdateAnswerCode(std::string_view answer) {
    answer = answer.substr(0, answer.find('\0'));
    const std::size_t start = answer.find_first_not_of(" \r\n");
    if (start == std::string_view::npos)
        return 0;
    std::string_view token = answer.substr(start);
    token = token.substr(0, token.find_first_of(" \r\n"));
    std::size_t i = 0;
    while (i < token.size() && (token[i] == '\t' || token[i] == '\v' || token[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        // Clamped one above INT_MAX so that the lowest 32-bit number survives the negation below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<std::int32_t>(value);
}

bool QueryUpdateAvailable(HttpClient& client, std::string* answer) {
    if (answer != nullptr)
        answer->clear();
    if (!client.HasSession())
        return false;
    const std::string& server = Online().update_server;
    const std::string url = server + "?" + BuildInfoQuery({});
    // One byte more than ReadAll may fill; the text is cut to the bytes received after a
    // successful read.
    std::string text(kUpdateAnswerCapacity + 1, '\0');
    std::uint32_t received = 0;
    bool read = false;
    // An over-long URL never reaches the client, so the error is set by hand; otherwise the log
    // line would show a code left from some earlier call.
    if (url.size() >= kHttpUrlBufferSize)
        platform::set_last_error(CURLE_URL_MALFORMAT);
    else
        read = client.OpenUrl(url.c_str()) &&
               client.ReadAll(text.data(), kUpdateAnswerCapacity, &received, false);
    if (!read) {
        LogPrintf("Connect failed(%d) : %s", static_cast<std::int32_t>(platform::last_error()),
                  server.c_str());
        return false;
    }
    text.resize(received);
    const bool available = UpdateAnswerCode(text) == kUpdateAvailableCode;
    if (answer != nullptr)
        *answer = std::move(text);
    return available;
}
