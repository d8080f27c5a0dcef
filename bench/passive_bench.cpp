// Passive queries: tavrin::data::has_passive on a 2,000-entry passive table
// against a linear scan of the same entries. The battle rules ask for one
// kind many times per step, so the query must touch only that kind's
// entries instead of walking the whole table.
//
// Both benchmarks ask for every kind of the table in turn with a test that
// never passes (every entry of the kind is visited, count times). The rows
// live in memory; no table file is read.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "gamedata/items/passives.h"

namespace {

namespace data = tavrin::data;
namespace info = tavrin::info;

constexpr std::int32_t kEntries = 2000;
constexpr std::int32_t kKinds = 200;

struct fixture_t {
    fixture_t() {
        rows.resize(kEntries);
        for (std::int32_t i = 0; i < kEntries; ++i) {
            info::passiveinf_t& r = rows[static_cast<std::size_t>(i)];
            r.set_i32_at(0, 0x2C000000 + i);
            r.set_i32_at(12, i * 7 % kKinds);
        }
        for (const info::passiveinf_t& r : rows) {
            const data::passive_t entry{r.carrier_id(), r.word_1(), &r};
            table.insert({info::passive_kind(r.kind()), {entry, 1u}});
            linear.push_back({info::passive_kind(r.kind()), entry});
        }
    }
    std::vector<info::passiveinf_t> rows;
    data::passive_table_t table;
    std::vector<std::pair<info::passive, data::passive_t>> linear;
};

const fixture_t& fixture() {
    static const fixture_t f;
    return f;
}

bool never(const info::passiveinf_t& row) {
    benchmark::DoNotOptimize(&row);
    return false;
}

void BM_HasPassiveHashed(benchmark::State& state) {
    const fixture_t& f = fixture();
    const data::passive_test_t test = never;
    std::int32_t kind = 0;
    for (auto _ : state) {
        const bool found =
            data::has_passive(info::passive_kind(kind), f.table, nullptr, nullptr, test);
        benchmark::DoNotOptimize(found);
        kind = kind + 1 == kKinds ? 0 : kind + 1;
    }
}
BENCHMARK(BM_HasPassiveHashed);

void BM_HasPassiveLinearScan(benchmark::State& state) {
    const fixture_t& f = fixture();
    const data::passive_test_t test = never;
    std::int32_t kind = 0;
    for (auto _ : state) {
        bool found = false;
        for (const auto& [k, entry] : f.linear) {
            if (k == info::passive_kind(kind) && test(*entry.row)) {
                found = true;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        kind = kind + 1 == kKinds ? 0 : kind + 1;
    }
}
BENCHMARK(BM_HasPassiveLinearScan);

}  // namespace
