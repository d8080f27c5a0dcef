// The quill strike: hidden 25 above before its first update, falling to
// land at 0.5 s with its smoke, rings and sounds once, squashed back to
// (S, S, S) at 0.85 s, half faded at 1.25 s, ended at 1.5 s; without its
// model it only plays "ef70z" and ends; deleting it releases the model.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "device/model/model_instance.h"
#include "effect/catalogue/shared/emitters.h"
#include "effect/catalogue/strike/strike.h"
#include "effect/catalogue/strike/strike_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace effect_quill_test {

class EffectQuill : public strike_testing::strike_test {
protected:
    static constexpr float kPoint[3] = {1.0f, 2.0f, 3.0f};

    efEffect::CQuillStrike* spawn(float scale = 7.0f, float angle = 0.0f) {
        EffectRequest request;
        request.number = 208;
        for (int i = 0; i < 3; ++i)
            request.position[i] = kPoint[i];
        request.scale[0] = scale;
        request.rotation[0] = angle;
        EXPECT_FALSE(static_cast<bool>(SpawnEffect(runtime, request)));
        const auto quills = effects_of<efEffect::CQuillStrike>();
        return quills.size() == 1 ? quills[0] : nullptr;
    }

    // The lengths of the placed matrix's three rows (the scale per axis)
    // and its translation.
    static std::vector<float> placed(const efEffect::CQuillStrike& quill) {
        const D3DXMATRIX& m = quill.holder.model->model_matrix;
        return {std::hypot(m._11, m._12, m._13),
                std::hypot(m._21, m._22, m._23),
                std::hypot(m._31, m._32, m._33),
                m._41,
                m._42,
                m._43};
    }

    // Sets the strike's time and places it without a step.
    static bool at(efEffect::CQuillStrike& quill, double t) {
        quill.time = t;
        return quill.Update(0.0);
    }
};

TEST_F(EffectQuill, HiddenAboveUntilItsFirstUpdate) {
    write_quill_model();
    auto* quill = spawn();
    ASSERT_NE(quill, nullptr);
    ASSERT_NE(quill->holder.model, nullptr);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef70z"}));
    const auto before = placed(*quill);
    EXPECT_EQ(before[0], 0.0f);
    EXPECT_EQ(before[1], 0.0f);
    EXPECT_EQ(before[4], 27.0f);
    EXPECT_EQ(quill->modelSize, 1.0f);
    EXPECT_EQ(quill->yaw, 3.1415927f);
}

TEST_F(EffectQuill, FallsSquashesAndFadesOnItsMarks) {
    write_quill_model();
    auto* quill = spawn(14.0f, 0.5f);
    ASSERT_NE(quill, nullptr);
    const float S = 2.0f;
    ASSERT_TRUE(at(*quill, 0.25));
    auto now = placed(*quill);
    EXPECT_NEAR(now[4], 2.0f + 12.5f, 1e-5f);  // half way down
    EXPECT_NEAR(now[0], S, 1e-5f);
    EXPECT_NEAR(quill->holder.model->model_matrix._13, -S * std::sin(0.5f + 3.1415927f), 1e-5f);
    // 0.6 s: the squash at w = sin(π 0.1 / 0.35).
    ASSERT_TRUE(at(*quill, 0.6));
    const float w = static_cast<float>(std::sin(3.141592653589793 * 0.1 / 0.35));
    now = placed(*quill);
    EXPECT_NEAR(now[0], S * (1.0f + w), 1e-4f);
    EXPECT_NEAR(now[1], S * (1.0f - w / 2.0f), 1e-4f);
    EXPECT_NEAR(now[4], 2.0f, 1e-5f);
    // 0.85 s: back to (S, S, S) without a jump.
    ASSERT_TRUE(at(*quill, 0.8499));
    now = placed(*quill);
    EXPECT_NEAR(now[0], S, 5e-3f);
    ASSERT_TRUE(at(*quill, 0.85));
    now = placed(*quill);
    EXPECT_NEAR(now[0], S, 1e-6f);
    EXPECT_NEAR(now[1], S, 1e-6f);
    EXPECT_EQ(quill->holder.alpha_from, 1.0f);
    // The fade from 1.0 s: half at 1.25 s.
    ASSERT_TRUE(at(*quill, 1.25));
    EXPECT_EQ(quill->holder.alpha_from, 0.5f);
    EXPECT_EQ(quill->holder.alpha_to, 0.5f);
    EXPECT_FALSE(at(*quill, 1.5));
}

TEST_F(EffectQuill, LandsOnceAtHalfASecondAndEndsAtOneAndAHalf) {
    write_quill_model();
    auto* quill = spawn(7.0f);
    ASSERT_NE(quill, nullptr);
    step(0.0);
    const double dt = 1.0 / 16.0;
    int steps = 0;
    int landing = 0;
    std::vector<efEffect::CSmoke*> smokes;
    while (alive(quill) && steps < 100) {
        const std::size_t before = sounds.size();
        step(dt);
        ++steps;
        if (sounds.size() > before) {
            EXPECT_EQ(landing, 0);
            landing = steps;
            EXPECT_EQ(std::vector<std::u16string>(sounds.begin() + static_cast<long>(before),
                                                  sounds.end()),
                      (std::vector<std::u16string>{u"ef060", u"ef061", u"ef803"}));
            smokes = effects_of<efEffect::CSmoke>();
            ASSERT_EQ(smokes.size(), 2u);
            for (efEffect::CSmoke* smoke : smokes) {
                EXPECT_EQ(smoke->position[1], 2.0f + 0.175f * 7.0f);
                EXPECT_EQ(smoke->endRadius, 0.7f * 7.0f);
                EXPECT_EQ(smoke->colour, 0xA0F0F0F0u);
                EXPECT_EQ(smoke->period, 0.015);
                EXPECT_GE(smoke->time, 0.4);
            }
            const auto rings = models_of(0.7);
            ASSERT_EQ(rings.size(), 2u);
            EXPECT_LT(rings[1]->time, 0.0);
        }
    }
    EXPECT_EQ(landing, 8);  // 0.5 s
    EXPECT_EQ(steps, 24);   // 1.5 s
}

TEST_F(EffectQuill, WithoutItsModelItPlaysItsSoundAndEnds) {
    auto* quill = spawn();
    ASSERT_NE(quill, nullptr);
    EXPECT_EQ(quill->holder.model, nullptr);
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef70z"}));
    step(0.0);
    EXPECT_FALSE(alive(quill));
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(EffectQuill, DeletingReleasesTheModel) {
    write_quill_model();
    auto* quill = spawn();
    ASSERT_NE(quill, nullptr);
    CModel* model = quill->holder.model;
    ASSERT_NE(model, nullptr);
    const std::int32_t held = model->AddRef();
    delete quill;
    EXPECT_EQ(model->Release(), held - 2);
}

}  // namespace effect_quill_test
