#pragma once

// The spiral's and the wind bursts' tests: the emitters' runtime with the
// fires', pulses' and swirls' textures, the sounds heard with their delays,
// requests by number and the fires made.

#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/fire/fire.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace spiral_testing {

// A sound waiting in the registry, with its delay.
struct waiting_t {
    std::u16string key;
    double delay;
};

class spiral_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"effect09", "circle_02"})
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

    // The delayed sounds waiting, in registry order.
    std::vector<waiting_t> waiting() const {
        std::vector<waiting_t> out;
        for (tavrin::effect::CSoundEffect* se : effects_of<tavrin::effect::CSoundEffect>())
            out.push_back({se->key(), -se->time});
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

    std::vector<tavrin::effect::efEffect::CFire*> fires() const {
        return effects_of<tavrin::effect::efEffect::CFire>();
    }
};

}  // namespace spiral_testing
