#pragma once

// The flash helpers' tests: the emitters' runtime with the further textures
// the flashes load, and the sounds with the volume each asked for.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace flash_testing {

class flash_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"circle_01", "circle_10", "ring00", "explo_16", "stone_01",
                                "beam_00", "beam_02", "effect09"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            volumes.emplace_back(std::u16string(start.key.begin(), start.key.end()), start.percent);
        };
    }

    // The sounds as they started, with the volume each asked for.
    std::vector<std::pair<std::u16string, std::int32_t>> volumes;
};

}  // namespace flash_testing
