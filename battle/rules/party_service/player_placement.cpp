// The player's placement at a floor's start and its exchange for another
// character: the new player unit with the old one's HP and hug carried
// over, the hold token, the voice throttle, the bogey changing hands, and
// the companions lining up behind the player.

#include <algorithm>
#include <cfloat>
#include <memory>
#include <set>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/party_service/party_presentation_port.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/sections/status_record.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Puts a player unit on the floor and moves the rest of the party around it. replace_player makes
// the unit, caps the HP, swaps it in for the old player and hands over hug and bogey, while each
// visible step is queued on one chain. set_player is the floor start: it settles an unset cell,
// calls replace_player with a mode that skips the exchange effects, then spawns the companions one
// behind the other. The old unit stays in units until step 12, so earlier steps can run while both
// are there.
constexpr std::int32_t unset_cell = static_cast<std::int32_t>(0x80000000u);
constexpr std::size_t active_player_var = 0;
constexpr std::int32_t silenced_group = 0x24000005;
constexpr std::int32_t voice_flag = 0x20;
// Seconds that must pass before the same character speaks again; another character waits only
// other_voice_gap.
constexpr double same_voice_gap = 5.0;
constexpr double other_voice_gap = 3.0;
constexpr double exchange_seconds = 1.0 / 6.0;

// The condition groups whose display the exchange reports, and the ids
// they add to the list after.
struct shown_group_t {
    std::int32_t group;
    std::int32_t shown;
};
constexpr shown_group_t shown_groups[] = {
    {0x24000011, 0x24800001}, {0x24000012, 0x24800002}, {0x24000035, 0x24800003}};

horizontal_t<float> centre_of(const unit::unit_t& unit) {
    return unit.center();
}

// std::unique drops only equal neighbours, hence the sort first. The sorted result also serves the
// binary_search in replace_player.
std::vector<std::int32_t> sorted_unique(std::vector<std::int32_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

// An unknown id or a failed make_player_unit returns an empty result before units, player_cache,
// the bogey or variable 0 change here. The mode picks the effects: 0 and 1 hide the new player and
// swap it in, 0 and 2 may voice it, and others do neither.
spawned_unit_t state_t::replace_player(std::int32_t id, horizontal_t<std::int32_t> cell,
                                       std::int32_t direction, std::int32_t mode) {
    // 1.
    const info::unitinf_t* record = info::find_unitinf(id);
    if (record == nullptr) {
        return {};
    }
    // 2.
    const std::shared_ptr<unit::player_unit_t> old = get_player();
    // Without an old player DBL_MAX makes the min in step 4 pick the new unit's own HP.
    const double old_hp = old != nullptr ? old->hp() : DBL_MAX;
    const std::uint32_t old_serial = old != nullptr ? old->serial : 0;
    // Kept apart from the unit because step 10 must end this hug when the new player did not take
    // one over.
    const std::shared_ptr<unit::hug_t> old_link = old != nullptr ? old->hug : nullptr;
    // 3.
    unit::init_record_t init;
    unit::side_t side;
    side.ally = unit::side_t::ally_player;
    unit::make_init_record(init, this, *serial_counter, record, cell, direction, side, seeds,
                           old.get());
    const std::shared_ptr<unit::player_unit_t> player = make_player_unit(init);
    if (player == nullptr) {
        return {};
    }
    const std::uint32_t serial = player->serial;
    // 4. Never more than the old player had, never below 1.
    if (game_link_t* data = game(); data != nullptr) {
        // With 30 HP before and 50 on the new unit, 30 is stored; with 80 before, 50; with 0
        // before, 1. The value goes to the status record, not to the unit.
        const double carried = std::max(1.0, std::min(old_hp, player->hp()));
        data->status_changed();
        data->status().hp = carried;
    }
    // 5.
    player_cache = player;
    add_unit(player);
    passive_cache_key.reset();
    // 6.
    const actor_making_port_t* actors = actor_making();
    actor_node_t chain =
        actors != nullptr ? actors->attach_party_actor(*this, *player).chain : nullptr;
    // Without a presentation nothing is shown (a state alone): the rules go
    // on all the same.
    const party_presentation_port_t* presentation = party_presentation();
    // 7. The new player stays hidden until the token is released.
    std::shared_ptr<std::int32_t> hold;
    // In the other modes hold stays null and the player is not hidden. The swap calls of step 12
    // receive the token.
    if ((mode == 0 || mode == 1) && presentation != nullptr) {
        hold = presentation->hold_new_player(*this, chain, serial);
    }
    // 8.
    if (presentation != nullptr) {
        presentation->set_player_actor(*this, chain, serial, record->id());
    }
    // 9. The throttle is the program's: it outlives battles.
    if ((mode == 0 || mode == 2) && (record->flags_c() & voice_flag) != 0 && globals != nullptr) {
        const double now = GetHighResolutionTime();
        const double gap =
            record->id() == globals->kept.last_voice_id ? same_voice_gap : other_voice_gap;
        // With character 10 last heard at 100.0, character 10 must wait until after 105.0, while
        // character 20 may speak after 103.0.
        if (now > globals->kept.last_voice_time + gap) {
            // The time and id are noted before the HP and silence tests, so a player who is down
            // or silenced still starts the gap.
            globals->kept.last_voice_id = record->id();
            globals->kept.last_voice_time = now;
            if (player->raw_hp() >= 1.0 && !player->has_group(silenced_group) &&
                presentation != nullptr) {
                presentation->voice(*this, chain, record->id());
            }
        }
    }
    // 10.
    if (player->hug != nullptr) {
        unit::serial_map_t old_to_new;
        unit::serial_map_t new_to_old;
        // Without an old player both maps stay empty and relink has no serial to translate.
        if (old_serial != 0) {
            old_to_new[static_cast<std::int32_t>(old_serial)] =
                static_cast<std::int32_t>(player->serial);
            new_to_old[static_cast<std::int32_t>(player->serial)] =
                static_cast<std::int32_t>(old_serial);
        }
        player->relink(old_to_new, new_to_old);
        // Tested again because relink may have left the player without a hug.
        if (player->hug != nullptr && presentation != nullptr) {
            const std::shared_ptr<unit::unit_t> held = player->hug->held_unit();
            presentation->hold_hug(*this, chain, serial, held != nullptr ? held->serial : 0);
        }
    } else if (old_link != nullptr && presentation != nullptr) {
        const std::shared_ptr<unit::unit_t> held = old_link->held_unit();
        presentation->end_hug(
            *this, chain,
            held != nullptr ? held->serial : static_cast<std::uint32_t>(old_link->held_serial));
    }
    // 11.
    const std::vector<std::int32_t> groups = sorted_unique(player->passive_group_list());
    const bool shown =
        std::any_of(std::begin(shown_groups), std::end(shown_groups), [&](const shown_group_t& g) {
            return std::binary_search(groups.begin(), groups.end(), g.group);
        });
    // The hook gets two lists. From groups 0x24000011 and 0x24000020, before is just 0x24000020,
    // while after holds both and the added 0x24800001. The difference is what the exchange
    // reports.
    if (shown) {
        std::vector<std::int32_t> before;
        std::vector<std::int32_t> after = groups;
        for (const std::int32_t group : groups) {
            const auto it =
                std::find_if(std::begin(shown_groups), std::end(shown_groups),
                             [group](const shown_group_t& g) { return g.group == group; });
            if (it == std::end(shown_groups)) {
                before.push_back(group);
            } else {
                after.push_back(it->shown);
            }
        }
        // The added ids were appended at the end, so the list has to be sorted again.
        after = sorted_unique(std::move(after));
        if (hooks() != nullptr && hooks()->report_effect_orders) {
            // The hook is asked now, while the groups are current; what it returns is queued and
            // an empty function is skipped.
            std::function<void()> perform = hooks()->report_effect_orders(*player, before, after);
            if (perform && presentation != nullptr) {
                presentation->call(*this, chain, std::move(perform));
            }
        }
    }
    // 12. The bogey always changes hands; a new one comes only for the two
    // player characters 10 and 20.
    const std::shared_ptr<unit::bogey_unit_t> old_bogey = std::move(bogey);
    bogey.reset();
    std::int32_t next_bogey = 0;
    if (old_bogey != nullptr) {
        const std::int32_t old_id = old_bogey->record_id();
        // Decided by the old bogey's record alone: 10 gives 20 and 20 gives 10. No old bogey, or
        // one of another id, gives 0 and thus no new one.
        next_bogey = old_id == 10 ? 20 : old_id == 20 ? 10 : 0;
    }
    const auto erase_old_bogey = [&](const actor_node_t& on) {
        if (old_bogey != nullptr && presentation != nullptr && on != nullptr) {
            presentation->erase_actor_on(*this, on, old_bogey->serial);
        }
    };
    if (mode == 0 || mode == 1) {
        const bogey_spawn_t made = next_bogey != 0
                                       ? spawn_bogey(next_bogey, hide_option_t{0, 0}, chain, 2)
                                       : bogey_spawn_t{};
        if (made.bogey != nullptr) {
            // With a new bogey the former players and the old bogey are erased on the bogey's own
            // node, not on chain.
            drop_other_players(units, player.get(), made.node);
            erase_old_bogey(made.node);
            if (presentation != nullptr) {
                presentation->swap_with_bogey(*this, chain, serial, made.bogey->serial,
                                              centre_of(*player), hold, exchange_seconds);
            }
        } else {
            // This branch also runs when a bogey was due but spawn_bogey made none, so the old one
            // still has to leave the screen.
            if (old_bogey != nullptr && presentation != nullptr) {
                presentation->erase_actor(*this, chain, old_bogey->serial);
            }
            if (presentation != nullptr) {
                presentation->swap_one(*this, chain, serial, true, centre_of(*player), hold,
                                       exchange_seconds);
            }
            // Picks the same units as drop_other_players, but each one leaves visibly: a wait, the
            // erase, then a swap effect at its place.
            for (auto it = units.begin(); it != units.end();) {
                // A copy, not a reference: the unit must outlive units.erase because its serial
                // and centre are read afterwards.
                const unit_ptr other = it->second;
                if (other == nullptr || other.get() == player.get() ||
                    (other->side.ally & unit::side_t::ally_player) == 0) {
                    ++it;
                    continue;
                }
                it = units.erase(it);
                if (presentation != nullptr) {
                    const std::uint32_t gone = other->serial;
                    presentation->wait_time(*this, chain, exchange_seconds);
                    presentation->erase_actor(*this, chain, gone);
                    presentation->swap_one(*this, chain, gone, false, centre_of(*other), nullptr,
                                           exchange_seconds);
                }
            }
        }
    } else {
        // No swap effect here. The old bogey goes first, the new one follows on the same chain,
        // and the former players are dropped last.
        if (old_bogey != nullptr && presentation != nullptr) {
            presentation->erase_actor(*this, chain, old_bogey->serial);
        }
        if (next_bogey != 0) {
            spawn_bogey(next_bogey, hide_option_t{0, 0}, chain, 2);
        }
        drop_other_players(units, player.get(), chain);
    }
    // 13.
    if (game_link_t* data = game(); data != nullptr) {
        // Written only after the exchange is through, so a refused switch leaves the variable at
        // the old character.
        data->set_int_value(active_player_var, id);
    }
    // 14, 15.
    if (presentation != nullptr) {
        presentation->hp_gauge(*this, chain, player->clamp_to_hp(player->max_hp()),
                               player->max_hp());
        if (game() != nullptr) {
            presentation->tp_gauge(*this, chain, unit::get_player_hunger(*this),
                                   unit::get_player_max_hunger(*this), serial);
        }
        // The callback may run after this player was replaced again. The weak pointer then yields
        // null and no orders go out, and the queue does not keep the unit alive. slots is a plain
        // pointer, so the hooks must outlive the queued call.
        const std::weak_ptr<unit::player_unit_t> weak = player;
        battle_hooks_t* slots = hooks();
        presentation->call(*this, chain, [weak, slots] {
            const std::shared_ptr<unit::player_unit_t> still = weak.lock();
            if (still != nullptr && still->is_alive() && slots != nullptr && slots->emit_orders) {
                slots->emit_orders(*still);
            }
        });
    }
    // 16.
    return {player, chain};
}

// The returned chain and the placed map are what settle_party takes next. An empty result means
// that neither player nor companions were placed.
state_t::set_player_result_t state_t::set_player(std::int32_t id, horizontal_t<std::int32_t> cell,
                                                 std::int32_t direction, bool keep_hp) {
    const stratum::implement_t* grid = floor != nullptr ? floor->implementation() : nullptr;
    // 1. One step on a copy: the placement generator does not move.
    if (cell.x == unset_cell || cell.y == unset_cell) {
        const std::int32_t rooms = grid != nullptr ? grid->room_count() : 0;
        // Mended: a floor without rooms cannot take an unset coordinate
        // (the room choice would divide by zero); the call is refused.
        if (rooms <= 0) {
            LogPrintfW(u"battle: set_player: no room for an unset cell on this floor");
            return {};
        }
        Xorshift::xorshift_t<64> copy = placement_generator;
        const auto v = static_cast<std::uint32_t>(copy.step());
        // A draw of 17 on a floor with 5 rooms gives room 2.
        const std::uint32_t index = v % static_cast<std::uint32_t>(rooms);
        const h_rect_t<std::int32_t> room = grid->room_rect(static_cast<std::int32_t>(index));
        if (cell.x == unset_cell) {
            // A room from x0 3 to x1 8 gives x 5, as the half is cut down. Each coordinate is
            // filled on its own, so a given x is kept when only y is unset.
            cell.x = room.x0 + (room.x1 - room.x0) / 2;
        }
        if (cell.y == unset_cell) {
            cell.y = room.y0 + (room.y1 - room.y0) / 2;
        }
    }
    // 2.
    if (direction == -1) {
        direction = 4;
    }
    // 3.
    const spawned_unit_t made = replace_player(id, cell, direction, 5);
    if (made.unit == nullptr) {
        return {};
    }
    // 4.
    const std::int32_t width = grid != nullptr ? grid->width() : 0;
    const std::int32_t height = grid != nullptr ? grid->height() : 0;
    const std::int32_t x = made.unit->x;
    const std::int32_t y = made.unit->y;
    // The position is read back from the unit. On a grid 40 wide, x 3 and y 2 give 83; outside the
    // grid, or without one, it is -1.
    player_cell = x >= 0 && y >= 0 && x < width && y < height ? y * width + x : -1;
    // 5. Two passes: the valet map's active companions, then the rest of
    // the active set; each lines up behind the one placed before it.
    set_player_result_t result;
    result.ok = true;
    result.chain = made.chain;
    if (game_link_t* data = game(); data != nullptr) {
        const std::vector<std::int32_t> active = data->active_valet_ids();
        const auto is_active = [&](std::int32_t v) {
            // active_valet_ids must come sorted, otherwise this search misses companions and their
            // order changes.
            return std::binary_search(active.begin(), active.end(), v);
        };
        std::vector<std::int32_t> order;
        for (const std::int32_t v : data->valet_ids()) {
            if (is_active(v)) {
                order.push_back(v);
            }
        }
        order.insert(order.end(), active.begin(), active.end());
        std::set<std::int32_t> tried;
        unit_ptr previous = made.unit;
        for (const std::int32_t v : order) {
            // The second pass names active companions again, and tried skips them. With valet ids
            // 30, 10 and active ids 10, 20, 30 the order is 30, 10, 20.
            if (!tried.insert(v).second) {
                continue;
            }
            const auto& states = data->status().valets;
            const auto state = states.find(v);
            // A companion without a saved entry is spawned with 0.
            const std::int32_t caller = state != states.end() ? state->second.value : 0;
            const horizontal_t<std::int32_t> centre{previous->x, previous->y};
            const spawned_unit_t valet = spawn_valet(v, caller, false, nullptr, &centre, nullptr,
                                                     nullptr, false, keep_hp, false);
            if (valet.unit != nullptr) {
                result.placed[valet.unit.get()] = valet.chain;
                // Moves on only after a success, so when one companion finds no place the next
                // lines up behind the same unit as it would have.
                previous = valet.unit;
            }
        }
    }
    // 6.
    if (player_setup_pending) {
        // Cleared before the call, so the pending setup runs once even if present_player leads
        // back here.
        player_setup_pending = false;
        present_player(dynamic_cast<unit::player_unit_t*>(made.unit.get()));
    }
    // The step refresh of the placed player (its view, trail and markers).
    if (auto* placed = dynamic_cast<unit::player_unit_t*>(made.unit.get());
        placed != nullptr && hooks() != nullptr && hooks()->player_placed) {
        hooks()->player_placed(*placed);
    }
    // 7.
    return result;
}

}  // namespace tavrin::battle
