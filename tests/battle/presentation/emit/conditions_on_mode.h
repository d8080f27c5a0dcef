#pragma once

// The condition rules' fixture on a made battle: the tests whose results
// depend on what the mode answers (its actors, its lingering objects, its
// start).

#include "battle/kit/floor_battle.h"
#include "conditions_fixture.h"

namespace conditions_testing {

using ConditionsFixture = conditions_fixture_t<battle_kit::floor_battle_t>;

}  // namespace conditions_testing
