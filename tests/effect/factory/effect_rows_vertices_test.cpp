// Every number from 1 to 300 with the rows' fixed request draws no vertex
// that is not a number, after its spawn and after a sixth of a second, on
// the recording device; only 106, 108 and 109 make the default smoke mark.

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "device/effect_request.h"
#include "device/gfx/recording.h"
#include "effect/catalogue/shared/markers.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/registry.h"

using namespace tavrin::effect;

namespace effect_rows_vertices_test {

class EffectRowsVertices : public factory_testing::factory_test {
protected:
    // Draws every layer and counts the recorded vertices that are not
    // numbers (any of x, y, z); `drawn_` counts every vertex drawn.
    std::int32_t non_numbers_drawn() {
        recorder_.ClearCalls();
        for (std::int32_t layer = 0; layer <= 16; ++layer)
            DrawEffectLayer(runtime, layer, 0xFFFFFFFFu);
        std::int32_t bad = 0;
        for (const gfx::RecordedCall& call : recorder_.Calls()) {
            if (call.vertices.empty() || call.stride == 0)
                continue;
            for (std::uint32_t k = 0; k < call.VertexCount(); ++k) {
                const gfx::VertexFields v = call.Vertex(k);
                ++drawn_;
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                    ++bad;
            }
        }
        return bad;
    }

    std::int64_t drawn_ = 0;
};

TEST_F(EffectRowsVertices, NoNumberDrawsANaNAndOnlyTheDefaultsMarkTheSpot) {
    for (std::int32_t number = 1; number <= 300; ++number) {
        EffectRequest request;
        request.number = number;
        const float p[3] = {1.0f, 0.0f, 2.0f};
        const float t[3] = {6.0f, 0.0f, -3.0f};
        for (int i = 0; i < 3; ++i) {
            request.position[i] = p[i];
            request.target[i] = t[i];
        }
        request.scale[0] = 1.5f;
        request.rotation[0] = 0.3f;
        request.variant = 2;
        request.set_param1(0.5f);
        request.param2 = 1.0f;
        {
            EffectHandle made = SpawnEffect(runtime, request);
            if (made.owned())
                (void)made.Activate(1);
        }
        const bool is_default = number == 106 || number == 108 || number == 109;
        EXPECT_EQ(!effects_of<efEffect::CSmokeTest>().empty(), is_default) << "number " << number;
        EXPECT_EQ(non_numbers_drawn(), 0) << "number " << number << " after its spawn";
        for (int i = 0; i < 10; ++i)
            UpdateAllEffects(runtime, 1.0 / 60.0);
        EXPECT_EQ(non_numbers_drawn(), 0) << "number " << number << " after 10 steps";
        ClearAllEffects(runtime);
    }
    // The check saw the numbers' drawing, not an empty device.
    EXPECT_GT(drawn_, 100000);
}

}  // namespace effect_rows_vertices_test
