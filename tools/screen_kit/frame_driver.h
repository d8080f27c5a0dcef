#pragma once

// The fixed-step driver of the screen verbs and tests: steps of a fixed
// time (--dt, 1/60 s by default), so many of them (--steps), and the four
// presentation words (--seed): the driver sets the process-wide xorshift128
// state to them, the effect runtime takes them as its own state (its port's
// seed_random) and the scene's shake draws from them (its own state). While
// a driver lives, the process clock (base/clock.h) reads the
// driver's time through the clock's test source, so that everything timed
// by the clock sees the steps and nothing sees the wall clock.
//
//   screen_kit::frame_driver_t driver(options);
//   driver.seed_scene(scene);
//   while (driver.step() < options.steps)
//       run_frame(driver.advance());

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/math/random.h"

namespace tavrin::core {
struct scene_t;
}

namespace screen_kit {

// The classic xorshift128 start words (123456789, 362436069, 521288629,
// 88675123): the seed when none is given.
inline constexpr RandomState128 kDefaultSeed = {123456789u, 362436069u, 521288629u, 88675123u};

struct driver_options_t {
    // Seconds per step: finite and above 0.
    double dt = 1.0 / 60.0;
    // Steps to run: 0 or more.
    std::int32_t steps = 0;
    RandomState128 seed = kDefaultSeed;
};

// Whether `name` is one of the driver's options ("--dt", "--steps",
// "--seed"), for a verb's argument parser.
bool is_driver_option(std::string_view name);

// Sets the option `name` of `options` from `value`. False, with the reason
// in `error`, for an unknown name or a value out of range: --dt a number
// (or a fraction N/D, "1/60") above 0 and at most 1, --steps a whole number from 0 to 1,000,000,
// --seed four words as battle floorgen takes them (seed_words.h).
bool set_driver_option(std::string_view name, const std::string& value, driver_options_t& options,
                       std::string& error);

// One step as the driver ran it.
struct step_t {
    std::int32_t index = 0;  // 1 for the first step
    double dt = 0.0;
    double now = 0.0;  // seconds after the step: the sum of the steps' times
};

class frame_driver_t {
public:
    // Starts the clock at 0 on the driver's source and sets the process-wide
    // xorshift128 state to the seed words.
    explicit frame_driver_t(const driver_options_t& options);
    // The clock returns to the system's source (from 0) and the
    // process-wide xorshift128 state to what it was.
    ~frame_driver_t();
    frame_driver_t(const frame_driver_t&) = delete;
    frame_driver_t& operator=(const frame_driver_t&) = delete;

    // One more step: the time moves on by dt; the clock reads the new time.
    step_t advance();
    // The scene's shake draws from the seed words.
    void seed_scene(tavrin::core::scene_t& scene) const;

    const driver_options_t& options() const { return options_; }
    // Steps run so far, and the seconds they add to.
    std::int32_t step() const { return step_; }
    double now() const { return *now_; }

private:
    driver_options_t options_;
    std::int32_t step_ = 0;
    // Shared with the clock's source, which may outlive the driver until
    // the clock is reset.
    std::shared_ptr<double> now_;
    RandomState128 saved_state_{};
};

}  // namespace screen_kit
