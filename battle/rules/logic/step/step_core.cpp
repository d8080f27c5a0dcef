/*
 * Brings the battle's state and the player's view up to date after a unit has moved. Two cores,
 * one for the player and one for other units, change the trails, floor map and AI memory and
 * report the rest through callbacks; the refresh functions around them turn those reports into
 * orders or suborders. The unit must already stand on its new cell: the cores read the new
 * footprint from the unit and rebuild the old one from `prev`. The player's refresh then updates
 * stealth, the bogey and the view scope, and later steps of other units read that scope.
 */
#include "battle/rules/logic/step/step_core.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/view/scoped_orders.h"
#include "battle/presentation/act/view/view_orders.h"
#include "battle/presentation/emit/kind1014_presence.h"
#include "battle/rules/logic/step/scoped_step.h"
#include "battle/rules/shared/area.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/perception_passes.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"

namespace tavrin::battle::logic {
namespace {

// The corner coordinate of a footprint off the floor. It is the lowest 32-bit value, so adding a
// positive unit size to it cannot overflow.
constexpr std::int32_t step_unset = static_cast<std::int32_t>(0x80000000u);
constexpr std::size_t step_trail_limit = 8;
constexpr std::size_t step_doorway_limit = 5;
constexpr std::int64_t step_danger_distance = 5;
// The aura kind of the terrain presence.
constexpr std::int32_t step_terrain_aura = 2;
// Record bytes: the stop unit (0x46 bit 0x02), the crusher (0x4A bit 0x01)
// and the small unit it crushes (0x45 bit 0x40).
constexpr std::size_t step_stop_byte = 0x46;
constexpr std::uint8_t step_stop_bit = 0x02;
constexpr std::size_t step_crusher_byte = 0x4A;
constexpr std::uint8_t step_crusher_bit = 0x01;
constexpr std::size_t step_small_byte = 0x45;
constexpr std::uint8_t step_small_bit = 0x40;

// A unit without a record counts as having none of the bits, so callers need no null test of their
// own.
bool step_record_has(const unit::unit_t& unit, std::size_t byte, std::uint8_t bit) {
    return unit.record != nullptr && (unit.record->u8_at(byte) & bit) != 0;
}

std::int32_t step_cell_of(const state_t& system, const unit::unit_t& unit) {
    return cell_index_of(floor_grid(system), unit.x, unit.y);
}

std::int32_t step_room_of(const state_t& system, const unit::unit_t& unit) {
    return room_of_cell(floor_grid(system), unit.x, unit.y);
}

// The trail step against `counter`: a due reset empties the trail,
// otherwise `prev` joins it; then `cell` does.
void step_trail(log_t& log, std::int32_t cell, std::int32_t prev, std::uint32_t counter) {
    // The log keeps its stamps signed, so the counter is converted once and the same value is
    // compared and stored.
    const auto now = static_cast<std::int32_t>(counter);
    if (log.mark_id == now) {
        // Setting the stamp to -1 uses the reset up: a second step on the same counter value adds
        // to the trail instead of emptying it again.
        log.mark_id = -1;
        log.stamp = now;
        log.recent_cells.clear();
    } else {
        // `prev` goes in before `cell` so that the current cell ends up in front. A step from 40
        // to 41 leaves the trail as 41, 40, and so on; with a due reset it holds 41 alone.
        push_recent(log.recent_cells, prev, step_trail_limit);
        log.moved = true;
    }
    push_recent(log.recent_cells, cell, step_trail_limit);
    log.moved = true;
}

// Returns a reference, so the case without a floor or room needs an object that outlives the call;
// the static empty list serves for that.
const std::vector<stratum::grid_no>& step_doorways(const state_t& system, std::int32_t room) {
    static const std::vector<stratum::grid_no> none;
    if (system.floor == nullptr || room < 0) {
        return none;
    }
    return system.floor->room_doorways(room);
}

bool step_is_doorway(const state_t& system, std::int32_t room, std::int32_t cell) {
    const std::vector<stratum::grid_no>& doors = step_doorways(system, room);
    return std::find(doors.begin(), doors.end(), cell) != doors.end();
}

// Whether a unit counts for the danger sense around footprint `n`.
bool step_danger_candidate(unit::unit_t& other, const unit::unit_t& mover,
                           const h_rect_t<std::int32_t>& n) {
    // The mover itself is in the unit map too and has to be left out. The flag tests come before
    // the distance, which is then measured for the remaining units.
    if (&other == &mover || other.side.foe == 0 ||
        step_record_has(other, step_stop_byte, step_stop_bit) || other.is_free_for_command() ||
        is_hidden(other)) {
        return false;
    }
    // The group test exists for enemy units; a hostile unit of another class goes straight on to
    // the distance.
    if (const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&other);
        enemy != nullptr && enemy->in_group_24000019(&mover)) {
        return false;
    }
    // The limit is inclusive. With one-cell units in a row, a mover at x = 10 has a unit at x = 15
    // counted (gap 5) and one at x = 16 not.
    return footprint_distance(other.footprint, n) <= step_danger_distance;
}

bool step_on_floor(const h_rect_t<std::int32_t>& rect) {
    return rect.x0 != step_unset && rect.y0 != step_unset;
}

// Whether `user`'s basic attack reaches `target` from where it stands now
// but not from footprint `p` (a footprint off the floor reaches nothing).
bool step_reaches_now_not_from(unit::unit_t& user, const h_rect_t<std::int32_t>& target,
                               const h_rect_t<std::int32_t>& p) {
    // Tested first, with the user where it really stands: without reach now the answer is no, and
    // the footprint need not be touched.
    if (!reaches_in_line(user, target, true, basic_attack_area(user))) {
        return false;
    }
    if (!step_on_floor(p)) {
        return true;
    }
    // The guard needs a name to live to the end of the function; the result is computed before its
    // destructor puts the footprint back. `target` is a reference, so it must not be the user's
    // own footprint, which would move along with it. The area is asked for again because the user
    // now stands elsewhere.
    const temporary_footprint_t moved(user, {p.x0, p.y0});
    return !reaches_in_line(user, target, true, basic_attack_area(user));
}

// Whether `user`'s basic attack reaches `n` but not `p` (both from where it
// stands).
bool step_reaches_n_not_p(unit::unit_t& user, const h_rect_t<std::int32_t>& n,
                          const h_rect_t<std::int32_t>& p) {
    // Here the target is what moved and the user stays put, so one area serves both tests.
    const area_t area = basic_attack_area(user);
    if (!reaches_in_line(user, n, true, area)) {
        return false;
    }
    return !step_on_floor(p) || !reaches_in_line(user, p, true, area);
}

// The bogey takes the player's corner but keeps its own size, so the two footprints can differ in
// extent.
void step_move_bogey(state_t& system, const unit::unit_t& player) {
    if (system.bogey == nullptr) {
        return;
    }
    unit::bogey_unit_t& bogey = *system.bogey;
    bogey.footprint = {player.x, player.y, player.x + bogey.size, player.y + bogey.size};
}

// The live units of the stealth roster, the expired entries erased.
std::vector<std::shared_ptr<unit::npc_unit_t>> step_stealth_units(state_t& system) {
    // The shared pointers keep the units alive while the caller updates them, and since the caller
    // walks this copy, a change to the roster during an update cannot disturb its loop.
    std::vector<std::shared_ptr<unit::npc_unit_t>> live;
    auto& roster = system.visibility_roster;
    for (auto it = roster.begin(); it != roster.end();) {
        if (std::shared_ptr<unit::npc_unit_t> npc = it->lock()) {
            live.push_back(std::move(npc));
            ++it;
        } else {
            // erase returns the entry after the removed one, so the iterator is advanced in the
            // other branch and not here.
            it = roster.erase(it);
        }
    }
    return live;
}

void step_offer_danger(state_t& system, unit::player_unit_t& player, bool a, bool b,
                       act::order_list_t& orders) {
    battle_hooks_t* hooks = system.hooks();
    if (hooks != nullptr && hooks->danger_sense) {
        hooks->danger_sense(system, player, a, b, orders);
    }
}

}  // namespace

// The corner is saved in the initializers, before the body overwrites the footprint. Inside this
// constructor `unit` means the parameter, in the destructor the stored pointer.
temporary_footprint_t::temporary_footprint_t(unit::unit_t& unit, horizontal_t<std::int32_t> p)
    : unit(&unit), x0(unit.footprint.x0), y0(unit.footprint.y0) {
    unit.footprint = {p.x, p.y, p.x + unit.size, p.y + unit.size};
}

// Writes through the stored pointer, so the unit must outlive the guard. Nested guards on one unit
// unwind correctly because the inner one ends first.
temporary_footprint_t::~temporary_footprint_t() {
    unit->footprint = {x0, y0, x0 + unit->size, y0 + unit->size};
}

// The larger of the two axis gaps, counted in cells. For {2, 2, 4, 4} and {6, 3, 7, 4} the last x
// of the first is 3, so dx = 6 - 3 = 3; the rows overlap, so dy = 0 and the result is 3.
// Footprints in directly neighbouring cells give 1.
std::int64_t footprint_distance(const h_rect_t<std::int32_t>& a, const h_rect_t<std::int32_t>& b) {
    // Exclusive ends: the last cell is x1 - 1.
    const std::int64_t dx =
        std::max<std::int64_t>({0, std::int64_t{a.x0} - (std::int64_t{b.x1} - 1),
                                std::int64_t{b.x0} - (std::int64_t{a.x1} - 1)});
    const std::int64_t dy =
        std::max<std::int64_t>({0, std::int64_t{a.y0} - (std::int64_t{b.y1} - 1),
                                std::int64_t{b.y0} - (std::int64_t{a.y1} - 1)});
    return std::max(dx, dy);
}

h_rect_t<std::int32_t> footprint_at_cell(const state_t& system, std::int32_t cell,
                                         std::int32_t size) {
    const stratum::implement_t* floor = floor_grid(system);
    // A missing floor gives width 0 and so takes the off-floor branch below, which also keeps the
    // division by the width from running on zero. The 64-bit type lets width * height be formed
    // without 32-bit overflow.
    const std::int64_t width = floor != nullptr ? floor->width() : 0;
    const std::int64_t height = floor != nullptr ? floor->height() : 0;
    if (cell < 0 || width <= 0 || cell >= width * height) {
        return {step_unset, step_unset, step_unset + size, step_unset + size};
    }
    // On a floor 56 wide, cell 115 gives x = 3 and y = 2, and size 2 makes {3, 2, 5, 4}. The range
    // test covers the corner cell; a larger footprint may reach past the floor's edge.
    const auto x = static_cast<std::int32_t>(cell % width);
    const auto y = static_cast<std::int32_t>(cell / width);
    return {x, y, x + size, y + size};
}

// Expects the player to stand on `cell` already; `prev` may equal `cell` for a refresh in place.
// Without a battle, a log or controller state it returns before changing anything.
void player_step_core(unit::player_unit_t& player, std::int32_t cell, std::int32_t prev,
                      const unit::sight_t& sight, const presence_handler_t& presence,
                      const danger_handler_t& danger) {
    if (player.system == nullptr) {
        return;
    }
    state_t& system = *player.system;
    log_t* log = log_of(player);
    pc_t* pc = pc_of(player);
    if (log == nullptr || pc == nullptr) {
        return;
    }
    // 1.
    const std::int32_t room = room_of_cell_index(system, cell);
    const std::int32_t room_prev = room_of_cell_index(system, prev);
    // With `cell` equal to `prev` both rooms are equal as well, so steps 5 to 7 do nothing, while
    // the presence, floor map and trail steps still run.
    const bool moved = cell != prev;
    // 2.
    refresh_kind1014_presence(player, *log, presence);
    // 3.
    if (system.floor != nullptr) {
        if (!sight.unlimited && room != -1) {
            system.floor->enter_room(room);
        }
        const h_rect_t<std::int32_t> at = footprint_at_cell(system, cell, 1);
        system.floor->visit_cell({at.x0, at.y0}, sight.unlimited ? 0 : 1);
    }
    // 4.
    step_trail(*log, cell, prev, system.state().turn_pc);
    // 5.
    if (room == -1 && moved && room_prev != -1 && step_is_doorway(system, room_prev, cell)) {
        // Reached when the player stepped from a room onto a cell that is no room's and is listed
        // among that room's doorways. A warp from the room to some other corridor cell leaves the
        // old value.
        pc->last_cell = cell;
    }
    // 6.
    if (prev != -1 && room_prev != -1 && room_prev != room) {
        // Taken from the room just left, for the enemies still standing in it.
        const std::vector<stratum::grid_no>& doors = step_doorways(system, room_prev);
        for (const auto& [serial, other] : system.units) {
            if (other == nullptr || other->side.foe == 0 ||
                dynamic_cast<unit::enemy_unit_t*>(other.get()) == nullptr ||
                step_room_of(system, *other) != room_prev) {
                continue;
            }
            ai_t* ai = ai_of(*other);
            if (ai == nullptr) {
                continue;
            }
            for (const stratum::grid_no door : doors) {
                // The doorway the player now stands on is left out. In a room with doorways 40 and
                // 90, leaving by 40 puts 90 into the enemies' recent entries; leaving by a warp to
                // neither puts in both.
                if (door != cell) {
                    push_recent(ai->recent_entries, door, step_doorway_limit);
                }
            }
        }
    }
    // 7.
    if (!moved || !danger) {
        // An empty handler converts to false, which is how a caller switches the danger sense off
        // and spares the scan.
        return;
    }
    // Kind 152 asks whether an enemy's attack newly reaches the player (`a`), kind 153 whether the
    // player's attack newly reaches an enemy (`b`).
    const player_passive_flags_t flags = system.player_passive_flags();
    if (!flags.kind152 && !flags.kind153) {
        return;
    }
    // A copy, not a reference: the test for `b` moves the player's footprint back to the old place
    // for a moment, and `n` has to stay the new one.
    const h_rect_t<std::int32_t> n = player.footprint;
    const h_rect_t<std::int32_t> p = footprint_at_cell(system, prev, player.size);
    bool a = false;
    bool b = false;
    // A copy of the map: the reach tests fill lazy lists, never the map, but
    // a handler of the area rules may.
    std::vector<std::shared_ptr<unit::unit_t>> candidates;
    for (const auto& [serial, other] : system.units) {
        if (other != nullptr) {
            candidates.push_back(other);
        }
    }
    for (const std::shared_ptr<unit::unit_t>& other : candidates) {
        if (!step_danger_candidate(*other, player, n)) {
            continue;
        }
        if (flags.kind152 && !a) {
            // The enemy stands still and the player is the target, so the two target footprints
            // are compared. With an attack reaching one cell, an enemy at x = 12 and a player
            // going from 10 to 11, `n` is reached and `p` is not, so `a` becomes true. From off
            // the floor, reaching `n` is enough.
            const area_t area = basic_attack_area(*other);
            a = reaches_in_line(*other, n, true, area) &&
                !(step_on_floor(p) && reaches_in_line(*other, p, true, area));
        }
        if (flags.kind153 && !b) {
            // Here the attacker is the one that moved, so the player is put back at `p` for the
            // second test instead of changing the target.
            b = step_reaches_now_not_from(player, other->footprint, p);
        }
        // A kind that is not active counts as answered. With kind 152 alone the loop ends at the
        // first enemy that sets `a`; with both kinds it goes on until each has been found,
        // possibly through different enemies.
        if ((a || !flags.kind152) && (b || !flags.kind153)) {
            break;
        }
    }
    // Called at most once per step with both answers, not once per enemy.
    if (a || b) {
        danger(a, b);
    }
}

// The order of the calls is the order in which their orders are appended: aura, danger sense,
// stealth, then view scope. The sight is read once so that the floor map and the scope work from
// the same value.
void refresh_player_step(act::order_list_t& orders, unit::player_unit_t& player, std::int32_t cell,
                         std::int32_t prev, bool keyed, bool force) {
    if (player.system == nullptr) {
        return;
    }
    state_t& system = *player.system;
    // 1.
    const unit::sight_t sight = player.sight();
    // 2.
    player_step_core(
        player, cell, prev, sight,
        [&orders, &player, keyed](bool on) { push_change_aura(orders, player, on, keyed); },
        [&system, &player, &orders](bool a, bool b) {
            step_offer_danger(system, player, a, b, orders);
        });
    // 3. The unit is the viewer's business of the visibility rules; no
    // emit context is handed on.
    for (const std::shared_ptr<unit::npc_unit_t>& npc : step_stealth_units(system)) {
        npc->update_visibility(orders, true, nullptr);
    }
    // 4.
    step_move_bogey(system, player);
    // 5.
    run_scoped_step(orders, player, cell, sight, keyed, force);
}

void refresh_player_step_act(act::action_t& act, unit::player_unit_t& player, std::int32_t cell,
                             std::int32_t prev) {
    if (player.system == nullptr) {
        return;
    }
    state_t& system = *player.system;
    if (cell != prev) {
        // Marked before the core runs, for hostile units of the NPC class; a step that stays on
        // the same cell leaves the flags as they are.
        for (const auto& [serial, other] : system.units) {
            if (other != nullptr && other->side.foe != 0 &&
                dynamic_cast<unit::npc_unit_t*>(other.get()) != nullptr) {
                if (ai_t* ai = ai_of(*other); ai != nullptr) {
                    ai->player_moved = true;
                }
            }
        }
    }
    const unit::sight_t sight = player.sight();
    // The empty last argument ends the core before its danger scan. The aura's multipliers are
    // read inside the callback, so they are fetched when the presence is reported.
    player_step_core(player, cell, prev, sight,
                     [&act, &player](bool on) {
                         const auto [m0, m1] = player.kind119_multipliers();
                         act.add_change_aura_so(static_cast<gameid::UNIT_ID>(player.serial),
                                                act::aura_t{step_terrain_aura, m0, m1}, on ? 1 : 0);
                     },
                     {});
    for (const std::shared_ptr<unit::npc_unit_t>& npc : step_stealth_units(system)) {
        npc->update_visibility_in_act(act);
    }
    step_move_bogey(system, player);
    run_scoped_step_act(act, player, cell, sight, false, true);
}

// Works from `cell` and `prev` for rooms and trails but from the unit's footprint for crushing and
// reach, so the unit must be placed before the call. Each of the three handlers may be empty.
void npc_step_core(unit::unit_t& unit, std::int32_t cell, std::int32_t prev, bool perceive,
                   const view_handler_t& view, const presence_handler_t& presence,
                   const npc_danger_handler_t& danger) {
    if (unit.system == nullptr) {
        return;
    }
    state_t& system = *unit.system;
    const stratum::implement_t* floor = floor_grid(system);
    // 1.
    if (step_record_has(unit, step_stop_byte, step_stop_bit)) {
        // The cached cells depend on where the stop units stand, so one that moved drops them
        // before the later steps run.
        system.stop_unit_cells.reset();
    }
    // 2.
    const std::int32_t room = room_of_cell_index(system, cell);
    const std::int32_t room_prev = room_of_cell_index(system, prev);
    const bool moved = cell != prev;
    // 3.
    if (perceive) {
        const std::shared_ptr<unit::player_unit_t> player = system.get_player();
        pc_t* pc = player != nullptr ? pc_of(*player) : nullptr;
        // An open scope decides first. Its radius is read from the token, so the unit is judged by
        // the view on screen and not by a sight that may have changed since.
        if (pc != nullptr && pc->scope != nullptr) {
            scoped_t scoped;
            scoped.scope_state = pc;
            perceive_object(scoped, *player, static_cast<std::int32_t>(*pc->scope), unit,
                            reveal_mode(system));
            if (view) {
                view(std::move(scoped));
            }
        } else if (pc != nullptr) {
            const std::int32_t rp = step_room_of(system, *player);
            // Without a scope the view changes when the unit crosses the border of the player's
            // room. With the player in room 3, a move from the corridor into 3 is handled; moves
            // from 3 to 3 or from 5 to the corridor are skipped, as both comparisons agree. A unit
            // that did not move is handled whenever the player is in a room.
            const bool skip = rp == -1 || (moved && (rp == room) == (rp == room_prev));
            if (!skip) {
                // Stealth overrules the rest: a unit that is not visible is never seen here, even
                // in the same room. A visible one needs just one of same room, sight radius or
                // reveal.
                const bool seen =
                    is_visible(unit) &&
                    (room == rp || within_distance(*player, unit, player->sight().radius) ||
                     is_revealed(unit, 0));
                scoped_t scoped;
                scoped.scope_state = pc;
                record_perception(scoped, unit, seen, seen);
                scoped.marker_flag = true;
                if (view) {
                    // The collection is handed over by move and is not used here afterwards.
                    view(std::move(scoped));
                }
            }
        }
    }
    log_t* log = log_of(unit);
    // Stays null for a unit that is no NPC, which switches steps 7 and 8 off together.
    ai_t* ai = dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr ? ai_of(unit) : nullptr;
    // 4.
    if (log != nullptr) {
        refresh_kind1014_presence(unit, *log, presence);
    }
    // 5. In unit-map order.
    if (step_record_has(unit, step_crusher_byte, step_crusher_bit)) {
        // Whole footprints are compared, so a large crusher catches small units under any of its
        // cells, not just its corner.
        for (const auto& [serial, other] : system.units) {
            if (other == nullptr || other.get() == &unit ||
                !step_record_has(*other, step_small_byte, step_small_bit) ||
                !rects_overlap(other->footprint, unit.footprint)) {
                continue;
            }
            if (system.crushed == nullptr) {
                system.crushed = std::make_unique<std::vector<std::int32_t>>();
            }
            // The serial is noted and the unit stays in the map, so the loop's iterators remain
            // valid.
            system.crushed->push_back(static_cast<std::int32_t>(other->serial));
        }
    }
    // 6.
    if (log != nullptr) {
        // Other units run against turn_en where the player's core uses turn_pc; a reset stamp
        // takes effect when it equals the counter of its own side.
        step_trail(*log, cell, prev, system.state().turn_en);
    }
    // 7.
    if (ai != nullptr && (unit.side.ally & unit::side_t::ally_valet) != 0) {
        if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit); valet != nullptr) {
            if (const std::shared_ptr<unit::unit_t> followed = valet->prev(true, true, false)) {
                // Refreshed when there is a unit to follow; otherwise the last remembered cell is
                // kept. The field is unsigned, so a followed unit off the floor (-1) is stored as
                // 0xFFFFFFFF.
                ai->remembered_cell =
                    static_cast<std::uint32_t>(cell_index_of(floor, followed->x, followed->y));
            }
        }
    }
    // 8.
    if (ai != nullptr && prev != -1 && room != -1 && room != room_prev &&
        step_is_doorway(system, room, prev)) {
        // Remembers the doorway the unit came in by: `prev` has to be listed for the room entered,
        // so a unit warped in from elsewhere adds nothing.
        push_recent(ai->recent_entries, prev, step_doorway_limit);
    }
    // 9.
    if (unit.side.foe == 0 || !moved || !danger || is_hidden(unit)) {
        return;
    }
    const player_passive_flags_t flags = system.player_passive_flags();
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    if ((!flags.kind152 && !flags.kind153) || player == nullptr) {
        return;
    }
    // Copied because the test for `a` moves the unit's footprint back for a moment, and `n` is
    // still needed for `b` after that.
    const h_rect_t<std::int32_t> n = unit.footprint;
    if (footprint_distance(n, player->footprint) > step_danger_distance) {
        return;
    }
    const h_rect_t<std::int32_t> p = footprint_at_cell(system, prev, unit.size);
    // The roles of the player's step are reversed. For `a` the attacker moved, so it is put back
    // at `p`; for `b` the player stands still and the target footprints `n` and `p` are compared.
    // An inactive kind skips its reach tests.
    const bool a = flags.kind152 && step_reaches_now_not_from(unit, player->footprint, p);
    const bool b = flags.kind153 && step_reaches_n_not_p(*player, n, p);
    if (a || b) {
        danger(*player, a, b);
    }
}

void refresh_npc_step(act::order_list_t& orders, unit::unit_t& unit, std::int32_t prev,
                      bool perceive) {
    if (unit.system == nullptr) {
        return;
    }
    state_t& system = *unit.system;
    // The cell is read from the unit itself, so call this after the unit has been placed, with the
    // cell it left as `prev`.
    npc_step_core(
        unit, step_cell_of(system, unit), prev, perceive,
        [&orders, &unit](scoped_t&& scoped) {
            emit_scoped_orders_npc(std::move(scoped), orders, unit, false);
        },
        [&orders, &unit](bool on) { push_change_aura(orders, unit, on, false); },
        [&system, &orders](unit::player_unit_t& player, bool a, bool b) {
            step_offer_danger(system, player, a, b, orders);
        });
}

// Building the orders already changes the battle: the trail, the floor map, the view scope and the
// floor settings are updated even when the caller drops the result. The list is empty without a
// battle.
act::order_list_t player_placement_orders(unit::player_unit_t& player) {
    act::order_list_t orders;
    if (player.system == nullptr) {
        return orders;
    }
    state_t& system = *player.system;
    // 1.
    if (log_t* log = log_of(player); log != nullptr) {
        refresh_kind1014_presence(player, *log, [&orders, &player](bool on) {
            push_change_aura(orders, player, on, false);
        });
    }
    const std::int32_t cell = step_cell_of(system, player);
    // The same cell is passed twice because a placement has no step behind it; no doorway is noted
    // and no danger sense is raised.
    refresh_player_step(orders, player, cell, cell, false, true);
    // 2. The player's word is base word 3 of the floor settings.
    floor_settings_t& settings = system.floor_settings;
    if (system.game() != nullptr && settings.words != nullptr) {
        const auto word = static_cast<std::uint32_t>(unit::kind16_flags(player));
        if (word != settings.base(3)) {
            // Taken before the base word is replaced. The order depends on the combined word, so a
            // new base word that leaves the combination as it was is stored without an order.
            const std::uint32_t before = settings.combined();
            settings.base(3) = word;
            settings.recompute_flags();
            if (settings.combined() != before) {
                auto order = std::make_shared<act::upd_marker_t>(
                    static_cast<gameid::UNIT_ID>(player.serial), 0);
                order->set_mode = true;
                order->mode = static_cast<std::int32_t>(settings.combined());
                order->refresh_all = data::marker_display(system.game()->dungeon());
                orders.push_back(std::move(order));
            }
        }
    }
    return orders;
}

void refresh_player_placement(unit::player_unit_t& player) {
    // The state is updated here in any case; without an interface view just the showing of the
    // orders is left out.
    const act::order_list_t orders = player_placement_orders(player);
    // 3.
    if (!orders.empty() && player.system != nullptr && player.system->interface_view != nullptr) {
        act::perform_orders(*player.system->interface_view, orders);
    }
}

}  // namespace tavrin::battle::logic
