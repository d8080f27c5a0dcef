#pragma once

// The circles' tests: the emitters' runtime with the further textures the
// circles load, the sounds heard with their volume and delay, requests by
// number, and the pieces of a key.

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

namespace circles_testing {

// A sound as it started: key, volume percent, the delay it waited and the
// effect time of the step it started in.
struct heard_t {
    std::u16string key;
    std::int32_t percent;
    double delay;
};

class circles_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"effect01", "fuda", "thunder_04"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            heard.push_back(
                {std::u16string(start.key.begin(), start.key.end()), start.percent, start.delay});
        };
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
    int heard_count(const std::u16string& key) const {
        int n = 0;
        for (const heard_t& h : heard)
            n += h.key == key ? 1 : 0;
        return n;
    }

    // The registered procedural models whose texture is `key`.
    std::vector<tavrin::effect::CEffectModel*> models_keyed(const std::string& key) const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (tavrin::effect::CEffectModel* m : models()) {
            if (texture_key(m->texture.get()) == key)
                out.push_back(m);
        }
        return out;
    }

    std::vector<heard_t> heard;
};

}  // namespace circles_testing
