/*
 * Turns clock times and request values into bounded counts, and holds the spawn scope flag for the
 * life of a guard object.
 */
#include "effect/catalogue/shared/emission.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// trunc(x / p) as an unsigned count.
std::uint32_t quotient(double x, double period) {
    const double q = x / period;
    // Written as a negation so that NaN lands here too. Both ends are cut off because converting a
    // double outside the target's range is undefined.
    if (!(q >= 1.0))
        return 0;
    if (q >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(q);
}

}  // namespace

std::uint32_t EmissionCount(double t, double dt, double period) {
    if (!(period > 0.0))
        return 0;
    const std::uint32_t now = quotient(t, period);
    const std::uint32_t before = quotient(t - dt, period);
    // Subtracting totals taken from the absolute clock means no remainder has to be carried
    // between steps.
    return now > before ? now - before : 0u;
}

std::int32_t CountFromValue(double value) {
    if (!std::isfinite(value)) {
        LogPrintf("effect count: %f is not a number; 0 taken", value);
        return 0;
    }
    const double whole = std::trunc(value);
    const double held = std::clamp(whole, 0.0, 1000.0);
    if (held != whole)
        LogPrintf("effect count: %f outside 0..1000; %f taken", value, held);
    return static_cast<std::int32_t>(held);
}

group2_guard_t::group2_guard_t(runtime_t& runtime, bool on)
    : runtime_(runtime), saved_(runtime.spawn_scope) {
    // The caller's value was saved in the initialiser list before this write, so nested guards
    // unwind to the right setting.
    runtime_.spawn_scope = on ? 1 : 0;
}

group2_guard_t::~group2_guard_t() {
    runtime_.spawn_scope = saved_;
}

}  // namespace tavrin::effect
