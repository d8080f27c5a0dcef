#pragma once

// The creation record of a unit, filled by make_init_record and consumed by
// every unit constructor; and the serial scheme of the battle's objects.
//
// Serials: 0x20000000 | (counter & 0xFFFFFF), the battle's counter taken
// before it advances; one counter numbers units and floor objects alike,
// and a restored object takes a new serial too.
//
// Seeds: with q = serial / 7, the high word of the state is seeds[q mod 4]
// rotated left by q mod 32 bits, the low word seeds[serial mod 4] rotated
// left by serial mod 31 bits; a state of zero becomes default_seed.

#include <array>
#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"
#include "battle/rules/unit/battle_ref.h"
#include "battle/rules/unit/classes.h"
#include "battle/rules/unit/side.h"

namespace tavrin::info {
struct unitinf_t;
}

namespace tavrin::battle::unit {

inline constexpr std::uint32_t serial_base = 0x20000000u;
inline constexpr std::uint32_t serial_count_mask = 0x00FFFFFFu;
// The random state that stands for a state of zero.
inline constexpr std::uint64_t default_seed = 0x0139408DCBBF7A44ull;

// The serial of `counter`: 0x20000000 | (counter & 0xFFFFFF).
constexpr std::uint32_t serial_of(std::uint32_t counter) noexcept {
    return serial_base | (counter & serial_count_mask);
}
// serial_of(counter), then the counter advances (wrapping).
inline std::uint32_t take_serial(std::uint32_t& counter) noexcept {
    return serial_of(counter++);
}

// The random state of a new unit: the rotations above, default_seed for 0.
std::uint64_t make_unit_seed(std::uint32_t serial, const std::array<std::uint32_t, 4>& seeds);

// What every object is made with: the first fields of every creation
// record.
struct object_init_record_t {
    battle_ref_t system;
    std::uint32_t serial = 0;
    // Both the origin and the current record of the object.
    const info::unitinf_t* record = nullptr;
    std::shared_ptr<void> actor_attachment;
    // The object's cell (a unit's footprint's top-left cell).
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct init_record_t : object_init_record_t {
    std::int32_t dir = 0;
    std::uint64_t seed = 0;
    side_t side;
    std::shared_ptr<logic::log_t> log;
    std::shared_ptr<logic::ai_t> ai;
    std::shared_ptr<logic::pc_t> pc;
    std::int32_t general = 0;
    std::shared_ptr<hug_t> hug;
};

// Fills `out` for a new unit: a serial taken from `counter`, the record, the
// position and facing, the seed made from `seeds`, the side flags, no actor
// attachment, logic states, `general` or hug. With a `source` (the unit
// being replaced) the logic states, the actor attachment and the hug are
// shared with it and its `general` is copied.
void make_init_record(init_record_t& out, battle_ref_t system, std::uint32_t& counter,
                      const info::unitinf_t* unit_record, horizontal_t<std::int32_t> position,
                      std::int32_t dir, side_t side, const std::array<std::uint32_t, 4>& seeds,
                      const unit_t* source);

}  // namespace tavrin::battle::unit
