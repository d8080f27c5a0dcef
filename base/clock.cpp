#include "base/clock.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace {

struct ClockState {
    // Built on the first call of the clock: that call is its start.
    ClockState() { Start(SystemHighResolutionClockSource()); }

    void Start(HighResolutionClockSource new_source) {
        source = std::move(new_source);
        use_counter = false;
        frequency = 0.0;
        start_counter = 0;
        if (source.counter && source.frequency > 0) {
            std::int64_t ticks = 0;
            if (source.counter(ticks)) {
                use_counter = true;
                frequency = static_cast<double>(source.frequency);
                start_counter = ticks;
            }
        }
        start_milliseconds = source.milliseconds ? source.milliseconds() : 0;
        last.store(0.0, std::memory_order_relaxed);
    }

    HighResolutionClockSource source;
    bool use_counter = false;
    double frequency = 0.0;
    std::int64_t start_counter = 0;
    std::uint32_t start_milliseconds = 0;
    // The largest value returned so far. Raised with compare-and-swap, so
    // that callers on several threads never see the clock go back either.
    std::atomic<double> last{0.0};
};

ClockState& ClockStateOf() {
    static ClockState state;
    return state;
}

}  // namespace

HighResolutionClockSource SystemHighResolutionClockSource() {
    HighResolutionClockSource source;
    source.counter = [](std::int64_t& ticks) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
        return true;
    };
    source.frequency = 1'000'000'000;
    source.milliseconds = [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
    };
    return source;
}

double GetHighResolutionTime() {
    ClockState& s = ClockStateOf();
    double t = 0.0;
    std::int64_t ticks = 0;
    if (s.use_counter && s.source.counter(ticks)) {
        t = static_cast<double>(ticks - s.start_counter) / s.frequency;
    } else {
        const std::uint32_t now = s.source.milliseconds ? s.source.milliseconds() : 0;
        // Unsigned difference: right across one wrap of the 32-bit count.
        const std::uint32_t elapsed = now - s.start_milliseconds;
        t = static_cast<double>(elapsed) * 0.001;
    }
    double last = s.last.load(std::memory_order_relaxed);
    while (t > last) {
        if (s.last.compare_exchange_weak(last, t, std::memory_order_relaxed))
            return t;
    }
    return last;
}

std::uint32_t timeGetTime() {
    const ClockState& s = ClockStateOf();
    if (s.source.milliseconds) {
        return s.source.milliseconds();
    }
    std::int64_t ticks = 0;
    if (s.source.counter && s.source.frequency > 0 && s.source.counter(ticks)) {
        // Whole seconds and the rest apart, so that the product cannot
        // overflow; the count is cut to 32 bits (two's complement wrap).
        const std::int64_t f = s.source.frequency;
        const std::int64_t ms = ticks / f * 1000 + ticks % f * 1000 / f;
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
    }
    return 0;
}

void SetHighResolutionClockSourceForTesting(HighResolutionClockSource source) {
    ClockStateOf().Start(std::move(source));
}

void ResetHighResolutionClockForTesting() {
    SetHighResolutionClockSourceForTesting(SystemHighResolutionClockSource());
}
