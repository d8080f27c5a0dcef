#include "base/string.h"

#include <string>

#include <benchmark/benchmark.h>

namespace {

using wstring_t = tavrin::basic_string_t<char16_t>;

std::u16string long_text() {
    return std::u16string(64 * 1024, u'x') + u"tail";
}

// A copy is one atomic increment, whatever the length.
void BM_StringCopyLong(benchmark::State& state) {
    const wstring_t text(long_text());
    for (auto _ : state) {
        wstring_t copy = text;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StringCopyLong);

// The cached hash of a long string.
void BM_StringHashLongCached(benchmark::State& state) {
    const wstring_t text(long_text());
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.hash());
    }
}
BENCHMARK(BM_StringHashLongCached);

// First hash of a long string: about eleven sampled units. The block is
// allocated outside the loop and its cache cleared by re-trimming it.
void BM_StringHashLongFirstTime(benchmark::State& state) {
    wstring_t text(long_text());
    const int length = static_cast<int>(text.size());
    for (auto _ : state) {
        text.truncate(length);  // sole owner: clears the cached hash
        benchmark::DoNotOptimize(text.hash());
    }
}
BENCHMARK(BM_StringHashLongFirstTime);

}  // namespace
