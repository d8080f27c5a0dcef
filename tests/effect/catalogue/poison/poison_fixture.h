#pragma once

// The poison clouds', wind column's and downers' tests: the emitters'
// runtime with the bubble, web, ring and cross pictures too, the sounds
// heard with their delays, and requests by number.

#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace poison_testing {

struct heard_t {
    std::u16string key;
    double delay = 0.0;
};

class poison_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"bubble_00", "s_spiderweb", "circle_17", "cross_01"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            heard.push_back({std::u16string(start.key.begin(), start.key.end()), start.delay});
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
    int heard_count(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& k : sounds)
            n += k == key ? 1 : 0;
        return n;
    }

    // The delays `key` was heard with, in order.
    std::vector<double> delays_of(const std::u16string& key) const {
        std::vector<double> out;
        for (const heard_t& h : heard) {
            if (h.key == key)
                out.push_back(h.delay);
        }
        return out;
    }

    std::vector<heard_t> heard;
};

}  // namespace poison_testing
