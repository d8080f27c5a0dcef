/*
 * Turns the arguments of recorded calls into short text, so that tests can compare calls as
 * strings. There is one `value_text` overload per type, and the compound ones build on the simpler
 * ones, so a change to how a number or point is written shows up in all the texts that contain
 * one. `op_names` goes the other way and cuts recorded calls down to their names.
 */
#include "tools/battle_kit/recording/call_text.h"

#include "base/text_convert.h"
#include "device/gfx/d3d_records.h"

namespace battle_kit {

// "walk(1, 2)" gives "walk". A call without a bracket is kept whole, because `find` then returns
// `npos` and `substr` takes everything.
std::vector<std::string> op_names(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        out.push_back(call.substr(0, call.find('(')));
    }
    return out;
}

namespace {

// The sentinel is spelled out, so a cell with only x unset reads like "(unset, 4)" and not as an
// odd large number.
std::string coordinate(std::int32_t v) {
    return v == kUnsetCoordinate ? "unset" : std::to_string(v);
}

}  // namespace

std::string value_text(bool v) {
    return v ? "true" : "false";
}

std::string value_text(float v) {
    return number_text(static_cast<double>(v));
}

std::string value_text(double v) {
    return number_text(v);
}

// The converted text is copied into a string at once, so nothing here depends on how long the
// converter's buffer lives. Quotes inside the text are not escaped.
std::string value_text(const tavrin::basic_string_t<char16_t>& v) {
    const char8_t* utf8 = WideToUtf8(v.c_str());
    return "\"" + std::string(reinterpret_cast<const char*>(utf8)) + "\"";
}

std::string value_text(const tavrin::basic_string_t<char>& v) {
    return "\"" + std::string(v.c_str()) + "\"";
}

std::string value_text(const grid_cell_t& v) {
    return "(" + coordinate(v.x) + ", " + coordinate(v.y) + ")";
}

// The closing round bracket marks x1 and y1 as lying outside the rectangle: "[0, 0, 2, 3)". Unset
// coordinates are not spelled out here, unlike in a cell.
std::string value_text(const grid_rect_t& v) {
    return "[" + std::to_string(v.x0) + ", " + std::to_string(v.y0) + ", " + std::to_string(v.x1) +
           ", " + std::to_string(v.y1) + ")";
}

std::string value_text(const floor_point_t& v) {
    return "(" + value_text(v.x) + ", " + value_text(v.y) + ")";
}

std::string value_text(const D3DXVECTOR3& v) {
    return "(" + value_text(v.x) + ", " + value_text(v.y) + ", " + value_text(v.z) + ")";
}

// `mode` says which part of the record counts: 0 reads the first payload byte as a yes or no, 1
// reads a duration, and other modes carry nothing to print.
std::string value_text(const fade_timing_t& v) {
    if (v.mode == 0)
        return v.payload[0] ? "at once" : "not at once";
    if (v.mode == 1)
        return value_text(v.duration()) + " s";
    return "default";
}

std::string value_text(const aura_t& v) {
    return "{" + std::to_string(v.kind) + ", " + value_text(v.a) + ", " + value_text(v.b) + "}";
}

std::string value_text(const modify_t& v) {
    return "{" + std::to_string(v.actor_id) + ", " + value_text(v.size) + ", " +
           value_text(v.opacity) + ", " + std::to_string(v.category) + ", " + value_text(v.flag) +
           "}";
}

std::string value_text(const face_t& v) {
    return "{" + std::to_string(v.face) + ", " + value_text(v.flag) + "}";
}

std::string value_text(const valet_order_t& v) {
    return "{" + std::to_string(v.key) + ", " + value_text(v.flag) + "}";
}

std::string value_text(const result_entry_t& v) {
    return "{" + std::to_string(v.speaker) + ", " + std::to_string(v.variant) + ", " +
           std::to_string(v.kind) + "}";
}

// Entries come in the container's own order. An answer under key 3 with speaker 1 and kind 7 gives
// "{3: {1, 7}}", and an empty container gives "{}".
std::string value_text(const answers_t& v) {
    std::string s = "{";
    bool first = true;
    for (const auto& [kind, answer] : v) {
        s += (first ? "" : ", ") + std::to_string(kind) + ": {" + std::to_string(answer.speaker) +
             ", " + std::to_string(answer.kind) + "}";
        first = false;
    }
    return s + "}";
}

// Same layout as the answers, with the two halves of each pair in place of speaker and kind.
std::string value_text(const voice_units_t& v) {
    std::string s = "{";
    bool first = true;
    for (const auto& [key, values] : v) {
        s += (first ? "" : ", ") + std::to_string(key) + ": {" + std::to_string(values.first) +
             ", " + std::to_string(values.second) + "}";
        first = false;
    }
    return s + "}";
}

std::string value_text(const effect_source_t& v) {
    return "{" + value_text(v.rect) + ", " + std::to_string(v.kind) + ", " +
           std::to_string(v.state) + "}";
}

// Written with labels, since a step has too many numbers to tell apart by position.
std::string value_text(const actors_port_t::step_t& v) {
    std::string s = "{";
    // `by_angle` picks which pair describes the start: a point with an angle, or a home with a
    // direction. The pair not in use is left out, so it cannot make two equal steps look
    // different.
    s += v.by_angle ? "from " + value_text(v.home_point) + " angle " + value_text(v.angle)
                    : "from " + value_text(v.home) + " direction " + std::to_string(v.direction);
    // The final record and the target are optional pointers; a missing one leaves no trace in the
    // text.
    if (v.final_record != nullptr)
        s += ", final " + value_text(v.final_record->point) + " " +
             std::to_string(v.final_record->direction);
    if (v.target != nullptr)
        s += ", target " + value_text(*v.target);
    s += ", out " + value_text(v.out_height) + " " + value_text(v.out_time);
    s += ", return at " + value_text(v.return_start);
    s += ", back " + value_text(v.back_height) + " " + value_text(v.back_time);
    s += ", warp " + value_text(v.warp) + ", distance " + value_text(v.distance) + "}";
    return s;
}

// Just the type number is shown, so lights of one type that differ in colour or position give the
// same text.
std::string value_text(const D3DLIGHT9& v) {
    return "{type " + std::to_string(static_cast<int>(v.Type)) + "}";
}

}  // namespace battle_kit
