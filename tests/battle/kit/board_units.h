#pragma once

// Units and floor objects on a test board in one line each: a side from its
// two bytes, the creation record of a unit with a serial the test chooses
// or with the next serial of the battle's counter (as the battle makes
// units), the made unit entered into the battle's registry, and traps and
// plain objects laid on the floor-object list.
//
//   auto valet = battle_kit::enter(system, std::make_shared<battle_kit::test_valet_t>(
//       battle_kit::counted_record(system, 300, 2, 2, battle_kit::side_of(0x02, 0))));
//   auto npc = battle_kit::enter(system, std::make_shared<battle_kit::test_npc_t>(
//       battle_kit::fixed_record(system, 0x20000002, 500, 3, 2, battle_kit::side_of(0, 1))));

#include <cstdint>
#include <memory>

#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/side.h"
#include "battle/state/system.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace battle_kit {

// The side whose ally byte is `ally` and foe byte `foe`.
inline tavrin::battle::unit::side_t side_of(std::uint8_t ally, std::uint8_t foe) {
    tavrin::battle::unit::side_t side;
    side.ally = ally;
    side.foe = foe;
    return side;
}

// A creation record with serial `serial`, unit record `record`, `side` and
// cell (x, y) in `system`; no seed, facing or logic states.
template <class Init = tavrin::battle::unit::init_record_t>
Init fixed_record(tavrin::battle::system_t& system, std::uint32_t serial,
                  const tavrin::info::unitinf_t* record, std::int32_t x, std::int32_t y,
                  tavrin::battle::unit::side_t side) {
    Init init;
    init.system = &system;
    init.serial = serial;
    init.record = record;
    init.side = side;
    init.x = x;
    init.y = y;
    return init;
}
// The same with the record of `id` in the unit table.
template <class Init = tavrin::battle::unit::init_record_t>
Init fixed_record(tavrin::battle::system_t& system, std::uint32_t serial, std::int32_t id,
                  std::int32_t x, std::int32_t y, tavrin::battle::unit::side_t side) {
    return fixed_record<Init>(system, serial, tavrin::info::find_unitinf(id), x, y, side);
}

// A creation record as the battle makes one: the next serial of the
// battle's counter (which advances), the record of `id` in the unit table,
// the cell (x, y), facing `dir` and the seed from the battle's seeds.
template <class Init = tavrin::battle::unit::init_record_t>
Init counted_record(tavrin::battle::system_t& system, std::int32_t id, std::int32_t x,
                    std::int32_t y, tavrin::battle::unit::side_t side, std::int32_t dir = 4) {
    Init init;
    tavrin::battle::unit::make_init_record(init, &system, *system.serial_counter,
                                           tavrin::info::find_unitinf(id), {x, y}, dir, side,
                                           system.state().seeds, nullptr);
    return init;
}

// `made` entered into the battle's registry; `made` again.
template <class T>
std::shared_ptr<T> enter(tavrin::battle::system_t& system, std::shared_ptr<T> made) {
    system.add_unit(made);
    return made;
}

// A floor object of class T (a trap from a trap record, a plain object from
// an object record) with serial `serial`, unit record `record` and cell
// (x, y), laid on the battle's floor-object list.
template <class T, class Init = tavrin::battle::unit::lower_init_record_t>
std::shared_ptr<T> lay(tavrin::battle::system_t& system, std::uint32_t serial,
                       const tavrin::info::unitinf_t* record, std::int32_t x, std::int32_t y) {
    Init init;
    init.system = &system;
    init.serial = serial;
    init.record = record;
    init.x = x;
    init.y = y;
    auto made = std::make_shared<T>(init);
    system.lowers->add(made);
    return made;
}

// A trap of the record of `id` (hidden as given) at (x, y), laid as above.
inline std::shared_ptr<tavrin::battle::unit::ltrap_t> lay_trap(tavrin::battle::system_t& system,
                                                               std::uint32_t serial,
                                                               std::int32_t id, std::int32_t x,
                                                               std::int32_t y, bool hidden) {
    tavrin::battle::unit::trap_init_record_t init;
    init.system = &system;
    init.serial = serial;
    init.record = tavrin::info::find_unitinf(id);
    init.x = x;
    init.y = y;
    auto made = std::make_shared<tavrin::battle::unit::ltrap_t>(init);
    // Hidden before the list takes it.
    made->hidden = hidden;
    system.lowers->add(made);
    return made;
}

}  // namespace battle_kit
