// The tempest: its mesh invisible at first and measured, the wait until
// 0.8 s, the sound marks of t, the column's alpha gradient, the field going
// dark at t 1.5, bolts from t 2.2 and rocks until tau 3.5, the end at 7 s.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_vertex_declaration.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3dx_mesh.h"
#include "device/model/frame_walk.h"
#include "device/model/model_instance.h"
#include "effect/catalogue/finisher/finisher_fixture.h"
#include "effect/catalogue/matter/matter.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;
using finisher_testing::kAt;

namespace effect_tempest_test {

class EffectTempest : public finisher_testing::finisher_test {
protected:
    // The alpha byte of the column's vertices at its foot (y 0) and top
    // (y 10), or with `write` set, every vertex's alpha byte set to it.
    static std::pair<std::uint32_t, std::uint32_t> foot_and_top(const efEffect::CTempest& made,
                                                                int write = -1) {
        std::pair<std::uint32_t, std::uint32_t> out{999u, 999u};
        ForEachMesh(made.holder.model->object->root, [&](D3DFrame*, D3DMesh* mesh) {
            D3DXMesh* const m =
                mesh->source_mesh != nullptr ? mesh->source_mesh : mesh->MeshData.pMesh;
            const int colour = D3D_GetVertexElementOffset(m, D3DDECLUSAGE_COLOR, 0);
            const int position = D3D_GetVertexElementOffset(m, D3DDECLUSAGE_POSITION, 0);
            if (colour < 0 || position < 0)
                return false;
            void* data = nullptr;
            if (m->LockVertexBuffer(0, &data) != D3D_OK)
                return false;
            auto* const bytes = static_cast<std::uint8_t*>(data);
            for (std::uint32_t v = 0; v < m->GetNumVertices(); ++v) {
                std::uint8_t* const at = bytes + v * m->GetNumBytesPerVertex();
                float p[3];
                D3DCOLOR c = 0;
                std::memcpy(p, at + position, sizeof p);
                std::memcpy(&c, at + colour, 4);
                if (write >= 0) {
                    c = (c & 0x00FFFFFFu) | (static_cast<std::uint32_t>(write) << 24);
                    std::memcpy(at + colour, &c, 4);
                }
                (p[1] == 0.0f ? out.first : out.second) = c >> 24;
            }
            m->UnlockVertexBuffer();
            return false;
        });
        return out;
    }

    efEffect::CTempest* make(float size = 0.6f) {
        auto* const made = new efEffect::CTempest(runtime, kAt, size);
        step(0.0);
        fresh_sounds();
        return made;
    }
};

}  // namespace effect_tempest_test

using namespace effect_tempest_test;

// The box of "eftest_tornad" is 6 × 10 × 8: at size 0.6 the radius is
// 0.5 × 0.6 × 10 and the height 6.
TEST_F(EffectTempest, TheMeshStartsInvisibleAndGivesRadiusAndHeight) {
    auto* const made = new efEffect::CTempest(runtime, kAt, 0.6f);
    ASSERT_NE(made->holder.model, nullptr);
    EXPECT_EQ(made->holder.alpha_from, 0.0f);
    EXPECT_EQ(made->holder.alpha_to, 0.0f);
    EXPECT_FLOAT_EQ(made->radius, 3.0f);
    EXPECT_FLOAT_EQ(made->height, 6.0f);
    EXPECT_FLOAT_EQ(made->holder.model->model_matrix._22, 0.6f);
    EXPECT_EQ(made->holder.model->model_matrix._43, kAt[2]);
    EXPECT_EQ(camera().users, 1);
    EXPECT_EQ(fresh_sounds(), (std::vector<std::u16string>{u"ef077b"}));
}

TEST_F(EffectTempest, WithoutAMeshItEndsAtOnceSilently) {
    const std::string broken = "not a model";
    WriteFile("mesh/effect/eftest_tornad.x", image_testing::Bytes(broken.begin(), broken.end()));
    auto* const made = new efEffect::CTempest(runtime, kAt, 0.6f);
    EXPECT_TRUE(fresh_sounds().empty());
    EXPECT_EQ(camera().users, 1);
    step(0.0);
    EXPECT_FALSE(alive(made));
    EXPECT_EQ(camera().users, 0);
}

// The column's gradient: top 1.5 tau and bottom 2 less while tau < 2, full
// from tau 2 to 5, then top 1.5 (7 - tau).
TEST_F(EffectTempest, TheColumnFadesInFromTheTopAndOutFromTheBottom) {
    struct row_t {
        double t;
        float top, bottom;
    };
    for (const row_t& r : {row_t{0.5, 0.0f, 0.0f}, row_t{1.8, 1.5f, -0.5f}, row_t{3.0, 1.0f, 1.0f},
                           row_t{6.8, 1.5f, -0.5f}}) {
        ClearAllEffects(runtime);
        auto* const made = make();
        step_from(made, r.t - 0.01, 0.01);
        EXPECT_NEAR(made->holder.alpha_to, r.top, 1e-5f) << r.t;
        EXPECT_NEAR(made->holder.alpha_from, r.bottom, 1e-5f) << r.t;
        EXPECT_EQ(static_cast<bool>(made->holder.curve), r.top != r.bottom) << r.t;
    }
}

// The gradient reaches the mesh's vertices: at tau 1 the top 1.5 (held to
// 1) and the foot -0.5 (held to 0). Through the full phase the alpha is
// applied once; later steps that keep it write nothing.
TEST_F(EffectTempest, TheGradientIsWrittenOnlyWhenItChanges) {
    auto* const made = make();
    step_from(made, 1.79, 0.01);  // tau 1.0
    EXPECT_EQ(foot_and_top(*made), std::make_pair(0u, 255u));
    step_from(made, 2.99, 0.01);  // tau 2.2: one alpha, 1.0
    EXPECT_EQ(foot_and_top(*made), std::make_pair(255u, 255u));
    foot_and_top(*made, 0x12);  // marked behind the holder's back
    step(0.01);
    step(0.01);
    EXPECT_EQ(foot_and_top(*made), std::make_pair(0x12u, 0x12u));
    step_from(made, 6.79, 0.01);  // tau 6: the fade-out (top 1.5, foot -0.5)
    const auto fading = foot_and_top(*made);
    EXPECT_EQ(fading.first, 0u);
    EXPECT_EQ(fading.second, 255u);
}

// The field fade at t 1.5, the bolts from t 2.2 (tau 1.4), two per 0.2 s
// of tau, reaching from the mesh's top to its foot.
TEST_F(EffectTempest, TheFieldDarkensAtOnePointFiveAndBoltsStartAtTwoPointTwo) {
    auto* const made = make();
    step_from(made, 1.45, 0.1);
    ASSERT_EQ(field_fades(0.0f).size(), 1u);
    EXPECT_EQ(field_fades(0.0f)[0]->duration, 1.0);
    EXPECT_TRUE(effects_of<CLightningVolt>().empty());
    step_from(made, 2.15, 0.04);
    EXPECT_TRUE(effects_of<CLightningVolt>().empty());
    step_from(made, 2.19, 0.02);
    const auto bolts = effects_of<CLightningVolt>();
    ASSERT_EQ(bolts.size(), 2u);
    EXPECT_EQ(bolts[0]->width, 1.0f);
    EXPECT_EQ(bolts[1]->width, 0.5f);
    EXPECT_EQ(field_fades(0.0f).size(), 1u);
}

// Rocks per 0.1 s of t from tau 1.4 while tau < 3.5, unscaled by the size.
TEST_F(EffectTempest, RocksAreNotScaledBySize) {
    for (const float size : {0.6f, 6.0f}) {
        ClearAllEffects(runtime);
        auto* const made = make(size);
        step_from(made, 2.25, 0.1);
        const auto rocks = effects_of<efEffect::CCatasStone>();
        ASSERT_EQ(rocks.size(), 1u) << size;
        EXPECT_GE(rocks[0]->scale[0], 0.6f);
        EXPECT_LE(rocks[0]->scale[0], 0.9f);
        EXPECT_FLOAT_EQ(rocks[0]->drop, kAt[1] - rocks[0]->start[1] + 120.0f);
        EXPECT_LE(std::hypot(rocks[0]->start[0] - kAt[0], rocks[0]->start[2] - kAt[2]),
                  80.0f + 1e-3f);
    }
    ClearAllEffects(runtime);
    auto* const made = make();
    step_from(made, 4.3, 0.1);
    EXPECT_TRUE(effects_of<efEffect::CCatasStone>().empty());
}

// A step that passes several sound marks plays each once, in the order of
// the list (0.8, 47/15, 82/15, then 4.3).
TEST_F(EffectTempest, SoundMarksPassedInOneStepPlayInListOrder) {
    auto* const made = make();
    runtime.se_repeat_guard.clear();  // the constructor's "ef077b"
    step_from(made, 0.7, 5.0);
    EXPECT_EQ(fresh_sounds(), (std::vector<std::u16string>{u"ef117b", u"ef940b", u"ef077b"}));
    // The guard kept the repeated keys from being heard in the same step;
    // without it every mark is heard, in order.
    ClearAllEffects(runtime);
    auto* const again = make();
    std::vector<std::u16string> asked;
    runtime.se_listener = [&asked](const se_start_t& start) {
        asked.emplace_back(start.key.begin(), start.key.end());
    };
    again->time = 0.7;
    for (const double dt : {0.2, 2.5, 1.2, 1.2}) {
        runtime.se_repeat_guard.clear();
        step(dt);
    }
    const std::vector<std::u16string> marks(asked.begin(), asked.end());
    std::vector<std::u16string> kept;
    for (const std::u16string& k : marks) {
        if (k != u"ef073" && k != u"ef060")
            kept.push_back(k);
    }
    EXPECT_EQ(kept,
              (std::vector<std::u16string>{u"ef117b", u"ef940b", u"ef077b", u"ef940b", u"ef077b"}));
}

TEST_F(EffectTempest, EndsAtSevenAndGivesBackItsShare) {
    auto* const made = make();
    step_from(made, 6.9, 0.05);
    EXPECT_TRUE(alive(made));
    step(0.1);
    EXPECT_FALSE(alive(made));
    EXPECT_EQ(camera().users, 0);
    EXPECT_EQ(field_fades(1.0f).size(), 1u);
}

TEST_F(EffectTempest, NumberFourTwentySevenScalesBySizePointSix) {
    spawn(request_of(427, 1.0f));
    const auto made = effects_of<efEffect::CTempest>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FLOAT_EQ(made[0]->size, 0.6f);
}
