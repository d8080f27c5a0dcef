#pragma once

// The kit's actor: what the recording registry keeps of a unit's actor.

#include <cstdint>
#include <memory>

#include "battle/presentation/interface/actor.h"

namespace battle_kit {

class fake_actor_t : public tavrin::Interface::actor_t {
public:
    fake_actor_t(std::shared_ptr<const tavrin::Interface::unit_actor_init_t> record)
        : actor_t(record->unit),
          serial(record->unit),
          cell(record->cell),
          dir(record->direction),
          record(std::move(record)) {}

    tavrin::Interface::unit_t serial;
    tavrin::Interface::grid_cell_t cell;
    std::int32_t dir;
    std::shared_ptr<const tavrin::Interface::unit_actor_init_t> record;
};

}  // namespace battle_kit
