/*
 * Times single draws from several random generators, and skipping ahead by a set count. The
 * fixed-width generators are built from constant seeds before the timed loop, so each run starts
 * from the same state and every iteration carries on from where the last one stopped.
 */
#include <benchmark/benchmark.h>

#include "base/math/random.h"

namespace {

void BM_Xorshift32Next(benchmark::State& state) {
    tavrin::Xorshift::xorshift_t<32> g(2463534242u);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.next());
}
BENCHMARK(BM_Xorshift32Next);

void BM_Xorshift64Next(benchmark::State& state) {
    tavrin::Xorshift::xorshift_t<64> g(std::uint64_t{88172645463325252ull});
    for (auto _ : state)
        benchmark::DoNotOptimize(g.next());
}
BENCHMARK(BM_Xorshift64Next);

void BM_Xorshift64Discard(benchmark::State& state) {
    tavrin::Xorshift::xorshift_t<64> g(std::uint64_t{88172645463325252ull});
    const auto count = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        g.discard(count);
        benchmark::DoNotOptimize(g);
    }
}
// The steps skipped per iteration, up to 1 << 30 = 1,073,741,824. 65536 and 65537 differ by one
// step, so a gap between their times points to a cost that changes there.
BENCHMARK(BM_Xorshift64Discard)->Arg(12)->Arg(65536)->Arg(65537)->Arg(1 << 30);

void BM_XorShift128Next(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(XorShift128Next());
}
BENCHMARK(BM_XorShift128Next);

void BM_RandomRangeSmall(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RandomRange({1, 6}));
}
BENCHMARK(BM_RandomRangeSmall);

void BM_MakeRandomId128(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeRandomId128());
}
BENCHMARK(BM_MakeRandomId128);

}  // namespace
