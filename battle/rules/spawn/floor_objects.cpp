// Floor objects and floor items put on the floor, their cell caches and
// the search for the floor's exit.

#include <algorithm>
#include <memory>
#include <vector>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/item_entry.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Record offsets read here.
constexpr std::size_t sub_kind_offset = 0x14;
constexpr std::size_t default_code_offset = 0x20;
constexpr std::size_t count_offset = 0x28;

constexpr std::int32_t exit_sub_kind = 2;

// Kinds 3, 4, 5 and 12 become traps in add_floor_object; the other kinds it accepts become plain
// floor objects.
bool is_trap_kind(std::int32_t kind) {
    return (kind >= 3 && kind <= 5) || kind == 12;
}

// The hide option of a new floor object's actor held by its caller.
constexpr std::int32_t floor_object_hide = -1;

// Whether a floor item lies identified: drop modes 0, 2, 3 and 4 try, mode
// 5 only for an item neither forced unidentified nor identified.
void identify_on_floor(game_link_t* game, std::int32_t drop_mode, data::item_t& item) {
    const std::uint32_t marks = data::item_unidentified | data::item_identified;
    bool trying = drop_mode == 0 || drop_mode == 2 || drop_mode == 3 || drop_mode == 4;
    if (drop_mode == 5) {
        trying = (item.flags & marks) == 0;
    }
    if (!trying || item.id == 0 || game == nullptr) {
        return;
    }
    // An unmarked item that its info already identifies by default needs no mark. With no info,
    // the decision is left to the claim state below.
    if ((item.flags & marks) == 0 && item.info != nullptr && item.info->identified_by_default()) {
        return;
    }
    // An item carrying only the unidentified mark gets past this point in modes 0, 2, 3 and 4, so
    // the claim state can still lift that mark.
    if ((item.flags & data::item_identified) != 0) {
        return;
    }
    const data::claim_state_t known =
        const_cast<data::dungeon_state_t&>(game->dungeon()).claim_state(item.id);
    if (known.state == 2 && known.flag != 0) {
        // Clears one mark while setting the other, so the item does not end up with both; its
        // remaining flag bits are kept.
        item.flags = (item.flags & ~data::item_unidentified) | data::item_identified;
    }
}

}  // namespace

// Makes the object, adds it to the floor's list and only then gives it an actor. An empty result
// means nothing was placed; an object with a null chain has still been placed, since presentation
// is optional.
placed_lower_t state_t::add_floor_object(const info::unitinf_t* record,
                                         horizontal_t<std::int32_t> cell, std::int32_t code,
                                         std::int32_t exposure, const std::shared_ptr<void>& hold,
                                         bool actor_flag) {
    if (record == nullptr || lowers == nullptr) {
        return {};
    }
    // 1.
    const std::int32_t kind = record->kind();
    if (kind >= 6 && kind <= 11) {
        return {};
    }
    // 2.
    unit::lower_init_record_t base;
    base.system = this;
    // Taken after the early returns, so a refused record takes no serial, though an object that
    // the factory fails to make has already taken one.
    base.serial = take_serial();
    base.record = record;
    base.x = cell.x;
    base.y = cell.y;
    std::shared_ptr<unit::lower_t> object;
    if (is_trap_kind(kind)) {
        unit::trap_init_record_t trap;
        // Assigns just the base part, which lets both branches share the fields filled above; the
        // trap's own fields follow.
        static_cast<unit::lower_init_record_t&>(trap) = base;
        // Code 0 stands for no code given, so the record's own default is used instead.
        trap.no = code != 0 ? code : record->i32_at(default_code_offset);
        trap.ext = record->floor_object_flag();
        // Only sub-kind 5 has a limited number of uses, read from the record.
        trap.rem = record->i32_at(sub_kind_offset) == 5 ? record->i32_at(count_offset)
                                                        : unit::unlimited_uses;
        object = make_ltrap(trap);
    } else {
        object = make_lower(base);
    }
    if (object == nullptr) {
        return {};
    }
    // 3.
    lowers->add(object);
    // 4.
    if (exposure != 0) {
        // Exposure 0 leaves the value set at creation. A positive exposure forces ext to false,
        // while a negative one yields the record's flag again.
        if (auto* trap = dynamic_cast<unit::ltrap_t*>(object.get()); trap != nullptr) {
            trap->ext = record->floor_object_flag() && exposure < 1;
        }
    }
    // 5.
    if (unit::is_kind1015(record)) {
        // Dropped after the add, so cells cached before this object existed are not reused.
        kind1015_cell_cache.reset();
    }
    // 6.
    actor_link_t link;
    if (const actor_making_port_t* actors = actor_making(); actors != nullptr) {
        link = actors->attach_lower_actor(*this, *object, actor_flag);
        // Has to follow the attach, because the hide is chained onto the node it returned. The
        // call may move link.chain on to its wait, so the result is put together afterwards.
        actors->hide_and_hold(*this, link.chain, object->serial, hold, floor_object_hide);
    }
    // 7.
    return {object, link.chain};
}

placed_lower_t state_t::add_floor_item(const info::unitinf_t* record,
                                       horizontal_t<std::int32_t> cell, std::int32_t drop_mode,
                                       const data::item_t& item,
                                       const std::shared_ptr<void>& hold) {
    if (lowers == nullptr) {
        return {};
    }
    // 1, 2.
    data::item_t copy = item;
    // Works on the copy, so the caller's item keeps its flags, and runs before the copy goes into
    // the init record.
    identify_on_floor(game(), drop_mode, copy);
    // 3.
    unit::item_init_record_t made;
    made.system = this;
    made.serial = take_serial();
    made.record = record;
    made.x = cell.x;
    made.y = cell.y;
    made.item = copy;
    const std::shared_ptr<unit::litem_t> object = make_litem(made);
    if (object == nullptr) {
        return {};
    }
    // 4.
    lowers->add(object);
    // 5.
    actor_link_t link;
    if (const actor_making_port_t* actors = actor_making(); actors != nullptr) {
        link = actors->attach_item_actor(*this, *object, false);
        actors->hide_and_hold(*this, link.chain, object->serial, hold, floor_object_hide);
    }
    // 6.
    return {object, link.chain};
}

// Builds the list on first use and then returns the same one until stop_unit_cells is reset. Units
// that move or appear in between are not noticed, and a reference kept across a reset dangles.
const std::vector<std::int32_t>& state_t::stop_unit_cell_list() {
    if (stop_unit_cells == nullptr) {
        // Filled locally and stored once complete, so an exception on the way leaves the cache
        // empty rather than half built.
        auto cells = std::make_unique<std::vector<std::int32_t>>();
        for (const auto& [serial, u] : units) {
            if (u != nullptr && u->record != nullptr && (u->record->flags_c() & 0x02) != 0) {
                // Without a floor list the unit is still entered, as -1. Two units on one cell
                // give the index twice.
                cells->push_back(lowers != nullptr ? lowers->cell_index(u->x, u->y) : -1);
            }
        }
        std::sort(cells->begin(), cells->end());
        stop_unit_cells = std::move(cells);
    }
    return *stop_unit_cells;
}

// Looks for the floor's exit among its traps, starting from a copy of the given result. The object
// is always cleared first; kind and code pass through unchanged when no trap is taken.
floor_exit_t state_t::floor_exit_result(const floor_exit_t& result) {
    floor_exit_t out = result;
    out.object = nullptr;
    if (lowers == nullptr) {
        return out;
    }
    const auto take = [&out](const std::shared_ptr<unit::lower_t>& object, std::int32_t code) {
        out.object = object;
        out.kind = 4;
        out.code = code;
    };
    for (const auto& entry : lowers->entries()) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.object.get());
        // The cast skips floor objects that are not traps, and the record test must come before
        // the sub-kind is read through it.
        if (trap == nullptr || trap->record == nullptr ||
            trap->record->i32_at(sub_kind_offset) != exit_sub_kind) {
            continue;
        }
        // Compared as unsigned because these codes have the top bit set and would be negative as
        // signed integers.
        const auto code = static_cast<std::uint32_t>(trap->no);
        // These three codes outrank the rest, so the first trap with one of them ends the search.
        if (code == 0x80000003u || code == 0x80000005u || code == 0x80000007u) {
            take(entry.object, trap->no);
            return out;
        }
        // Code 0x80000002 beats 0x80000001 in either order, and among equals the later trap wins.
        // With traps coded ...01, ...02, ...01, the first is taken, the second replaces it and the
        // third is refused. An incoming result already coded 0x80000002 blocks ...01 in the same
        // way.
        if (code == 0x80000002u) {
            take(entry.object, trap->no);
        } else if (code == 0x80000001u && static_cast<std::uint32_t>(out.code) != 0x80000002u) {
            take(entry.object, trap->no);
        }
    }
    return out;
}

// With no earlier result to carry over, no previous exit's code can influence the ranking.
floor_exit_t state_t::default_floor_exit_result() {
    return floor_exit_result(floor_exit_t{});
}

}  // namespace tavrin::battle
