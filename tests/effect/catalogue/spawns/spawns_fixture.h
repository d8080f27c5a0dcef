#pragma once

// The small spawns' tests: the emitters' runtime with the charm, note and
// pillar textures too, the sounds heard, requests by number and the draws
// of a copy of the random state.

#include <cstdint>
#include <string>
#include <utility>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "device/effect_request.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "support/image_fixtures.h"

namespace spawns_testing {

class spawns_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"shikigami", "musical01", "effect01"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // A request for `number` at (1, 2, 3) of scale s.
    static tavrin::effect::EffectRequest request_of(std::int32_t number, float s = 1.0f) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.position[0] = 1.0f;
        request.position[1] = 2.0f;
        request.position[2] = 3.0f;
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

// The spawns' draws, taken from a copy of the state.
struct replay_t {
    RandomState128 state;
    float u() { return RandomFloatRange(std::pair{0.0f, 1.0f}, state); }
    float w() { return RandomFloatRange(tavrin::effect::g_randomUnitFloatRange, state); }
};

}  // namespace spawns_testing
