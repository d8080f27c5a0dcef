#pragma once

// The thrusts', drains' and pillars' tests: the emitters' runtime with the
// cone, trail and head textures too, requests by number, the models of a
// texture and a runtime without a device (no cylinder can be built there).

#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace upper_testing {

class upper_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"effect01", "effect09", "beam_00", "par01", "thunder_04"})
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

    // The registered models whose texture is `key`, in slot order.
    std::vector<tavrin::effect::CEffectModel*> models_of(const std::string& key) const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (tavrin::effect::CEffectModel* m : models()) {
            if (texture_key(m->texture.get()) == key)
                out.push_back(m);
        }
        return out;
    }

    // Registered effects of `runtime` (any runtime), counted.
    static std::int32_t live(const tavrin::effect::runtime_t& rt) {
        std::int32_t n = 0;
        for (std::int32_t slot = 0; slot < rt.effect_count; ++slot)
            n += rt.effects[slot] != nullptr ? 1 : 0;
        return n;
    }
};

}  // namespace upper_testing
