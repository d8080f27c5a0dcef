#pragma once

// The volleys' tests: the explosions' runtime with the further textures
// the volleys load, requests by number and the helpers that find what a
// spawn made.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/missile/missile_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_beam.h"
#include "support/image_fixtures.h"

namespace volley_testing {

class volley_test : public missile_testing::missile_test {
protected:
    void SetUp() override {
        missile_test::SetUp();
        for (const char* key : {"frypan", "par01", "maple", "heart_01"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // A request for `number` at (4, 2, 6) of scale s.
    static tavrin::effect::EffectRequest request_of(std::int32_t number, float s = 1.0f) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.scale[0] = s;
        return request;
    }

    void spawn(const tavrin::effect::EffectRequest& request) {
        tavrin::effect::EffectHandle handle = tavrin::effect::SpawnEffect(runtime, request);
        EXPECT_FALSE(handle) << request.number;
    }

    // How often `key` was heard.
    int heard(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& k : sounds)
            n += k == key ? 1 : 0;
        return n;
    }

    // Whether every registered effect's time is a number.
    bool times_finite() const {
        for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
            const tavrin::effect::CEffect* const e = runtime.effects[slot];
            if (e != nullptr && !std::isfinite(e->time))
                return false;
        }
        return true;
    }

    // The registered billboards of `key` that start `delay` seconds late
    // (their time is -delay).
    std::vector<tavrin::effect::CBillboard*> keyed_late(const std::string& key,
                                                        double delay) const {
        std::vector<tavrin::effect::CBillboard*> out;
        for (tavrin::effect::CBillboard* b : keyed(key)) {
            if (std::abs(b->time + delay) < 1e-9)
                out.push_back(b);
        }
        return out;
    }
};

}  // namespace volley_testing
