#pragma once

// The impacts' and the fire bomb's tests: the emitters' runtime with the
// cones' and tubes' textures, the registered models and primitives of a
// texture, and the sounds in the order they started.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_model.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace impact_testing {

class impact_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"effect01", "effect09"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }

    // The registered models whose texture is `key`, in slot order.
    std::vector<tavrin::effect::CEffectModel*> models_of(const std::string& key) const {
        std::vector<tavrin::effect::CEffectModel*> out;
        for (tavrin::effect::CEffectModel* m : models()) {
            if (texture_key(m->texture.get()) == key)
                out.push_back(m);
        }
        return out;
    }

    // The registered primitives whose texture is `key`.
    std::vector<tavrin::effect::CPrimitive*> primitives_of(const std::string& key) const {
        std::vector<tavrin::effect::CPrimitive*> out;
        for (tavrin::effect::CBillboard* b : keyed(key)) {
            if (auto* p = dynamic_cast<tavrin::effect::CPrimitive*>(b))
                out.push_back(p);
        }
        return out;
    }

    // How many of the sounds so far are `key`.
    int count_sound(const std::u16string& key) const {
        int n = 0;
        for (const std::u16string& s : sounds)
            n += s == key ? 1 : 0;
        return n;
    }
};

}  // namespace impact_testing
