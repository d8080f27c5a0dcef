#pragma once

// The eruptions' tests: the crushes' runtime (with its "crush_break" model
// writer) and the cone, storm and bolt textures too, the sounds heard,
// requests by number and the billboards of a key with a given lifetime.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/crush/crush_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace eruption_testing {

class eruption_test : public crush_testing::crush_test {
protected:
    void SetUp() override {
        crush_test::SetUp();
        for (const char* key : {"effect01", "effect09", "thunder_00", "thunder_04", "thunder_10",
                                "ice_00", "ice_01", "smoke_01", "fire_00", "wind_01"})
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

    // The registered models whose texture is `key`.
    std::vector<tavrin::effect::CEffectModel*> models_of(const std::string& key) const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (tavrin::effect::CEffectModel* m : models()) {
            if (texture_key(m->texture.get()) == key)
                out.push_back(m);
        }
        return out;
    }

    // The billboards of `key` that live `lifetime` seconds.
    std::vector<tavrin::effect::CBillboard*> keyed_living(const std::string& key,
                                                          double lifetime) const {
        std::vector<tavrin::effect::CBillboard*> out;
        for (tavrin::effect::CBillboard* b : keyed(key)) {
            if (std::abs(b->lifetime - lifetime) < 1e-9)
                out.push_back(b);
        }
        return out;
    }
};

}  // namespace eruption_testing
