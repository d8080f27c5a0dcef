// The ring stacks on the ground: the spiral rings' flat spiral, the
// shrinking and pulsing stacks' pairs, their curves and sounds.

#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/poison/downer.h"
#include "effect/catalogue/poison/poison_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect_sound.h"

using namespace tavrin::effect;

namespace effect_rings_test {

class EffectRings : public poison_testing::poison_test {
protected:
    // The delays of the sounds still waiting, in slot order.
    std::vector<double> waiting() const {
        std::vector<double> out;
        for (const CSoundEffect* se : effects_of<CSoundEffect>())
            out.push_back(-se->time);
        return out;
    }
};

// Three rings a third of a turn apart on a circle of 2 s, s / 4 apart in
// height, spiralling in from a fifth of their life; four sounds, two late.
TEST_F(EffectRings, SpiralRingsWindInOnTheGround) {
    spawn(request_of(388, 2.0f));
    const auto rings = keyed("circle_17");
    ASSERT_EQ(rings.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto* const p = dynamic_cast<CPrimitive*>(rings[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->base.position[1], 2.0f + static_cast<float>(i) * 2.0f / 4.0f);
        EXPECT_EQ(p->position_track.function, TrackFlatSpiral);
        EXPECT_EQ(p->position_track.first[0], 4.0f);
        EXPECT_EQ(p->position_track.first[1], static_cast<float>(i) * 2.0943952f);
        EXPECT_EQ(p->mode, 0);
        EXPECT_DOUBLE_EQ(p->lifetime, 2.0);
        at(*p, 0.2);
        EXPECT_NEAR(p->current.position[0],
                    4.0f + 4.0f * std::sin(static_cast<float>(i) * 2.0943952f + 6.2831855f), 1e-5f);
        at(*p, 1.6);
        EXPECT_EQ(p->current.position[0], 4.0f);
        EXPECT_NEAR(p->current.size[0], 2.0f * (1.0f - 0.15f / 0.35f), 1e-5f);
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef075"}));
    const std::vector<double> late = waiting();
    ASSERT_EQ(late.size(), 4u);
    EXPECT_DOUBLE_EQ(late[0], 0.15);
    EXPECT_DOUBLE_EQ(late[1], 0.3);
    EXPECT_DOUBLE_EQ(late[2], 1.3);
    EXPECT_DOUBLE_EQ(late[3], 1.3);
}

struct stack_case_t {
    std::int32_t number;
    std::uint32_t first;
    std::uint32_t second;
    float end;  // times s
    float fall;
};

// Three pairs (orange and red, or pink and dark purple), 1.4 s each.
TEST_F(EffectRings, TheStacksMakeThreePairs) {
    const stack_case_t cases[] = {{655, 0xFFC86432u, 0xFFC83232u, 0.0f, 1.0f},
                                  {665, 0xFFC86496u, 0xFF50283Cu, 0.5f, 0.9f}};
    for (const stack_case_t& c : cases) {
        ClearAllEffects(runtime);
        spawn(request_of(c.number, 2.0f));
        const auto rings = billboards(5);
        ASSERT_EQ(rings.size(), 6u) << c.number;
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(texture_key(*rings[i]), i % 2 == 0 ? "circle_17" : "circle_11");
            EXPECT_EQ(rings[i]->base.colour, i % 2 == 0 ? c.first : c.second);
            EXPECT_EQ(rings[i]->base.position[1], 2.0f + static_cast<float>(i / 2) * 0.5f);
            EXPECT_EQ(rings[i]->lifetime, 1.399999976158142);
            EXPECT_EQ(rings[i]->size_track.first[0], c.end * 2.0f);
            EXPECT_EQ(rings[i]->alpha_track.second[0], c.fall);
        }
    }
}

// The pulse: full size for a fifth, half at 0.4, full at 0.6, half from 0.8.
TEST_F(EffectRings, ThePulsingStackDipsAndSettles) {
    spawn(request_of(665, 2.0f));
    CBillboard& ring = *billboards(5).at(0);
    const double life = ring.lifetime;
    const std::pair<double, float> points[] = {{0.1, 2.0f}, {0.4, 1.0f}, {0.9, 1.0f}};
    for (const auto& [t, size] : points) {
        at(ring, t * life);
        EXPECT_NEAR(ring.current.size[0], size, 1e-5f) << t;
    }
    EXPECT_EQ(sounds, (std::vector<std::u16string>{u"ef098"}));
    const std::vector<double> late = waiting();
    ASSERT_EQ(late.size(), 2u);
    EXPECT_DOUBLE_EQ(late[0], 0.27999999523162844);
    EXPECT_DOUBLE_EQ(late[1], 0.8399999856948852);
}

}  // namespace effect_rings_test
