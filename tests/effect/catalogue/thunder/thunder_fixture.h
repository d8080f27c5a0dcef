#pragma once

// The lightning effects' tests: the emitters' runtime with the bolt, beam
// and spiral textures too, the registered effects of a class, the bolts,
// and running an effect out.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace thunder_testing {

class thunder_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key :
             {"thunder_00", "thunder_04", "thunder_10", "beam_00", "beam_02", "effect09"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // The registered effects of class T in slot order.
    template <class T>
    std::vector<T*> effects_of() const {
        std::vector<T*> out;
        for (std::int32_t slot = 0; slot < runtime.effect_count; ++slot) {
            if (auto* e = dynamic_cast<T*>(runtime.effects[slot]))
                out.push_back(e);
        }
        return out;
    }

    // The key of a bolt's texture, or "none".
    static std::string bolt_texture(const tavrin::effect::CEffectThunder& bolt) {
        return texture_key(bolt.texture.get());
    }

    // Steps of `dt` after a first step of 0 until `effect` has left the
    // registry (at most `limit`); the time its last update saw.
    double run_out(const tavrin::effect::CEffect* effect, double dt, int limit = 4000) {
        double t = 0.0;
        for (int i = 0; i < limit && alive(effect); ++i) {
            step(i == 0 ? 0.0 : dt);
            t += i == 0 ? 0.0 : dt;
        }
        return t;
    }
};

}  // namespace thunder_testing
