#pragma once

// The ice effects' tests: the emitters' runtime with the ice textures, the
// sounds as they start (with the effect time they started at), the
// registered effects of a class and the procedural models.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace ice_testing {

class ice_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"ice_00", "ice_01", "circle_19"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            timed.emplace_back(std::u16string(start.key.begin(), start.key.end()), clock);
        };
    }

    // The registered billboards of kind T, category by category.
    template <class T>
    std::vector<T*> billboards_of() const {
        std::vector<T*> out;
        for (tavrin::effect::CBillboard* b : all_billboards()) {
            if (auto* t = dynamic_cast<T*>(b))
                out.push_back(t);
        }
        return out;
    }

    // The number of sounds of `key` so far.
    std::size_t played(const std::u16string& key) const {
        std::size_t n = 0;
        for (const auto& s : timed)
            n += s.first == key ? 1 : 0;
        return n;
    }

    // A step of dt with the clock the sounds are stamped with.
    void tick(double dt) {
        clock += dt;
        step(dt);
    }

    double clock = 0.0;
    std::vector<std::pair<std::u16string, double>> timed;
};

}  // namespace ice_testing
