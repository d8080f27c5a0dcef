// Deriving a floor's passages: every corridor is walked from every doorway
// along each branch of its crossings. A ladder of corridors between two
// rooms is walked whole and recorded; the open field below has too many
// branches and is refused at the walk's bounds, which should cost no more
// than counting the walk.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tools/battle_kit/state/ascii_floor.h"

namespace {

void build_floor(benchmark::State& state, const std::vector<std::string>& rows, bool expected) {
    for (auto _ : state) {
        battle_kit::ascii_floor_holder_t holder;
        const bool built = holder.build(rows);
        if (built != expected) {
            state.SkipWithError("the floor's build gave an unexpected answer");
            break;
        }
        benchmark::DoNotOptimize(holder.floor.implementation());
    }
}

void BM_FloorPassagesLadder(benchmark::State& state) {
    build_floor(state,
                {"##############", "#1..........2#", "##.#.#.#.#.###", "##..........##",
                 "##.#.#.#.#.###", "##..........##", "##############"},
                true);
}
BENCHMARK(BM_FloorPassagesLadder)->Unit(benchmark::kMillisecond);

void BM_FloorPassagesOpenFieldRefused(benchmark::State& state) {
    build_floor(
        state,
        {"#############5#45#########", "##......................##", "#5............1........47#",
         "##................##....##", "##########################"},
        false);
}
BENCHMARK(BM_FloorPassagesOpenFieldRefused)->Unit(benchmark::kMillisecond);

}  // namespace
