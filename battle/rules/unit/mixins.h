#pragma once

// The small parts that the object classes mix in: a unit's footprint, its
// facing and its random state, a floor object's cell, and the party-chain
// interface of the player character and the companions.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "base/noncopyable.h"

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::unit {

class unit_t;

// A square footprint of `size` cells a side, {x0, y0, x1, y1} with exclusive
// ends; x and y (x0 and y0) are the unit's position.
class has_area_t : private tavrin::noncopyable {
public:
    has_area_t(std::int32_t size, std::int32_t x0, std::int32_t y0)
        : size(size), footprint{x0, y0, x0 + size, y0 + size} {}

    // The float centre of the footprint (stratum::rect_center).
    horizontal_t<float> center() const;

    std::int32_t size;
    h_rect_t<std::int32_t> footprint;
    std::int32_t& x = footprint.x0;
    std::int32_t& y = footprint.y0;
};

// The facing, 0 to 7 clockwise from north (stratum::direction_offset).
class has_dir_t {
public:
    explicit has_dir_t(std::int32_t dir) : dir(dir) {}

    std::int32_t dir;
};

// The unit's 64-bit random state; the unit's draws go through `seeds`.
class has_seeds_t {
public:
    explicit has_seeds_t(std::uint64_t seed) : seeds(seed) {}
    virtual ~has_seeds_t() = default;

    // Advances the state by the scramble step count (battle/rules/unit/seeds.h),
    // which advances the globals' counter.
    virtual void scramble(battle_globals_t& globals, std::uint32_t now_ms);

    Xorshift::xorshift_t<64> seeds;
};

// A floor object's cell as code that handles any floor object sees it: the
// object's x and y.
class has_lt_t {
public:
    has_lt_t(std::int32_t& x, std::int32_t& y) : lt_x(x), lt_y(y) {}

    std::int32_t& lt_x;
    std::int32_t& lt_y;
};

// The party chain: the player character and its companions in the order
// the battle system keeps them.
class has_unit_chain_t {
public:
    // The party through a unit and the unit's index in it.
    struct chain_t {
        std::vector<std::shared_ptr<unit_t>> units;
        std::int32_t index = -1;
    };

    virtual ~has_unit_chain_t() = default;
    // The party member before this one.
    virtual std::shared_ptr<unit_t> prev(bool player_alive, bool alive_only,
                                         bool prefer_designated) = 0;
    // The next party member after this one; with `alive_only` only members
    // whose raw HP is at least 1.
    virtual std::shared_ptr<unit_t> next(bool alive_only) = 0;
    virtual chain_t chain() = 0;
};

}  // namespace tavrin::battle::unit
