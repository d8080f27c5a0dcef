#pragma once

// The rising effects' shots: the shared effect shots with the rising
// effects' stored images.

#include "effect/catalogue/shared/request_shot_fixture.h"

namespace rising_testing {

using effect_shot_testing::lit_around;
using effect_shot_testing::pixel_t;
using effect_shot_testing::stage_pixel;

class stage_shot_test : public effect_shot_testing::request_shot_test {
protected:
    stage_shot_test() : request_shot_test("effect/catalogue/rising/fixtures") {}
};

}  // namespace rising_testing
