// The range previews: the hiding pass, the marked cells, the overlays and
// the line arrow.

#include "battle/io/range_preview.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "battle/presentation/interface/hud_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/relocate/formation.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/outcome/outcome.h"
#include "battle/rules/range/range_request.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/state/system.h"
#include "field/floor/direction.h"
#include "field/floor/floor.h"
#include "field/floor/grid.h"
#include "field/floor/implement.h"
#include "field/floor/overlay_port.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {
namespace {

using logic::area_t;
using logic::offset_t;
using logic::outcome_entry_t;
using logic::skill_outcome_t;

namespace preview_bits {
// Byte 82: no target boxes; unseen units outside the party are hidden.
inline constexpr std::uint8_t hide_unseen = 0x20;
// Byte 83: the outcome's own cells are the aim; units outside the party
// are hidden.
inline constexpr std::uint8_t own_cells_aim = 0x08;
// Byte 84: an attack skill; the line flag.
inline constexpr std::uint8_t attack = 0x80;
inline constexpr std::uint8_t line = 0x40;
}  // namespace preview_bits

// A thrown item whose own skill adds a second outcome: kind 10, code at
// byte 8.
inline constexpr std::int32_t preview_item_kind = 10;
inline constexpr std::int32_t preview_item_code = 0x21000061;
inline constexpr std::int32_t formation_skill_type = 55;
inline constexpr std::int32_t line_skill_type = 1;

// Both call builders pass the base id of the record whose outcome is asked for, so a second
// outcome is seeded by the item's skill and not by the skill that releases it.
logic::skill_seed_t preview_seed_of(std::int32_t folded_id) {
    logic::skill_seed_t seed;
    seed.reset(folded_id);
    return seed;
}

// Uses the top-left corner of the footprint, so for a unit larger than one cell every distance in
// a preview is measured from that corner and not from its centre.
horizontal_t<float> cell_point(const unit::unit_t& unit) {
    return {static_cast<float>(unit.footprint.x0), static_cast<float>(unit.footprint.y0)};
}

float point_distance(std::int32_t x, std::int32_t y, const horizontal_t<float>& to) {
    return logic::squared_distance(offset_t{x, y}, to);
}

// The nearness key of a group: first point, second point, nearest cell.
std::array<float, 3> nearness_of(const outcome_entry_t& entry, const horizontal_t<float>& to) {
    // A group without cells keeps the largest float here, so it loses the third comparison to a
    // group that has a cell at a smaller distance.
    float nearest = std::numeric_limits<float>::max();
    for (const offset_t& cell : entry.cells) {
        nearest = std::min(nearest, logic::squared_distance(cell, to));
    }
    return {point_distance(entry.rect.x0, entry.rect.y0, to),
            point_distance(entry.rect.x1, entry.rect.y1, to), nearest};
}

// Keeps only the group nearest to the player; among equal groups the
// earlier one.
void keep_nearest_group(skill_outcome_t& outcome, const horizontal_t<float>& to) {
    // The first entry is read without a test, so the outcome must hold at least one. The call in
    // range_preview_cells asks for two or more.
    std::size_t best = 0;
    std::array<float, 3> best_key = nearness_of(outcome.entries[0], to);
    for (std::size_t i = 1; i < outcome.entries.size(); ++i) {
        const std::array<float, 3> key = nearness_of(outcome.entries[i], to);
        // The keys compare part by part: a later part counts only when the earlier ones are equal.
        // With {4, 9, 1} as the best key, {4, 8, 2} wins on 8 < 9 and its third part is not looked
        // at. The strict comparisons are what keep the earlier group on a full tie.
        if (key[0] < best_key[0] ||
            (key[0] == best_key[0] &&
             (key[1] < best_key[1] || (key[1] == best_key[1] && key[2] < best_key[2])))) {
            best = i;
            best_key = key;
        }
    }
    // The winner is swapped to the front before the rest is cut off. Only the entries change:
    // outcome.cells keeps its cells, and step 8 still adds them to the preview.
    std::swap(outcome.entries[0], outcome.entries[best]);
    outcome.entries.resize(1);
}

// Chooses between the two ways computed_preview_outcome can go. An attack skill gets the
// extensions of the player's basic attack, its line flag and a seed, with the rest of the request
// left at its defaults; another skill is only marked plain. The call stores a bare pointer to the
// record, so the record must outlive it.
preview_outcome_call_t first_outcome_call(const info::skillinf_t& skill,
                                          unit::player_unit_t& player) {
    preview_outcome_call_t call;
    call.skill = &skill;
    call.facing = player.dir;
    if ((skill.u8_at(84) & preview_bits::attack) != 0) {
        call.request.extensions = player.own_basic_attack_request().extensions;
        call.in_line = (skill.u8_at(84) & preview_bits::line) != 0;
        call.seed = preview_seed_of(logic::base_skill_id(skill));
    } else {
        call.plain = true;
    }
    return call;
}

// Whether the item's own skill adds a second outcome.
bool has_second_outcome(const info::skillinf_t* item_skill) {
    if (item_skill == nullptr) {
        return false;
    }
    // The item's unit record is looked up under the id of its skill record, and both its kind and
    // its appearance id must match. Without such a record there is no second outcome.
    const info::unitinf_t* record = info::find_unitinf(item_skill->id());
    if (record == nullptr || record->kind() != preview_item_kind ||
        record->appearance_id() != preview_item_code) {
        return false;
    }
    // A base id of 0 or one of the three listed outcome ids adds nothing of its own, so the aim
    // stays on the single point found in step 7.1.
    const std::int32_t folded = logic::base_skill_id(*item_skill);
    return folded != 0 && folded != logic::outcome_id::all_open &&
           folded != logic::outcome_id::per_target && folded != logic::outcome_id::all_but_user;
}

// Mixes two records: the skill and the seed come from the item, while the range id, the passives
// and the line flag come from the releasing skill. plain stays false, so the call goes through
// compute_outcome and these fields are used.
preview_outcome_call_t second_outcome_call(const info::skillinf_t& release,
                                           const info::skillinf_t& item_skill,
                                           unit::player_unit_t& player) {
    preview_outcome_call_t call;
    call.skill = &item_skill;
    call.request.range_id = release.i32_at(12);
    call.request.extensions = player.skill_passives(&release);
    call.in_line = (release.u8_at(84) & preview_bits::line) != 0;
    call.facing = player.dir;
    call.seed = preview_seed_of(logic::base_skill_id(item_skill));
    return call;
}

// Without an interface view no target counts as busy, so step 7.4 does not drop a box for this
// reason.
bool target_busy(system_t& system, const unit::unit_t& target) {
    return system.interface_view != nullptr &&
           system.interface_view->is_actor_busy(static_cast<Interface::unit_t>(target.serial));
}

// The first of the seen targets' footprint cells among the group's cells
// that is nearest to the player.
std::optional<offset_t> aim_point_of(const outcome_entry_t& group, const unit::unit_t& player,
                                     const preview_view_t* view) {
    // Sorts a copy, because the group is read again by the caller and is const here.
    area_t sorted = group.cells;
    logic::sort_row_order_unique(sorted);
    area_t collected;
    for (const logic::outcome_target_t& target : group.targets) {
        if (target != nullptr && (view == nullptr || preview_sees(player, *target, *view))) {
            logic::add_footprint_cells(sorted, collected, *target);
        }
    }
    const horizontal_t<float> to = cell_point(player);
    std::optional<offset_t> best;
    float best_distance = 0.0f;
    for (const offset_t& cell : collected) {
        const float d = logic::squared_distance(cell, to);
        // The strict comparison keeps the first of equally near cells: with distances 4, 1, 1 the
        // second cell is returned. When no seen target contributes a cell, the result is empty and
        // step 7.3 is skipped.
        if (!best || d < best_distance) {
            best = cell;
            best_distance = d;
        }
    }
    return best;
}

// The cells a formation would put the companions on, in row order.
std::optional<area_t> placement_cells(system_t& system, const info::skillinf_t& skill,
                                      unit::player_unit_t& player) {
    std::map<std::int32_t, logic::valet_place_t> places;
    if (!logic::plan_valet_positions(player, places, skill)) {
        return std::nullopt;
    }
    // The set both sorts and removes cells shared by overlapping places. Its comparator is a
    // function pointer, so it has to be passed in; a default-constructed set would hold a null
    // one.
    std::set<offset_t, decltype(&logic::row_order_less)> cells(&logic::row_order_less);
    for (const auto& [serial, place] : places) {
        const auto found = system.units.find(static_cast<gameid::UNIT_ID>(serial));
        // A serial with no unit behind it counts as size 1. A unit of size 2 placed at (3, 4)
        // yields (3, 4), (4, 4), (3, 5) and (4, 5).
        const std::int32_t size =
            found != system.units.end() && found->second != nullptr ? found->second->size : 1;
        for (std::int32_t y = place.y; y < place.y + size; ++y) {
            for (std::int32_t x = place.x; x < place.x + size; ++x) {
                cells.insert(offset_t{x, y});
            }
        }
    }
    return area_t(cells.begin(), cells.end());
}

// The list must already be in row order, since a binary search on an unsorted list can miss a
// cell. Step 10 meets this because step 9 has sorted the aim.
bool contains_cell(const area_t& sorted, const offset_t& cell) {
    return std::binary_search(sorted.begin(), sorted.end(), cell, &logic::row_order_less);
}

std::vector<cell_pos_t> grid_cells(const area_t& cells) {
    std::vector<cell_pos_t> out;
    out.reserve(cells.size());
    for (const offset_t& cell : cells) {
        out.push_back({cell.x, cell.y});
    }
    return out;
}

// Rebuilds the whole footprint from its corner: size 2 at (3, 4) gives {3, 4, 5, 6}. Hiding and
// restoring both depend on it, so a unit's size must not change between the two.
void move_footprint(unit::unit_t& unit, std::int32_t x, std::int32_t y) {
    unit.footprint = {x, y, x + unit.size, y + unit.size};
}

}  // namespace

// The record pointer is dereferenced on both paths, so call.skill must be set even though it
// defaults to null.
logic::skill_outcome_t computed_preview_outcome(const preview_outcome_call_t& call,
                                                unit::unit_t& user) {
    if (call.plain) {
        return logic::preview_skill_outcome(*call.skill, user, call.facing);
    }
    return logic::compute_outcome(*call.skill, call.request, call.in_line, user, call.facing, true,
                                  false, true, call.seed);
}

std::optional<preview_view_t> preview_view_of(system_t& system) {
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    if (player == nullptr) {
        return std::nullopt;
    }
    const stratum::implement_t* grid = logic::floor_grid(system);
    const std::int32_t index =
        logic::cell_index_of(grid, player->footprint.x0, player->footprint.y0);
    // The grid and index tests come first, so room_index_of is not called on a null grid or with a
    // negative index; either case counts as room -1.
    const std::int32_t room = grid != nullptr && index >= 0 ? grid->room_index_of(index) : -1;
    const unit::sight_t sight = player->sight();
    // Returning no view has wide effects: with a null view hide_unseen_units moves nothing, and
    // steps 7.1 and 7.4 accept targets without a sight test.
    if (room != -1 && !sight.unlimited) {
        return std::nullopt;
    }
    return preview_view_t{room, sight.radius, sight.unlimited};
}

bool preview_sees(const unit::unit_t& player, const unit::unit_t& unit,
                  const preview_view_t& view) {
    // Unlimited sight sees every unit, as everywhere else in the battle; the
    // perception test alone would take its radius of 0 literally.
    return view.unlimited ||
           logic::in_view(player, unit, view.room, logic::view_record_t{view.radius, false});
}

std::vector<hidden_unit_t> hide_unseen_units(system_t& system, const info::skillinf_t& skill,
                                             const preview_view_t* view) {
    std::vector<hidden_unit_t> hidden;
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    if (player == nullptr || view == nullptr) {
        return hidden;
    }
    // The bit of byte 82 decides when both bits are set. A unit whose party byte is 2 shows the
    // difference: it is no candidate under byte 82, as 2 is not 0, but it is one under byte 83
    // alone, as bit 0 is clear.
    const bool unseen_pass = (skill.u8_at(82) & preview_bits::hide_unseen) != 0;
    if (!unseen_pass && (skill.u8_at(83) & preview_bits::own_cells_aim) == 0) {
        return hidden;
    }
    for (const auto& [serial, unit] : system.units) {
        if (unit == nullptr) {
            continue;
        }
        // Either kind of candidate stays when the player sees it.
        const bool candidate = unseen_pass ? unit->side.ally == 0 : (unit->side.ally & 0x01) == 0;
        if (candidate && !preview_sees(*player, *unit, *view)) {
            // The corner must be saved before the move, which overwrites it. The entry shares
            // ownership, so the unit stays alive until it is restored. Only footprints change and
            // not the map, so the loop over the units stays valid.
            hidden.push_back({unit, {unit->footprint.x0, unit->footprint.y0}});
            move_footprint(*unit, off_grid_cell, off_grid_cell);
        }
    }
    return hidden;
}

// Writes the saved corner whatever the unit's present position is, so running it twice does no
// more than once, but a move made while the unit was hidden is lost.
void restore_hidden_units(const std::vector<hidden_unit_t>& hidden) {
    for (const hidden_unit_t& entry : hidden) {
        if (entry.unit != nullptr) {
            move_footprint(*entry.unit, entry.cell.x, entry.cell.y);
        }
    }
}

void with_unseen_units_hidden(system_t& system, const info::skillinf_t& skill,
                              const preview_view_t* view, const std::function<void()>& body) {
    // The units go back on every exit: a throwing outcome must not leave
    // them off the grid for the rest of the battle.
    struct restorer_t {
        std::vector<hidden_unit_t> hidden;
        // The hiding pass runs while this object is initialised, before the body. The destructor
        // then restores the units on a normal return and during the unwinding of an exception.
        ~restorer_t() { restore_hidden_units(hidden); }
    } restorer{hide_unseen_units(system, skill, view)};
    body();
}

std::optional<preview_cells_t> range_preview_cells(system_t& system, const info::skillinf_t& skill,
                                                   const info::skillinf_t* item_skill,
                                                   bool item_flag, const preview_view_t* view,
                                                   const preview_outcome_fn& outcome_of) {
    // 1.
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    if (player == nullptr) {
        return std::nullopt;
    }
    const horizontal_t<float> player_cell = cell_point(*player);
    // 2.
    skill_outcome_t outcome = outcome_of(first_outcome_call(skill, *player), *player);
    // 3.
    const std::int32_t second_id = skill.i32_at(12);
    // For these records the outcome's cells are replaced by the footprints of its targets, so the
    // units are marked and not the whole area. A target found in several groups adds its cells
    // more than once, which is why the list is sorted and made unique before it is stored.
    if ((second_id == logic::outcome_id::all_open ||
         second_id == logic::outcome_id::all_but_user) &&
        logic::base_skill_id(skill) == logic::outcome_id::all_open) {
        area_t cells;
        for (const outcome_entry_t& entry : outcome.entries) {
            for (const logic::outcome_target_t& target : entry.targets) {
                if (target != nullptr) {
                    const area_t footprint = logic::rect_cells(target->footprint);
                    cells.insert(cells.end(), footprint.begin(), footprint.end());
                }
            }
        }
        logic::sort_row_order_unique(cells);
        outcome.cells = std::move(cells);
    }
    // 4.
    if (outcome.nearest_target && outcome.entries.size() >= 2) {
        keep_nearest_group(outcome, player_cell);
    }
    // 5.
    preview_cells_t out;
    area_t range;
    // aim and targets refer into the result, so changes to them need no copy at the end. range
    // stays local, because only what is left of it after removing the aim is handed out as reach.
    area_t& aim = out.aim;
    area_t& targets = out.targets;
    const stratum::implement_t* grid = logic::floor_grid(system);
    // On this path range and targets stay empty, so apart from a formation's placement cells the
    // preview shows only aim marks.
    if ((skill.u8_at(83) & preview_bits::own_cells_aim) != 0) {
        // 6.
        aim = outcome.cells;
    } else {
        // 7.
        area_t& r = item_flag ? range : aim;
        // Boxes and an aim point need exactly one group with cells. With several groups left, or
        // none, the code falls through to step 8 and marks the outcome's own cells.
        if (outcome.entries.size() == 1 && !outcome.entries[0].cells.empty()) {
            outcome_entry_t& group = outcome.entries[0];
            // 7.1
            std::optional<offset_t> aim_point;
            // Needed only when the range goes to the reach list. Without item_flag the range
            // itself is the aim, and an empty aim point keeps step 7.3 from adding to it.
            if (item_flag && !group.targets.empty()) {
                aim_point = aim_point_of(group, *player, view);
            }
            // 7.2
            for (const offset_t& cell : group.cells) {
                if (logic::floor_cell(grid, cell.x, cell.y).floor() != 0) {
                    r.push_back(cell);
                }
            }
            // 7.3
            if (!group.targets.empty() && aim_point) {
                // The aim starts as this one cell. A second outcome with exactly one non-empty
                // group replaces it with that group's cells; otherwise the single cell stands.
                aim.push_back(*aim_point);
                if (has_second_outcome(item_skill)) {
                    skill_outcome_t second =
                        outcome_of(second_outcome_call(skill, *item_skill, *player), *player);
                    if (second.entries.size() == 1 && !second.entries[0].cells.empty()) {
                        aim = second.entries[0].cells;
                        // The targets are replaced along with the aim, so step 7.4 draws its boxes
                        // around the units of the second outcome and not those of the first.
                        group.targets = second.entries[0].targets;
                    }
                }
            }
            // 7.4
            if ((skill.u8_at(82) & preview_bits::hide_unseen) == 0) {
                for (const logic::outcome_target_t& target : group.targets) {
                    // The null test must stay first, since the later ones dereference the target.
                    // A target also gets no box when it is free for command, busy in the
                    // interface, or unseen under a given view.
                    if (target == nullptr || target->is_free_for_command() ||
                        target_busy(system, *target) ||
                        (view != nullptr && !preview_sees(*player, *target, *view))) {
                        continue;
                    }
                    const area_t footprint = logic::rect_cells(target->footprint);
                    targets.insert(targets.end(), footprint.begin(), footprint.end());
                }
            }
        }
        // 8.
        if (r.empty()) {
            // The outcome's cells join the list in both branches, and the floor test of 7.2 is not
            // applied to them. Overlap with the group's cells is removed in step 9.
            r = outcome.cells;
        } else {
            r.insert(r.end(), outcome.cells.begin(), outcome.cells.end());
        }
    }
    // 9.
    logic::sort_row_order_unique(range);
    // The aim has to be sorted before the next two uses: set_difference needs both inputs in the
    // order of row_order_less, and contains_cell searches it in step 10.
    logic::sort_row_order_unique(aim);
    logic::sort_row_order_unique(targets);
    // A cell gets one colour, and the aim wins: range (1, 1), (2, 1), (3, 1) with aim (2, 1)
    // leaves reach (1, 1), (3, 1). Without item_flag the range is empty and so is this result.
    std::set_difference(range.begin(), range.end(), aim.begin(), aim.end(),
                        std::back_inserter(out.reach), &logic::row_order_less);
    // 10.
    if (skill.kind() == formation_skill_type) {
        // A plan that fails leaves the lists as they are. Cells are appended after the sort, so
        // targets may now hold a cell twice, while aim is only read and stays sorted for
        // contains_cell.
        if (const std::optional<area_t> placed = placement_cells(system, skill, *player)) {
            for (const offset_t& cell : *placed) {
                targets.push_back(cell);
                if (!contains_cell(aim, cell)) {
                    out.reach.push_back(cell);
                }
            }
        }
    }
    // 11.
    const std::int32_t below = player->footprint.y0 + 1;
    // The row directly under the player's top row does not count: with the player at row 10, below
    // is 11 and row 12 is the first to set the flag. This runs after step 10 so that placement
    // cells in reach are tested too.
    const auto is_below = [below](const offset_t& cell) { return cell.y > below; };
    out.extends_below = std::any_of(out.reach.begin(), out.reach.end(), is_below) ||
                        std::any_of(aim.begin(), aim.end(), is_below);
    return out;
}

camp::range_preview_t build_range_preview(system_t& system, stratum::overlay_port_t* port,
                                          const preview_cells_t& cells) {
    camp::range_preview_t preview;
    // Set before the early return, so the caller learns about the extent even when there is no
    // port or floor and the holder stays null.
    preview.extends_below = cells.extends_below;
    stratum::implement_t* floor = system.floor != nullptr ? system.floor->overlay_view() : nullptr;
    if (port == nullptr || floor == nullptr) {
        return preview;
    }
    auto overlays = std::make_shared<preview_overlays_t>();
    (*overlays)[0] = floor->grid_lines(*port);
    (*overlays)[1] = floor->cell_outlines(*port, grid_cells(cells.reach), preview_colour::reach);
    (*overlays)[2] = floor->cell_outlines(*port, grid_cells(cells.aim), preview_colour::aim);
    (*overlays)[3] = floor->cell_boxes(*port, grid_cells(cells.targets));
    // The array itself is never null, so its elements are tested; otherwise a holder full of null
    // overlays would look like a drawn preview.
    if (std::any_of(overlays->begin(), overlays->end(),
                    [](const std::shared_ptr<void>& overlay) { return overlay != nullptr; })) {
        preview.holder = std::move(overlays);
    }
    return preview;
}

std::optional<line_arrow_t> line_arrow(system_t& system, const info::skillinf_t& skill) {
    const std::shared_ptr<unit::player_unit_t> player = system.get_player();
    const stratum::implement_t* grid = logic::floor_grid(system);
    // The grid is needed for its width and height, which turn the arrow's cell positions into
    // world positions below.
    if (skill.kind() != line_skill_type || player == nullptr || grid == nullptr) {
        return std::nullopt;
    }
    // 1, 2.
    const std::int32_t d = player->dir;
    const cell_pos_t step = stratum::direction_offset(d);
    const float value = skill.effect_float_1();
    // An absolute value below 1 selects the short form: a larger cut from the length, caps in six
    // of the eight facings and a lower starting height.
    const bool short_arc = std::fabs(value) < 1.0f;
    // 3.
    float length = static_cast<float>(skill.i32_at(32)) - (short_arc ? 0.9f : 0.15f);
    // With 10 at byte 32 the short form starts from 9.1 and is capped to 4 for facings 0, 1 and 7
    // and to 3.75 for 3, 4 and 5; other facings keep 9.1. The long form starts from 9.85, which
    // becomes 7.88 for facing 0 and 11.82 for facing 4 and is otherwise unchanged.
    switch (d) {
        case 0:
            length = short_arc ? std::min(length, 4.0f) : length * 0.8f;
            break;
        case 1:
        case 7:
            length = short_arc ? std::min(length, 4.0f) : length;
            break;
        case 3:
        case 5:
            length = short_arc ? std::min(length, 3.75f) : length;
            break;
        case 4:
            length = short_arc ? std::min(length, 3.75f) : length * 1.2f;
            break;
        default:
            break;
    }
    // 4.
    const auto width = static_cast<std::uint32_t>(grid->width());
    const auto height = static_cast<std::uint32_t>(grid->height());
    const auto px = static_cast<float>(player->footprint.x0);
    const auto py = static_cast<float>(player->footprint.y0);
    const auto dx = static_cast<float>(step.x);
    const auto dy = static_cast<float>(step.y);
    line_arrow_t arrow;
    // The arrow starts 0.35 of a step in front of the player's cell, not on it. With the player at
    // x 5, a step of 1 in x and a length of 9.85, it runs from 5.35 to 14.85 in cell units before
    // conversion.
    arrow.start = {stratum::grid_to_world(px + dx * 0.35f, width, false), short_arc ? 3.75f : 7.5f,
                   stratum::grid_to_world(py + dy * 0.35f, height, true)};
    arrow.end = {stratum::grid_to_world(px + dx * length, width, false), 3.75f,
                 stratum::grid_to_world(py + dy * length, height, true)};
    // 5.
    arrow.arc = std::pow(value, 0.8333333f);
    // Written as a negated test so that NaN is caught as well: pow of a finite negative value with
    // this fractional exponent is NaN, and every comparison with NaN is false. Such a value and 0
    // both end at 0.01, while 1 stays 1.
    if (!(arrow.arc >= 0.01f)) {
        arrow.arc = 0.01f;
    }
    // 7.
    arrow.faces_below = d == 3 || d == 4 || d == 5;
    return arrow;
}

void add_line_arrow(system_t& system, const info::skillinf_t& skill,
                    camp::range_preview_t& preview) {
    const std::optional<line_arrow_t> arrow = line_arrow(system, skill);
    if (!arrow) {
        return;
    }
    // 6.
    Interface::implement_t* facade =
        system.interface_view != nullptr ? system.interface_view->state() : nullptr;
    // Without a facade, or when it returns no arrow, the earlier holder stays untouched, and the
    // facing below still has its effect on extends_below.
    if (facade != nullptr) {
        if (std::shared_ptr<Interface::arrow_t> made =
                facade->make_arrow(arrow->start, arrow->end, arrow->arc)) {
            // The old holder is moved into the new pair before the result is assigned back, so the
            // overlays live exactly as long as the arrow. The first part may be null when no
            // overlay was made.
            preview.holder = std::make_shared<
                std::pair<std::shared_ptr<void>, std::shared_ptr<Interface::arrow_t>>>(
                std::move(preview.holder), std::move(made));
        }
    }
    // The flag is only raised here and not cleared, so a value already set from the marked cells
    // survives for the other facings.
    if (arrow->faces_below) {
        preview.extends_below = true;
    }
}

}  // namespace tavrin::battle
