#pragma once

// The spells' tests: the emitters' runtime with the textures of the bombs,
// the auras and the cures, the sounds heard, requests by number, and the
// primitives of a texture.

#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace spells_testing {

class spells_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"beam_00", "stone_01", "circle_17", "effect01", "effect09",
                                "ball_01", "cross_02", "shine_01", "ring00", "circle_01"})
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
};

}  // namespace spells_testing
