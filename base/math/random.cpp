/*
 * Steps the game's random streams and turns their raw outputs into bounded integers and doubles.
 * Seeds flow one way: MakeRandomId128 draws from a locked Mersenne Twister, and its words fill the
 * xorshift states and the global state. Bounded integers are drawn by rejection, so one call may
 * advance a stream by more than one step. The order and number of draws are part of the results:
 * changing either shifts the later values of that stream.
 */
#include "base/math/random.h"

#include <cstddef>
#include <random>
#include <stdexcept>

#include "base/lock.h"
#include "platform/system_random.h"

namespace {

// Counts up to this many steps are walked one by one; larger ones jump ahead
// (a jump costs about as much as walking some tens of thousands of steps).
constexpr std::uint64_t kWalkLimit = 65536;

// Jumps a linear xorshift step ahead by `count` steps. Each step is a linear
// map over GF(2); its matrix is kept as columns (the image of each state bit),
// squared once per bit of `count`, and applied for every set bit.
template <class Word, class Step>
Word JumpAhead(Word state, std::uint64_t count, Step step) {
    constexpr int kBits = static_cast<int>(sizeof(Word) * 8);
    std::array<Word, kBits> columns{};
    // Stepping a lone bit gives its column: for Step32, bit 0 becomes 0x42021 (1, then 0x2001,
    // then 0x2001 ^ 0x40020).
    for (int i = 0; i < kBits; ++i) {
        columns[static_cast<std::size_t>(i)] = step(static_cast<Word>(Word{1} << i));
    }
    // Matrix times vector over GF(2): the XOR of the columns picked by the set bits of v, so v = 5
    // gives column 0 ^ column 2.
    auto apply = [](const std::array<Word, kBits>& matrix, Word v) {
        Word out = 0;
        for (int i = 0; i < kBits; ++i) {
            if ((v >> i) & 1u)
                out ^= matrix[static_cast<std::size_t>(i)];
        }
        return out;
    };
    // In round k, counted from 0, `columns` is the matrix of 2^k steps. A count of 5 (binary 101)
    // applies the matrices of 1 and 4 steps; powers of one matrix commute, so their order does not
    // matter.
    while (count != 0) {
        if (count & 1u)
            state = apply(columns, state);
        count >>= 1;
        if (count == 0)
            break;
        // The square needs a separate array, because apply still reads the old columns while the
        // new ones are built.
        std::array<Word, kBits> squared{};
        for (int i = 0; i < kBits; ++i) {
            const auto k = static_cast<std::size_t>(i);
            squared[k] = apply(columns, columns[k]);
        }
        columns = squared;
    }
    return state;
}

// Must stay the same map as xorshift_t<32>::step, or discard would give different states on either
// side of kWalkLimit. Step64 is tied to the 64-bit class in the same way.
std::uint32_t Step32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

std::uint64_t Step64(std::uint64_t s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// Uniform integer in [0, n) over an engine whose outputs cover [0, mask]
// (mask = 2^bits - 1), drawing whole outputs until the value is unbiased.
template <class Engine>
std::uint32_t UniformBelow(Engine& engine, std::uint32_t n, int bits) {
    // Returning here also keeps an n of 0 away from the divisions by `index` below.
    if (n <= 1)
        return 0;
    const std::uint64_t index = n;
    const std::uint64_t output_mask = (std::uint64_t{1} << bits) - 1;
    for (;;) {
        std::uint64_t value = 0;
        std::uint64_t mask = 0;
        // Joins outputs until they can reach n - 1. With 31-bit outputs, n = 2^31 + 1 needs two;
        // with 32-bit outputs one is enough for every n.
        while (mask < index - 1) {
            const std::uint64_t draw = engine.next();
            value = (value << bits) | draw;
            mask = (mask << bits) | output_mask;
        }
        // Rejects the incomplete last block of n values, which would favour small remainders. For
        // n = 10 and a 31-bit mask, 2147483640 to 2147483647 are drawn again. For n = 8 the last
        // block is complete, which the second test detects, and nothing is rejected.
        if (value / index < mask / index || mask % index == index - 1) {
            return static_cast<std::uint32_t>(value % index);
        }
    }
}

// A local static, so code that runs earlier in static initialisation still finds a seeded state.
RandomState128& GlobalState() {
    static RandomState128 state = MakeRandomId128();
    return state;
}

// Seeds the process-wide state while the program starts.
[[maybe_unused]] const bool g_seeded_at_start = (GlobalState(), true);

// n must be 1 to 31: an n of 0 would shift right by the full 32 bits, which is undefined. Rotr has
// the same limit.
std::uint32_t Rotl(std::uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}
std::uint32_t Rotr(std::uint32_t v, int n) {
    return (v >> n) | (v << (32 - n));
}

}  // namespace

namespace tavrin::Xorshift {

xorshift_t<32>::xorshift_t() : x_(0) {
    reseed();
}

void xorshift_t<32>::discard(std::uint64_t count) {
    if (count <= kWalkLimit) {
        for (std::uint64_t i = 0; i < count; ++i)
            step();
    } else {
        x_ = JumpAhead<std::uint32_t>(x_, count, Step32);
    }
}

void xorshift_t<32>::reseed() {
    x_ = MakeRandomId128()[0];
}

std::uint32_t xorshift_t<32>::uniform_below(std::uint32_t n) {
    return UniformBelow(*this, n, 31);
}

double xorshift_t<32>::uniform_real() {
    // Separate statements fix the order of the draws; within one expression the order of the two
    // calls would be unspecified.
    const double first = next();
    const double second = next();
    return (first + second * 0x1p31) * 0x1p-62;
}

xorshift_t<64>::xorshift_t() : low_(0), high_(0) {
    seed_random();
}

void xorshift_t<64>::discard(std::uint64_t count) {
    if (count <= kWalkLimit) {
        for (std::uint64_t i = 0; i < count; ++i)
            step();
    } else {
        set_state(JumpAhead<std::uint64_t>(state(), count, Step64));
    }
}

void xorshift_t<64>::seed_random() {
    const RandomId128 id = MakeRandomId128();
    low_ = id[1];
    high_ = id[0];
}

std::uint32_t xorshift_t<64>::uniform_below(std::uint32_t n) {
    return UniformBelow(*this, n, 32);
}

double xorshift_t<64>::uniform_real() {
    const double first = next();
    const double second = next();
    return (first + second * 0x1p32) * 0x1p-64;
}

xorshift_t<64> make_from_seeds(const std::array<std::uint32_t, 4>& seeds, std::uint32_t a,
                               std::uint64_t b) {
    // Word index and shift share the low bits of `a`: a = 6 picks word 2 and rotates it by 6.
    const std::uint32_t word = seeds[a & 3u];
    const std::uint32_t shift = a & 31u;
    const std::uint32_t high = shift == 0 ? word : (word << shift) | (word >> (32u - shift));
    // The non-zero low word keeps the state from being 0 even when the chosen seed word is 0.
    xorshift_t<64> generator(0xCBBF7A44u, high);
    generator.discard(b);
    return generator;
}

}  // namespace tavrin::Xorshift

std::uint32_t XorShift128Next(RandomState128& state) {
    auto& [x, y, z, w] = state;
    // t must be taken before x is overwritten by the shift of the words. Four zero words stay zero
    // for good.
    const std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

std::uint32_t XorShift128Next() {
    return XorShift128Next(GlobalState());
}

void SeedGlobalXorShift128() {
    GlobalState() = MakeRandomId128();
}

RandomState128 GetGlobalXorShift128() {
    return GlobalState();
}

void SetGlobalXorShift128(const RandomState128& state) {
    GlobalState() = state;
}

std::int32_t RandomRange(const RandomRangePair& range, RandomState128& state) {
    const auto low = static_cast<std::uint32_t>(range.low);
    // Unsigned arithmetic avoids signed overflow and still counts correctly across zero: low = -2,
    // high = 3 gives n = 6.
    const std::uint32_t n = static_cast<std::uint32_t>(range.high) - low + 1u;
    if (n == 0) {
        const std::uint32_t raw = XorShift128Next(state);
        return static_cast<std::int32_t>(low + raw);
    }
    if (n == 1)
        return range.low;
    constexpr std::uint32_t kMax = 0xFFFFFFFFu;
    std::uint32_t r = XorShift128Next(state);
    // For n = 6, draws from 4294967292 up are repeated; r = 13 leaves remainder 1, so a low of -2
    // gives -1.
    while (!(r / n < kMax / n || kMax % n == n - 1)) {
        r = XorShift128Next(state);
    }
    return static_cast<std::int32_t>(low + r % n);
}

std::int32_t RandomRange(const RandomRangePair& range) {
    return RandomRange(range, GlobalState());
}

RandomId128 MakeRandomId128() {
    static CCriticalSection lock("MakeRandomId128");
    // Taken before the generator is built, so the lock covers its seeding as well as the draws,
    // and one identifier's words come from an unbroken run of draws.
    CCriticalSectionScope scope(lock);
    // If the lambda throws, the static stays unbuilt and the next call tries to seed it again.
    static std::mt19937 generator = [] {
        std::uint32_t seed = 0;
        if (!platform::system_random(&seed, sizeof seed)) {
            throw std::runtime_error("invalid random_device value");
        }
        std::mt19937 g(seed);
        g.discard(100);
        return g;
    }();
    return random_detail::ComposeRandomId128(
        [] { return static_cast<std::uint32_t>(generator()); });
}

void FillRandomState128(RandomState128& state) {
    state = MakeRandomId128();
}

std::uint32_t CounterRandomNext(RandomState128& state) {
    auto& [s0, s1, s2, s3] = state;
    s0 = Rotl(s0 - 1u, 1);
    s1 = s1 + 1u;
    s2 = s2 - 1u;
    s3 = Rotr(s3 + 1u, 1);
    // The zero checks run in word order and each sees the replacements made before it, so s1 mixes
    // in the new s0. Reordering them would change the stream. An s0 of 1 gets here, as 1 - 1
    // rotates to 0.
    if (s0 == 0) {
        s0 = s2 ^ s3 ^ s1;
        if (s0 == 0)
            s0 = 123456789u;
    }
    if (s1 == 0) {
        s1 = s2 ^ s3 ^ s0;
        if (s1 == 0)
            s1 = 362436069u;
    }
    if (s2 == 0) {
        s2 = s3 ^ s1 ^ s0;
        if (s2 == 0)
            s2 = 521288629u;
    }
    if (s3 == 0) {
        const std::uint32_t mixed = s1 ^ s2 ^ s0;
        s3 = mixed != 0 ? mixed : 88675123u;
    }
    return s0;
}
