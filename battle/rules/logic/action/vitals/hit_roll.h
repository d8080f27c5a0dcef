#pragma once

// The roll of the own hit tests (curse, appraisal, capture, the equipment
// family): once a target is past its test's gates, its unit is looked up in
// the test's hit cache, and only a unit not found there is rolled for. The
// roll draws from the dungeon record's hit generators, whose state is saved
// with the record.
//
// Codes: 0 the effect lands, 1 it does not.
//
// User-interface thread only.

#include <cstdint>

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class has_is_hit_t;

// The roll against rate `rate` (the effect row's float at byte 52):
// 1. NaN: 0, touching nothing.
// 2. Otherwise the dungeon record is loaded and its saved form dropped
//    (the generator state changes with the draw and is saved again).
// 3. rate >= 1.0: 0 and rate <= 0.0: 1, both without a draw; otherwise one
//    uniform draw u in [0, 1) from the first hit selection's generator
//    (selector 0) or the other selections' generator (any other selector):
//    0 when rate > u, else 1.
// Without a battle system or game records every number rate lands only at
// 1.0 or more.
std::int32_t roll_hit(state_t* system, double rate, std::int32_t selector);

// The cached form: the code stored for `unit` in the test's cache, or
// roll_hit stored under `unit` and returned. Two questions about one target
// of one action draw at most once.
std::int32_t cached_hit_roll(has_is_hit_t& test, const unit::unit_t* unit, state_t* system,
                             double rate, std::int32_t selector);

}  // namespace tavrin::battle::logic
