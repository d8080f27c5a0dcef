/*
 * Carries out the three companion summons, each as a single step before the per-target work,
 * passing the target list to the join routine. The two that replace companions settle the id and
 * test the join before dismissing them for the newcomer, so a refusal leaves those present in
 * place; the third only adds. Random choices use a copy of the dungeon's companion stream, taken
 * at most once per step. The levels and the cell a newcomer inherits are read while the old
 * companions are still in the battle.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/emit/condition_grant.h"
#include "battle/rules/logic/action/arrivals/arrival_actions.h"
#include "battle/rules/logic/action/relocate/arrivals.h"
#include "battle/rules/logic/action/relocate/departures.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/landing.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/party/valets.h"
#include "gamedata/sections/level_exp.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/params.h"
#include "gamedata/tables/tables.h"
#include "gamedata/tables/weighted_ids.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using unit_list_t = std::vector<std::shared_ptr<unit::unit_t>>;

constexpr std::int32_t summon_refusal_text = 241;
constexpr std::int32_t summon_called_passive = 134;
constexpr std::int32_t summon_hidden_passive = 131;
constexpr std::uint8_t summon_flag_73 = 0x04;
constexpr std::uint8_t summon_family_74 = 0x08;
constexpr std::uint32_t summon_skill_bit = 0x00800000u;

// An id without a unit record answers false, just as a clear bit does.
bool summon_record_bit(std::int32_t id, std::size_t offset, std::uint8_t mask) {
    const info::unitinf_t* record = info::find_unitinf(id);
    return record != nullptr && (record->u8_at(offset) & mask) != 0;
}

// The companions present: the battle's companions in serial order, those
// with passive kind 131 left out (select_units with alive_only false).
unit_list_t summon_present(state_t& system) {
    // The list shares ownership, so a unit in it stays alive even after it is taken out of the
    // battle's units.
    unit_list_t out;
    for (const auto& [serial, u] : system.units) {
        if (u != nullptr && dynamic_cast<unit::valet_unit_t*>(u.get()) != nullptr &&
            !u->has_passive(summon_hidden_passive)) {
            out.push_back(u);
        }
    }
    return out;
}

// A unit whose summoned flag (byte 73 bit 2 of its record) is set or that
// has passive kind 134.
bool summon_marked(const unit::unit_t& unit) {
    return (unit.record != nullptr && (unit.record->u8_at(73) & summon_flag_73) != 0) ||
           unit.has_passive(summon_called_passive);
}

// The game mode's special flag refuses summons.
bool summon_refused(state_t& system) {
    return system.game() != nullptr && system.game()->mode_state().special_flag;
}

void summon_refusal_line(act::action_t& act, std::int32_t id) {
    bttext::message_t message(bttext::plain_text(summon_refusal_text, 0));
    message.set_unit(id);
    act.add_show_log5_moved(act::log_text_t(message.text()));
}

// Mended: the joins test whether the companion can come before anything
// is dismissed (the companions leaving count as absent), so a join that
// cannot succeed leaves the companions present, their levels and the log
// as they were.
bool summon_available(state_t& system, std::int32_t id, const unit_list_t& leaving) {
    if (id == 0 || system.get_player() == nullptr || info::find_unitinf(id) == nullptr) {
        return false;
    }
    // An id that is not in the battle needs no further test; one that is present passes only if
    // its holder is about to leave.
    if (!system.is_unit_present(id, true)) {
        return true;
    }
    // This lets a use call the companion that is already out: with unit 12 present and in
    // `leaving`, a call for 12 is accepted, but with 12 present and not in the list it is refused.
    return std::any_of(leaving.begin(), leaving.end(),
                       [id](const auto& u) { return u != nullptr && u->member_id == id; });
}

// Empty when the action has no user unit; the join is then made without a footprint to start from.
std::optional<h_rect_t<std::int32_t>> summon_user_footprint(const action_t& action) {
    if (action.user == nullptr || action.user->unit == nullptr) {
        return std::nullopt;
    }
    return action.user->unit->footprint;
}

void summon_focus(act::action_t& act, const unit::unit_t& unit) {
    act.act_rect = unit.footprint;
}

// The follow cell of the first companion's hug: the landing cell beside
// the holder recomputed while both units live, else the hug's release
// cell; the footprint origin without a hug.
horizontal_t<std::int32_t> summon_follow_cell(state_t& system, unit::unit_t& unit) {
    // The unit may be on either side of a hug: its own hug is taken first, then the one it is held
    // in, which is a weak link and gives null once that hug is gone.
    std::shared_ptr<unit::hug_t> hug = unit.hug != nullptr ? unit.hug : unit.hugged_by.lock();
    if (hug == nullptr) {
        return {unit.footprint.x0, unit.footprint.y0};
    }
    const unit::cell_pos_t release = hug->release_cell();
    const std::shared_ptr<unit::unit_t> holder = hug->holder_unit();
    const std::shared_ptr<unit::unit_t> held = hug->held_unit();
    if (holder != nullptr && held != nullptr) {
        // The stand test is made for the unit itself, while the search runs around the holder from
        // the release cell. If no landing is found, the release cell is used as it is.
        const unit::landing_t landing =
            unit::find_landing_cell(*holder, release, stand_test_of(system, unit));
        if (landing.found) {
            return {landing.x, landing.y};
        }
    }
    return release;
}

// The player's level record; a fresh one without game data.
data::level_exp_t summon_player_level(state_t& system) {
    return system.game() != nullptr ? system.game()->player_level() : data::level_exp_t{};
}

// The level source of the hand-over.
data::level_exp_t summon_level_source(state_t& system, bool player_source, unit::unit_t* first) {
    // The sources are tried in order: the player's level when the row asks for it and a player
    // exists, then the given unit's own. With neither, a default record is returned.
    if (player_source && system.get_player() != nullptr) {
        return summon_player_level(system);
    }
    if (first != nullptr) {
        // A companion without a saved record is not a player unit either, so it falls through to
        // the fresh record built from its level in the battle.
        if (dynamic_cast<unit::valet_unit_t*>(first) != nullptr && system.game() != nullptr) {
            if (const data::valet_record_t* record =
                    system.game()->valet_record(first->member_id)) {
                return record->level;
            }
        }
        if (dynamic_cast<unit::player_unit_t*>(first) != nullptr) {
            return summon_player_level(system);
        }
        data::level_exp_t fresh;
        fresh.set_level(first->level(), data::max_level_of_kind(2), false);
        return fresh;
    }
    return {};
}

// Needs game data, so callers test game() first. The saved stream is advanced once here and all
// further draws come from the copy; the number of draws a summon makes therefore does not change
// where the saved stream stands afterwards.
Xorshift::xorshift_t<32> summon_draw_copy(state_t& system) {
    data::dungeon_state_t& dungeon = system.game()->dungeon_for_change();
    data::dungeon_stream_t stream = data::companion_stream(dungeon);
    Xorshift::xorshift_t<32> copy = stream.copy();
    stream.advance();
    return copy;
}

void summon_grant(action_t& action, target_t& target, std::int32_t condition,
                  std::int32_t strength) {
    // Condition 0 means the row grants none; an id without a condition record is likewise passed
    // over in silence.
    if (condition == 0 || target.unit == nullptr || action.act == nullptr) {
        return;
    }
    if (const info::conditioninf_t* record = info::find_conditioninf(condition)) {
        action.give_condition(action.act->user, target, *record, strength, unset_turns, 0, true,
                              nullptr, nullptr);
    }
}

}  // namespace

std::int32_t sync_summoned_valet(std::int32_t id, const data::level_exp_t& level) {
    // The record is fetched or made before the flag is tested, so it exists even when the answer
    // is -1; only its level is left alone then.
    const data::valet_made_t made = data::get_or_add_valet(id, 0x7FFFFFFF);
    if (made.record == nullptr) {
        return 0;
    }
    if (!summon_record_bit(id, 73, summon_flag_73)) {
        return -1;
    }
    made.record->level.assign(level);
    return 1;
}

summon_t::~summon_t() = default;

bool summon_t::global_before_compute(target_list_t& targets) {
    targets.clear();
    if (system == nullptr || act == nullptr || use == nullptr) {
        return false;
    }
    const std::int32_t id = use->value;
    if (summon_refused(*system)) {
        summon_refusal_line(*act, id);
        return false;
    }
    unit_list_t present = summon_present(*system);
    // Must come before the dismissal below, which is not undone if the join fails.
    if (!summon_available(*system, id, present)) {
        return false;
    }
    valets_leave_act(*system, *act, present, false);
    unit::unit_t* made = add_valet_in_act(*system, *act, targets, id, 0,
                                          summon_user_footprint(*this), std::nullopt, 0, 0);
    if (made == nullptr) {
        return false;
    }
    summon_focus(*act, *made);
    return true;
}

s_summon_t::~s_summon_t() = default;

// Works as a toggle: living marked companions are sent away and the step ends there; otherwise an
// id is settled, tested and joined. The order of the later stages matters, because the cell and
// level handed over come from companions that leave just before the join.
bool s_summon_t::global_before_compute(target_list_t& targets) {
    // 1.
    targets.clear();
    if (system == nullptr || act == nullptr) {
        return false;
    }
    unit_list_t present = summon_present(*system);
    // 2.
    unit_list_t marked;
    for (const auto& u : present) {
        // Companions below 1 HP do not count here, so a fallen one does not turn the use into a
        // dismissal; it still belongs to `present` and leaves with the others at the replacement.
        if (u->raw_hp() >= 1.0 && summon_marked(*u)) {
            marked.push_back(u);
        }
    }
    if (!marked.empty()) {
        valets_leave_act(*system, *act, marked, false);
        return true;
    }
    // 3.
    std::int32_t id = row->parameter(0);
    // A parameter of -1 asks for a draw from the skill's candidates; another value is taken as the
    // unit id itself.
    if (id == -1) {
        // The candidates are looked up under the id with this bit cleared: row id 0x00800123 is
        // looked up as 0x00000123.
        const std::int32_t skill =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(row->id()) & ~summon_skill_bit);
        info::unit_candidates_t queried = info::drop_candidates(info::find_para(skill), 0);
        const std::size_t queried_count = queried.entries.size();
        info::unit_candidates_t kept;
        for (const info::unit_candidate_t& entry : queried.entries) {
            if (entry.unit == nullptr) {
                continue;
            }
            const std::int32_t uid = entry.unit->id();
            const bool command = (entry.unit->u8_at(73) & summon_flag_73) != 0;
            const bool has_record = uid != 0 && system->game() != nullptr &&
                                    system->game()->valet_record(uid) != nullptr;
            // A candidate stays when its unit record carries the summoned flag or the player
            // already has a companion record for it; others cannot be drawn.
            if (command || has_record) {
                kept.entries.push_back(entry);
            }
        }
        if (kept.entries.empty()) {
            return false;
        }
        kept.total = queried.total;
        info::unit_candidates_t absent;
        for (const info::unit_candidate_t& entry : kept.entries) {
            if (!system->is_unit_present(entry.unit->id(), false)) {
                absent.entries.push_back(entry);
            }
        }
        // Candidates not in the battle are preferred. When all the kept ones are present, the draw
        // falls back to the full kept list, and the presence test further down decides.
        info::unit_candidates_t& list = absent.entries.empty() ? kept : absent;
        if (&list == &absent) {
            absent.total = queried.total;
        }
        // The queried total holds only while no entry was dropped. After filtering, the weights
        // are summed again, since a total that is too large would let the draw run past the last
        // entry.
        if (list.entries.size() != queried_count) {
            list.total = weighted_total(list.entries.begin(), list.entries.end(), 0.0);
        }
        if (system->game() == nullptr) {
            return false;
        }
        Xorshift::xorshift_t<32> copy = summon_draw_copy(*system);
        // Scales the draw to the sum of the weights: a total of 4 and a draw of 0.5 give x = 2.
        const double x = copy.uniform_real() * list.total;
        const auto picked =
            data::weighted_walk(list.entries.begin(), list.entries.end(), x,
                                [](const info::unit_candidate_t& entry) { return entry.weight; });
        // A walk that picks nothing gives id 0, which ends the step just below.
        id = picked != list.entries.end() ? picked->unit->id() : 0;
    }
    // 4.
    if (id == 0) {
        return false;
    }
    // Tested after the draw because the refusal line names the companion, so a refused use has
    // already advanced the companion stream.
    if (summon_refused(*system)) {
        summon_refusal_line(*act, id);
        return false;
    }
    if (!summon_available(*system, id, present)) {
        return false;
    }
    // 5.
    std::optional<horizontal_t<std::int32_t>> fixed;
    std::int32_t replaced = 0;
    // The companions are listed in serial order, so the one with the lowest serial hands over its
    // cell, its record id and, unless the row names the player, its level.
    unit::unit_t* first = present.empty() ? nullptr : present.front().get();
    if (first != nullptr) {
        replaced = first->record_id();
        fixed = summon_follow_cell(*system, *first);
    }
    // 6.
    const bool player_source = row->parameter(2) != 0;
    unit::unit_t* source = first != nullptr ? first : (user != nullptr ? user->unit : nullptr);
    // Done before the dismissal, while the source unit is still in the battle, and before the
    // join, so the level is in the saved record by then. The answer is not needed: a companion
    // without the summoned flag keeps its own level and still joins.
    sync_summoned_valet(id, summon_level_source(*system, player_source, source));
    // 7.
    valets_leave_act(*system, *act, present, true);
    // 8.
    target_t* joined = nullptr;
    unit::unit_t* made =
        add_valet_in_act(*system, *act, targets, id, row->id(), summon_user_footprint(*this), fixed,
                         player_source ? 2 : 1, replaced, &joined);
    if (made == nullptr) {
        return false;
    }
    // 9.
    if (joined != nullptr) {
        // Parameter 1 names the condition the newcomer receives, here with strength 0.
        summon_grant(*this, *joined, row->parameter(1), 0);
    }
    // 10.
    summon_focus(*act, *made);
    return true;
}

r_summon_t::~r_summon_t() = default;

bool r_summon_t::global_before_compute(target_list_t& targets) {
    if (system == nullptr || act == nullptr || system->game() == nullptr) {
        return false;
    }
    // 1.
    data::normalize_valets();
    // 2. The saved `command` byte is the record's unavailable mark.
    std::vector<std::int32_t> candidates;
    std::map<std::int32_t, std::vector<info::weighted_id_t>> families;
    for (const auto& [id, record] : data::valets()) {
        // Skips records marked unavailable and companions already in the battle, so a use never
        // draws someone who is present.
        if (record.command != 0 || system->is_unit_present(id, false)) {
            continue;
        }
        if (summon_record_bit(id, 74, summon_family_74)) {
            // The family key is the id with its last digit set to 0: 1234 and 1237 both fall under
            // 1230. Members weigh the same, so each is equally likely to stand for its family.
            families[(id / 10) * 10].push_back({1.0, id});
        } else {
            candidates.push_back(id);
        }
    }
    // 3.
    if (candidates.empty() && families.empty()) {
        return false;
    }
    // 4.
    Xorshift::xorshift_t<32> copy = summon_draw_copy(*system);
    // 5.
    for (auto& [key, members] : families) {
        // A lone member is taken without a draw, so it uses up nothing from the copied stream; a
        // choice that gives null leaves its family out.
        if (members.size() == 1) {
            candidates.push_back(members.front().id);
        } else if (const std::int32_t* chosen = weighted_choice(copy, members)) {
            candidates.push_back(*chosen);
        }
    }
    // 6.
    shuffle_with_stream(copy, candidates);
    // 7.
    const std::int32_t condition = row->parameter(1);
    // 8. The called-companion byte (the dungeon record's flag D).
    system->game()->dungeon_for_change().flag_d = true;
    // 9.
    const std::int32_t wanted = row->parameter(0);
    std::int32_t joined = 0;
    // A failed join uses up its candidate but does not count: with 2 wanted and 3 candidates, one
    // failure still leaves two to join. A wanted number of 0 or less skips the loop, and the step
    // answers false.
    while (joined < wanted && !candidates.empty()) {
        const std::int32_t id = candidates.back();
        candidates.pop_back();
        target_t* made_target = nullptr;
        unit::unit_t* made =
            add_valet_in_act(*system, *act, targets, id, row->id(), summon_user_footprint(*this),
                             std::nullopt, 0, 1, &made_target);
        if (made != nullptr) {
            if (made_target != nullptr) {
                // The condition strength comes from parameter 2 of the row, and the grant is made
                // for each newcomer as it joins.
                summon_grant(*this, *made_target, condition, row->parameter(2));
            }
            ++joined;
        }
    }
    // 10.
    return joined > 0;
}

}  // namespace tavrin::battle::logic
