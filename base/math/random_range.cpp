#include "base/math/random_range.h"

#include <cmath>

#include "platform/fpu_precision.h"

namespace tavrin {

Xorshift::xorshift_t<32>& random_range_generator() {
    static Xorshift::xorshift_t<32> generator;
    return generator;
}

double random_double_range(Xorshift::xorshift_t<32>& generator, double low, double high) {
    const platform::fpu_precision_53 precision;
    if (low == high)
        return low;
    if (high < low)
        std::swap(low, high);
    const double r = generator.uniform_real();
    const double result = low + r * (high - low);
    // r is below 1, but the product and sum round: keep the upper bound out.
    return result < high ? result : std::nextafter(high, low);
}

double random_double_range(double low, double high) {
    return random_double_range(random_range_generator(), low, high);
}

float remap(const float& value, const float& a, const float& b, const float& c, const float& d) {
    const float t = a == b ? 1.0f : (value - a) / (b - a);
    if (c == d)
        return c;
    return c + (d - c) * t;
}

}  // namespace tavrin

float RandomFloatRangeWith(const std::pair<float, float>& range, std::uint32_t* state) {
    std::uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    const double fraction = static_cast<double>(x >> 1) / 2147483648.0;
    const float low = range.first;
    const float high = range.second;
    const auto result = static_cast<float>(low + (high - low) * fraction);
    // Rounding to float may reach the upper bound; the range is half-open.
    if (low < high && result >= high)
        return std::nextafter(high, low);
    return result;
}

namespace {

// low + (high - low) * u, u = float(w) / 2^32 in single precision.
float FloatInRange(const std::pair<float, float>& range, std::uint32_t w) {
    const float u = static_cast<float>(static_cast<double>(w)) / 4294967296.0f;
    return range.first + (range.second - range.first) * u;
}

}  // namespace

float RandomFloatRange(const std::pair<float, float>& range, RandomState128& state) {
    return FloatInRange(range, XorShift128Next(state));
}

float RandomFloatRange(const std::pair<float, float>& range) {
    return FloatInRange(range, XorShift128Next());
}

double RandomUniformReal(const std::pair<double, double>& range, RandomState128& state) {
    // 53 bits of precision need ceil(53 / 32) = 2 draws, the first the low word.
    double sum = 0.0;
    double scale = 1.0;
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t d = XorShift128Next(state);
        sum += static_cast<double>(d) * scale;
        scale *= 4294967296.0;
    }
    const double u = sum / scale;
    return range.first + (range.second - range.first) * u;
}
