#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/format.h"

namespace {

// The shape of a failure line in the log: two wide texts.
void BM_FormatWideLogLine(benchmark::State& state) {
    char16_t buffer[1024];
    const char16_t* where = u"device::reset";
    const char16_t* why = u"The device could not be reset because a resource is still held.";
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatWide(buffer, u"%s: %s", where, why));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatWideLogLine);

void BM_FormatWideIntegers(benchmark::State& state) {
    char16_t buffer[1024];
    int turn = 0;
    const std::int64_t total = 0x123456789LL;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FormatWide(buffer, u"turn %d of %5u, id %08X, total %I64d", turn, 500u, 0xBEEF, total));
        ++turn;
    }
}
BENCHMARK(BM_FormatWideIntegers);

// Narrow text in a wide format goes through the ANSI code page converter.
void BM_FormatWideNarrowArgument(benchmark::State& state) {
    char16_t buffer[1024];
    const char* name = "data\\script\\main.lua";
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatWide(buffer, u"cannot open %S", name));
    }
}
BENCHMARK(BM_FormatWideNarrowArgument);

}  // namespace
