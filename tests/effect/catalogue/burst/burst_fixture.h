#pragma once

// The spark balls', knife hits' and whirl blows' tests: the emitters'
// runtime with the shell, shard and bolt textures too, the sounds with the
// delays they waited, requests by number and the effects of a class.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace burst_testing {

class burst_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"effect01", "ice_01", "thunder_04"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            timed.emplace_back(std::u16string(start.key.begin(), start.key.end()), start.delay);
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

    // The registered lightning runs in slot order.
    std::vector<tavrin::effect::CLightningRun*> runs() const {
        return effects_of<tavrin::effect::CLightningRun>();
    }

    // The number of log lines equal to `line`.
    std::size_t log_count(const std::string& line) const {
        std::size_t n = 0;
        for (const std::string& l : Lines())
            n += l == line ? 1 : 0;
        return n;
    }

    // The sounds as they started, with the delay each waited.
    std::vector<std::pair<std::u16string, double>> timed;
};

}  // namespace burst_testing
