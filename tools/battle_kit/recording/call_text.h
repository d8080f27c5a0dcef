/*
 * Turns an operation and its argument values into one line of text, so that a call can be kept and
 * compared as a string. call_text writes the name and the parentheses, append_values walks the
 * arguments from left to right, and overload resolution picks a value_text for each. The container
 * overloads call value_text again for their elements, so a type needs its own overload before it
 * can appear alone or inside a vector or set.
 */
#pragma once

// "op(arg, arg, ...)": how the kit writes an operation and its values.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/string.h"
#include "battle/presentation/interface/actors_port.h"
#include "battle/presentation/interface/values.h"
#include "tools/battle_kit/recording/recorder.h"

struct D3DLIGHT9;

namespace battle_kit {

using namespace tavrin::Interface;

// The operation names of recorded calls: "op(...)" gives "op".
std::vector<std::string> op_names(const std::vector<std::string>& calls);

// Strings must arrive as one of the string types below: a bare char pointer would convert to bool
// and land here.
std::string value_text(bool v);
std::string value_text(float v);
std::string value_text(double v);
std::string value_text(const tavrin::basic_string_t<char16_t>& v);
std::string value_text(const tavrin::basic_string_t<char>& v);
std::string value_text(const grid_cell_t& v);
std::string value_text(const grid_rect_t& v);
std::string value_text(const floor_point_t& v);
std::string value_text(const D3DXVECTOR3& v);
std::string value_text(const fade_timing_t& v);
std::string value_text(const aura_t& v);
std::string value_text(const modify_t& v);
std::string value_text(const face_t& v);
std::string value_text(const valet_order_t& v);
std::string value_text(const result_entry_t& v);
std::string value_text(const answers_t& v);
std::string value_text(const voice_units_t& v);
std::string value_text(const effect_source_t& v);
std::string value_text(const actors_port_t::step_t& v);
std::string value_text(const D3DLIGHT9& v);

// Excludes bool, which has its own overload. A char counts as an integer here and is written as
// its number.
template <class T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)std::string value_text(T v) {
    return std::to_string(v);
}

// Handles: whether they hold (or watch) a live object.
template <class T>
std::string value_text(const std::shared_ptr<T>& v) {
    return v ? "live" : "null";
}
template <class T>
std::string value_text(const std::weak_ptr<T>& v) {
    // A weak handle that was never set is written the same way as one whose object has died.
    return v.expired() ? "gone" : "live";
}
template <class F>
std::string value_text(const std::function<F>& v) {
    return v ? "function" : "none";
}
template <class T>
std::string value_text(const std::vector<T>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? ", " : "") + value_text(v[i]);
    return s + "]";
}
template <class T>
std::string value_text(const std::set<T>& v) {
    std::string s = "{";
    bool first = true;
    for (const T& e : v) {
        s += (first ? "" : ", ") + value_text(e);
        first = false;
    }
    return s + "}";
}
// More specialised than the plain shared_ptr overload, so a shared set is written by its contents
// and not as "live".
template <class T>
std::string value_text(const std::shared_ptr<const std::set<T>>& v) {
    return v ? value_text(*v) : "null";
}
template <class T>
std::string value_text(const std::shared_ptr<const std::vector<T>>& v) {
    return v ? value_text(*v) : "null";
}
template <class T>
std::string value_text(const std::shared_ptr<std::vector<T>>& v) {
    return v ? value_text(*v) : "null";
}

// Reached when call_text gets no values, which gives "op()"; the recursion below stops by itself
// after the last value.
inline void append_values(std::string&) {}
template <class T, class... R>
void append_values(std::string& s, const T& first, const R&... rest) {
    s += value_text(first);
    if constexpr (sizeof...(R) > 0) {
        s += ", ";
        append_values(s, rest...);
    }
}

// For example, "preload_all" with a vector of 4 and 9 gives "preload_all([4, 9])".
template <class... A>
std::string call_text(const char* op, const A&... args) {
    std::string s = op;
    s += '(';
    append_values(s, args...);
    s += ')';
    return s;
}

}  // namespace battle_kit
