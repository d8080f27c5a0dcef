#pragma once

// The high-resolution clock held at a reading for a test: while the object
// lives, GetHighResolutionTime() answers `seconds` (to the microsecond);
// afterwards the clock runs on the system sources again, from 0.
//
//   battle_kit::fixed_clock_t clock(1.3);

namespace battle_kit {

class fixed_clock_t {
public:
    explicit fixed_clock_t(double seconds);
    ~fixed_clock_t();
    fixed_clock_t(const fixed_clock_t&) = delete;
    fixed_clock_t& operator=(const fixed_clock_t&) = delete;
};

}  // namespace battle_kit
