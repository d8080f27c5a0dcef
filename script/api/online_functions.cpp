#include "script/api/online_functions.h"

#include <array>
#include <cstring>
#include <string>

#include "app/net/http_client.h"
#include "app/net/info_request.h"
#include "app/net/text_encoders.h"
#include "app/net/update_query.h"
#include "app/settings.h"
#include "app/web_links.h"
#include "script/api/binding_frame.h"

namespace tavrin::api {

namespace {

// The size of the results' buffers: at most 4095 bytes and a terminator.
constexpr std::size_t kResultBufferSize = 4096;

}  // namespace

void is_login_body(binding_call_t& call) {
    call.return_boolean(Settings.ConnectNetwork != 0);
}

// The answer's bytes up to its first zero byte; "" when no request was made
// or it failed (the request's own result is not looked at).
void request_game_server_body(binding_call_t& call) {
    std::array<char, kResultBufferSize> answer{};
    if (!StartInfoRequest(call.text(1), call.text(2), answer.data(), {}))
        answer[0] = '\0';
    call.return_text(answer.data());
}

// The text's bytes up to its first zero byte. A result longer than the
// 4095 characters of a result buffer is returned whole.
void encode_base64_body(binding_call_t& call) {
    const char* text = call.text(1);
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    call.return_text(Base64Encode(text, length, call.flag(2)).c_str());
}

// Cut to 4094 bytes, even inside an escape.
void url_encode_body(binding_call_t& call) {
    const char* text = call.text(1);
    call.return_text(UrlEncode(text != nullptr ? text : "", kResultBufferSize - 1).c_str());
}

// A nil address is no address: kind 0 then opens nothing.
void show_web_site_body(binding_call_t& call) {
    const std::int32_t kind = call.int32(1);
    const std::u16string address = call.wide(2);
    call.return_boolean(OpenWebLink(kind, address));
}

// Asks the update server with a client of its own; "ConnectNetwork" is not
// looked at.
void check_update_body(binding_call_t& call) {
    HttpClient client;
    const bool available = QueryUpdateAvailable(client, nullptr);
    client.Close();
    call.return_boolean(available);
}

}  // namespace tavrin::api
