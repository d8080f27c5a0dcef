// The unit creation record: serial, seed and what a replacing unit takes
// over.

#include "battle/rules/unit/init_record.h"

#include <bit>

#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::unit {

// Depends only on its arguments, so the same serial and seeds give the same state. Serial
// 0x20000000 has q = 76695844, so both words come from seeds[0], rotated left by 4 for the high
// word and by 16 for the low.
std::uint64_t make_unit_seed(std::uint32_t serial, const std::array<std::uint32_t, 4>& seeds) {
    const std::uint32_t q = serial / 7;
    const std::uint32_t high = std::rotl(seeds[q % 4], static_cast<int>(q % 32));
    const std::uint32_t low = std::rotl(seeds[serial % 4], static_cast<int>(serial % 31));
    // Rotation keeps the set bits, so this happens only when the chosen seed words are themselves
    // zero.
    if (high == 0 && low == 0) {
        return default_seed;
    }
    return static_cast<std::uint64_t>(high) << 32 | low;
}

void make_init_record(init_record_t& out, battle_ref_t system, std::uint32_t& counter,
                      const info::unitinf_t* unit_record, horizontal_t<std::int32_t> position,
                      std::int32_t dir, side_t side, const std::array<std::uint32_t, 4>& seeds,
                      const unit_t* source) {
    out.system = system;
    // Must come before the seed, which is derived from the new serial.
    out.serial =
        system.state != nullptr ? system.state->take_serial(counter) : take_serial(counter);
    out.record = unit_record;
    out.actor_attachment = nullptr;
    out.x = position.x;
    out.y = position.y;
    out.dir = dir;
    out.seed = make_unit_seed(out.serial, seeds);
    out.side = side;
    out.log = nullptr;
    out.ai = nullptr;
    out.pc = nullptr;
    out.general = 0;
    out.hug = nullptr;
    // The pointers are shared, not cloned, while serial and seed stay new even for a replacing
    // unit.
    if (source != nullptr) {
        out.log = source->log;
        out.ai = source->ai;
        out.pc = source->pc;
        out.actor_attachment = source->actor_attachment;
        out.hug = source->hug;
        out.general = source->general;
    }
}

}  // namespace tavrin::battle::unit
