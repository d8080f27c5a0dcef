/*
 * Copies an actor's geometry into a snapshot and files it by unit, so the first snapshot taken for
 * a unit is the one that stays.
 */
#include "battle/presentation/interface/informer.h"

namespace tavrin::Interface {

// The row is held by pointer, not copied, so it must outlive the snapshot.
residuum_t::residuum_t(const action_informer_t& source)
    : row_(source.row()),
      position_(source.position()),
      anchor_(source.anchor()),
      scale_(source.scale()),
      width_(source.width()),
      height_(source.height()),
      size_(source.size()),
      puppet_value_(source.puppet_value()) {}

std::pair<residua_t::iterator, bool> residuum_store(residua_t& map, unit_t unit,
                                                    const action_informer_t& actor) {
    const auto found = map.find(unit);
    // A repeated call for the unit builds no snapshot and leaves the entry as it was.
    if (found != map.end())
        return {found, false};
    return map.emplace(unit, residuum_t(actor));
}

}  // namespace tavrin::Interface
