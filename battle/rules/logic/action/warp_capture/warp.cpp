/*
 * Moves the units hit by an act to another cell at once and rates such a move for the planner. The
 * target list is first completed with the living party and sorted, so that friendly units are
 * handled in a fixed order. The calculation for one target then tries a cell beside a party unit
 * that stands earlier in the act's subjects. Failing that, it collects goal cells, narrows them by
 * distance and standing room, and takes one, drawing from a dungeon random stream when several
 * remain. Both ways end in the same routine, which ends a hug, writes the footprint and reports
 * the move to the subject and the act. The footprints of companions are changed for a while during
 * the cell tests and have to be put back before anything else reads them.
 */
#include "battle/rules/logic/action/warp_capture/warp.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud/hud_suborders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/link_moves.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/chain_walk.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/floor.h"
#include "field/floor/passage_test.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using warp_cell_t = horizontal_t<std::int32_t>;

constexpr std::int32_t warp_block_kind = 136;
constexpr std::int32_t warp_mode_exit = 1;
constexpr std::int32_t warp_mode_teleporter = 2;
constexpr std::int32_t warp_teleporter_kind = 4;
// Cells added on each side of the footprint for the landing search: a unit of size 1 at (10, 10)
// searches x and y from 7 to 13.
constexpr std::int32_t warp_landing_margin = 3;
constexpr std::int32_t warp_result_code = 13;
constexpr std::int32_t warp_hug_timing = -1;
// A hostile target in this group is rated 2 by the planner's test, whoever the user is.
constexpr std::int32_t warp_untouchable_group = 0x24000019;
// If a party member found by the chain walk belongs to this group or the next one, a friendly user
// does not spend the warp on units that are not friendly.
constexpr std::int32_t warp_party_group_a = 0x24000012;
constexpr std::int32_t warp_party_group_b = 0x24000021;
// The largest value, so that units outside the party, and null targets, sort behind all ranked
// ones.
constexpr std::int32_t warp_unranked = std::numeric_limits<std::int32_t>::max();

// HP is fractional here: a unit with 0.5 HP left already counts as dead.
bool warp_alive(const unit::unit_t& unit) {
    return unit.raw_hp() >= 1.0;
}

// Both the side bit and the concrete class must agree; the bit alone is not enough for the code
// that treats the unit as the player.
bool warp_is_player(const unit::unit_t& unit) {
    return (unit.side.ally & unit::side_t::ally_player) != 0 &&
           dynamic_cast<const unit::player_unit_t*>(&unit) != nullptr;
}

// The Chebyshev distance from `cell` to the footprint (0 inside).
std::int32_t warp_distance(warp_cell_t cell, const h_rect_t<std::int32_t>& rect) {
    // The rectangle's ends are exclusive, hence the -1. With x0 = 4 and x1 = 6 a cell at x = 9
    // gives max(-5, 0, 4) = 4, and one at x = 5 gives 0.
    const std::int32_t dx = std::max({rect.x0 - cell.x, 0, cell.x - (rect.x1 - 1)});
    const std::int32_t dy = std::max({rect.y0 - cell.y, 0, cell.y - (rect.y1 - 1)});
    return std::max(dx, dy);
}

// A unit taken off the grid for the cell tests, and where it stood.
struct warp_lifted_t {
    std::shared_ptr<unit::unit_t> unit;
    warp_cell_t origin;
};
// Keyed by serial, so that two runs of one battle lift and restore alike.
using warp_lifted_map_t = std::map<std::uint32_t, warp_lifted_t>;

// Parks the unit's origin at (-1, -1) with its size kept and remembers where it stood. A unit that
// is already lifted must be passed over: a second visit would otherwise risk recording the parking
// place as its origin. A null handle is ignored, so the result of a partner lookup can be passed
// straight in.
void warp_lift(warp_lifted_map_t& lifted, const std::shared_ptr<unit::unit_t>& unit) {
    if (unit == nullptr || lifted.contains(unit->serial)) {
        return;
    }
    lifted.emplace(unit->serial, warp_lifted_t{unit, {unit->x, unit->y}});
    unit->footprint = {-1, -1, unit->size - 1, unit->size - 1};
}

// Rebuilds each footprint from the saved origin and the unit's size, then empties the map so that
// a second call does nothing. Each path that lifts units has to reach this call before it returns.
void warp_restore(warp_lifted_map_t& lifted) {
    for (auto& [serial, entry] : lifted) {
        unit::unit_t& unit = *entry.unit;
        unit.footprint = {entry.origin.x, entry.origin.y, entry.origin.x + unit.size,
                          entry.origin.y + unit.size};
    }
    lifted.clear();
}

// The other end of the unit's hug: the held unit of a hug it holds, else
// the unit that holds it; null outside a hug.
std::shared_ptr<unit::unit_t> warp_hug_partner(const unit::unit_t& unit) {
    if (unit.hug != nullptr) {
        if (std::shared_ptr<unit::unit_t> held = unit.hug->held_unit()) {
            return held;
        }
    }
    return unit.hugger();
}

// The callback's answer is what ends the walk: true at the first member with the group. The other
// walks here return false in order to visit the whole chain.
bool warp_party_has_group(state_t& system, std::int32_t group) {
    return chain_walk::walk(system, true,
                            [group](unit::unit_t& member) { return member.has_group(group); });
}

// A status condition of the unit whose record has bit 7 of byte 51.
bool warp_has_binding_condition(const unit::unit_t& unit) {
    const data::condition_table_t* groups = unit.passive_groups();
    if (groups == nullptr) {
        return false;
    }
    for (const data::condition_entry_t& entry : *groups) {
        if (entry.condition != nullptr && (entry.condition->u8_at(51) & 0x80u) != 0) {
            return true;
        }
    }
    return false;
}

// Key and unit make one line: the text is looked up, its unit tag is replaced, and an empty result
// adds nothing to the act.
void warp_log(act::action_t& act, std::int32_t key, const unit::unit_t& unit) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    std::u16string text = message.str();
    if (!text.empty()) {
        act.add_show_log3_moved(act::log_text_t(text));
    }
}

}  // namespace

warp_t::~warp_t() = default;

bool warp_t::is_hit(target_t& target) {
    const unit::unit_t* unit = target.unit;
    // The skip mark is tested again in compute, so a target marked after this answer is still
    // refused there.
    if (target.skip != 0 || unit == nullptr) {
        return false;
    }
    if (!unit->has_passive(warp_block_kind)) {
        return true;
    }
    return !unit->any_passive(warp_block_kind, [](const info::passiveinf_t& passive) {
        return passive.parameter(0) != 0;
    });
}

bool warp_t::global_before_compute(target_list_t& targets) {
    // One friendly target is enough to draw in the whole living party, even if the others are
    // hostile.
    const bool friendly = std::any_of(targets.begin(), targets.end(), [](const auto& target) {
        return target != nullptr && target->unit != nullptr && target->unit->side.ally != 0;
    });
    if (friendly && system != nullptr) {
        // The party by serial (not by address: reruns append alike).
        std::map<std::uint32_t, std::shared_ptr<unit::unit_t>> party;
        const std::shared_ptr<unit::player_unit_t> player = system->get_player();
        if (player != nullptr && warp_alive(*player)) {
            party.emplace(player->serial, player);
        }
        chain_walk::walk(*system, true, [&party](unit::unit_t& member) {
            if (warp_alive(member)) {
                party.emplace(member.serial, member.shared_unit());
            }
            return false;
        });
        // Members that are already targets are taken out before the rest is appended; otherwise
        // one unit would be warped twice by the same act.
        for (const auto& target : targets) {
            if (target != nullptr && target->unit != nullptr) {
                party.erase(target->unit->serial);
            }
        }
        for (auto& [serial, member] : party) {
            if (member != nullptr) {
                targets.push_back(std::make_unique<target_t>(member));
            }
        }
        // Dead members get a rank too, since they may already be in the list. The chain starts at
        // 2 even when there is no player, and emplace keeps the first rank of a serial seen twice.
        std::map<std::uint32_t, std::int32_t> rank;
        if (player != nullptr) {
            rank.emplace(player->serial, 1);
        }
        std::int32_t counter = 1;
        chain_walk::walk(*system, true, [&rank, &counter](unit::unit_t& member) {
            ++counter;
            rank.emplace(member.serial, counter);
            return false;
        });
        const auto rank_of = [&rank](const std::unique_ptr<target_t>& target) {
            if (target == nullptr || target->unit == nullptr) {
                return warp_unranked;
            }
            const auto found = rank.find(target->unit->serial);
            return found != rank.end() ? found->second : warp_unranked;
        };
        // For targets enemy, second companion, player, with the first companion appended, the
        // ranks are max, 3, 1, 2, and the order becomes player, first companion, second companion,
        // enemy. Stability keeps several unranked enemies in their earlier order.
        std::stable_sort(targets.begin(), targets.end(), [&rank_of](const auto& a, const auto& b) {
            return rank_of(a) < rank_of(b);
        });
    }
    return std::any_of(targets.begin(), targets.end(), [](const auto& target) {
        return target != nullptr && target->unit != nullptr && warp_alive(*target->unit);
    });
}

// Works in three stages: goal cells by mode, a distance filter, then the standing test with a ring
// search as fallback. An empty result is not a failure; it sends compute to the landing search
// around the unit. The unit itself is not moved here, though its footprint may change and be
// restored on the way.
std::vector<horizontal_t<std::int32_t>> warp_t::warp_candidates(unit::unit_t& unit) {
    std::vector<warp_cell_t> candidates;
    if (system == nullptr) {
        return candidates;
    }
    // 4. By the warp mode.
    const std::int32_t mode = row->i32_at(36);
    if (mode == warp_mode_exit) {
        // Without an exit object the list stays empty, the same outcome as for a mode with no
        // goal.
        const floor_exit_t exit = system->default_floor_exit_result();
        if (exit.object != nullptr) {
            candidates.push_back({exit.object->x, exit.object->y});
        }
    } else if (mode == warp_mode_teleporter && system->lowers != nullptr) {
        for (const auto& entry : system->lowers->entries()) {
            const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.object.get());
            if (trap != nullptr && trap->record != nullptr &&
                trap->record->kind() == warp_teleporter_kind) {
                candidates.push_back({trap->x, trap->y});
            }
        }
    }
    // 5. Far ones first: beyond 6 cells, else beyond 3, else all.
    if (candidates.size() >= 2) {
        // Limits are 3 * k, so 6 and then 3. Goals at distances 2, 5 and 9 leave only 9; goals at
        // 2 and 5 leave 5; goals at 1 and 3 pass neither limit and both stay. A single goal skips
        // the filter and is used however near it is.
        for (const std::int32_t k : {2, 1}) {
            std::vector<warp_cell_t> far;
            for (const warp_cell_t& cell : candidates) {
                if (warp_distance(cell, unit.footprint) > 3 * k) {
                    far.push_back(cell);
                }
            }
            if (!far.empty()) {
                candidates = std::move(far);
                break;
            }
        }
    }
    if (candidates.empty()) {
        return candidates;
    }
    // 6. The cell tests, with the party off the grid for a friendly unit.
    const warp_cell_t origin{unit.x, unit.y};
    // The origin above is read before any lifting, because the walk can lift the very unit being
    // warped and its position would then be the parking place.
    warp_lifted_map_t lifted;
    if ((unit.side.ally & unit::side_t::ally_player) != 0) {
        chain_walk::walk(*system, true, [&lifted](unit::unit_t& member) {
            warp_lift(lifted, member.shared_unit());
            return false;
        });
        warp_lift(lifted, warp_hug_partner(unit));
    }
    // The unit's own test at its own size, wherever it stands meanwhile.
    const unit::stand_test_t stand = stand_test_of(*system, unit);
    std::vector<warp_cell_t> kept;
    for (const warp_cell_t& cell : candidates) {
        // The cell the unit already occupies is accepted without a test, so a goal under its feet
        // is valid and leads to a warp in place.
        if (cell == origin || stand(cell)) {
            kept.push_back(cell);
        }
    }
    if (kept.empty()) {
        std::set<std::pair<std::int32_t, std::int32_t>> visited;
        bool own_cell_seen = false;
        // The radius grows only while nothing has been found, but one radius is finished for all
        // goals before the loop ends. Every goal therefore contributes its nearby cells to the
        // draw, not just the first one with room.
        for (std::int32_t r = 1; r <= 3 && kept.empty(); ++r) {
            for (const warp_cell_t& centre : candidates) {
                for (std::int32_t y = centre.y - r; y <= centre.y + r; ++y) {
                    for (std::int32_t x = centre.x - r; x <= centre.x + r; ++x) {
                        // Each square includes the cells of the smaller ones, and squares of
                        // neighbouring goals overlap. The set keeps a cell from being tested again
                        // and, above all, from entering the list twice, which would double its
                        // chance in the draw.
                        if (!visited.insert({y, x}).second) {
                            continue;
                        }
                        if (stand({x, y})) {
                            kept.push_back({x, y});
                        } else if (warp_cell_t{x, y} == origin) {
                            // The unit's own cell failed the test, so it is only remembered here
                            // and used as a last resort when no ring has a free cell.
                            own_cell_seen = true;
                        }
                    }
                }
            }
        }
        // Sorting by row and then column makes the drawn index independent of the order in which
        // goals and rings were visited.
        std::sort(kept.begin(), kept.end(), [](const warp_cell_t& a, const warp_cell_t& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        if (kept.empty() && own_cell_seen) {
            kept.push_back(origin);
        }
    }
    // Must come before the return: compute goes on to read the unit's position and footprint.
    warp_restore(lifted);
    return kept;
}

// Returns false only when the target is refused at the start; after that it returns true, even if
// the unit ends on the cell it started from. The numbered steps must keep their order, since the
// traps are read from the old footprint before the move overwrites it.
bool warp_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* unit = target.unit;
    // 1.
    if (subject.hit() < 2 || unit == nullptr || !warp_alive(*unit) || target.skip != 0) {
        return false;
    }
    // 2. The traps under the player are noted, so that it does not spring
    // them again when it comes back.
    if (system != nullptr && system->lowers != nullptr && warp_is_player(*unit)) {
        if (pc_t* pc = pc_of(*unit)) {
            for (const lower_ptr& object : system->lowers->objects_in_rect(unit->footprint)) {
                // Hidden traps are left out of the set; only visible ones are noted, by serial.
                // The set is created at the first trap that needs it.
                const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
                if (trap != nullptr && !trap->hidden) {
                    if (pc->owned_set == nullptr) {
                        pc->owned_set = std::make_unique<std::set<std::uint32_t>>();
                    }
                    pc->owned_set->insert(trap->serial);
                }
            }
        }
    }
    // 3. A party member lands beside the party member warped before it.
    if (system != nullptr && unit->side.ally != 0 && act != nullptr) {
        const auto own = std::find_if(act->subjects.begin(), act->subjects.end(),
                                      [unit](const act::subject_t& s) {
                                          return static_cast<std::uint32_t>(s.id) == unit->serial;
                                      });
        // A unit that has no subject in this act has no place in the order, and goes on to the
        // goal cells below.
        if (own != act->subjects.end()) {
            warp_cell_t anchor{};
            bool anchored = false;
            const std::shared_ptr<unit::player_unit_t> player = system->get_player();
            const stratum::implement_t* grid =
                system->floor != nullptr ? system->floor->implementation() : nullptr;
            // The player's cell serves as anchor only when it is not in a passage; otherwise the
            // search runs without one.
            if (player != nullptr && grid != nullptr &&
                !stratum::is_passage_at(*grid, {player->x, player->y})) {
                anchor = {player->x, player->y};
                anchored = true;
            }
            // The opposite of the unit's direction: 1 gives 5, and 6 gives 10 % 8 = 2. A direction
            // outside 0 to 7 gives 8.
            const std::int32_t facing = unit->dir >= 0 && unit->dir < 8 ? (unit->dir + 4) % 8 : 8;
            placement_query_t query;
            query.kind = unit->record != nullptr ? unit->record->kind() : 0;
            query.size = unit->record != nullptr ? unit->record->footprint() : unit->size;
            query.unit_id = unit->record_id();
            query.battle = system;
            // A reverse iterator made from own refers to the subject just before it, so the
            // nearest earlier one is tried first. If own is the first subject, the loop does not
            // run.
            for (auto before = std::make_reverse_iterator(own); before != act->subjects.rend();
                 ++before) {
                if (before->party_byte() == 0) {
                    continue;
                }
                const auto found = system->units.find(static_cast<std::uint32_t>(before->id));
                if (found == system->units.end() || found->second == nullptr) {
                    continue;
                }
                const unit::unit_t& other = *found->second;
                const free_cell_t cell =
                    find_adjacent_free_cell({other.x, other.y}, facing, query, 0,
                                            anchored ? &anchor : nullptr, &can_occupy_query);
                // This early return skips the goal search, the random draw and the log line, so a
                // companion landing beside another uses no random number and adds no text of its
                // own.
                if (cell.found) {
                    warp_unit_to(subject, target, cell.cell);
                    return true;
                }
            }
        }
    }
    // 4 to 6.
    const std::vector<warp_cell_t> candidates = warp_candidates(*unit);
    // 7.
    warp_cell_t destination{unit->x, unit->y};
    if (candidates.empty()) {
        if (system != nullptr) {
            const h_rect_t<std::int32_t> wide{
                unit->footprint.x0 - warp_landing_margin, unit->footprint.y0 - warp_landing_margin,
                unit->footprint.x1 + warp_landing_margin, unit->footprint.y1 + warp_landing_margin};
            warp_landing_t landing = first_free_cell_in(*system, *unit, wide);
            if (!landing.found) {
                landing = first_free_cell_in(*system, *unit, unit->footprint);
            }
            if (landing.found) {
                destination = landing.cell;
            }
        }
    } else if (candidates.size() == 1) {
        destination = candidates.front();
    } else {
        // A step is taken only when there are at least two candidates, so the stream's position
        // depends on that count. Without a game the value stays 0 and the first candidate is
        // taken.
        std::uint32_t x = 0;
        if (game_link_t* game = system != nullptr ? system->game() : nullptr) {
            data::dungeon_stream_t stream = data::warp_stream(game->dungeon_for_change());
            Xorshift::xorshift_t<32> generator = stream.copy();
            x = generator.step();
            // The generator is a copy; without storing it back the next draw would give the same
            // number again.
            stream.store(generator);
        }
        // The lowest bit is dropped before the remainder: x = 11 with 3 candidates gives 5 % 3 =
        // 2, the last one.
        destination = candidates[(x >> 1) % static_cast<std::uint32_t>(candidates.size())];
    }
    // 8.
    warp_unit_to(subject, target, destination);
    // 9.
    if (act != nullptr) {
        const bool self = user != nullptr && user->unit == unit;
        const std::int32_t p0 = row->i32_at(32);
        const bool general = (row->u8_at(85) & 0x02u) != 0;
        std::int32_t key = 137;
        // The tests run from special to general. A hostile unit warping itself by a row with a
        // first parameter of 2 logs 155, not 136; a unit warped by someone else logs 137 whatever
        // the row says.
        if (self && !general && p0 == 2) {
            key = 155;
        } else if (self && !general && p0 == 3) {
            key = 219;
        } else if (self && unit->side.foe != 0) {
            key = 136;
        }
        warp_log(*act, key, *unit);
    }
    return true;
}

void warp_t::warp_unit_to(act::subject_t& subject, target_t& target,
                          horizontal_t<std::int32_t> cell) {
    unit::unit_t& unit = *target.unit;
    // 1.
    end_hug_of(warp_hug_partner(unit));
    // 2.
    if (cell == warp_cell_t{unit.x, unit.y}) {
        if (warp_is_player(unit) && system != nullptr) {
            // What lies on the cell is processed again.
            system->player_cell = -1;
        }
    } else {
        unit.footprint = {cell.x, cell.y, cell.x + unit.size, cell.y + unit.size};
    }
    // 3 to 5.
    subject.after_cell = unit.footprint;
    register_moved_unit(unit);
    relocate_linked_unit_in_act(unit);
    // 6. A hostile unit's marker stays hidden until moment 6 of the act.
    if (unit.side.foe != 0 && act != nullptr) {
        auto token = std::make_shared<std::int32_t>(0);
        auto marker = std::make_unique<act::hide_marker_t>();
        marker->unit = static_cast<gameid::UNIT_ID>(unit.serial);
        // The marker gets the token before the act takes it by move; in the other order the marker
        // would receive a null pointer.
        marker->hider = token;
        act->push_suborder(std::move(marker));
        act->add_discard_object6(std::move(token));
    }
    // 7.
    if (use != nullptr && use->source_record != nullptr && row->i32_at(32) == 1) {
        subject.result_codes.push_back(warp_result_code);
    }
}

// The answer tells only whether there was a unit to act on; the hug itself is ended through the
// act, so without one nothing is changed.
bool warp_t::end_hug_of(const std::shared_ptr<unit::unit_t>& unit) {
    if (unit == nullptr) {
        return false;
    }
    if (act != nullptr) {
        end_hug_in_act(*act, *unit, warp_hug_timing);
    }
    return true;
}

warp_landing_t first_free_cell_in(state_t& system, const unit::unit_t& unit,
                                  const h_rect_t<std::int32_t>& rect) {
    // The test is built once for this unit and reused for each cell; an empty rectangle gives
    // found false.
    const unit::stand_test_t stand = stand_test_of(system, unit);
    for (std::int32_t y = rect.y0; y < rect.y1; ++y) {
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
            if (stand({x, y})) {
                return {{x, y}, true};
            }
        }
    }
    return {};
}

std::int32_t warp_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t&,
                        std::int32_t) {
    // 1.
    const bool object_like = target.record != nullptr && (target.record->u8_at(70) & 0x02u) != 0;
    if (object_like || (target.side.foe != 0 && target.has_group(warp_untouchable_group))) {
        return 2;
    }
    state_t* system = user.system;
    const std::shared_ptr<unit::player_unit_t> player =
        system != nullptr ? system->get_player() : nullptr;
    // 2.
    if ((user.side.ally == 0) == (target.side.ally == 0)) {
        if (target.is_pinch()) {
            return 0;
        }
        const bool second_party = (user.side.ally & unit::side_t::ally_valet) != 0 &&
                                  (target.side.ally & unit::side_t::ally_valet) != 0;
        return second_party && player != nullptr && warp_alive(*player) && player->is_pinch() ? 0
                                                                                              : 2;
    }
    // 3.
    if (user.side.ally == 0) {
        return 0;
    }
    // 4.
    if (system != nullptr && (warp_party_has_group(*system, warp_party_group_a) ||
                              warp_party_has_group(*system, warp_party_group_b))) {
        return 2;
    }
    // For a friendly user against an enemy: a missing player or one in a pinch makes it worthwhile
    // at once, before the player's conditions are looked at.
    if (player == nullptr || player->is_pinch()) {
        return 0;
    }
    return warp_has_binding_condition(*player) ? 2 : 0;
}

}  // namespace tavrin::battle::logic
