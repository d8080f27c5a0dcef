// Free-cell searches: the worst case, where no cell of the 200 spiral
// positions is free, so every search asks its placement test 200 times.
// The battle runs such searches for every unit it places or pushes; a
// search walks the spiral and allocates nothing, so its cost is the 200
// offsets and tests.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "battle/rules/shared/free_cells.h"

namespace {

namespace logic = tavrin::battle::logic;
using cell_t = tavrin::horizontal_t<std::int32_t>;

const auto occupied = [](cell_t cell, const logic::placement_query_t& query) {
    benchmark::DoNotOptimize(cell);
    benchmark::DoNotOptimize(&query);
    return false;
};

void BM_FindNearbyFreeCellNothingFree(benchmark::State& state) {
    const logic::placement_query_t query{};
    std::int32_t facing = 0;
    for (auto _ : state) {
        const logic::free_cell_t r =
            logic::find_nearby_free_cell({40, 40}, facing, query, occupied);
        benchmark::DoNotOptimize(r);
        facing = (facing + 1) % 8;
    }
}
BENCHMARK(BM_FindNearbyFreeCellNothingFree);

void BM_FindAdjacentFreeCellWithTargetNothingFree(benchmark::State& state) {
    const logic::placement_query_t query{};
    const cell_t target{43, 37};
    std::int32_t facing = 0;
    for (auto _ : state) {
        const logic::free_cell_t r =
            logic::find_adjacent_free_cell({40, 40}, facing, query, 1, &target, occupied);
        benchmark::DoNotOptimize(r);
        facing = (facing + 1) % 8;
    }
}
BENCHMARK(BM_FindAdjacentFreeCellWithTargetNothingFree);

}  // namespace
