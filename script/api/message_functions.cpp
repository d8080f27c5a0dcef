#include "script/api/message_functions.h"

#include <limits>
#include <optional>
#include <string>

#include "base/math/math_helpers.h"
#include "script/api/binding_frame.h"
#include "script/backlog/backlog.h"
#include "script/message/message_show.h"
#include "script/message/message_text.h"
#include "script/message_box.h"
#include "script/state/message_slot.h"
#include "script/state/scenario_state.h"

namespace tavrin::api {

namespace {

constexpr std::int32_t kOwnPosition = std::numeric_limits<std::int32_t>::max();

// A text argument that keeps nil apart from "".
std::optional<std::u16string> optional_wide(const binding_call_t& call, int position) {
    if (call.text(position) == nullptr)
        return std::nullopt;
    return std::u16string(call.wide(position));
}

const char16_t* pointer_to(const std::optional<std::u16string>& text) {
    return text ? text->c_str() : nullptr;
}

// trunc(base text size x 1.1): the size of message text without a size of
// its own.
std::int32_t font_size_base() {
    return SlotFontHeight();
}

// The font size of the message window in use (system flag 17 selects the
// upper one) when it has one of 1 or more, else the base size.
std::int32_t font_size_in_use() {
    const MessageSlot& slot = Scenario().slots[GetSystemFlag(kFlagMsgUpper) ? 1 : 0];
    const std::int32_t own = slot.font_desc.logfont.lfHeight;
    return own >= 1 ? own : font_size_base();
}

}  // namespace

std::int32_t text_height_for(std::int32_t font_size, std::int32_t base) {
    const std::int32_t c = SaturatingTruncate(base * -1.1);
    const double grown = SaturatingTruncate(c * 1.45);
    return SaturatingTruncate(static_cast<double>(font_size) + c - grown);
}

std::int32_t text_draw_coordinate(std::int32_t value) {
    return value < -10000 ? kOwnPosition : value;
}

void message_body(binding_call_t& call) {
    // A nil text shows as empty.
    const std::u16string text = call.wide(1);
    ScriptMessage(text, call.flag(2), call.int32(3), call.real32(4));
}

void record_log_body(binding_call_t& call) {
    const std::optional<std::u16string> message = optional_wide(call, 1);
    const std::optional<std::u16string> name = optional_wide(call, 2);
    const std::optional<std::u16string> voice = optional_wide(call, 3);
    const std::optional<std::u16string> face = optional_wide(call, 4);
    GetBacklog().RecordLog(pointer_to(message), pointer_to(name), pointer_to(voice),
                           pointer_to(face));
}

void set_enter_cursor_body(binding_call_t& call) {
    ScenarioState& s = Scenario();
    s.icon_enabled = call.flag(1);
    s.icon_follow_text = call.flag(2);
    s.icon_suppressed = call.flag(3);
}

void get_text_font_size_base_body(binding_call_t& call) {
    call.return_number(font_size_base());
}

void get_text_height_base_body(binding_call_t& call) {
    call.return_number(SaturatingTruncate(font_size_base() * 1.45));
}

void get_text_font_size_body(binding_call_t& call) {
    call.return_number(font_size_in_use());
}

void get_text_height_body(binding_call_t& call) {
    call.return_number(text_height_for(font_size_in_use(), MessageFontSize()));
}

void set_text_draw_time_body(binding_call_t& call) {
    // Negative: the time the "TextSpeed" setting selects.
    Scenario().page.draw_time = call.number(1);
}

void set_text_draw_point_body(binding_call_t& call) {
    ScenarioState& s = Scenario();
    s.text_draw_x = text_draw_coordinate(call.int32(1));
    s.text_draw_y = text_draw_coordinate(call.int32(2));
}

void set_text_column_body(binding_call_t& call) {
    SetTextColumn(Scenario().page, call.int32(1));
}

void get_text_column_body(binding_call_t& call) {
    call.return_number(GetTextColumn());
}

void get_msg_length_body(binding_call_t& call) {
    if (call.text(1) == nullptr) {
        call.return_number(0);
        return;
    }
    // false: bytes in the ANSI code page; true: the characters drawn.
    const std::u16string expanded = ExpandGlobalWords(call.wide(1));
    call.return_number(GetMessageLength(expanded, call.flag(2) ? 2 : 1));
}

}  // namespace tavrin::api
