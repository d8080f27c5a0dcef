#include "battle/kit/state/fixed_clock.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "base/clock.h"

namespace battle_kit {

fixed_clock_t::fixed_clock_t(double seconds) {
    // The clock counts from its first reading: the counter reads 0 once,
    // then the wanted reading for good.
    auto ticks = std::make_shared<std::int64_t>(0);
    HighResolutionClockSource source;
    source.frequency = 1000000;
    source.counter = [ticks](std::int64_t& out) {
        out = *ticks;
        return true;
    };
    SetHighResolutionClockSourceForTesting(source);
    GetHighResolutionTime();
    *ticks = static_cast<std::int64_t>(std::llround(seconds * 1.0e6));
}

fixed_clock_t::~fixed_clock_t() {
    ResetHighResolutionClockForTesting();
}

}  // namespace battle_kit
