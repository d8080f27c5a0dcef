#pragma once

// The fire effects' tests: the emitters' runtime (its textures include
// "smoke", "smoke_00" and "wind_00"), the registered effects of a class,
// and running an effect out.

#include <cstdint>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/runtime.h"

namespace fire_testing {

class fire_test : public emitters_testing::emitters_test {
protected:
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
    // registry (at most `limit`); the time its last update saw.
    double run_out(const tavrin::effect::CEffect* effect, double dt, int limit = 2000) {
        double t = 0.0;
        for (int i = 0; i < limit && alive(effect); ++i) {
            step(i == 0 ? 0.0 : dt);
            t += i == 0 ? 0.0 : dt;
        }
        return t;
    }
};

}  // namespace fire_testing
