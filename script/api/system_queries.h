#pragma once

// System queries and fixed answers as script functions: the product's name,
// title and brand and the language's locale name, and the switches of
// features this program does not have (debug build, capture, league,
// streaming, battle and training skipping, ranking entry, store version,
// the battle-skip mode) and of the other titles of the series, which answer
// with fixed values after reading their arguments.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::api {

class binding_call_t;

void is_debug_body(binding_call_t& call);
void is_capture_body(binding_call_t& call);
void is_league_body(binding_call_t& call);
void is_streaming_body(binding_call_t& call);
void query_name_body(binding_call_t& call);
void set_btlskipmode_id_body(binding_call_t& call);
void get_btlskipmode_id_body(binding_call_t& call);
void get_btlskipmode_text_body(binding_call_t& call);
void is_skip_battle_body(binding_call_t& call);
void is_skip_train_body(binding_call_t& call);
void is_entry_ranking_body(binding_call_t& call);
void is_steam_body(binding_call_t& call);
void get_calvora_body(binding_call_t& call);
void get_orbelle_body(binding_call_t& call);
void get_dimmuth_body(binding_call_t& call);
void get_fenwake_body(binding_call_t& call);
void get_gorsel_body(binding_call_t& call);
void get_haskeve_body(binding_call_t& call);
void get_language_body(binding_call_t& call);

// `_QueryName`'s kinds: 1 the display name (title and edition), 2 the
// title, 3 the brand; "" for any other kind. Each is converted to UTF-8 on
// its first request and kept for the run.
const std::string& product_name_utf8(std::int32_t kind);

// `_GetLanguage`'s answer for a locale name: its UTF-8 bytes, "" for an
// empty name, false when the name does not convert.
bool locale_name_utf8(std::u16string_view tag, std::string& utf8);

}  // namespace tavrin::api
