// The large lightning pillar: its shells and crackles, its end at the
// twentieth crackle, and its crackle plane for any camera.

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "effect/catalogue/pillar/pillar.h"
#include "effect/catalogue/pillar/pillar_fixture.h"
#include "effect/factory/factory.h"

using namespace tavrin::effect;

namespace houmeizan_test {

class Houmeizan : public pillar_testing::pillar_test {};

// False at the twentieth crackle (0.4 s), five shells made by then.
TEST_F(Houmeizan, EndsAtTheTwentiethCrackleWithFiveShells) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    auto* const pillar = new efEffect::CHoumeizan(runtime, p, 6.0f);
    EXPECT_EQ(bolts().size(), 4u);
    EXPECT_EQ(keyed("beam_00").size(), 1u);
    EXPECT_EQ(sounds.size(), 7u);
    step(0.0);
    step(0.3);
    EXPECT_TRUE(alive(pillar));
    EXPECT_LT(pillar->crackleCount, 20u);
    step(0.1);
    EXPECT_FALSE(alive(pillar));  // at 0.4
    EXPECT_EQ(models_of("effect09").size(), 5u);
    EXPECT_EQ(keyed("circle_19").size(), 5u);
    EXPECT_EQ(bolts().size(), 4u + 40u);
}

// One long step makes no more than twenty crackles.
TEST_F(Houmeizan, OneLongStepStopsAtTwenty) {
    const float p[3] = {0.0f, 0.0f, 0.0f};
    auto* const pillar = new efEffect::CHoumeizan(runtime, p, 2.0f);
    step(0.0);
    step(3.0);
    EXPECT_FALSE(alive(pillar));
    // The pillar's own four bolts lived 1 s; the crackles' forty are new.
    EXPECT_EQ(bolts().size(), 40u);
}

// A camera looking straight down or up still gives a finite plane.
TEST_F(Houmeizan, CameraAlongTheUpAxisGivesAFinitePlane) {
    for (const float y : {-1.0f, 1.0f, 0.0f}) {
        ClearAllEffects(runtime);
        runtime.view.direction = D3DXVECTOR3{0.0f, y, y == 0.0f ? 1.0f : 0.0f};
        const float p[3] = {1.0f, 2.0f, 3.0f};
        new efEffect::CHoumeizan(runtime, p, 2.0f);
        step(0.0);
        step(0.02);
        const auto made = bolts();
        ASSERT_EQ(made.size(), 6u) << y;
        for (std::size_t i = 4; i < 6; ++i) {
            const float dx = made[i]->end[0] - 1.0f;
            const float dy = made[i]->end[1] - 2.0f;
            const float dz = made[i]->end[2] - 3.0f;
            const float q = std::sqrt(dx * dx + dy * dy + dz * dz);
            EXPECT_TRUE(std::isfinite(q)) << y;
            EXPECT_GE(q, 39.99f) << y;
            EXPECT_LT(q, 60.01f) << y;
            // Straight down or up the plane is the ground; facing along z
            // it stands upright across the view.
            if (y != 0.0f)
                EXPECT_NEAR(dy, 0.0f, 1e-3f) << y;
            else
                EXPECT_NEAR(dz, 0.0f, 1e-3f) << y;
        }
    }
}

TEST_F(Houmeizan, NumbersAreWired) {
    for (const std::int32_t n : {548, 633}) {
        ClearAllEffects(runtime);
        spawn(request_of(n, 0.0f));
        const auto made = effects_of<efEffect::CHoumeizan>();
        ASSERT_EQ(made.size(), 1u) << n;
        EXPECT_EQ(made[0]->size, 6.0f) << n;
    }
}

}  // namespace houmeizan_test
