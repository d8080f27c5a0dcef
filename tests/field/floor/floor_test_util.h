#pragma once

// Floor sizes set for one test, and readable values for failures.

#include <cmath>
#include <cstdint>
#include <ostream>

#include "base/math/horizontal.h"
#include "tlib/floor_cells.h"

namespace tavrin {

template <class T>
void PrintTo(const horizontal_t<T>& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

}  // namespace tavrin

namespace floor_testing {

// Makes the process-wide floor size width x height for the scope.
class scoped_floor_size {
public:
    scoped_floor_size(std::uint32_t width, std::uint32_t height)
        : saved_(tavrin::stratum::floor_size) {
        tavrin::stratum::floor_size = {width, height, width * height};
    }
    ~scoped_floor_size() { tavrin::stratum::floor_size = saved_; }
    scoped_floor_size(const scoped_floor_size&) = delete;
    scoped_floor_size& operator=(const scoped_floor_size&) = delete;

private:
    tavrin::stratum::floor_size_t saved_;
};

// Floats equal, NaN equal to NaN.
inline bool same_float(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

}  // namespace floor_testing
