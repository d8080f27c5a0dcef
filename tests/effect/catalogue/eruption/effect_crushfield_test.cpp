// The crush fields: the diamonds of crushes with their half widths, the
// cluster's flame columns and delays, the shared mesh and the sounds; the
// single crush with its flame column.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/crush/crush.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/catalogue/eruption/eruption_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_crushfield_test {

class EffectCrushField : public eruption_testing::eruption_test {
protected:
    static constexpr float kAt[3] = {2.0f, 1.0f, -3.0f};

    std::vector<efEffect::CCrush*> crushes() const { return effects_of<efEffect::CCrush>(); }

    // The crush's cell (i, j) on a grid of `step` from the point, its half
    // width (x size / 2) and whether it is sunk by it and sized (2, 4, 2) v.
    struct cell_t {
        int i, j;
        float v;
        bool operator==(const cell_t&) const = default;
    };
    static cell_t cell_of(const efEffect::CCrush& c, float step) {
        const float v = c.size[0] / 2.0f;
        EXPECT_FLOAT_EQ(c.size[1], 4.0f * v);
        EXPECT_FLOAT_EQ(c.size[2], 2.0f * v);
        EXPECT_FLOAT_EQ(c.position[1], kAt[1] - v);
        return {static_cast<int>(std::lround((c.position[0] - kAt[0]) / step)),
                static_cast<int>(std::lround((c.position[2] - kAt[2]) / step)), v};
    }
};

}  // namespace effect_crushfield_test

using namespace effect_crushfield_test;

// 5, 13 and 25 crushes on their diamonds, rows along +z, each ring 0.5 less
// in half width; the large field's outer ring a quarter of its centre.
TEST_F(EffectCrushField, TheFieldsLayTheirDiamondsRowByRow) {
    write_crush_model();
    struct row_t {
        void (*spawn)(runtime_t&, const float*, float);
        int radius;
        float step;
        float centre;  // half width at the centre, in units of s / divisor
        float divisor;
    };
    const float s = 2.4f;
    const row_t rows[] = {
        {[](runtime_t& rt, const float* p, float sc) { SpawnCrushCluster(rt, p, sc, 0.0); }, 1,
         0.5f * s, 1.5f, 12.0f},
        {SpawnCrushField, 2, 0.5f * s, 1.5f, 10.0f},
        {SpawnCrushFieldLarge, 3, 5.0f * s / 12.0f, 2.0f, 12.0f},
    };
    for (const row_t& row : rows) {
        ClearAllEffects(runtime);
        row.spawn(runtime, kAt, s);
        std::vector<cell_t> got;
        for (efEffect::CCrush* c : crushes())
            got.push_back(cell_of(*c, row.step));
        std::vector<cell_t> want;
        for (int j = -row.radius; j <= row.radius; ++j) {
            for (int i = -row.radius; i <= row.radius; ++i) {
                const int e = std::abs(i) + std::abs(j);
                if (e <= row.radius)
                    want.push_back({i, j, (row.centre - 0.5f * e) * s / row.divisor});
            }
        }
        ASSERT_EQ(got.size(), want.size()) << row.radius;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].i, want[k].i) << row.radius << " #" << k;
            EXPECT_EQ(got[k].j, want[k].j) << row.radius << " #" << k;
            EXPECT_FLOAT_EQ(got[k].v, want[k].v) << row.radius << " #" << k;
        }
    }
    // The large field: 25 crushes, the outer ring at 0.5 s / 12, a quarter
    // of the centre's 2 s / 12.
    const std::vector<efEffect::CCrush*> large = crushes();
    ASSERT_EQ(large.size(), 25u);
    EXPECT_FLOAT_EQ(large[12]->size[0] / 2.0f, 2.0f * s / 12.0f);
    EXPECT_FLOAT_EQ(large[0]->size[0] / 2.0f, 0.5f * s / 12.0f);
    EXPECT_FLOAT_EQ(large[0]->size[0], large[12]->size[0] / 4.0f);
}

// Every crush gets the one shared "crush_break" mesh, its ring and three
// cylinders, and its sound flag; the fields' own sounds follow the grid.
TEST_F(EffectCrushField, EveryCrushSharesTheMeshAndPlaysItsOwnSounds) {
    write_crush_model();
    SpawnCrushField(runtime, kAt, 1.0f);
    const std::vector<efEffect::CCrush*> all = crushes();
    ASSERT_EQ(all.size(), 13u);
    for (efEffect::CCrush* c : all) {
        ASSERT_NE(c->mesh, nullptr);
        EXPECT_EQ(c->mesh, all[0]->mesh);
        EXPECT_EQ(c->soundOn, 1);
        EXPECT_EQ(c->time, 0.0);
    }
    EXPECT_EQ(keyed("circle_18").size(), 13u);
    EXPECT_EQ(models_of("effect09").size(), 13u * 3u);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef810", u"ef803", u"ef806"}));
    sounds.clear();
    ClearAllEffects(runtime);
    SpawnCrushFieldLarge(runtime, kAt, 1.0f);
    EXPECT_EQ(sounds,
              (std::vector<std::u16string>{u"ef077", u"ef073", u"ef810", u"ef803", u"ef806"}));
    // The crushes' own sounds at their 0.01 s mark (the repeat guard lets
    // each key start once in a step).
    sounds.clear();
    step(0.0);
    step(0.02);
    EXPECT_EQ(heard(u"ef060"), 1);
}

// The cluster with d = 0.5: its crushes start 0.5 s late and the flame
// column under each cell of row j 0.5 + 0.02 j late (row -1 0.48 s),
// depth-tested, of width 0.4 s and height 0.8 s; no sounds of its own.
TEST_F(EffectCrushField, TheClusterDelaysItsCrushesAndItsColumnsByRow) {
    write_crush_model();
    const float s = 3.0f;
    SpawnCrushCluster(runtime, kAt, s, 0.5);
    const std::vector<efEffect::CCrush*> all = crushes();
    ASSERT_EQ(all.size(), 5u);
    for (efEffect::CCrush* c : all)
        EXPECT_EQ(c->time, -0.5);
    const std::vector<CBillboard*> flames = keyed("ball_05");
    ASSERT_EQ(flames.size(), 5u);
    const int rows[5] = {-1, 0, 0, 0, 1};
    for (std::size_t k = 0; k < 5; ++k) {
        const CBillboard& f = *flames[k];
        const int j = static_cast<int>(std::lround((f.base.position[2] - kAt[2]) / (0.5f * s)));
        EXPECT_EQ(j, rows[k]);
        EXPECT_EQ(f.time, -(0.02 * j + 0.5));
        EXPECT_EQ(f.depth_test, 1);
        EXPECT_EQ(f.base.size[0], 2.0f * (0.4f * s));
        EXPECT_EQ(f.size_track.first[1], 0.8f * s);
        EXPECT_EQ(f.base.colour, 0x64C86432u);
        EXPECT_EQ(f.lifetime, 0.3);
        // The column stands on the cell, the crush under it sunk by v.
        EXPECT_EQ(f.base.position[1], kAt[1]);
    }
    EXPECT_NEAR(flames[0]->time, -0.48, 1e-12);
    EXPECT_TRUE(sounds.empty());
}

// Without the model a crush keeps no mesh and ends at its first update,
// while its ring and cylinders play on.
TEST_F(EffectCrushField, ACrushWithoutItsMeshEndsAtOnceWhileItsRingsPlay) {
    SpawnCrushField(runtime, kAt, 1.0f);
    const std::vector<efEffect::CCrush*> all = crushes();
    ASSERT_EQ(all.size(), 13u);
    for (efEffect::CCrush* c : all)
        EXPECT_EQ(c->mesh, nullptr);
    step(0.0);
    EXPECT_TRUE(crushes().empty());
    EXPECT_EQ(keyed("circle_18").size(), 13u);
    EXPECT_EQ(models_of("effect09").size(), 13u * 3u);
}

// The numbers: 410 the cluster with its four sounds, 411 the field, 56 and
// 380 the large field; 409 a depth-tested orange column with one crush of
// half width s / 12 × 1.25 and "ef060", "ef061".
TEST_F(EffectCrushField, TheNumbersMakeTheirFields) {
    write_crush_model();
    const struct {
        std::int32_t number;
        std::size_t crushes;
        std::size_t columns;
    } rows[] = {{410, 5, 5}, {411, 13, 0}, {56, 25, 0}, {380, 25, 0}, {409, 1, 1}};
    for (const auto& row : rows) {
        ClearAllEffects(runtime);
        sounds.clear();
        spawn(request_of(row.number, 12.0f));
        EXPECT_EQ(crushes().size(), row.crushes) << row.number;
        EXPECT_EQ(keyed("ball_05").size(), row.columns) << row.number;
    }
    // 409 at last.
    const std::vector<efEffect::CCrush*> one = crushes();
    ASSERT_EQ(one.size(), 1u);
    const float v = 12.0f / 12.0f * 1.25f;
    EXPECT_EQ(one[0]->size[0], 2.0f * v);
    EXPECT_EQ(one[0]->size[1], 4.0f * v);
    EXPECT_EQ(one[0]->position[1], 2.0f - v);
    EXPECT_NE(one[0]->mesh, nullptr);
    const CBillboard& flame = *keyed("ball_05")[0];
    EXPECT_EQ(flame.depth_test, 1);
    EXPECT_EQ(flame.base.size[0], 2.0f * (0.4f * 12.0f));
    EXPECT_EQ(flame.size_track.first[1], 0.8f * 12.0f);
    EXPECT_EQ(flame.base.colour, 0x64C86432u);
    EXPECT_EQ(flame.time, 0.0);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef060", u"ef061"}));
    ClearAllEffects(runtime);
    sounds.clear();
    spawn(request_of(410, 12.0f));
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef073", u"ef810", u"ef803", u"ef806"}));
}
