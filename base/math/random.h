#pragma once

// Random numbers of the game.
//
// - `tavrin::Xorshift::xorshift_t<32>` and `<64>`: small generators owned by
//   the battle rules, units and companions; their states are plain words that
//   go into saved data, so a restored battle replays exactly.
// - The process-wide xorshift128 state (`XorShift128Next`, `RandomRange`),
//   shared by visual effects, the floor generator and the script's random
//   functions. Seeded once at program start from `MakeRandomId128`.
// - `MakeRandomId128`: 128 fresh random bits from one shared Mersenne Twister
//   seeded from the operating system's random source; the seeds of everything
//   above come from it.
// - `CounterRandomNext`: the four-word counter generator of new companion
//   records.
//
// Every stream here is bit-exact: saved battles regenerate their floors from
// their seeds, so no library distribution (whose results differ between
// standard libraries) is used anywhere. The xorshift generators and the
// global state belong to the user-interface thread and are not locked;
// `MakeRandomId128` may be called from any thread.

#include <array>
#include <cstddef>
#include <cstdint>

// Four 32-bit words: {x, y, z, w} of an xorshift128 state, s0..s3 of a counter
// generator, or a 128-bit random identifier, in that order in memory.
using RandomState128 = std::array<std::uint32_t, 4>;
using RandomId128 = RandomState128;

namespace tavrin::Xorshift {

// Instantiated for 32 and 64 only.
template <int Bits>
class xorshift_t;

// The 32-bit xorshift (shifts 13, 17, 5) over one state word. Its outputs are
// 31 bits: the new state shifted right by one. A state of 0 never changes
// (every output is 0); seeded states are never 0.
template <>
class xorshift_t<32> {
public:
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0x7FFFFFFFu; }

    // Seeded from a fresh random identifier (`reseed`).
    xorshift_t();
    // Restores a saved state as it stands.
    explicit constexpr xorshift_t(std::uint32_t state) : x_(state) {}

    // One step; returns the whole new state word.
    constexpr std::uint32_t step() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    // One step; returns the 31-bit output, in [min(), max()].
    constexpr result_type next() { return step() >> 1; }
    constexpr result_type operator()() { return next(); }

    // Performs `count` steps (any 64-bit count; large counts jump ahead in
    // logarithmic time with the same result).
    void discard(std::uint64_t count);

    // State = the first word of a fresh `MakeRandomId128`.
    void reseed();

    constexpr std::uint32_t state() const { return x_; }
    constexpr void set_state(std::uint32_t state) { x_ = state; }

    // A uniform integer in [0, n), by rejection over whole outputs (one output
    // per try while n <= 2^31, two above). n of 0 or 1 gives 0 without a draw.
    std::uint32_t uniform_below(std::uint32_t n);

    // A uniform double in [0, 1) from two outputs o1, o2 (in that order):
    // (o1 + o2 * 2^31) / 2^62, summed in double precision. The sum rounds up
    // to 2^62 only for o2 = 2^31 - 1 with o1 >= 2^31 - 2^8, a pair that no
    // two consecutive states give (checked over all 2^32 states), so the
    // result is always below 1.
    double uniform_real();

    friend constexpr bool operator==(const xorshift_t&, const xorshift_t&) = default;

private:
    std::uint32_t x_;
};

// The 64-bit xorshift (shifts 13, 7, 17) over two state words, the low word
// first and then the high word, read as one 64-bit value. Its outputs are the
// low 32 bits of the new state. A state of 0 never changes; seeded states are
// never 0.
template <>
class xorshift_t<64> {
public:
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }

    // Seeded from a fresh random identifier (`seed_random`).
    xorshift_t();
    // Restores a saved state as it stands.
    constexpr xorshift_t(std::uint32_t low, std::uint32_t high) : low_(low), high_(high) {}
    explicit constexpr xorshift_t(std::uint64_t state)
        : low_(static_cast<std::uint32_t>(state)), high_(static_cast<std::uint32_t>(state >> 32)) {}

    // One step; returns the whole new 64-bit state.
    constexpr std::uint64_t step() {
        std::uint64_t s = state();
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        set_state(s);
        return s;
    }
    // One step; returns the low 32 bits of the new state.
    constexpr result_type next() { return static_cast<std::uint32_t>(step()); }
    constexpr result_type operator()() { return next(); }

    // Performs `count` steps (any 64-bit count; large counts jump ahead in
    // logarithmic time with the same result).
    void discard(std::uint64_t count);

    // Low word = the second word and high word = the first word of a fresh
    // `MakeRandomId128`.
    void seed_random();

    constexpr std::uint64_t state() const {
        return (static_cast<std::uint64_t>(high_) << 32) | low_;
    }
    constexpr void set_state(std::uint64_t state) {
        low_ = static_cast<std::uint32_t>(state);
        high_ = static_cast<std::uint32_t>(state >> 32);
    }
    constexpr std::uint32_t low_word() const { return low_; }
    constexpr std::uint32_t high_word() const { return high_; }

    // A uniform integer in [0, n), by rejection: a draw r is taken when
    // r / n < 0xFFFFFFFF / n or 0xFFFFFFFF mod n = n - 1. n of 0 or 1 gives 0
    // without a draw.
    std::uint32_t uniform_below(std::uint32_t n);

    // A uniform double in [0, 1) from two outputs o1, o2 (in that order):
    // (o1 + o2 * 2^32) / 2^64, summed in double precision. The sum rounds up
    // to 2^64 only for o2 = 2^32 - 1 with o1 >= 2^32 - 2^10, a pair that no
    // two consecutive states give (checked over all states whose low word is
    // all ones), so the result is always below 1.
    double uniform_real();

    friend constexpr bool operator==(const xorshift_t&, const xorshift_t&) = default;

private:
    std::uint32_t low_;
    std::uint32_t high_;
};

// A 64-bit generator derived from a battle's 128-bit seed block: the state
// starts as {low 0xCBBF7A44, high 0x0139408D}, the high word becomes seed
// word (a & 3) rotated left by (a & 31) bits, and the generator takes `b`
// steps.
xorshift_t<64> make_from_seeds(const std::array<std::uint32_t, 4>& seeds, std::uint32_t a,
                               std::uint64_t b);

}  // namespace tavrin::Xorshift

// One step of the process-wide xorshift128 state: t = x ^ (x << 11); x = y;
// y = z; z = w; w = w ^ (w >> 19) ^ t ^ (t >> 8); returns the new w.
std::uint32_t XorShift128Next();
// The same step on a caller's own state.
std::uint32_t XorShift128Next(RandomState128& state);

// Sets the process-wide state to the four words of a fresh `MakeRandomId128`
// ({x, y, z, w} = words 0..3). Runs once at program start.
void SeedGlobalXorShift128();
// The process-wide state, for saves, the floor generator and tests.
RandomState128 GetGlobalXorShift128();
void SetGlobalXorShift128(const RandomState128& state);

// The closed range of `RandomRange`.
struct RandomRangePair {
    std::int32_t low;
    std::int32_t high;
};

// A uniform integer in [low, high] from the process-wide state. With
// n = high - low + 1 as an unsigned 32-bit number: n = 0 (the full range)
// returns low + one raw output; n = 1 returns low without a draw; otherwise
// draws r until r / n < 0xFFFFFFFF / n or 0xFFFFFFFF mod n = n - 1 and returns
// low + r mod n (wrapping). A range with low > high wraps the same way and
// never fails.
std::int32_t RandomRange(const RandomRangePair& range);
// The same distribution drawn from a caller's own xorshift128 state.
std::int32_t RandomRange(const RandomRangePair& range, RandomState128& state);

// 128 fresh random bits from the shared Mersenne Twister: four draws, the
// first drawn in word 3 and the last in word 0; each word that is 0 is drawn
// again, at most four more times. Thread-safe. Throws std::runtime_error
// ("invalid random_device value") when the operating system's random source
// fails on the first use.
RandomId128 MakeRandomId128();

// Copies a fresh `MakeRandomId128` into a four-word generator state.
void FillRandomState128(RandomState128& state);

// The next value of the counter generator over s0..s3 (words 0..3); no word
// is left at 0.
std::uint32_t CounterRandomNext(RandomState128& state);

namespace random_detail {
// The steps of `MakeRandomId128` after the lock, over any source of 32-bit
// draws (the shared Mersenne Twister in the program, a scripted source in
// tests).
template <class Draw>
RandomId128 ComposeRandomId128(Draw&& draw) {
    RandomId128 id{};
    for (int i = 3; i >= 0; --i) {
        const std::uint32_t value = draw();
        id[static_cast<std::size_t>(i)] = value;
    }
    for (std::uint32_t& word : id) {
        for (int retry = 0; retry < 4 && word == 0; ++retry) {
            word = draw();
        }
    }
    return id;
}
}  // namespace random_detail
