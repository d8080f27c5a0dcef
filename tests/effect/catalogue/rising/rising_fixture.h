#pragma once

// The rising effects' tests: the factory's test runtime (a fake device, a
// program folder with a small white picture per texture key) with the digit
// sheet and the two labels added ("B_lvup" written in lower case, so that
// its name resolves without regard to case), a camera that can be moved,
// and requests for the factory.

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "device/effect_request.h"
#include "effect/factory/factory.h"
#include "effect/factory/factory_fixture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace rising_testing {

class rising_test : public factory_testing::factory_test {
protected:
    void SetUp() override {
        spawn_testing::spawn_test::SetUp();
        for (const char* key : {"bt_number", "bt_miss", "b_lvup"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
        };
    }

    // The camera at `eye` looking at the origin.
    void look_from(float x, float y, float z, const D3DXVECTOR3& up = {0.0f, 1.0f, 0.0f}) {
        device.state.eye = D3DXVECTOR3(x, y, z);
        device.state.look_at = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        device.state.up = up;
        D3DXMatrixLookAtLH(&device.state.view, &device.state.eye, &device.state.look_at,
                           &device.state.up);
        runtime.view.Refresh(device);
    }

    // The request of `number` at `position` with scale `scale`.
    static tavrin::effect::EffectRequest request_of(std::int32_t number, float scale = 1.0f,
                                                    float x = 0.0f, float y = 0.0f,
                                                    float z = 0.0f) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.position[0] = x;
        request.position[1] = y;
        request.position[2] = z;
        request.scale[0] = scale;
        return request;
    }
    // A pop-up number's request: the value in param1's bits, param2 the
    // large flag.
    static tavrin::effect::EffectRequest number_request(std::int32_t number, std::int32_t value,
                                                        bool large = false, float y = 0.0f) {
        tavrin::effect::EffectRequest request = request_of(number, 1.0f, 0.0f, y);
        request.set_param1_int(value);
        request.param2 = large ? 1.0f : 0.0f;
        return request;
    }

    // Nothing comes back from these numbers.
    void spawn(const tavrin::effect::EffectRequest& request) {
        tavrin::effect::EffectHandle result = tavrin::effect::SpawnEffect(runtime, request);
        EXPECT_FALSE(result) << request.number;
    }

    // The keys of the sounds that started, in order.
    std::vector<std::u16string> sounds;
};

}  // namespace rising_testing
