#pragma once

// Points and rectangles of the floor plane.
//
// `horizontal_t<std::int32_t>` is a grid cell {x, y} and `horizontal_t<float>`
// a floor point in cell units; x grows to the east and y to the south.
// `h_rect_t` is a rectangle with exclusive ends: it covers x0 <= x < x1 and
// y0 <= y < y1, so a one-cell rectangle at (x, y) is {x, y, x + 1, y + 1}.
// An unset coordinate is 0x80000000 for integers and the quiet NaN
// 0x7FC00000 for floats (`unset_coordinate_v`).

#include <bit>
#include <cstdint>
#include <limits>

namespace tavrin {

template <class T>
struct horizontal_t {
    T x{};
    T y{};

    friend constexpr bool operator==(const horizontal_t&, const horizontal_t&) = default;
};

template <class T>
struct h_rect_t {
    T x0{};
    T y0{};
    T x1{};
    T y1{};

    friend constexpr bool operator==(const h_rect_t&, const h_rect_t&) = default;
};

template <class T>
struct unset_coordinate;

template <>
struct unset_coordinate<std::int32_t> {
    static constexpr std::int32_t value = std::numeric_limits<std::int32_t>::min();
};

template <>
struct unset_coordinate<float> {
    static constexpr float value = std::bit_cast<float>(0x7FC00000u);
};

template <class T>
inline constexpr T unset_coordinate_v = unset_coordinate<T>::value;

// A cell or point with both coordinates unset.
template <class T>
inline constexpr horizontal_t<T> unset_horizontal_v{unset_coordinate_v<T>, unset_coordinate_v<T>};

}  // namespace tavrin
