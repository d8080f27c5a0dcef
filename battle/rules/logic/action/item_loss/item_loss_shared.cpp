/*
 * Finds cells for falling items and turns finished drops into entries of the act's scatter record,
 * with coloured item names in their texts. The cell search places nothing, so a caller puts each
 * item on the floor before it searches for the next. Once placing and any breaking are done, the
 * caller passes the whole list on, and the act's one scatter record is made or extended. The sign
 * and size of each drop's count then choose its outcome and text.
 */
#include "battle/rules/logic/action/item_loss/item_loss_shared.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/motion/sequences.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/spiral.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t dropped_one_key = 250;
constexpr std::int32_t dropped_many_key = 251;

// The probe text set_by_id fills for the kind byte; null for kinds that
// have no name.
const char16_t* loss_name_probe(std::uint32_t kind) {
    if (kind == 0) {
        return u"<unit>";
    }
    if (kind == 1) {
        return u"<trap>";
    }
    if (kind >= 2 && kind <= 8) {
        return u"<item>";
    }
    if (kind == 0x10 || kind == 0x12) {
        return u"<skill>";
    }
    return nullptr;
}

act::scatter_record_t& loss_drop_record(act::action_t& act,
                                        const h_rect_t<std::int32_t>& footprint) {
    if (act.scatter == nullptr) {
        // Only the first call for an act sets the source point and rectangle. A later call with
        // another footprint adds to the same record and leaves its source as it was.
        auto made = std::make_unique<act::scatter_record_t>();
        const stratum::point_t centre = stratum::rect_center(footprint);
        made->source_x = centre.x;
        made->source_y = centre.y;
        made->source_rect = footprint;
        act.scatter = std::move(made);
    }
    // The cast is unchecked, so whatever an act holds in `scatter` must be a scatter_record_t.
    return static_cast<act::scatter_record_t&>(*act.scatter);
}

}  // namespace

bool is_player_character(const unit::unit_t& unit) {
    return (unit.side.ally & unit::side_t::ally_player) != 0;
}

std::u16string coloured_name_of(std::int32_t id) {
    // The id is made unsigned before the shift, so one with its top bit set gives a kind of 128 or
    // more, not a negative number. An id of 0x05000012 gives kind 5, an item.
    const char16_t* probe = loss_name_probe(static_cast<std::uint32_t>(id) >> 24);
    if (probe == nullptr) {
        return {};
    }
    bttext::message_t message{std::u16string(probe)};
    message.set_by_id(id);
    return message.str();
}

std::optional<horizontal_t<std::int32_t>> neighbour_cell_for_item(state_t& system,
                                                                  const unit::unit_t& unit,
                                                                  const data::item_t& item) {
    if (item.info == nullptr) {
        return std::nullopt;
    }
    const horizontal_t<std::int32_t> origin{unit.footprint.x0, unit.footprint.y0};
    for (std::int32_t n = 1; n <= 8; ++n) {
        const horizontal_t<std::int32_t> cell = spiral_cell(origin, n, unit.dir);
        if (can_occupy(system, cell, item.info->id(), 1, item.info->kind(), false)) {
            return cell;
        }
    }
    return std::nullopt;
}

void record_drops(act::action_t& act, const h_rect_t<std::int32_t>& footprint,
                  const std::vector<dropped_item_t>& drops) {
    act::scatter_record_t& record = loss_drop_record(act, footprint);
    for (const dropped_item_t& drop : drops) {
        act::scatter_entry_t entry;
        entry.unit = drop.object != nullptr ? static_cast<gameid::UNIT_ID>(drop.object->serial) : 0;
        entry.kind = 0;
        entry.hold = drop.hold;
        entry.to_x = drop.cell.x;
        entry.to_y = drop.cell.y;
        if (drop.count != 0) {
            // A count of -2 gives magnitude 2, outcome 2 and the text for many with the number 2.
            // A count of 3 gives outcome 1 and the number 3, while 1 gives outcome 1 and the text
            // for one, without a number.
            const std::int32_t magnitude = drop.count < 0 ? -drop.count : drop.count;
            entry.outcome = drop.count >= 1 ? 1 : 2;
            bttext::message_t message(
                bttext::plain_text(magnitude > 1 ? dropped_many_key : dropped_one_key, 0));
            message.replace(2, coloured_name_of(drop.item_id));
            if (magnitude > 1) {
                message.set_num(magnitude);
            }
            entry.text = act::log_text_t(message.str());
        }
        record.entries.push_back(std::move(entry));
    }
}

}  // namespace tavrin::battle::logic
