#pragma once

// The wind effects' tests: the emitters' runtime (its textures include
// "wind_00", "wind_03", "circle_11" and "effect06"), the sounds with their
// delays, the registered effects of a class, and running an effect out.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/runtime.h"

namespace wind_testing {

class wind_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            timed.emplace_back(std::u16string(start.key.begin(), start.key.end()), start.delay);
        };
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

    // Steps of `dt` after a first step of 0 until `effect` has left the
    // registry (at most `limit`); the steps' total.
    double run_out(const tavrin::effect::CEffect* effect, double dt, int limit = 4000) {
        double t = 0.0;
        for (int i = 0; i < limit && alive(effect); ++i) {
            step(i == 0 ? 0.0 : dt);
            t += i == 0 ? 0.0 : dt;
        }
        return t;
    }

    // The sounds as they started, with the delay each waited.
    std::vector<std::pair<std::u16string, double>> timed;
};

}  // namespace wind_testing
