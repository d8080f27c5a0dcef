#pragma once

// The blows' tests: the emitters' runtime with the blows' further textures,
// the registered effects of a class, the sounds, and running an effect out.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace blows_testing {

class blows_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"effect01", "effect09", "stone_01", "ice_01", "thunder_04"})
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

    // The registered models whose texture is `key`.
    std::vector<tavrin::effect::CEffectModel*> models_of(const std::string& key) const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (tavrin::effect::CEffectModel* m : models()) {
            if (texture_key(m->texture.get()) == key)
                out.push_back(m);
        }
        return out;
    }

    // Steps of `dt` after a first step of 0 until `effect` has left the
    // registry (at most `limit`); the time its last update saw.
    double run_out(const tavrin::effect::CEffect* effect, double dt, int limit = 2000) {
        double t = 0.0;
        for (int i = 0; i < limit && alive(effect); ++i) {
            step(i == 0 ? 0.0 : dt);
            t += i == 0 ? 0.0 : dt;
        }
        return t;
    }

    // How many of `sounds` are `key`.
    int count_sound(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& s : sounds)
            n += s == key ? 1 : 0;
        return n;
    }
};

}  // namespace blows_testing
