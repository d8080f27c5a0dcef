#pragma once

// The ground effects' tests: the emitters' runtime with the petal, leaf,
// bubble, yin-yang and square textures too, requests by number, and the
// registered pieces of a category with a texture.

#include <cstdint>
#include <string>
#include <vector>

#include "device/effect_request.h"
#include "effect/catalogue/ground/ground.h"
#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/factory/factory.h"
#include "effect/runtime/billboard.h"
#include "support/image_fixtures.h"

namespace ground_testing {

class ground_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"bubble_00", "Bubble_add", "sakura", "maple", "ginkgo", "plume",
                                "leaf00", "yinyang", "square01", "square02", "square03"})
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

    // The registered pieces of `category` whose texture is `key`.
    std::vector<tavrin::effect::CBillboard*> in(std::int32_t category,
                                                const std::string& key) const {
        std::vector<tavrin::effect::CBillboard*> out;
        for (tavrin::effect::CBillboard* b : billboards(category)) {
            if (texture_key(*b) == key)
                out.push_back(b);
        }
        return out;
    }

    // How often `key` was heard.
    int heard(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& k : sounds)
            n += k == key ? 1 : 0;
        return n;
    }
};

}  // namespace ground_testing
