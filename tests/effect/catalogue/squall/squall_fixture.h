#pragma once

// The squall's tests: the crushes' runtime (sounds, models, the crystals'
// and rings' textures) with the bolt, smoke and petal textures too,
// requests by number, the delayed sounds and the bolts made.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/crush/crush_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/effect_sound.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/thunder_ball.h"
#include "support/image_fixtures.h"

namespace squall_testing {

class squall_test : public crush_testing::crush_test {
protected:
    void SetUp() override {
        crush_test::SetUp();
        for (const char* key :
             {"thunder_00", "thunder_04", "thunder_10", "sakura", "maple", "ball_05", "circle_04",
              "effect01", "effect09", "beam_00", "beam_02", "circle_19"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            percents.push_back(start.percent);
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

    // Spawns the request; these numbers hand nothing back.
    void spawn(const tavrin::effect::EffectRequest& request) {
        const tavrin::effect::EffectHandle handle = tavrin::effect::SpawnEffect(runtime, request);
        EXPECT_FALSE(handle) << request.number;
    }

    // The delayed sounds waiting in the registry, as (key, delay) in slot
    // order.
    std::vector<std::pair<std::u16string, double>> waiting_sounds() const {
        std::vector<std::pair<std::u16string, double>> out;
        for (tavrin::effect::CSoundEffect* s : effects_of<tavrin::effect::CSoundEffect>())
            out.emplace_back(s->key(), -s->time);
        return out;
    }

    // The registered bolts in slot order.
    std::vector<tavrin::effect::CLightningVolt*> bolts() const {
        return effects_of<tavrin::effect::CLightningVolt>();
    }
    std::vector<tavrin::effect::CThunderBall*> balls() const {
        return effects_of<tavrin::effect::CThunderBall>();
    }
    static std::string bolt_key(const tavrin::effect::CEffectThunder& bolt) {
        return texture_key(bolt.texture.get());
    }

    // The volume percent of each sound heard, in the order of `sounds`.
    std::vector<std::int32_t> percents;
};

}  // namespace squall_testing
