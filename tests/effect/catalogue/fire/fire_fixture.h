#pragma once

// The fire effects' tests run on the emitters' runtime (its textures include
// "smoke", "smoke_00" and "wind_00"), with the burning fire's flame
// cylinder texture "effect09" too.

#include <string>

#include "effect/catalogue/shared/emitters_fixture.h"
#include "support/image_fixtures.h"

namespace fire_testing {

class fire_test : public emitters_testing::emitters_test {
protected:
    void SetUp() override {
        emitters_test::SetUp();
        WriteFile(std::string("bmp/effect/effect09.png"),
                  image_testing::PngBytes(image_testing::Solid(4, 4, 0xFFFFFFFFu), true));
    }
};

}  // namespace fire_testing
