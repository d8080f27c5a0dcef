#pragma once

// The storm's tests: the emitters' runtime with the cone and beam
// textures too, the sounds heard and requests by number.

#include <cstdint>
#include <string>

#include "device/effect_request.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace storm_testing {

class storm_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"effect09", "beam_02"})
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

    // How often `key` was heard.
    int heard(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& k : sounds)
            n += k == key ? 1 : 0;
        return n;
    }
};

}  // namespace storm_testing
