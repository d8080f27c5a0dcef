#pragma once

// The fire effects' tests run on the emitters' runtime (its textures include
// "smoke", "smoke_00" and "wind_00").

#include "effect/catalogue/shared/emitters_fixture.h"

namespace fire_testing {

using fire_test = emitters_testing::emitters_test;

}  // namespace fire_testing
