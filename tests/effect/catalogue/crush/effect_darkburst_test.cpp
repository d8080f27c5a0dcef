// The dark burst (680): hit sparks 0.1 s late, nineteen stacked rings with
// their delays and 32 motes starting up to 0.2 s late.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "effect/catalogue/crush/crush_fixture.h"
#include "effect/catalogue/crush/dark_magic.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard.h"

namespace effect_darkburst_test {

using tavrin::effect::CBillboard;

constexpr float kAt[3] = {1.0f, 2.0f, 3.0f};

class EffectDarkBurst : public crush_testing::crush_test {};

struct ring_row_t {
    const char* key;
    std::int32_t category;
    std::size_t count;
    double lifetime;
    float size;  // × s
    std::uint32_t colour;
    double apart;  // seconds between two rings
};

// The rings by key: six "circle_11" and six "circle_02" 0.05 s apart, four
// white "circle_04" 0.08 s apart, three "circle_30" 0.05 s apart.
TEST_F(EffectDarkBurst, RingsComeWithTheirDelays) {
    tavrin::effect::SpawnDarkBurst(runtime, kAt, 2.0f);
    const ring_row_t rows[] = {
        {"circle_11", 5, 6, 0.4, 1.54f, 0x50644BC8u, 0.05},
        {"circle_02", 6, 6, 0.4, 1.54f, 0x80808080u, 0.05},
        {"circle_04", 5, 4, 0.4, 1.82f, 0x50FFFFFFu, 0.08},
        {"circle_30", 5, 3, 0.3, 1.6f, 0x64C86496u, 0.05},
    };
    for (const ring_row_t& row : rows) {
        SCOPED_TRACE(row.key);
        std::vector<CBillboard*> rings;
        for (CBillboard* b : billboards(row.category)) {
            if (texture_key(*b) == row.key)
                rings.push_back(b);
        }
        ASSERT_EQ(rings.size(), row.count);
        for (std::size_t i = 0; i < rings.size(); ++i) {
            EXPECT_EQ(rings[i]->time, -(row.apart * static_cast<double>(i)));
            EXPECT_EQ(rings[i]->lifetime, row.lifetime);
            EXPECT_EQ(rings[i]->base.colour, row.colour);
            EXPECT_EQ(rings[i]->size_track.first[0], row.size * 2.0f);
        }
    }
}

// The motes: "ball_02" of 0.4 s between 0.4 s and 0.9 s of the way out,
// growing from half their size z in [0.15, 1.2), each up to 0.2 s late; and
// twelve "hit2" sparks.
TEST_F(EffectDarkBurst, MotesAndSparks) {
    tavrin::effect::SpawnDarkBurst(runtime, kAt, 2.0f);
    const std::vector<CBillboard*> motes = keyed("ball_02");
    ASSERT_EQ(motes.size(), 32u);
    bool late = false;
    for (const CBillboard* m : motes) {
        EXPECT_EQ(m->lifetime, 0.4);
        EXPECT_EQ(m->base.colour, 0xC8643296u);
        EXPECT_GE(m->time, -0.2);
        EXPECT_LE(m->time, 0.0);
        late = late || m->time < -0.01;
        const float z = m->size_track.first[0];
        EXPECT_GE(z, 0.15f);
        EXPECT_LT(z, 1.2f + 1e-6f);
        EXPECT_EQ(m->base.size[0], 0.5f * z);
        float from = 0.0f;
        float to = 0.0f;
        for (int k = 0; k < 3; ++k) {
            from += (m->base.position[k] - kAt[k]) * (m->base.position[k] - kAt[k]);
            to += (m->position_track.first[k] - kAt[k]) * (m->position_track.first[k] - kAt[k]);
        }
        EXPECT_LE(std::sqrt(from), 0.5f * 0.8f * 2.0f + 1e-4f);
        EXPECT_NEAR(std::sqrt(to), 1.8f * std::sqrt(from), 1e-4f);
        EXPECT_EQ(m->depth_test, 0);
    }
    EXPECT_TRUE(late);
    EXPECT_EQ(primitives("hit2").size(), 12u);
}

// 680 makes the burst at the request's point and scale and hands back
// nothing.
TEST_F(EffectDarkBurst, Number680) {
    tavrin::effect::EffectRequest request;
    request.number = 680;
    for (int i = 0; i < 3; ++i)
        request.position[i] = kAt[i];
    request.scale[0] = 2.0f;
    EXPECT_FALSE(tavrin::effect::SpawnEffect(runtime, request));
    EXPECT_EQ(keyed("ball_02").size(), 32u);
    EXPECT_EQ(keyed("circle_30").size(), 3u);
}

}  // namespace effect_darkburst_test
