// A core's frame step over 5,000 advancer nodes that do not change, against
// the plainest walk there is: a vector of weak pointers, each locked and
// called. The frame step should stay within twice the plain walk.

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/process.h"
#include "core/core.h"
#include "core/core_globals.h"

namespace {

constexpr int kNodes = 5000;

class counting_node_t : public tavrin::advancer::node_t {
public:
    explicit counting_node_t(std::int32_t priority) : node_t(priority) {}
    void advance(const tavrin::advancer::state_t& state) override {
        if (state.running)
            ++count;
    }
    std::uint64_t count = 0;
};

void BM_CoreFrameStep(benchmark::State& bench) {
    tavrin::core::reset_globals_for_testing();
    CProcess body("Battle");
    auto core = tavrin::pre_shared::create<tavrin::core::core_t>(nullptr, nullptr);
    std::vector<std::shared_ptr<counting_node_t>> nodes;
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(core->advancers().push_back(std::make_shared<counting_node_t>(i % 7)));
    core->step(&body, false, 1.0 / 60);  // sorts once
    for (auto _ : bench)
        core->step(&body, false, 1.0 / 60);
    benchmark::DoNotOptimize(nodes.front()->count);
    bench.SetItemsProcessed(bench.iterations() * kNodes);
}
BENCHMARK(BM_CoreFrameStep);

void BM_WeakPointerVectorWalk(benchmark::State& bench) {
    std::vector<std::shared_ptr<counting_node_t>> nodes;
    std::vector<std::weak_ptr<tavrin::advancer::node_t>> walk;
    for (int i = 0; i < kNodes; ++i) {
        nodes.push_back(std::make_shared<counting_node_t>(i % 7));
        walk.push_back(nodes.back());
    }
    tavrin::advancer::state_t state;
    state.running = true;
    for (auto _ : bench) {
        for (const auto& weak : walk) {
            if (const auto node = weak.lock())
                node->advance(state);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(nodes.front()->count);
    bench.SetItemsProcessed(bench.iterations() * kNodes);
}
BENCHMARK(BM_WeakPointerVectorWalk);

}  // namespace
