#pragma once

// The message panel, backlog records and text settings as script functions:
// `_Message`, `_RecordLog`, the click-wait cursor switches, the text sizes
// the message windows use, the text draw time, point and column, and message
// lengths.

#include <cstdint>

namespace tavrin::api {

class binding_call_t;

void message_body(binding_call_t& call);
void record_log_body(binding_call_t& call);
void set_enter_cursor_body(binding_call_t& call);
void get_text_font_size_base_body(binding_call_t& call);
void get_text_height_base_body(binding_call_t& call);
void get_text_font_size_body(binding_call_t& call);
void get_text_height_body(binding_call_t& call);
void set_text_draw_time_body(binding_call_t& call);
void set_text_draw_point_body(binding_call_t& call);
void set_text_column_body(binding_call_t& call);
void get_text_column_body(binding_call_t& call);
void get_msg_length_body(binding_call_t& call);

// The line height of message text `font_size` high for the base text size
// `base`: size + c - trunc(c x 1.45) with c = trunc(base x -1.1).
std::int32_t text_height_for(std::int32_t font_size, std::int32_t base);

// `_SetTextDrawPoint`'s coordinate: below -10000 the window's own position
// (2147483647), else as given.
std::int32_t text_draw_coordinate(std::int32_t value);

}  // namespace tavrin::api
