#pragma once

// The skill effects' tests: the emitters' runtime with the bubble, blood
// and cut-in textures (the cut-in pictures 8 x 4 pixels, so their aspect
// is 2), the sounds with their delays, and the registered effects of a
// class.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/runtime.h"
#include "support/image_fixtures.h"

namespace skill_testing {

class skill_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        for (const char* key : {"bubble_00", "blood_01", "cutin"})
            WriteFile(std::string("bmp/effect/") + key + ".png",
                      image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
        for (const char* picture :
             {"cut007", "cut010", "cut020", "cutin07a", "cutin10a", "cutin12a"})
            WriteFile(std::string("bmp/effect/") + picture + ".png",
                      image_testing::PngBytes(image_testing::Solid(8, 4, 0xFFFFFFFFu), true));
        runtime.se_listener = [this](const tavrin::effect::se_start_t& start) {
            sounds.emplace_back(start.key.begin(), start.key.end());
            timed.emplace_back(std::u16string(start.key.begin(), start.key.end()), start.delay);
        };
    }

    // The number of log lines equal to `line`.
    std::size_t log_count(const std::string& line) const {
        std::size_t n = 0;
        for (const std::string& l : Lines())
            n += l == line ? 1 : 0;
        return n;
    }

    // The sounds as they started, with the delay each waited.
    std::vector<std::pair<std::u16string, double>> timed;
};

}  // namespace skill_testing
