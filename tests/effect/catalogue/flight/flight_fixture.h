#pragma once

// The flights' tests: the emitters' runtime with the leaf, weapon, card,
// disc, bolt and cylinder textures too, requests by number, the device
// calls of a self-drawn effect and the registered primitives of a key.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "device/gfx/d3d_constants.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace flight_testing {

class flight_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"kyper0", "spear_p", "spear_n", "spear_f", "sword_n", "fuda",
                                "heart_01", "galaxy01", "magic_01", "magic_02", "thunder_00",
                                "thunder_04", "effect01", "effect09", "circle_19", "smoke_00"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // A request for `number` at (4, 2, 6) toward (10, 0, -2), of scale s.
    static tavrin::effect::EffectRequest request_of(std::int32_t number, float s = 1.0f) {
        tavrin::effect::EffectRequest request;
        request.number = number;
        request.position[0] = 4.0f;
        request.position[1] = 2.0f;
        request.position[2] = 6.0f;
        request.target[0] = 10.0f;
        request.target[1] = 0.0f;
        request.target[2] = -2.0f;
        request.scale[0] = s;
        return request;
    }

    // How often `key` was heard.
    int heard(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& k : sounds)
            n += k == key ? 1 : 0;
        return n;
    }

    // The registered primitives of `key`, category by category.
    std::vector<tavrin::effect::CPrimitive*> primitives(const std::string& key) const {
        std::vector<tavrin::effect::CPrimitive*> out;
        for (tavrin::effect::CBillboard* b : keyed(key)) {
            if (auto* p = dynamic_cast<tavrin::effect::CPrimitive*>(b))
                out.push_back(p);
        }
        return out;
    }

    // The calls of a draw that read or set the lighting or set the world
    // transform, and the draws ("draw"), in order.
    std::vector<std::string> lighting_calls() const {
        std::vector<std::string> out;
        for (const gfx::RecordedCall& c : recorder_.Calls()) {
            if ((c.name == "GetRenderState" || c.name == "SetRenderState") && !c.args.empty() &&
                c.args[0] == D3DRS_LIGHTING)
                out.push_back(c.Text());
            else if (c.name == "SetTransform" && !c.args.empty() && c.args[0] == D3DTS_WORLD)
                out.push_back("world");
            else if (c.name.rfind("Draw", 0) == 0)
                out.push_back("draw");
        }
        return out;
    }

    static bool finite3(const float v[3]) {
        return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
    }
};

}  // namespace flight_testing
