/*
 * Creates and cancels timed reservations in the second dungeon record. A row with a turn count of
 * 0 or more adds a record; a negative count takes out the matching records and settles them at
 * once. The template argument decides which extra fields a record carries and what settling it
 * does: 2 removes floor objects, 3 brings back the unit that was parked when the record was made,
 * and 1 adds no work of its own. Everything happens before the targets are computed, and the
 * target list is not read.
 */
#include "battle/rules/logic/action/forget_reserve/reserve_actions.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/state/dungeon_record.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::size_t reserve_id_offset = 32;
constexpr std::size_t reserve_turns_offset = 36;
constexpr std::size_t reserve_record_offset = 40;
constexpr std::uint32_t reserve_skill_bit_23 = 0x00800000u;

// A new record of kind N with its kind's own fields.
template <std::int32_t N>
std::unique_ptr<data::reserve_t<0>> make_record(const info::skillinf_t& row,
                                                const unit::unit_t& user) {
    // Built as the kind's own type but returned as the base the list stores. The caller fills a, b
    // and c, which every kind shares.
    auto record = std::make_unique<data::reserve_t<N>>();
    if constexpr (N == 2) {
        record->d = row.i32_at(reserve_record_offset);
    } else if constexpr (N == 3) {
        // The footprint origin has to be read before park_unit takes the user off the floor, since
        // return_unit_in_act later gets its data from this record.
        record->d = user.footprint.x0;
        record->e = user.footprint.y0;
    }
    return record;
}

}  // namespace

std::int32_t reservation_countdown(std::int32_t turns) {
    // Mended: 2 t + 1 overflowed 32 bits for t of 2^30 or more; it is taken
    // in 64 bits and saturates, the saved field being 32 bits wide.
    const std::int64_t wide = std::int64_t{2} * turns + 1;
    // 3 turns give 7 and 0 turns give 1; 2^30 turns would give 2147483649 and are stored as
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        wide, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

template <std::int32_t N>
reserve_t<N>::~reserve_t() = default;

template <std::int32_t N>
bool reserve_t<N>::global_before_compute(target_list_t&) {
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    if (game == nullptr || user->unit == nullptr) {
        return true;
    }
    const std::int32_t id = row->i32_at(reserve_id_offset);
    const std::int32_t turns = row->i32_at(reserve_turns_offset);
    data::reservations_t& reservations = game->dungeon2_for_change().reservations;
    if (turns >= 0) {
        std::unique_ptr<data::reserve_t<0>> record = make_record<N>(*row, *user->unit);
        // The user is kept by serial and not by pointer, so the record does not depend on the unit
        // object staying alive.
        record->a = static_cast<std::int32_t>(user->unit->serial);
        // With an id of 0, a skill id of 0x00800123 is stored as 0x00000123. A cancelling row has
        // no such fallback and must name the stored value itself.
        record->b = id != 0 ? id
                            : static_cast<std::int32_t>(static_cast<std::uint32_t>(row->id()) &
                                                        ~reserve_skill_bit_23);
        record->c = reservation_countdown(turns);
        data::add_reservation(reservations, std::move(record));
        if constexpr (N == 3) {
            park_unit(*act, *user);
        }
        return true;
    }
    // Cancelling: the id as it stands, 0 included. The handled records are
    // taken out first and then worked off, so that the list is not walked
    // while their work runs.
    std::vector<std::unique_ptr<data::reserve_t<0>>> handled;
    for (auto it = reservations.begin(); it != reservations.end();) {
        // Empty slots are dropped along the way, as the next test reads through the pointer.
        if (it->second == nullptr) {
            it = reservations.erase(it);
        } else if (it->second->kind == N && it->second->b == id) {
            // Ownership moves to the local list first, because erasing the entry would otherwise
            // destroy the record.
            handled.push_back(std::move(it->second));
            it = reservations.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::unique_ptr<data::reserve_t<0>>& record : handled) {
        if constexpr (N == 2) {
            // The kind number alone does not prove the class, so the cast is checked; a record of
            // another class is dropped without further work. The objects to remove come from the
            // record, not from the cancelling row.
            const auto* objects = dynamic_cast<const data::reserve_t<2>*>(record.get());
            if (objects == nullptr) {
                continue;
            }
            removed_objects_t removed = remove_floor_objects_of(*system, objects->d);
            // The act gets an erase order only if something was removed, with the serials
            // converted to the id type it takes.
            if (removed.removed) {
                std::vector<gameid::UNIT_ID> units;
                for (const std::uint32_t serial : removed.serials) {
                    units.push_back(static_cast<gameid::UNIT_ID>(serial));
                }
                act->add_erase_actors(std::move(units));
            }
        } else if constexpr (N == 3) {
            if (const auto* placed = dynamic_cast<const data::reserve_t<3>*>(record.get())) {
                return_unit_in_act(*placed, *act);
            }
        }
    }
    return true;
}

// The member definitions are visible only in this source file and the header declares these
// instances extern, so a further kind needs a line in both places.
template class reserve_t<1>;
template class reserve_t<2>;
template class reserve_t<3>;

}  // namespace tavrin::battle::logic
