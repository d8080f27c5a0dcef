#pragma once

// The online side as script functions: whether online features are on, a
// request to the information server whose answer the script reads as text,
// the update check, a web page opened in the desktop's browser, and the two
// encoders of query values (Base64 and percent-encoding).

namespace tavrin::api {

class binding_call_t;

void is_login_body(binding_call_t& call);
void request_game_server_body(binding_call_t& call);
void encode_base64_body(binding_call_t& call);
void url_encode_body(binding_call_t& call);
void show_web_site_body(binding_call_t& call);
void check_update_body(binding_call_t& call);

}  // namespace tavrin::api
