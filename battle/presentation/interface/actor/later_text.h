#pragma once

// How an actor operation whose work another part of the actors brings
// writes the values of a call it notes (battle_actor_t::note_later):
// "v, v, ...", floats with 9 significant digits, doubles with 17, texts in
// UTF-8 between double quotes, handles as "live" or "gone", lists in
// brackets.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/string.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface::later_text {

std::string value(bool v);
std::string value(float v);
std::string value(double v);
std::string value(const basic_string_t<char16_t>& v);
std::string value(const floor_point_t& v);
std::string value(const aura_t& v);
std::string value(const D3DXVECTOR3& v);

template <class T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)std::string value(T v) {
    return std::to_string(v);
}
template <class T>
std::string value(const std::weak_ptr<T>& v) {
    return v.expired() ? "gone" : "live";
}
template <class T>
std::string value(const std::vector<T>& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i != 0 ? ", " : "") + value(v[i]);
    return s + "]";
}

// The values of one call, in order.
template <class... A>
std::string of(const A&... args) {
    std::string s;
    ((s += (s.empty() ? "" : ", ") + value(args)), ...);
    return s;
}

}  // namespace tavrin::Interface::later_text
