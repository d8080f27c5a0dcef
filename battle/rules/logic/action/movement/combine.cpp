/*
 * Checks whether a unit can join a partner and, when asked to, performs the join on the battle
 * state while recording its orders and log lines. find_combine_partner is the gate that spawn
 * planning and both modes of compute share, and combine_chance_line turns points or waited turns
 * into the odds that combine_draw decides. The modes meet through the unit's AI record: compute
 * sets combine_counter to -1, and combine_test refuses a gather draw while it is negative. In
 * compute the units change first, then the orders and logs are recorded, and the merged members
 * leave the unit map last because the earlier steps still read them.
 */
#include "battle/rules/logic/action/movement/combine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/hud_orders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/motion/combine_sequence.h"
#include "battle/rules/logic/action/link_moves.h"
#include "battle/rules/logic/action/movement/movement_shared.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/shared/free_cells.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using combine_cell_t = horizontal_t<std::int32_t>;

// The condition group that does not carry over: compute ends the hug of a member that has it, and
// skips its entry when the spawned unit inherits conditions.
constexpr std::int32_t combine_hug_group = 0x24000007;
constexpr std::int32_t combine_joined_key = 143;
constexpr std::int32_t combine_spawned_key = 144;
constexpr std::int32_t combine_gathered_key = 172;
// Used in two ways by gather mode: as the temporary origin of a member while its new cell is
// searched, and as the placement's coordinates until a free cell is found.
constexpr std::int32_t combine_parked = INT_MIN;
// The row's partner words end where the chance line begins.
constexpr std::size_t combine_words_begin = 44;
// Two four-byte words fit between 44 and 52. Index 1 reads offset 48, while index 2 would land on
// 52, so compute gives it word 0 rather than the bits of the float x0.
constexpr std::size_t combine_words_end = 52;

// The cast also accepts classes derived from npc_unit_t, and works on the unit's real type rather
// than on its side bytes.
bool combine_is_npc(const unit::unit_t& unit) {
    return dynamic_cast<const unit::npc_unit_t*>(&unit) != nullptr;
}

bool combine_result_exists(const info::skillinf_t& row) {
    return info::find_unitinf(row.i32_at(40)) != nullptr;
}

// Without a game there is no stream to draw from, so the answer is fixed: 1.0 and above succeed
// and 0.99 fails. With a game each call draws from the dungeon's call stream, so adding, dropping
// or reordering calls can change the outcome of later draws.
bool combine_draw(state_t* system, float p) {
    game_link_t* game = system != nullptr ? system->game() : nullptr;
    if (game == nullptr) {
        return p >= 1.0f;
    }
    return data::call_stream(game->dungeon_for_change()).chance(static_cast<double>(p));
}

// Gives 0 for a unit without an origin record, so callers need no null check.
std::int32_t combine_initial_id(const unit::unit_t& unit) {
    return unit.origin_record != nullptr ? unit.origin_record->id() : 0;
}

// Fills the unit's tag and, if `named` is given, its name into the text of `key`. An empty text
// records nothing, so a missing line leaves no blank entry in the log.
void combine_log(act::action_t& act, std::int32_t key, const unit::unit_t& unit,
                 const unit::unit_t* named, bool late) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    if (named != nullptr) {
        message.set_str(named->name());
    }
    std::u16string text = message.str();
    if (text.empty()) {
        return;
    }
    if (late) {
        act.add_show_log6_moved(act::log_text_t(text));
    } else {
        act.add_show_log0(act::log_text_t(text));
    }
}

// For lines that name no unit; no tag is replaced here, so a text with unit tags belongs in
// combine_log.
void combine_plain_log(act::action_t& act, std::int32_t key) {
    std::u16string text = bttext::plain_text(key, 0);
    if (!text.empty()) {
        act.add_show_log6_moved(act::log_text_t(text));
    }
}

}  // namespace

// The record id, side and HP pick the candidate, and only then is its class checked. The result
// therefore depends on the map's order and not just on whether a suitable partner exists
// somewhere.
combine_partner_t find_combine_partner(const unit::unit_t& unit, const info::skillinf_t& row) {
    combine_partner_t result;
    if (unit.system == nullptr) {
        return result;
    }
    const std::int32_t partner_id = row.i32_at(36);
    for (const auto& [serial, other] : unit.system->units) {
        // Mended: a unit is never its own partner (it would be counted,
        // granted and removed twice).
        if (other == nullptr || other.get() == &unit) {
            continue;
        }
        // Raw HP below 1.0 counts as down, so a unit left with 0.4 is passed over and the scan
        // goes on.
        if (other->record_id() != partner_id || other->side.foe == 0 || other->raw_hp() < 1.0) {
            continue;
        }
        if (combine_is_npc(*other)) {
            result.partners.push_back(other);
        }
        // The scan ends at the first match even if that unit is not computer-controlled. In that
        // case the list stays empty, and a later unit with the same record id is not considered.
        break;
    }
    // The loop adds one handle at most, so this is the same as the list not being empty.
    result.found = result.partners.size() == 1;
    return result;
}

// With x0 = 1, x1 = 5, y0 = 0.2 and y1 = 1.0, x = 3 gives t = 0.5 and a chance of 0.6. At x = 6, t
// is 1.25 and the result 1.2, so callers must accept values outside 0 to 1.
float combine_chance_line(const info::skillinf_t& row, float x) {
    const float x0 = row.f32_at(52);
    const float x1 = row.f32_at(56);
    const float y0 = row.f32_at(60);
    const float y1 = row.f32_at(64);
    if (y0 == y1) {
        return y0;
    }
    // Equal x bounds would divide by zero; t = 1 makes the line answer y1 instead.
    const float t = x0 == x1 ? 1.0f : (x - x0) / (x1 - x0);
    return y0 + (y1 - y0) * t;
}

// The row's mode word decides what feeds the chance line: the combine points of the unit and its
// partner in spawn mode, the user's waited turns in gather mode. `mode` has no effect on spawn
// rows. The call is not a pure question, since it can raise the counter and take a draw.
bool combine_test(unit::unit_t& user, unit::unit_t& unit, const info::skillinf_t& row,
                  std::int32_t mode) {
    // 1.
    if (unit.side.foe == 0 || !combine_result_exists(row)) {
        return false;
    }
    // 2.
    if (row.i32_at(32) != 0) {
        const combine_partner_t found = find_combine_partner(unit, row);
        if (!found.found) {
            return false;
        }
        std::int32_t points = 0;
        for (const std::shared_ptr<unit::unit_t>& partner : found.partners) {
            if (const ai_t* ai = ai_of(*partner)) {
                points += ai->combine_points;
            }
        }
        // A unit that is not computer-controlled needs only the partner: it answers true without
        // taking a draw.
        if (!combine_is_npc(unit)) {
            return true;
        }
        const ai_t* own = ai_of(unit);
        const std::int32_t own_points = own != nullptr ? own->combine_points : 0;
        const float x = static_cast<float>(own_points + points);
        return combine_draw(unit.system, combine_chance_line(row, x));
    }
    // 3.
    if (mode != 0) {
        // A forced answer leaves before the counter is touched, so it counts no waited turn and
        // takes no draw.
        return mode == 1;
    }
    ai_t* ai = ai_of(user);
    // The check must come before the increment below, or a spent counter of -1 would climb back to
    // 0 on the next turn and the skill would be usable again.
    if (ai == nullptr || ai->combine_counter < 0) {
        return false;
    }
    if (user.system != nullptr) {
        const auto turn = static_cast<std::int32_t>(user.system->state().turn_en);
        // Storing the turn makes repeated questions count once. With the counter at 0, the first
        // call in turn 4 raises it to 1 and a second call in turn 4 leaves it at 1, though it
        // draws again.
        if (ai->combine_turn != turn) {
            ai->combine_turn = turn;
            ++ai->combine_counter;
        }
    }
    return combine_draw(user.system,
                        combine_chance_line(row, static_cast<float>(ai->combine_counter)));
}

// Asking for the worth has the side effects of combine_test, so ask once per decision.
std::int32_t combine_worth(unit::unit_t& user, unit::unit_t& unit, const info::skillinf_t& row,
                           std::int32_t mode) {
    return combine_test(user, unit, row, mode) ? 0 : 2;
}

// Each member is floored before adding: 10.9 and 5.5 give 10 + 5 = 15, not 16. Null handles add
// nothing, and an empty list gives 1.0, which keeps the new unit above the limit for being down.
double combined_hp(const std::vector<std::shared_ptr<unit::unit_t>>& members) {
    double sum = 0.0;
    for (const std::shared_ptr<unit::unit_t>& member : members) {
        if (member != nullptr) {
            sum += std::floor(member->hp());
        }
    }
    return std::max(1.0, sum);
}

combine_t::~combine_t() = default;

// The ways out with false come before any member is changed: the target and partner checks run
// first, and a spawn that makes no unit returns before hugs are ended. From there on the combine
// is carried through and returns true.
bool combine_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* joined = target.unit;
    // 1.
    if (subject.hit() < 2 || joined == nullptr || joined->raw_hp() < 1.0 ||
        (joined->record != nullptr && (joined->record->u8_at(70) & 0x02u) != 0) ||
        joined->side.foe == 0 || !combine_result_exists(*row) || act == nullptr ||
        system == nullptr) {
        return false;
    }
    // 2.
    const combine_partner_t found = find_combine_partner(*joined, *row);
    if (!found.found) {
        return false;
    }
    // The target is at index 0 and the partners follow from index 1. The gather loop relies on
    // this to leave the target in place.
    std::vector<std::shared_ptr<unit::unit_t>> members{target.unit_handle};
    // The target may come without a handle. The loops below dereference every member, so it is
    // fetched from the unit itself.
    if (members.front() == nullptr) {
        members.front() = joined->shared_unit();
    }
    members.insert(members.end(), found.partners.begin(), found.partners.end());
    const bool spawn = row->i32_at(32) != 0;
    std::shared_ptr<void> token;
    std::unique_ptr<act::combine_placement_t> placement;
    std::shared_ptr<unit::unit_t> made;
    if (spawn) {
        // 3.1.
        auto hold = std::make_shared<std::int32_t>(0);
        const std::uint8_t foe = joined->side.foe;
        made = system
                   ->spawn_unit(info::find_unitinf(row->i32_at(40)), {joined->x, joined->y},
                                joined->dir, 0, joined->level(), (foe & 0x02u) != 0,
                                (foe & 0x04u) != 0, false, hold, 0, 0)
                   .unit;
        if (made == nullptr) {
            return false;
        }
        // The same shared integer that spawn_unit received travels on as the combine order's
        // token, so the order becomes one of its owners.
        token = std::move(hold);
        // 3.2.
        for (const std::shared_ptr<unit::unit_t>& member : members) {
            if (member->has_group(combine_hug_group)) {
                end_hug_in_act(*act, *member, 5, 1);
            }
        }
        // 3.3.
        made->set_hp(combined_hp(members), false);
        // 3.4.
        act->add_show_hp(*made, made->hp(), made->max_hp(), made->is_pinch() ? 1 : 0, 1);
        // 3.5.
        bool changed = false;
        for (const std::shared_ptr<unit::unit_t>& member : members) {
            const data::condition_table_t* groups = member->passive_groups();
            if (groups == nullptr) {
                continue;
            }
            // A copy: granting may touch tables the member shares.
            const std::vector<data::condition_entry_t> entries(groups->begin(), groups->end());
            for (const data::condition_entry_t& entry : entries) {
                if (entry.id == combine_hug_group || entry.condition == nullptr) {
                    continue;
                }
                // The grant stands left of the || on purpose: with `changed` first,
                // short-circuiting would skip the remaining grants after the first one that
                // changed something.
                changed = made->add_passive_group(entry.condition, entry.value).changed || changed;
            }
        }
        if (changed) {
            // Both lists are read after all grants, so the one recorded order shows the final set
            // of conditions.
            std::vector<std::int32_t> values = made->kind32_values_sorted();
            std::vector<std::int32_t> auras;
            for (const unit::kind95_value_t& v : made->kind95_values(nullptr)) {
                auras.push_back(v.value);
            }
            act->add_actor_condition(static_cast<gameid::UNIT_ID>(made->serial), std::move(values),
                                     std::move(auras), 0);
        }
    } else {
        // 4.
        placement = std::make_unique<act::combine_placement_t>(act::combine_placement_t{
            combine_parked, combine_parked, -1, joined->x, joined->y, joined->dir});
        for (std::size_t i = 1; i < members.size(); ++i) {
            unit::unit_t& member = *members[i];
            const std::int32_t dir = push_direction(joined->footprint, member.footprint);
            const combine_cell_t origin{member.x, member.y};
            // Takes the member off its own cell for the search. Both branches below must move it
            // again, or it would stay at the parked coordinates.
            move_origin(member, {combine_parked, combine_parked});
            const combine_cell_t step = stratum::direction_offset(dir);
            placement_query_t query;
            query.kind = member.record != nullptr ? member.record->kind() : 0;
            query.size = member.record != nullptr ? member.record->footprint() : member.size;
            query.unit_id = combine_initial_id(member);
            query.battle = system;
            // The search starts two cells from the target: with the target at (5, 5) and a step of
            // (1, 0), it begins at (7, 5).
            const free_cell_t cell =
                find_adjacent_free_cell({joined->x + 2 * step.x, joined->y + 2 * step.y}, dir,
                                        query, 1, nullptr, &can_occupy_query);
            if (cell.found) {
                move_origin(member, cell.cell);
                member.dir = dir;
                placement->unit_x = cell.cell.x;
                placement->unit_y = cell.cell.y;
                placement->unit_direction = dir;
                register_moved_unit(member);
            } else {
                // Without a free cell the member returns to where it stood, and the placement
                // keeps its parked coordinates and direction -1.
                move_origin(member, origin);
            }
        }
    }
    // 5.
    for (std::size_t k = 0; k < found.partners.size(); ++k) {
        const unit::unit_t& partner = *found.partners[k];
        const std::size_t offset = combine_words_begin + 4 * k;
        const std::int32_t word = offset < combine_words_end ? row->i32_at(offset) : 0;
        // Token and placement are moved, so only the first order can receive them. That holds
        // while the search yields a single partner; further orders would get null.
        act->push_suborder(std::make_unique<act::combine_t>(
            static_cast<gameid::UNIT_ID>(partner.serial), combine_initial_id(partner),
            push_direction(partner.footprint, joined->footprint), joined->dir,
            static_cast<gameid::UNIT_ID>(joined->serial), combine_initial_id(*joined), word,
            std::move(token), std::move(placement)));
    }
    // 6.
    {
        auto marker = std::make_unique<act::update_marker_t>();
        marker->set_mode = false;
        game_link_t* game = system->game();
        marker->refresh_all = game != nullptr && data::marker_display(game->dungeon());
        marker->delay = std::nan("");
        act->push_suborder(std::move(marker));
    }
    // 7.
    if (user != nullptr && user->unit != nullptr && combine_is_npc(*user->unit)) {
        if (ai_t* ai = ai_of(*user->unit)) {
            // Spent in both modes, although only the gather test reads the counter.
            ai->combine_counter = -1;
        }
    }
    // 8.
    const unit::unit_t* speaker = user != nullptr ? user->unit : nullptr;
    if (spawn) {
        for (const std::shared_ptr<unit::unit_t>& partner : found.partners) {
            if (speaker != nullptr) {
                combine_log(*act, combine_joined_key, *speaker, partner.get(), false);
            }
        }
        combine_log(*act, combine_spawned_key, *made, nullptr, true);
    } else if (members.size() >= 2) {
        // Sorting by record id fixes the wording: the higher id fills the unit tag and the lower
        // one is named, so ids 30 and 12 read the same whichever was the target. On equal ids the
        // stable sort keeps the target first.
        std::vector<std::shared_ptr<unit::unit_t>> sorted = members;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a->record_id() < b->record_id();
        });
        combine_log(*act, combine_joined_key, *sorted[1], sorted[0].get(), false);
        combine_plain_log(*act, combine_gathered_key);
    }
    // 9.
    if (spawn) {
        for (const std::shared_ptr<unit::unit_t>& member : members) {
            // Erasing drops only the map's handles. `members` still owns the units until the
            // function returns, so the pointers taken from them stay valid.
            system->units.erase(member->serial);
        }
    }
    return true;
}

}  // namespace tavrin::battle::logic
