#pragma once

// How the battle tests print cells, rectangles and the small records of the
// battle objects when an expectation fails (GoogleTest finds PrintTo by the
// type's namespace).

#include <ostream>

#include "base/math/horizontal.h"
#include "battle/rules/unit/landing.h"
#include "battle/rules/unit/object.h"

namespace tavrin {

template <class T>
void PrintTo(const horizontal_t<T>& c, std::ostream* out) {
    *out << "(" << c.x << ", " << c.y << ")";
}

template <class T>
void PrintTo(const h_rect_t<T>& r, std::ostream* out) {
    *out << "{" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << "}";
}

}  // namespace tavrin

namespace tavrin::battle::unit {

inline void PrintTo(const landing_t& l, std::ostream* out) {
    *out << "{" << l.x << ", " << l.y << ", " << (l.found ? "found" : "not found") << "}";
}

inline void PrintTo(const voice_entry_t& v, std::ostream* out) {
    *out << "{" << v.id << ", " << v.reserved << ", " << v.event << "}";
}

}  // namespace tavrin::battle::unit
