#pragma once

// The barrage's tests: the ice effects' runtime (sounds as they start, the
// effects and billboards of a kind) with the flash and sheet textures too,
// requests by number and the registered effects of a class.

#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/ice/ice_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect_model.h"
#include "support/image_fixtures.h"

namespace barrage_testing {

class barrage_test : public ice_testing::ice_test {
protected:
    void SetUp() override {
        ice_test::SetUp();
        for (const char* key : {"recite_0", "explo_16"})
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

    // The registered models whose texture is `key`.
    std::vector<tavrin::effect::CEffectModel*> models_of(const std::string& key) const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (tavrin::effect::CEffectModel* m : models()) {
            if (texture_key(m->texture.get()) == key)
                out.push_back(m);
        }
        return out;
    }

    static constexpr float kP[3] = {4.0f, 2.0f, 6.0f};
};

}  // namespace barrage_testing
