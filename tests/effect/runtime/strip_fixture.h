#pragma once

// Bolts, balls and beams on the device owner's recording device, seen by a
// runtime whose camera looks from (0, 0, -10) at the origin (45° field of
// view, 1280 x 720): a point at the origin lies at the screen's centre, 10
// units away.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/random.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/gfx/recording.h"
#include "device/owner_fixture.h"
#include "effect/runtime/billboard_fixture.h"
#include "effect/runtime/registry.h"
#include "effect/runtime/runtime.h"

namespace effect_testing {

class strip_test : public device_testing::OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        MakeOwnerWithDevice();
        aim_camera(device);
        runtime.view.Refresh(device);
    }
    void TearDown() override {
        tavrin::effect::ClearAllEffects(runtime);
        OwnerTest::TearDown();
    }

    std::vector<gfx::RecordedCall> strips() const { return recorder_.Calls("DrawPrimitiveUP"); }

    std::uint32_t render_state(D3DRENDERSTATETYPE which) const {
        std::uint32_t value = 0;
        g_D3DApplication->device->GetRenderState(which, &value);
        return value;
    }

    // The effects of the registry of type T, in slot order.
    template <class T>
    std::vector<T*> registered() const {
        std::vector<T*> out;
        for (std::int32_t i = 0; i < runtime.effect_count; ++i) {
            if (auto* const effect = dynamic_cast<T*>(runtime.effects[static_cast<std::size_t>(i)]))
                out.push_back(effect);
        }
        return out;
    }

    // The random state after `draws` more steps of `from`.
    static RandomState128 after(RandomState128 from, int draws) {
        for (int i = 0; i < draws; ++i)
            XorShift128Next(from);
        return from;
    }

    fake_device_t device;
    tavrin::effect::runtime_t runtime{&device, tavrin::effect::sound_env_t{}, kTestSeed};
};

}  // namespace effect_testing
