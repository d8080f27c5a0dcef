/*
 * Keeps a held unit on its holder's footprint after the holder moved, and notes the move for the
 * act and the battle. The held unit's new cell is worked out first, then its footprint is written,
 * and only then is the callback told, with the old footprint. The recording callback writes into
 * the act's subjects or user snapshot, or else into the move map, and then puts the unit on the
 * battle's follow-up list.
 */
#include "battle/rules/logic/action/link_moves.h"

#include <limits>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {

void relocate_linked_unit(unit::unit_t& unit, const move_callback_t& callback) {
    if (unit.hug == nullptr) {
        return;
    }
    const std::shared_ptr<unit::unit_t> linked = unit.hug->held_unit();
    if (linked == nullptr) {
        return;
    }
    if (const std::shared_ptr<unit::unit_t> pair = unit.hug->holder_unit()) {
        // The link's cell follows the holder even when the held unit turns out to need no move.
        unit.hug->pos_x = pair->footprint.x0;
        unit.hug->pos_y = pair->footprint.y0;
    }
    std::int32_t x = unit.footprint.x0;
    std::int32_t y = unit.footprint.y0;
    if (unit.size > 1) {
        const horizontal_t<float> centre = linked->center();
        // Infinity lets the first cell win at once, so x and y come from the scan.
        float best = std::numeric_limits<float>::infinity();
        // Rows top to bottom, columns left to right: the first smallest wins.
        for (std::int32_t cy = unit.footprint.y0; cy < unit.footprint.y1; ++cy) {
            for (std::int32_t cx = unit.footprint.x0; cx < unit.footprint.x1; ++cx) {
                const float dx = static_cast<float>(cx) - centre.x;
                const float dy = static_cast<float>(cy) - centre.y;
                const float d = dx * dx + dy * dy;
                // The strict comparison keeps the earlier cell on a tie. For footprint {4, 4, 6,
                // 6} and centre (7, 4.5), cells (5, 4) and (5, 5) both give 4.25, and (5, 4)
                // stays.
                if (d < best) {
                    best = d;
                    x = cx;
                    y = cy;
                }
            }
        }
    }
    if (linked->footprint.x0 == x && linked->footprint.y0 == y) {
        return;
    }
    // Copied before the overwrite, since the callback needs the footprint from before the move.
    const h_rect_t<std::int32_t> old = linked->footprint;
    linked->footprint = {x, y, x + linked->size, y + linked->size};
    if (callback) {
        callback(*linked, old);
    }
}

move_callback_t make_act_recording_callback(act::order_t& order, act::user_t& moves) {
    // Both records are captured by reference, so they must outlive the callback.
    return [&order, &moves](unit::unit_t& moved, const h_rect_t<std::int32_t>& old) {
        const auto id = static_cast<gameid::UNIT_ID>(moved.serial);
        if (auto* act = dynamic_cast<act::action_t*>(&order)) {
            bool updated = false;
            // No early exit: every subject entry with this id takes the new footprint.
            for (act::subject_t& subject : act->subjects) {
                if (subject.id == id) {
                    subject.to_cell = moved.footprint;
                    updated = true;
                }
            }
            if (act->user.id == id) {
                act->user.to_cell = moved.footprint;
                updated = true;
            }
            if (updated) {
                register_moved_unit(moved);
                return;
            }
        }
        const auto found = moves.carried_units.find(id);
        if (found != moves.carried_units.end()) {
            // Only the latest footprint is replaced. A unit moved from A to B and then to C is
            // noted as {A, C}.
            found->second.second = moved.footprint;
        } else {
            moves.carried_units.emplace(id, std::make_pair(old, moved.footprint));
        }
        register_moved_unit(moved);
    };
}

void register_moved_unit(unit::unit_t& unit) {
    if (unit.system == nullptr || unit.system->globals == nullptr) {
        return;
    }
    // Nothing checks for an earlier entry, so a unit moved twice is listed twice.
    unit.system->globals->per_battle.moved_units.push_back(unit.shared_unit());
}

void action_t::relocate_linked_unit_in_act(unit::unit_t& unit) {
    relocate_linked_unit(unit, make_act_recording_callback(*act, act->user));
}

}  // namespace tavrin::battle::logic
