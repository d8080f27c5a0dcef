/*
 * Reads the driver's options from text and, while a driver lives, puts its own time and seed in
 * place of the process clock and random state. The constructor installs a clock source that reads
 * the shared now_, advance() moves that value, and the destructor undoes both changes. Drivers
 * should not overlap, since destroying one resets the clock for the other too.
 */
#include "tools/screen_kit/frame_driver.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/clock.h"
#include "core/scene.h"
#include "tools/screen_kit/seed_words.h"

namespace screen_kit {

namespace {

// The clock counts nanoseconds of the driver's time.
constexpr std::int64_t kTicksPerSecond = 1'000'000'000;

}  // namespace

bool is_driver_option(std::string_view name) {
    return name == "--dt" || name == "--steps" || name == "--seed";
}

bool set_driver_option(std::string_view name, const std::string& value, driver_options_t& options,
                       std::string& error) {
    if (name == "--dt") {
        // A number, or a fraction N/D of two ("1/60").
        char* end = nullptr;
        double dt = std::strtod(value.c_str(), &end);
        // "1/60" stops the first read at '/', and the second read gives 60. With no number before
        // the '/', as in "/60", the branch is skipped and the leftover text is rejected below.
        if (!value.empty() && *end == '/' && end != value.c_str()) {
            const char* const denominator = end + 1;
            const double d = std::strtod(denominator, &end);
            dt = end != denominator ? dt / d : std::nan("");
        }
        // The range test is negated so that NaN, which fails every comparison, is refused too; a
        // missing denominator arrives here as NaN.
        if (value.empty() || *end != '\0' || !(dt > 0.0 && dt <= 1.0)) {
            error = "--dt \"" + value + "\" is not a number of seconds above 0 and at most 1";
            return false;
        }
        options.dt = dt;
        return true;
    }
    if (name == "--steps") {
        std::int32_t steps = 0;
        const char* last = value.data() + value.size();
        const auto [stop, ec] = std::from_chars(value.data(), last, steps);
        // Comparing stop with last refuses trailing text such as "12x", which from_chars alone
        // would accept as 12.
        if (value.empty() || ec != std::errc() || stop != last || steps < 0 || steps > 1000000) {
            error = "--steps \"" + value + "\" is not a whole number from 0 to 1000000";
            return false;
        }
        options.steps = steps;
        return true;
    }
    if (name == "--seed") {
        RandomState128 seed{};
        if (!parse_seed_words(value, seed)) {
            error = "--seed \"" + value + "\" is not four 32-bit words A,B,C,D";
            return false;
        }
        options.seed = seed;
        return true;
    }
    error = "\"" + std::string(name) + "\" is not an option of the frame driver";
    return false;
}

frame_driver_t::frame_driver_t(const driver_options_t& options)
    : options_(options), now_(std::make_shared<double>(0.0)) {
    HighResolutionClockSource source;
    source.frequency = kTicksPerSecond;
    source.counter = [now = now_](std::int64_t& ticks) {
        // Rounding the whole time afresh at each read keeps rounding errors from adding up; a
        // first step of 1/60 s reads 16666667.
        ticks = std::llround(*now * static_cast<double>(kTicksPerSecond));
        return true;
    };
    SetHighResolutionClockSourceForTesting(std::move(source));
    // Must come before the seed is set, or the destructor would put back the seed words.
    saved_state_ = GetGlobalXorShift128();
    SetGlobalXorShift128(options_.seed);
}

frame_driver_t::~frame_driver_t() {
    ResetHighResolutionClockForTesting();
    SetGlobalXorShift128(saved_state_);
}

step_t frame_driver_t::advance() {
    ++step_;
    *now_ += options_.dt;
    return step_t{step_, options_.dt, *now_};
}

void frame_driver_t::seed_scene(tavrin::core::scene_t& scene) const {
    // Taken from the options, not the process-wide state, so draws made earlier do not change what
    // the scene starts with.
    scene.random = options_.seed;
    scene.random_seeded = true;
}

}  // namespace screen_kit
