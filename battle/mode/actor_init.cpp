// The actor initialisation records of units and floor objects, and the
// follow-up commands that bring a new actor up to the unit's state.

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/effect_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/shared/actor_shape.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// The flag bytes the presentation reads, by record offset.
constexpr std::size_t flags_46 = 0x46;
// Byte 0x47 is read for floor objects, while 0x46 serves units and floor objects alike and 0x4A
// serves units that are not allies.
constexpr std::size_t flags_47 = 0x47;
constexpr std::size_t flags_4a = 0x4A;

// A null record reads as a clear bit, so callers can ask without a check of their own, and a set
// bit proves that the record exists. Bits count from the lowest: bit 3 of a byte holding 0x08 is
// set. The offset is not range checked.
bool record_bit(const info::unitinf_t* record, std::size_t offset, unsigned bit) {
    return record != nullptr && ((record->bytes[offset] >> bit) & 1u) != 0;
}

// The presentation class of a unit by its side bytes.
std::int32_t appearance_class(const unit::unit_t& u) {
    // The ally byte is asked first, so a unit with both side bytes set gets an ally class. Only
    // the lowest bit counts here: ally 1 gives 13 and ally 2 gives 12.
    if (u.side.ally != 0) {
        return 12 + (u.side.ally & 1);
    }
    if (u.side.foe == 0) {
        return 0;
    }
    // Bit 0x02 goes before bit 0x04, so a foe with both set lands in 9 to 11. Of the general
    // values, 3 and above give 11, 2 gives 10, and the rest, zero and negatives included, give 9.
    if ((u.side.foe & 0x02) != 0) {
        const std::int32_t value = u.general;
        if (value >= 3) {
            return 11;
        }
        return value == 2 ? 10 : 9;
    }
    if ((u.side.foe & 0x04) != 0) {
        return 8;
    }
    // A foe with neither bit set is told apart by its record alone; without a record the bit reads
    // as clear and the class is 7.
    return record_bit(u.record, flags_46, 1) ? 6 : 7;
}

// The presentation class of a floor object by its record.
std::int32_t lower_class(const info::unitinf_t* record) {
    if (record == nullptr) {
        return 0;
    }
    const std::int32_t kind = record->kind();
    // The kinds 6 to 11 are settled before the flag bit is looked at. The bit in turn overrides
    // the switch below: a record of kind 3 gives 5 with the bit set and 1 without it.
    if (kind >= 6 && kind <= 11) {
        return 2;
    }
    if (record_bit(record, flags_46, 0)) {
        return 5;
    }
    switch (kind) {
        case 3:
            return 1;
        case 4:
            return 4;
        case 5:
            return 3;
        default:
            return 0;
    }
}

// Chains `node` onto `chain` when both exist; the chain goes on from it.
void chain_on(actor_node_t& chain, actor_node_t node) {
    // A command that comes back null is passed over without cutting the chain, so the next one
    // still hangs on the last node that was pushed.
    if (chain != nullptr && node != nullptr) {
        chain = chain->push(std::move(node));
    }
}

// The accessory id of base `b` in the band `band`; 0 stays 0.
std::int32_t accessory(std::int32_t b, std::uint32_t band) {
    // The band fills the high byte above the base: 0x23 in band 0x2E000000 becomes 0x2E000023. The
    // callers mask their bases to 24 bits or use small constants, so base and band never overlap.
    return b == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(b) | band);
}

}  // namespace

// Collects the values an actor needs at the moment it is made; state that arrives as commands is
// added later by queue_unit_actor_updates. Shape id, size and opacity come from one actor_shape_of
// result, so they describe the same form of the unit.
std::shared_ptr<Interface::unit_actor_init_t> system_t::make_unit_actor_init(unit::unit_t& u) {
    const logic::actor_shape_t shape = logic::actor_shape_of(u, u.has_group(logic::shrink_group),
                                                             u.has_group(logic::keeps_form_group));
    const std::int32_t cls = appearance_class(u);
    auto init = std::make_shared<Interface::unit_actor_init_t>(
        static_cast<Interface::unit_t>(u.serial), shape.shape_id, cls, 0.0, false,
        Interface::grid_cell_t{u.x, u.y});
    init->shown = true;
    init->footer_option = (u.side.ally & 1) != 0;
    // A unit without a record takes up a single cell.
    init->cells = u.record != nullptr ? u.record->footprint() : 1;
    init->size = shape.scale_a;
    init->opacity = shape.scale_b;
    init->flag_a = false;
    init->flag_b = true;
    // Class 8 means a foe with bit 0x04 set, bit 0x02 clear and no ally byte. It is the one class
    // whose aura is already set at creation, scaled by the unit's own multipliers.
    if (cls == 8) {
        const auto [m1, m2] = u.kind119_multipliers();
        init->aura = {5, m1, m2};
    }
    init->direction = u.dir;
    init->puppet_option = record_bit(u.record, flags_46, 3);
    init->prewarm = u.side.foe != 0;
    return init;
}

std::shared_ptr<Interface::unit_actor_init_t> system_t::make_lower_actor_init(
    unit::lower_t& object) {
    const info::unitinf_t* record = object.record;
    std::int32_t model = 0;
    if (record != nullptr) {
        // The record's own id stands in as the model when the record names no separate appearance.
        // Without a record the model stays 0, and lower_class gives 0 as well.
        model = record->appearance_id() == info::unitinf_t::no_appearance ? record->id()
                                                                          : record->appearance_id();
    }
    // The flag argument is bit 0 of byte 0x47, the same bit that makes queue_lower_actor_updates
    // push a fade for an ltrap_t.
    return std::make_shared<Interface::unit_actor_init_t>(
        static_cast<Interface::unit_t>(object.serial), model, lower_class(record), 0.0,
        record_bit(record, flags_47, 0), Interface::grid_cell_t{object.x, object.y});
}

// Pushes the commands one behind the other, so they take effect in the order of the numbered
// steps. The chain is passed by reference and ends on the last node pushed, where the caller can
// go on. Mode 2 leaves out the valet command and is the only mode in which the visibility step
// does anything.
void system_t::queue_unit_actor_updates(actor_node_t& chain, unit::unit_t& u, std::int32_t mode) {
    Interface::interface_t* facade = interface_view;
    if (facade == nullptr || chain == nullptr) {
        return;
    }
    const auto serial = static_cast<Interface::unit_t>(u.serial);
    // 1.
    if (mode != 2 && dynamic_cast<unit::valet_unit_t*>(&u) != nullptr) {
        chain_on(chain, facade->add_valet(serial, u.member_id, u.level(), u.hp(), u.max_hp(),
                                          {u.chain_key.order, u.chain_key.tail}));
    }
    // 2.
    std::vector<std::int32_t> images = u.kind32_values_sorted();
    std::vector<Interface::aura_t> auras;
    for (const unit::kind95_value_t& v : u.kind95_values(nullptr)) {
        auras.push_back({v.value, v.m1, v.m2});
    }
    // Both lists travel in one command, so one filled list is enough to send the pair; with both
    // empty nothing is pushed.
    if (!images.empty() || !auras.empty()) {
        chain_on(chain, facade->set_conditions(serial, std::move(images), std::move(auras)));
    }
    // 3.
    const logic::log_t* log = logic::log_of(u);
    // A unit without a log counts as 0. The hook below is asked only at exactly 0, since a
    // positive count settles the matter alone; a negative count gives no aura.
    const std::int32_t count = log != nullptr ? log->standing : 0;
    const bool presence = count == 0 && hooks() != nullptr && hooks()->has_presence_1014 &&
                          hooks()->has_presence_1014(u);
    if (count > 0 || presence) {
        const auto [m1, m2] = u.kind119_multipliers();
        chain_on(chain,
                 Interface::make_change_aura_callback(facade->state(), serial, {2, m1, m2}, true));
    }
    // 4.
    queue_npc_footer(&u, chain);
    // 5, 6.
    const info::unitinf_t* record = u.record;
    if (u.side.ally != 0) {
        std::int32_t b = 0;
        const std::int32_t model = record != nullptr ? record->appearance_id() : 0;
        // Without an appearance id, only the records 10 and 20 have a base for accessories. For
        // other ids the return leaves the whole function, so step 7 is not reached either.
        if (model == info::unitinf_t::no_appearance) {
            const std::int32_t id = record->id();
            if (id == 10) {
                b = 0x23;
            } else if (id == 20) {
                b = 0x21;
            } else {
                return;
            }
        } else {
            // Keeps the low 24 bits, which leaves the high byte free for the accessory band.
            b = model & 0xFFFFFF;
        }
        // The three slots share one base and differ only in the band: base 0x21 gives 0x2E000021,
        // 0x30000021 and 0x32000021.
        chain_on(chain, facade->attach_model(serial, 0, accessory(b, 0x2E000000u)));
        chain_on(chain, facade->attach_model(serial, 1, accessory(b, 0x30000000u)));
        chain_on(chain, facade->attach_model(serial, 2, accessory(b, 0x32000000u)));
    } else if (record_bit(record, flags_4a, 7)) {
        // The record can be read without a check here, because record_bit is false for a null one.
        const std::int32_t low = record->id() & 0xFFFFFF;
        chain_on(chain, facade->attach_model(serial, 0, accessory(low, 0x34000000u)));
        // The second bit adds to the model above and does not replace it; both ids are built from
        // the same low part.
        if (record_bit(record, flags_46, 4)) {
            chain_on(chain, Interface::make_singly_on_actor_callback(
                                facade->state(), accessory(low, 0x35000000u), serial));
        }
    }
    // 7.
    if (u.side.foe != 0) {
        queue_visibility_refresh(chain, u.serial, mode);
    }
}

// An ltrap_t with its flag bit set gets its fade first; the footer and the visibility refresh
// follow for every kind of floor object.
void system_t::queue_lower_actor_updates(actor_node_t& chain, unit::lower_t& object,
                                         std::int32_t mode) {
    Interface::interface_t* facade = interface_view;
    if (facade == nullptr || chain == nullptr) {
        return;
    }
    const auto serial = static_cast<Interface::unit_t>(object.serial);
    if (dynamic_cast<unit::ltrap_t*>(&object) != nullptr &&
        record_bit(object.record, flags_47, 0)) {
        chain_on(chain, Interface::make_fade_actor_callback(facade->state(), serial, false, false));
    }
    chain_on(chain, facade->set_footer(serial, object.display_name()));
    queue_visibility_refresh(chain, object.serial, mode);
}

// Works out afresh which serials the player perceives and hides the given actor when it is not
// among them. The markers are pushed in either case. The command acts on one serial, though the
// hooks fill the set for the whole floor or room.
void system_t::queue_visibility_refresh(actor_node_t& chain, std::uint32_t serial,
                                        std::int32_t mode) {
    Interface::interface_t* facade = interface_view;
    if (mode != 2 || facade == nullptr) {
        return;
    }
    const std::shared_ptr<unit::player_unit_t> player = get_player();
    if (player == nullptr) {
        return;
    }
    // 1.
    std::set<std::int32_t> seen;
    // Serials in the player's owned_set count as seen from the start, whatever the hooks add.
    if (const logic::pc_t* pc = logic::pc_of(*player); pc != nullptr && pc->owned_set != nullptr) {
        for (const std::uint32_t remembered : *pc->owned_set) {
            seen.insert(static_cast<std::int32_t>(remembered));
        }
    }
    // 2.
    const unit::sight_t sight = player->sight();
    // Stays -1 when there is no floor or the player stands outside the grid, which sends the
    // choice below to the sight hook.
    std::int32_t room = -1;
    if (floor != nullptr && floor->implementation() != nullptr) {
        const stratum::implement_t& grid = *floor->implementation();
        if (player->x >= 0 && player->y >= 0 && player->x < grid.width() &&
            player->y < grid.height()) {
            // Cells are numbered row by row: x 3, y 2 on a grid 10 wide is cell 23. The bounds
            // test above keeps the index inside the grid.
            room = grid.room_index_of(player->y * grid.width() + player->x);
        }
    }
    if (hooks() != nullptr) {
        // The room hook serves limited sight inside a room; unlimited sight or a place outside any
        // room goes to the other hook. An unset room hook does not fall back to the sight hook.
        if (!sight.unlimited && room >= 0) {
            if (hooks()->perceive_in_room) {
                hooks()->perceive_in_room(*this, *player, room, seen);
            }
        } else if (hooks()->perceive_in_sight) {
            hooks()->perceive_in_sight(*this, *player, seen);
        }
    }
    // 3.
    const auto unit_serial = static_cast<Interface::unit_t>(serial);
    // The serial goes through the same signed cast as the owned serials above, so large values
    // still match.
    if (!seen.contains(static_cast<std::int32_t>(serial))) {
        chain_on(chain, facade->hide_actor(unit_serial, {}, Interface::fade_timing_t::at_once(true),
                                           Interface::fade_timing_t::by_default(), 0, 0.0));
    }
    // 4.
    auto marked = std::make_shared<std::set<Interface::unit_t>>();
    // The command gets a copy of the marks, so later changes to marked_units do not reach into a
    // command already queued. Without marks the set is empty but the command is still pushed.
    if (marked_units != nullptr) {
        marked->insert(marked_units->begin(), marked_units->end());
    }
    chain_on(chain, facade->set_markers(std::move(marked)));
}

void system_t::queue_npc_footer(unit::unit_t* u, actor_node_t& chain) {
    Interface::interface_t* facade = interface_view;
    if (u == nullptr || chain == nullptr || facade == nullptr) {
        return;
    }
    // The gauge takes the maximum before the current hp, the other way round from add_valet.
    chain_on(chain, facade->set_footer_gauge(static_cast<Interface::unit_t>(u->serial), u->name(),
                                             u->is_pinch() ? 1 : 0, u->max_hp(), u->hp()));
}

actor_node_t system_t::with_live_system(const std::weak_ptr<core::core_t>& system,
                                        const std::function<void(system_t&)>& command,
                                        actor_node_t chain) {
    // The locked pointer keeps the system alive until the command returns. An expired system, a
    // core of another type or an empty command is passed over, and the chain comes back unchanged
    // in each case.
    if (const std::shared_ptr<core::core_t> live = system.lock(); live != nullptr && command) {
        if (auto* battle = dynamic_cast<system_t*>(live.get()); battle != nullptr) {
            command(*battle);
        }
    }
    return chain;
}

}  // namespace tavrin::battle
