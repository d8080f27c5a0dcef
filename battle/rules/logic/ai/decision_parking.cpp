/*
 * Moves a unit's footprint to its reserved cell for a while and puts it back through a token that
 * remembers the old top-left cell. park_at_reserved_cell looks up the reservation, makes the token
 * and then moves the unit; releasing or destroying the token moves it back.
 */
#include "battle/rules/logic/ai/decision_parking.h"

#include <cstdint>
#include <memory>

#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/common/saturate.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"

namespace tavrin::battle::logic {

namespace {

// Serves as the key of the lookup and has to agree with the reserve_t<3> type the entries are cast
// to.
constexpr std::int32_t parking_reservation_kind = 3;

void parking_place(unit::unit_t& unit, std::int32_t x0, std::int32_t y0) {
    // The size is taken in 64 bits, since the corners may lie near the int32 limits. A footprint
    // from 7 to 9 placed at 20 ends at 22.
    const std::int64_t w = std::int64_t{unit.footprint.x1} - unit.footprint.x0;
    const std::int64_t h = std::int64_t{unit.footprint.y1} - unit.footprint.y0;
    unit.footprint = {x0, y0, data::saturate_to_int32(x0 + w), data::saturate_to_int32(y0 + h)};
}

}  // namespace

parked_unit_t::parked_unit_t(const std::shared_ptr<unit::unit_t>& unit, std::int32_t x0,
                             std::int32_t y0)
    : unit(unit), x0(x0), y0(y0) {}

parked_unit_t::~parked_unit_t() {
    release();
}

void parked_unit_t::release() {
    if (const std::shared_ptr<unit::unit_t> parked = unit.lock()) {
        parking_place(*parked, x0, y0);
    }
    unit.reset();
}

void park_at_reserved_cell(std::unique_ptr<parked_unit_t>& slot, unit::unit_t& unit) {
    // Has to come first: if the old token held this same unit, its footprint must be home again
    // before the new token records the cell to return to.
    slot.reset();
    if (unit::enemy_side_grade(unit.side) != 2 || unit.system == nullptr ||
        unit.system->game() == nullptr) {
        return;
    }
    const data::dungeon2_state_t& record = unit.system->game()->dungeon2();
    const auto [first, last] = record.reservations.equal_range(parking_reservation_kind);
    for (auto it = first; it != last; ++it) {
        const auto* reservation = dynamic_cast<const data::reserve_t<3>*>(it->second.get());
        if (reservation == nullptr ||
            static_cast<std::uint32_t>(reservation->a) != static_cast<std::uint32_t>(unit.serial)) {
            continue;
        }
        // Only a unit the battle owns is parked: the token must be able to
        // bring it back.
        const auto owned = std::static_pointer_cast<unit::unit_t>(unit.weak_from_this().lock());
        if (owned == nullptr) {
            return;
        }
        // Records the old corner, so it must be made before parking_place overwrites the
        // footprint.
        auto token = std::make_unique<parked_unit_t>(owned, unit.footprint.x0, unit.footprint.y0);
        parking_place(unit, reservation->d, reservation->e);
        slot = std::move(token);
        return;
    }
}

}  // namespace tavrin::battle::logic
