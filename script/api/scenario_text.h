#pragma once

// Scenario text, frames, names and pages: the bodies of `_include`, `_text`,
// `_font`, `_frame`, `_name`, `_face`, `_page` and `_setbgcolor`, and the
// pure rules they apply before handing the result to the scenario engine
// (script/api/scenario_messages.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "script/api/scenario_messages.h"

namespace tavrin::api {

class binding_call_t;

void include_body(binding_call_t& call);
void text_body(binding_call_t& call);
void font_body(binding_call_t& call);
void frame_body(binding_call_t& call);
void name_body(binding_call_t& call);
void face_body(binding_call_t& call);
void page_body(binding_call_t& call);
void setbgcolor_body(binding_call_t& call);

// The base message font size: the base text size times 1.1, truncated.
std::int32_t message_font_size_base(std::int32_t base_text_size);

// What `_font` asks for.
struct font_request_t {
    float scale = 1.0f;
    std::int32_t weight = -1;  // below 0 keeps the copied description's weight
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    std::u16string_view face;  // "" selects the user's font setting
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
};

// The window font for a request: an empty face copies `setting` (and marks
// the font setting), any other face copies `language` with that face (cut to
// the face field, 31 characters). Height: `base_size` times the scale in
// single precision, truncated.
message_font_t make_message_font(const font_request_t& request, const FontSpec& setting,
                                 const FontSpec& language, std::int32_t base_size);

// The speaker text of a `_name` argument: "#<n>" is global word n
// (GetGlobalWord, script/message/message_text.h), a name
// beginning with "*" is "", any other name stays.
std::u16string speaker_name(std::u16string_view name);

// 0xFF000000 with the low 8 bits of each component.
std::uint32_t background_colour(std::int32_t red, std::int32_t green, std::int32_t blue);

}  // namespace tavrin::api
