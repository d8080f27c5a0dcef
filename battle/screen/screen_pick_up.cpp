// The items under the player: the per-turn flow's pick-up of a collected
// item with its battle-log lines, and the pick-up of the items in a unit's
// footprint while the rules move it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/screen/screen_lines.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "core/frame_clock.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

constexpr std::int32_t picked_group = 9;
constexpr std::int32_t stepped_item_group = 114;
// The stepped-on lines of traps (categories 3 to 5 and 12), of category 4.
constexpr std::int32_t stepped_trap_group = 115;
constexpr std::int32_t stepped_trap_group_4 = 116;
// Byte 71 bit 3: an object the flows pass over.
constexpr std::uint8_t passed_over = 0x08;
// Byte 68 bit 6: equipment, whose arrival in the bag is announced.
constexpr std::uint8_t equipment_flag = 0x40;
// The pause after a flow's queued log lines, in seconds.
constexpr double floor_log_wait = 0.5;

// Puts the item into the bag unless it is a worn unique piece or the bag
// refuses it; true when it went in.
bool take_into_bag(system_t& system, const data::item_t& item, std::int32_t& index) {
    game_link_t* game = system.game();
    if (game == nullptr || item.is_worn() || game->bag().can_add(item) != 0) {
        return false;
    }
    index = static_cast<std::int32_t>(game->bag_for_change().add(item));
    if (item.info != nullptr && (item.info->u8_at(68) & equipment_flag) != 0) {
        game->equipment_changed();
    }
    return true;
}

}  // namespace

void add_group_lines(std::int32_t group, std::vector<std::u16string>& out,
                     const std::function<void(bttext::message_t&)>& fill) {
    const bttext::group_t* texts = bttext::find_group(group);
    if (texts == nullptr) {
        return;
    }
    const auto count = static_cast<std::int32_t>(texts->singles.size());
    for (std::int32_t key = 0; key < count; ++key) {
        const bttext::text_t* text = bttext::find(group, key);
        if (text == nullptr) {
            continue;
        }
        bttext::message_t message(std::u16string(bttext::wide_text(text).view()));
        fill(message);
        out.emplace_back(message.text());
    }
}

void add_object_lines(std::int32_t group, const unit::lower_t& object,
                      std::vector<std::u16string>& out) {
    add_group_lines(group, out,
                    [&object](bttext::message_t& message) { replace_object_tag(message, object); });
}

namespace {

std::int32_t cell_of(const system_t& system, const h_rect_t<std::int32_t>& area) {
    const stratum::implement_t* grid =
        system.floor != nullptr ? system.floor->implementation() : nullptr;
    const std::int32_t width = grid != nullptr ? grid->width() : 0;
    const std::int32_t height = grid != nullptr ? grid->height() : 0;
    return area.x0 >= 0 && area.y0 >= 0 && area.x0 < width && area.y0 < height
               ? area.y0 * width + area.x0
               : -1;
}

}  // namespace

bool main_t::pick_up_item(unit::litem_t& item, std::vector<std::u16string>& lines,
                          std::shared_ptr<driver::node_t>& chain) {
    std::int32_t index = -1;
    return pick_up_item(item, lines, chain, index);
}

bool main_t::pick_up_item(unit::litem_t& item, std::vector<std::u16string>& lines,
                          std::shared_ptr<driver::node_t>& chain, std::int32_t& index) {
    index = -1;
    // 1.
    if (!take_into_bag(system_, item.item, index)) {
        note("pick up " + std::to_string(item.serial) + ": refused");
        return false;
    }
    // 2.
    if (Interface::interface_t* facade = system_.interface_view; facade != nullptr) {
        chain = facade->container()
                    ->push(facade->erase_actor(static_cast<Interface::unit_t>(item.serial)))
                    ->push(facade->se(u"sb050", 1.0f));
    }
    const std::shared_ptr<unit::lower_t> keep =
        std::dynamic_pointer_cast<unit::lower_t>(item.shared_from_this());
    if (system_.lowers != nullptr) {
        system_.lowers->erase_by_serial(item.serial);
    }
    note("pick up " + std::to_string(item.serial) + ": bag");
    // 3.
    lines.clear();
    add_object_lines(picked_group, item, lines);
    return true;
}

bool main_t::process_next_item() {
    std::shared_ptr<unit::player_unit_t> player = system_.get_player();
    if (player == nullptr) {
        pending_items.clear();
        return false;
    }
    while (!pending_items.empty()) {
        const std::shared_ptr<unit::lower_t> object = pending_items.back().lock();
        pending_items.pop_back();
        // Mended: an object gone meanwhile is skipped alone; ending the
        // turn's processing at it would leave the live objects behind it
        // lying unprocessed.
        if (object == nullptr) {
            continue;
        }
        if (object->record == nullptr || (object->record->u8_at(71) & passed_over) != 0) {
            continue;
        }
        auto* item = dynamic_cast<unit::litem_t*>(object.get());
        auto* trap = dynamic_cast<unit::ltrap_t*>(object.get());
        if (item == nullptr && trap == nullptr) {
            continue;
        }
        const std::int32_t category = object->record->kind();
        // A trap springs only while the floor lets traps spring, or when it
        // is of category 3.
        if (trap != nullptr && system_.floor_settings.counter != 0 && category != 3) {
            continue;
        }
        // The object's log batch: stamped with the act counter as it is now.
        const std::uint64_t batch_serial = system_.globals->kept.act_serial;
        std::vector<std::u16string> lines;
        if ((category >= 3 && category <= 5) || category == 12) {
            add_object_lines(category == 4 ? stepped_trap_group_4 : stepped_trap_group, *object,
                             lines);
        } else if (category >= 6 && category <= 11) {
            add_object_lines(stepped_item_group, *object, lines);
        }
        std::shared_ptr<driver::node_t> chain;
        bool restart = false;
        if (trap != nullptr) {
            // The collected areas are the player's own steps: every trap
            // here was stepped on.
            const trap_flow_result_t flow = trigger_trap(*trap, *player, lines, false);
            chain = flow.chain;
            restart = flow.restart;
        } else if (!picks_up() || core::skip_key_down()) {
            note("pick up " + std::to_string(item->serial) + ": skipped");
        } else {
            pick_up_item(*item, lines, chain);
        }
        if (ended()) {
            return false;
        }
        flush_floor_log(lines, batch_serial, chain);
        if (restart) {
            // The trap's act moved the player off its cell: the flow starts
            // again from the collection.
            pending_items.clear();
            turn_phase = 0;
        }
        return true;
    }
    return false;
}

void main_t::flush_floor_log(const std::vector<std::u16string>& lines, std::uint64_t serial,
                             const std::shared_ptr<driver::node_t>& after) {
    Interface::interface_t* facade = system_.interface_view;
    if (facade == nullptr || lines.empty()) {
        return;
    }
    // Each line after the previous one, the first after the flow's chain
    // (the command container when the flow left none).
    std::shared_ptr<driver::node_t> chain = after;
    for (const std::u16string& line : lines) {
        auto node = facade->log_unless(nullptr, serial, Interface::interface_t::text_t(line), {});
        chain = chain != nullptr ? chain->push(std::move(node))
                                 : facade->container()->push(std::move(node));
    }
    // Lines were queued: half a second after the last one before the flow
    // goes on. The battle keeps the wait until its next release point.
    std::shared_ptr<driver::node_t> wait = chain->push(facade->wait_time(floor_log_wait));
    note("floor log " + std::to_string(lines.size()) + " lines, wait 0.5");
    system_.kept_alive.push_back(std::move(wait));
}

pick_up_result_t auto_pick_up(system_t& system, unit::unit_t& unit, bool skip_held) {
    pick_up_result_t result;
    if (system.lowers == nullptr) {
        return result;
    }
    // 1.
    bool blocked = false;
    std::vector<std::shared_ptr<unit::litem_t>> items;
    for (const auto& object : system.lowers->objects_in_rect(unit.area())) {
        if (auto item = std::dynamic_pointer_cast<unit::litem_t>(object); item != nullptr) {
            items.push_back(std::move(item));
        } else if (object->record == nullptr || (object->record->u8_at(71) & passed_over) == 0) {
            blocked = true;
        }
    }
    // 2.
    const std::int32_t cell = cell_of(system, unit.area());
    if (blocked || items.empty() || cell == system.player_cell) {
        result.refused = std::move(items);
        return result;
    }
    system.player_cell = cell;
    // 3.
    for (auto& item : items) {
        std::int32_t index = -1;
        if (!skip_held && take_into_bag(system, item->item, index)) {
            system.lowers->erase_by_serial(item->serial);
            result.picked.push_back(std::move(item));
        } else {
            result.refused.push_back(std::move(item));
        }
    }
    return result;
}

void install_pick_up_hook(battle_hooks_t& hooks) {
    hooks.pick_up.Set([](state_t& battle, unit::player_unit_t& player) {
        system_t* system = battle.mode();
        if (system == nullptr) {
            return pick_up_result_t{};
        }
        // A headless run's "pickup off" stands for the held skip key
        // here too.
        bool skip = core::skip_key_down();
        if (const auto screen = std::dynamic_pointer_cast<main_t>(system->screen());
            screen != nullptr && !screen->picks_up()) {
            skip = true;
        }
        return auto_pick_up(*system, player, skip);
    });
}

}  // namespace tavrin::battle
