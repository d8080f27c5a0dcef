// The thunder catastrophe: its fire storm and glaciation, the strikes and
// crushes on its grid, the whorls and the sounds; the request's scale has
// no part in it.

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/crush/crush.h"
#include "effect/catalogue/eruption/eruption.h"
#include "effect/catalogue/eruption/eruption_fixture.h"
#include "effect/catalogue/eruption/eruption_goldens.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/storm/storm.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/thunder_ball.h"

using namespace tavrin::effect;

namespace effect_catastrophe_test {

class EffectCatastrophe : public eruption_testing::eruption_test {
protected:
    static constexpr float kAt[3] = {2.0f, 1.0f, -3.0f};

    // The grid cell (b, a) of a point 5 units apart round kAt.
    static std::pair<int, int> cell_of(float x, float z) {
        return {static_cast<int>(std::lround((x - kAt[0]) / 5.0f)),
                static_cast<int>(std::lround((z - kAt[2]) / 5.0f))};
    }
    static int ring_of(std::pair<int, int> cell) {
        return std::abs(cell.first) + std::abs(cell.second);
    }
};

}  // namespace effect_catastrophe_test

using namespace effect_catastrophe_test;

// The centre crush of half width 1.2 and twelve of 0.8 on ring 3 (15 units
// out along the axes), all 0.3 s late; nothing on ring 1.
TEST_F(EffectCatastrophe, ThirteenCrushesRiseOnTheCentreAndTheOuterRing) {
    write_crush_model();
    SpawnThunderCatastrophe(runtime, kAt);
    const std::vector<efEffect::CCrush*> all = effects_of<efEffect::CCrush>();
    ASSERT_EQ(all.size(), 13u);
    std::set<std::pair<int, int>> cells;
    int centre = 0;
    for (efEffect::CCrush* c : all) {
        const std::pair<int, int> cell = cell_of(c->position[0], c->position[2]);
        cells.insert(cell);
        const float v = ring_of(cell) == 0 ? 1.2f : 0.8f;
        centre += ring_of(cell) == 0 ? 1 : 0;
        EXPECT_TRUE(ring_of(cell) == 0 || ring_of(cell) == 3);
        EXPECT_EQ(c->size[0], 2.0f * v);
        EXPECT_EQ(c->size[1], 4.0f * v);
        EXPECT_EQ(c->size[2], 2.0f * v);
        EXPECT_EQ(c->position[1], kAt[1] - v);
        EXPECT_EQ(c->time, -0.3);
        EXPECT_NE(c->mesh, nullptr);
        EXPECT_EQ(c->soundOn, 1);
    }
    EXPECT_EQ(centre, 1);
    EXPECT_EQ(cells.size(), 13u);
    for (const auto& far : {std::pair{3, 0}, std::pair{-3, 0}, std::pair{0, 3}, std::pair{0, -3}})
        EXPECT_EQ(cells.count(far), 1u);
    // Cell (0, -3) lies 15 units from the point.
    EXPECT_EQ(all[0]->position[0], kAt[0]);
    EXPECT_EQ(all[0]->position[2], kAt[2] - 15.0f);
}

// Eight strikes on ring 2, each three bolts from 40 up bending at 20, a
// ring and a plain thunder ball, all 0.3 s late.
TEST_F(EffectCatastrophe, EightStrikesFallOnTheSecondRing) {
    SpawnThunderCatastrophe(runtime, kAt);
    const std::vector<CLightningVolt*> bolts = effects_of<CLightningVolt>();
    ASSERT_EQ(bolts.size(), 24u);
    std::set<std::pair<int, int>> struck;
    for (std::size_t k = 0; k < bolts.size(); ++k) {
        const CLightningVolt& bolt = *bolts[k];
        const std::pair<int, int> cell = cell_of(bolt.end[0], bolt.end[2]);
        struck.insert(cell);
        EXPECT_EQ(ring_of(cell), 2);
        EXPECT_EQ(bolt.width, k % 3 == 0 ? 0.8f : 0.4f) << k;
        EXPECT_EQ(bolt.start[1], kAt[1] + 40.0f);
        EXPECT_EQ(bolt.bend[1], kAt[1] + 20.0f);
        EXPECT_EQ(bolt.end[1], kAt[1]);
        EXPECT_EQ(bolt.start[0], bolt.end[0]);
        EXPECT_EQ(bolt.bend[2], bolt.end[2]);
        EXPECT_EQ(bolt.pointed_ends, 1);
        EXPECT_EQ(bolt.lifetime, 1.0);
        EXPECT_EQ(bolt.time, -0.3);
    }
    EXPECT_EQ(struck.size(), 8u);
    const std::vector<CBillboard*> rings = keyed("circle_11");
    ASSERT_EQ(rings.size(), 8u);
    for (CBillboard* r : rings) {
        EXPECT_EQ(ring_of(cell_of(r->base.position[0], r->base.position[2])), 2);
        EXPECT_EQ(r->lifetime, 0.699999988079071);
        EXPECT_EQ(r->size_track.first[0], 6.5f);
        EXPECT_EQ(r->base.colour, 0x806464C8u);
        EXPECT_EQ(r->category, 5);
        EXPECT_EQ(r->time, -0.3);
    }
    const std::vector<CThunderBall*> balls = effects_of<CThunderBall>();
    ASSERT_EQ(balls.size(), 8u);
    for (CThunderBall* b : balls) {
        EXPECT_EQ(ring_of(cell_of(b->position[0], b->position[2])), 2);
        EXPECT_EQ(b->size, 2.5f);
        EXPECT_EQ(b->width_factor, 0.7f);
        EXPECT_EQ(b->lifetime, 1.0);
        EXPECT_EQ(b->variant, 1);
        EXPECT_EQ(b->time, -0.3);
    }
}

// An orange fire storm of scale 2 and the glaciation of 1.0, 0.6 s, at
// once; eight whorls shrinking from 30, 0.2 s apart; seven sounds 0.3 s
// late, "ef077" and "ef121" at once.
TEST_F(EffectCatastrophe, TheStormGlaciationWhorlsAndSoundsFollow) {
    SpawnThunderCatastrophe(runtime, kAt);
    const auto storms = effects_of<efEffect::CFireStorm>();
    ASSERT_EQ(storms.size(), 1u);
    EXPECT_FALSE(storms[0]->blue);
    EXPECT_EQ(storms[0]->scale, 2.0f);
    EXPECT_EQ(storms[0]->position[0], kAt[0]);
    const auto glaciations = effects_of<efEffect::CGlaciation>();
    ASSERT_EQ(glaciations.size(), 1u);
    EXPECT_EQ(glaciations[0]->scale, 1.0f);
    EXPECT_EQ(glaciations[0]->duration, 0.6);
    const std::vector<CBillboard*> whorls = keyed("wind_03");
    ASSERT_EQ(whorls.size(), 8u);
    for (std::size_t j = 0; j < whorls.size(); ++j) {
        const CBillboard& w = *whorls[j];
        EXPECT_EQ(w.time, -(0.2 * static_cast<double>(j)));
        EXPECT_EQ(w.category, 2);
        EXPECT_EQ(w.base.colour, 0x64FFFFFFu);
        EXPECT_EQ(w.base.size[0], 30.0f);
        EXPECT_EQ(w.size_track.first[0], 0.0f);
        EXPECT_EQ(std::get<curve_t>(w.size_track.argument).plain(), &CurvePow2);
        EXPECT_GE(w.lifetime, 1.6f);
        EXPECT_LT(w.lifetime, 2.0);
        EXPECT_EQ(w.depth_test, 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(w.base.position[k], kAt[k]);
    }
    EXPECT_NEAR(whorls.back()->time, -1.4, 1e-12);
    EXPECT_EQ(heard(u"ef077"), 1);
    EXPECT_EQ(heard(u"ef121"), 1);
    std::vector<std::u16string> late;
    for (CSoundEffect* s : effects_of<CSoundEffect>()) {
        EXPECT_EQ(s->time, -0.3);
        late.push_back(s->key());
    }
    EXPECT_EQ(late, (std::vector<std::u16string>{u"ef153", u"ef931", u"ef930", u"ef803", u"ef073",
                                                 u"ef810", u"ef806"}));
}

// The request's scale is not used: 88 traces alike at scale 1 and 10.
TEST_F(EffectCatastrophe, TheScaleOfTheRequestChangesNothing) {
    trace_goldens::golden_t small{
        .number = 88, .position = {1.0f, 0.0f, 2.0f}, .scale = 1.0f, .steps = 3};
    trace_goldens::golden_t large = small;
    large.scale = 10.0f;
    const std::string a = screen_kit::trace_effect_request(
        trace_goldens::request_of(small), trace_goldens::golden_options(small), nullptr);
    const std::string b = screen_kit::trace_effect_request(
        trace_goldens::request_of(large), trace_goldens::golden_options(large), nullptr);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

// Without the "crush_break" model the crushes keep no mesh and end at their
// first update; the strikes, rings and whorls play on.
TEST_F(EffectCatastrophe, CrushesWithoutTheirMeshEndWhileTheRestPlays) {
    SpawnThunderCatastrophe(runtime, kAt);
    for (efEffect::CCrush* c : effects_of<efEffect::CCrush>())
        EXPECT_EQ(c->mesh, nullptr);
    step(0.0);
    step(0.35);
    EXPECT_TRUE(effects_of<efEffect::CCrush>().empty());
    EXPECT_EQ(effects_of<CLightningVolt>().size(), 24u);
    EXPECT_EQ(keyed("circle_18").size(), 13u);
    EXPECT_EQ(keyed("wind_03").size(), 8u);
}
