// A draw tree of 1,000 bones under one bone with children, drawn with the
// root context of a 1280 x 720 game rectangle: every bone with the default
// transform, against the same tree with every bone rotated by 1 degree (the
// baseline, which combines matrices, decomposes them and sets the filter
// per bone). The default-transform tree should be at least twice as fast.

#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/core_globals.h"
#include "core/draw_bone.h"
#include "device/common/game_view.h"

namespace {

constexpr int kTreeNodes = 1000;

class leaf_t : public tavrin::draw::has_bone_t {
public:
    leaf_t() : has_bone_t(0, 0.0f) {}
    void on_draw(const tavrin::draw::context_t& own, const tavrin::draw::context_t&) override {
        sum += own.filter;
    }
    std::int64_t sum = 0;
};

tavrin::draw::context_t Root() {
    tavrin::draw::context_t root;
    root.matrix = tavrin::draw::screen_matrix();
    root.parent_filter = 0;
    root.filter = 1;
    root.parent_blend = -1;
    root.blend = 1;
    root.snap = true;
    return root;
}

void DrawTree(benchmark::State& bench, bool rotated) {
    tavrin::core::reset_globals_for_testing();
    GameViewRect = RECT{0, 0, 1280, 720};
    class tree_t : public tavrin::draw::has_children_t {
    public:
        tree_t() : has_children_t(0, 0.0f) {}
    };
    auto tree = std::make_shared<tree_t>();
    std::vector<std::shared_ptr<leaf_t>> leaves;
    for (int i = 0; i < kTreeNodes; ++i) {
        auto leaf = std::make_shared<leaf_t>();
        if (rotated) {
            auto m = std::make_shared<D3DXMATRIXA16>();
            D3DXMatrixRotationZ(m.get(),
                                static_cast<float>(i + 1) * std::numbers::pi_v<float> / 180.0f);
            leaf->transform = std::move(m);
        }
        leaves.push_back(tree->push_back(leaf));
    }
    const tavrin::draw::context_t root = Root();
    tree->draw(root);  // sorts once
    for (auto _ : bench)
        tree->draw(root);
    benchmark::DoNotOptimize(leaves.front()->sum);
    bench.SetItemsProcessed(bench.iterations() * kTreeNodes);
    tavrin::core::reset_globals_for_testing();
}

void BM_DrawTreeDefaultTransform(benchmark::State& bench) {
    DrawTree(bench, false);
}
BENCHMARK(BM_DrawTreeDefaultTransform);

void BM_DrawTreeRotatedBaseline(benchmark::State& bench) {
    DrawTree(bench, true);
}
BENCHMARK(BM_DrawTreeRotatedBaseline);

}  // namespace
