// The matter numbers through the factory: what each makes, with which
// values, and which come back (active: the registry holds them).

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effect/catalogue/matter/matter.h"
#include "effect/catalogue/matter/matter_fixture.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_cases.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_matter_numbers_test {

// Sends effect numbers through SpawnEffect with one shared request and checks what the runtime
// then holds. The tests look the made objects up by type or by spike hook, because many numbers
// hand back an empty handle although their effect is alive. Where a handle does come back, it
// refers to the registered effect without owning it. Each new number starts from ClearAllEffects,
// since the lookups see everything still live. Most checks read the state straight after the
// spawn, before any tick moves the clocks.
class EffectMatterNumbers : public matter_testing::matter_test {
protected:
    // The three position components differ, as do the rotation (0.5) and param1 (0.25), so a
    // swapped field shows up in the expected values below.
    static EffectRequest request_of(std::int32_t number) {
        EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.rotation[0] = 0.5f;
        request.scale[0] = 2.0f;
        request.set_param1(0.25f);
        return request;
    }
};

}  // namespace effect_matter_numbers_test

using namespace effect_matter_numbers_test;

// Glaciations: (number, scale, duration, delay, centre y, returned).
TEST_F(EffectMatterNumbers, GlaciationsTakeTheirRowsValues) {
    struct row_t {
        std::int32_t number;
        float scale;
        double duration;
        float y, z;
        bool returned;
    };
    // The test camera looks at the origin: 101 stands 8 below it.
    for (const row_t& r :
         {row_t{49, 1.0f, 0.6, 2.0f, 6.0f, false}, row_t{101, 0.26f, 1.3, -8.0f, 5.0f, true},
          row_t{338, 0.4f, 1.3, 2.0f, 6.0f, false}, row_t{565, 0.5f, 0.6, 2.0f, 6.0f, false},
          row_t{146, 2.0f, 1.3, 2.0f, 5.0f, true}, row_t{147, 2.0f, 1.3, 2.0f, 5.0f, true}}) {
        ClearAllEffects(runtime);
        EffectHandle handle = SpawnEffect(runtime, request_of(r.number));
        // Found through the runtime, not the handle: 49, 338 and 565 return an empty handle yet
        // must still have made one glaciation.
        const std::vector<efEffect::CGlaciation*> made = effects_of<efEffect::CGlaciation>();
        ASSERT_EQ(made.size(), 1u) << r.number;
        const efEffect::CGlaciation& g = *made[0];
        EXPECT_FLOAT_EQ(g.scale, r.scale) << r.number;
        EXPECT_EQ(g.duration, r.duration) << r.number;
        EXPECT_EQ(g.centre[1], r.y) << r.number;
        // z is the request's 6 for 49, 338 and 565, and one less, 5, for 101, 146 and 147.
        EXPECT_EQ(g.centre[2], r.z) << r.number;
        EXPECT_EQ(g.time, 0.0) << r.number;
        EXPECT_EQ(static_cast<bool>(handle), r.returned) << r.number;
        if (handle) {
            EXPECT_FALSE(handle.owned());
            EXPECT_EQ(handle.get(), made[0]);
        }
    }
}

// 673: 24 rains of five spikes about the position and a glaciation of
// 1.3 s, starting 1 s late.
TEST_F(EffectMatterNumbers, IceFieldRainsAndALateGlaciation) {
    EffectHandle handle = SpawnEffect(runtime, request_of(673));
    EXPECT_FALSE(handle);
    EXPECT_EQ(spikes().size(), 24u * 5u);
    const std::vector<efEffect::CGlaciation*> made = effects_of<efEffect::CGlaciation>();
    ASSERT_EQ(made.size(), 1u);
    // A negative time is the wait still to run, so -1 means the start comes after one second.
    EXPECT_EQ(made[0]->time, -1.0);
    EXPECT_FLOAT_EQ(made[0]->scale, 2.6f);
    for (CEffectModel* m : spikes()) {
        // Measured at the track's end, where a spike lands, not at its place in the air. With s =
        // 2 the spread is at most sqrt(4.8² + 4²), about 6.25, which the 6.5 covers.
        const float dx = m->position_track.first[0] - 4.0f;
        const float dz = m->position_track.first[2] - 6.0f;
        // Within 18 s of the position, plus a rain's own spread (1.2 × 2 s
        // sideways, 2 s in depth).
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), 36.0f + 6.5f);
    }
}

TEST_F(EffectMatterNumbers, SpikesClustersRainsWallsAndBalls) {
    struct row_t {
        std::int32_t number;
        std::size_t spikes;  // made at once
    };
    // 535 counts 0 because a wall lays its rows as its clock advances, and nothing has ticked yet.
    for (const row_t& r : {row_t{488, 5}, row_t{336, 5}, row_t{337, 9}, row_t{671, 5},
                           row_t{672, 5}, row_t{690, 2}, row_t{535, 0}}) {
        ClearAllEffects(runtime);
        timed.clear();
        EXPECT_FALSE(SpawnEffect(runtime, request_of(r.number))) << r.number;
        EXPECT_EQ(spikes().size(), r.spikes) << r.number;
    }
    ClearAllEffects(runtime);
    timed.clear();
    EffectHandle cluster = SpawnEffect(runtime, request_of(337));
    EXPECT_FALSE(cluster);
    // One second in all, longer than the 0.8 s life of a cluster's longest-lived spike.
    for (int i = 0; i < 60; ++i)
        tick(1.0 / 60.0);
    EXPECT_EQ(played(u"ef806"), 1u);
}

// The walls: scale and spacing by number, along the request's angle.
TEST_F(EffectMatterNumbers, WallsTakeScaleAndSpacing) {
    struct row_t {
        std::int32_t number;
        float scale, spacing;
    };
    // The request is the same for all three, so the differences come from the number alone.
    for (const row_t& r :
         {row_t{535, 0.45f, 4.5f}, row_t{536, 0.6f, 5.5f}, row_t{537, 0.75f, 6.5f}}) {
        ClearAllEffects(runtime);
        EffectHandle wall = SpawnEffect(runtime, request_of(r.number));
        EXPECT_FALSE(wall);
        const std::vector<efEffect::CIce*> walls = effects_of<efEffect::CIce>();
        ASSERT_EQ(walls.size(), 1u);
        EXPECT_EQ(walls[0]->scale, r.scale);
        EXPECT_EQ(walls[0]->spacing, r.spacing);
        // The angle is rotation[0], measured from +z towards +x: 0.5 gives about (0.48, 0.88) in x
        // and z.
        EXPECT_FLOAT_EQ(walls[0]->direction[0], std::sin(0.5f));
        EXPECT_FLOAT_EQ(walls[0]->direction[2], std::cos(0.5f));
    }
}

// 98 comes back (active) and 382 not, both before the camera; 670 at the
// position, size s, angle p1.
TEST_F(EffectMatterNumbers, SpecialFires) {
    EffectHandle handle = SpawnEffect(runtime, request_of(98));
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle.owned());
    auto* const fire = dynamic_cast<efEffect::CSpecialFire*>(handle.get());
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->centre[1], -6.0f);
    // A tenth of the request's scale of 2, whereas 670 below takes the 2 whole.
    EXPECT_FLOAT_EQ(fire->size, 0.2f);
    ClearAllEffects(runtime);
    EXPECT_FALSE(SpawnEffect(runtime, request_of(382)));
    // The empty handle does not mean that nothing was made: the fire lives on in the registry.
    EXPECT_EQ(effects_of<efEffect::CSpecialFire>().size(), 1u);
    ClearAllEffects(runtime);
    EXPECT_FALSE(SpawnEffect(runtime, request_of(670)));
    const std::vector<efEffect::CSpecialFire*> direct = effects_of<efEffect::CSpecialFire>();
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0]->centre[0], 4.0f);
    EXPECT_EQ(direct[0]->centre[2], 6.0f);
    EXPECT_EQ(direct[0]->size, 2.0f);
    // From param1, not from the rotation of 0.5 that the walls use.
    EXPECT_EQ(direct[0]->angle, 0.25f);
}
