/*
 * Resolves an act against its targets one after another and then settles the user.
 * run_target_phase wraps the caller's target_phase_t in a phase_runner_t, whose run gathers the
 * user's cells, resolves the target contexts present at the start and ends with after_last. For a
 * target, resolve appends a subject record to the act, hit_state writes its hit level, execute
 * lets the actions work on it, one reaction step may queue a follow-up, and complete reports the
 * changes and removes a defeated unit. The steps talk through current_t, the flags of the target
 * context and the act's records, so each relies on what the earlier ones left there.
 */
#include "battle/rules/logic/action/phase/target_phase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "base/math/random.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/passes.h"
#include "battle/rules/logic/action/phase/hit_reactions.h"
#include "battle/rules/logic/action/phase/pending_acts.h"
#include "battle/rules/logic/action/phase/result_recorder.h"
#include "battle/rules/logic/action/shared_queries.h"
#include "battle/rules/logic/action/triggers.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/passive_visitors.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/shared/skill_bars.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/skill_records.h"
#include "gamedata/tables/small_records.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t text_209 = 209;
constexpr std::int32_t text_210 = 210;
constexpr std::int32_t text_274 = 274;
constexpr std::int32_t text_miss = 191;
constexpr std::int32_t text_noted_skill = 264;
constexpr std::uint32_t reaction_imitation_flags = 0xED;
// The step-18 report is held back while the unit still has this group after the decay.
constexpr std::int32_t group_decay = 0x24000015;

// Any ally bit counts here, which is wider than the bit-1 test at the head of player_reactions.
bool on_player_side(const unit::unit_t& unit) {
    return unit.side.ally != 0;
}

bool is_npc(const unit::unit_t& unit) {
    return dynamic_cast<const unit::npc_unit_t*>(&unit) != nullptr;
}

// The row of an action as the act's scans read it.
const info::skillinf_t& row_of(const action_t& action) {
    return *action.row;
}

// The message of a group-2 text with the unit in its unit tag.
bttext::message_t unit_message(std::int32_t key, const unit::unit_t& unit) {
    bttext::message_t message(bttext::plain_text(key, 0));
    replace_unit_tag(message, unit);
    return message;
}

// A defeated enemy goes to the enemy defeat handler (the act's kill
// rewards), a defeated companion to the companion's (it leaves the active
// set); other units need nothing more.
void hand_over_defeated(state_t& system, act::action_t& act, unit::unit_t& user,
                        unit::unit_t& defeated, std::int32_t value) {
    if (dynamic_cast<unit::enemy_unit_t*>(&defeated) != nullptr) {
        grant_act_kill_rewards(system, act, &user, defeated, value);
    } else if (dynamic_cast<unit::valet_unit_t*>(&defeated) != nullptr) {
        drop_valet_from_active_set(system, act, &user, defeated, value);
    }
}

// The grant report of a unit whose flagged granted entries were taken: the
// keys before against its group list now.
void report_grants(act::action_t& act, unit::unit_t& unit, const std::vector<std::int32_t>& keys) {
    act::report_effect_suborders(act, unit, keys, group_list_of(unit), {}, 0, 0);
}

// Marks the act's per-unit entry of the lead target (found or made by
// serial).
void mark_lead_entry(act::action_t& act) {
    const gameid::UNIT_ID id = act.lead_target->id;
    auto found = act.others.find(id);
    // An entry that is already present keeps its contents and only its state changes; a new one
    // starts as a copy of the lead target. The lead target is dereferenced without a test, so the
    // caller checks it first.
    if (found == act.others.end()) {
        found = act.others.emplace(id, *act.lead_target).first;
    }
    found->second.state = act_marker;
}

// One target's working state: the context and the index of its record.
// The record is held by index, never by reference: splits and summons
// append subjects while the target is resolved, which moves the vector.
struct current_t {
    target_t& context;
    unit::unit_t& unit;
    std::size_t record;
    // Set by execute as soon as one action applies to the target, even if that action then answers
    // false; step 9 reads it.
    bool applied = false;
    // Neither an item nor a marker is behind the use. Step 11 fills this in, so it means nothing
    // in steps 1 to 10.
    bool plain = false;
    // Plain, and the use is not live; only answer asks for this stricter form.
    bool reactive = false;
    // The sides differ and the record's cell still equals its to_cell. It is worked out after the
    // actions have run, so a target whose record shows a move is not hostile and neither counters
    // nor answers.
    bool hostile = false;
};

// Holds references into the caller's phase and its skills, so it must not outlive the call that
// made it. The step numbers in the bodies give the order in which resolve and after_last run them.
class phase_runner_t {
public:
    explicit phase_runner_t(target_phase_t& phase)
        : p_(phase), skill_(phase.use.shown()), first_(*phase.use.skill) {}

    void run();

private:
    // Looks the record up anew on each call. A reference kept across a call that appends subjects
    // would dangle, so the steps ask again after running actions, splits or summons.
    act::subject_t& record(const current_t& c) { return p_.act.subjects[c.record]; }
    unit::unit_t& user() { return *p_.user.unit; }

    void make_user_cells();
    void resolve(target_t& context);
    void hit_state(current_t& c);
    void log_lines(current_t& c);
    void execute(current_t& c);
    bool counter(current_t& c);
    bool player_reactions(current_t& c);
    bool answer(current_t& c);
    bool imitation(current_t& c);
    void complete(current_t& c);
    void reaction_requests(current_t& c);
    void turn_to_user(current_t& c);
    void after_last();

    target_phase_t& p_;
    // The skill the use shows: its bytes 82 to 84 steer the cell memory, the miss line, the
    // player's marks and the facing in step 22.
    const info::skillinf_t& skill_;
    // The use's own skill, asked for its id against passive 139, for its kind in the miss line and
    // for the imitation bit, even when skill_ is another record.
    const info::skillinf_t& first_;
    // Filled once before the first target; while it is empty, step 17 does nothing.
    std::vector<std::int32_t> user_cells_;
};

// ---- Step 0.

void phase_runner_t::make_user_cells() {
    unit::unit_t& u = user();
    const bool special = u.special_state || u.is_in_special_state();
    const bool locked = !u.lock_token.expired();
    if ((skill_.u8_at(84) & 0x20) == 0 || !special || locked) {
        return;
    }
    const stratum::implement_t* floor = floor_grid(p_.system);
    // The rectangle is half open: x from 3 to 5 and y from 5 to 6 give the cells (3,5) and (4,5).
    // The row-by-row order is the list order merge_special_cells keeps. The footprint is read
    // before any action runs, so a later move of the user does not alter the list.
    const cell_rect_t area = u.footprint;
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        for (std::int32_t x = area.x0; x < area.x1; ++x) {
            user_cells_.push_back(cell_index_of(floor, x, y));
        }
    }
}

// ---- Step 3.

void phase_runner_t::hit_state(current_t& c) {
    // The returns up to 3.4 leave hit_mode alone, so a target that is spared, protected or turned
    // away by its groups does not raise it. Once one target raises it to 2 it stays so for the
    // rest of the phase, and step 26 hands it to the actions.
    act::subject_t& r = record(c);
    // 3.1
    if (p_.use.marker != nullptr && p_.use.marker_spare == 0) {
        r.hit() = hit_unaffected;
        r.spared = true;
        return;
    }
    // 3.2
    if (c.context.protected_byte != 0) {
        r.hit() = hit_unaffected;
        return;
    }
    // 3.3, 3.4
    const std::vector<std::int32_t> held = c.unit.passive_group_list();
    const auto holds = [&held](std::int32_t group) {
        return std::find(held.begin(), held.end(), group) != held.end();
    };
    // The unit must hold every passive-116 group, but just one of the passive-130 groups. A unit
    // holding only group 5 is unaffected when the 116 list is {5, 6}, yet goes on when the 130
    // list is {5, 6}.
    if (std::any_of(p_.passive116.begin(), p_.passive116.end(),
                    [&](std::int32_t g) { return !holds(g); })) {
        r.hit() = hit_unaffected;
        return;
    }
    // none_of is true for an empty list, so without the emptiness test every unit would be
    // unaffected whenever no passive-130 group is in force.
    if (!p_.passive130.empty() && std::none_of(p_.passive130.begin(), p_.passive130.end(), holds)) {
        r.hit() = hit_unaffected;
        return;
    }
    // 3.5
    p_.hit_mode = 2;
    // This gives a miss, not hit_unaffected. The difference matters in execute, which still offers
    // a missed target to the actions and leaves it to applies_to.
    if (p_.actions.empty() || c.unit.any_passive(139, make_value_test(first_.id()))) {
        r.hit() = hit_missed;
        return;
    }
    // 3.6
    std::int32_t level = hit_missed;
    hit_pass(p_.actions, c.context, level);
    // The level is written through a fresh lookup, so nothing here depends on r still being valid
    // after the pass.
    record(c).hit() = level;
    // Only an outcome of 0 is moved to 2, so a value left by an earlier target is kept. Steps 6
    // and 10 overwrite it without such a test.
    if (p_.act.outcome() == 0 && level >= hit_hit) {
        p_.act.outcome() = 2;
    }
}

// ---- Step 4.

void phase_runner_t::log_lines(current_t& c) {
    // At most one line is added, with 209 before 210 before the noted entry. The flags are read
    // before the actions run; step 22 reads them again afterwards.
    if (c.context.noted_209 != 0) {
        p_.act.add_show_log3_moved(act::log_text_t(unit_message(text_209, c.unit).text()));
    } else if (c.context.noted_210 != 0) {
        p_.act.add_show_log3_moved(act::log_text_t(unit_message(text_210, c.unit).text()));
    } else if (c.context.noted_entry.unit_id != 0) {
        bttext::message_t message(bttext::plain_text(text_274, 0));
        message.set_unit(c.context.noted_entry.unit_id);
        p_.act.add_show_log3_moved(act::log_text_t(message.text()));
    }
}

// ---- Step 5.

void phase_runner_t::execute(current_t& c) {
    // A spared target is not touched by the act: none of its actions runs.
    if (record(c).hit() == hit_unaffected) {
        return;
    }
    for (auto& action : p_.actions) {
        if (!action->applies_to(c.context)) {
            continue;
        }
        c.applied = true;
        const bool done = action->execute(record(c), c.context, p_.targets);
        // The first successful action of a flagged kind that yields a direction turns the target.
        // After that after_direction is no longer -1, so later actions leave the facing alone; a
        // result of -1 lets the next one try.
        if (done && record(c).after_direction == -1 && info::is_flagged_kind(row_of(*action))) {
            const std::int32_t d = facing_towards_user(c.unit, user());
            if (d != -1) {
                c.unit.dir = d;
                record(c).after_direction = d;
            }
        }
    }
}

// ---- Step 13.

bool phase_runner_t::counter(current_t& c) {
    if (!c.plain || !c.hostile || !c.unit.has_passive(90)) {
        return false;
    }
    const double v = passive_value(c.unit, 90);
    // A value of 1.0 or more fires without a draw, so the reaction stream is not touched. A value
    // such as 0.25 is drawn from the stream, and with no game there is no stream and the counter
    // does not fire.
    bool fires = v >= 1.0;
    if (!fires && p_.system.game() != nullptr) {
        data::dungeon_state_t& dungeon = p_.system.game()->dungeon_for_change();
        fires = data::reaction_stream(dungeon).chance(v);
    }
    if (!fires) {
        return false;
    }
    push_reaction(p_.system, make_pending_act(c.unit.shared_unit(), user().shared_unit()), false);
    return true;
}

// ---- Step 14.

bool phase_runner_t::player_reactions(current_t& c) {
    if ((c.unit.side.ally & 0x01) == 0) {
        return false;
    }
    // Within this block the order decides: a reaction already pending on the context wins, then
    // passive 148 in a pinch, then passive 151. A 148 trigger that answers false falls through to
    // 151.
    if (c.context.damage_taken > 0.0 && c.unit.is_alive()) {
        if (c.context.pending_reaction.skill != nullptr) {
            queue_passive_use(c.unit, p_.use, c.context.pending_reaction.partner_id,
                              *c.context.pending_reaction.skill);
            return true;
        }
        if (c.unit.is_pinch() && c.context.no_pinch == 0 &&
            trigger_passive_skill(c.unit, 148, p_.use)) {
            return true;
        }
        if (trigger_passive_skill(c.unit, 151, p_.use)) {
            return true;
        }
    }
    // This trigger asks for neither damage nor a living unit, so it is also reached when the block
    // above was skipped.
    return c.context.bad_condition != 0 && trigger_passive_skill(c.unit, 149, p_.use);
}

// ---- Step 15.

bool phase_runner_t::answer(current_t& c) {
    if (!c.reactive || !c.hostile || (c.unit.side.foe & 0x02) == 0 ||
        !(c.context.damage_taken > 0.0) || !c.unit.has_passive(140) ||
        p_.system.game() == nullptr) {
        return false;
    }
    // 15.1 A copy for the draws; the stored generator moves one step.
    data::dungeon_state_t& dungeon = p_.system.game()->dungeon_for_change();
    // The rows and the shuffle draw from the copy, while the stored generator moves exactly one
    // step. The number of passive-140 rows a unit has therefore does not shift the draws of later
    // reactions.
    data::dungeon_stream_t stored = data::reaction_stream(dungeon);
    Xorshift::xorshift_t<32> s = stored.copy();
    stored.advance();
    // 15.2
    const std::uint8_t u_ally = user().side.ally;
    // Picks the rate column by the user's side: 0 for ally bit 1, otherwise 2 for foe bit 2,
    // otherwise 1.
    const std::int32_t column = (u_ally & 0x01) != 0 ? 0 : (user().side.foe & 0x02) != 0 ? 2 : 1;
    // 15.3
    std::vector<const info::passiveinf_t*> candidates;
    c.unit.any_passive(140, [&](const info::passiveinf_t& row) {
        const float x = row_rate(row, column);
        // Rates of 1 or more and rates of 0 or less use no draw. Between them the rate must exceed
        // the draw: 0.5 is kept on a draw of 0.25 and dropped on 0.5.
        if (x >= 1.0f || (x > 0.0f && static_cast<double>(x) > s.uniform_real())) {
            candidates.push_back(&row);
        }
        return false;
    });
    // 15.4
    apply_skill_bars(c.unit, candidates, 0);
    // 15.5
    shuffle_with_stream(s, candidates);
    // Ascending order tries the rarest row first. The sort is stable, so rows with equal rates
    // keep their shuffled order: with 0.5, 0.2 and 0.5 the 0.2 row leads and the draw decides
    // between the other two.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [column](const info::passiveinf_t* a, const info::passiveinf_t* b) {
                         return row_rate(*a, column) < row_rate(*b, column);
                     });
    // 15.6
    const bool sides_differ = on_player_side(c.unit) != on_player_side(user());
    for (const info::passiveinf_t* row : candidates) {
        const std::int32_t b = row->parameter(1);
        if (b != 0 && is_npc(c.unit) && !skill_kept_for(c.unit, row->parameter(0), b)) {
            continue;
        }
        const info::skillinf_t* answer_skill = info::find_skillinf_by_ref(row->parameter(0));
        if (answer_skill == nullptr) {
            continue;
        }
        std::shared_ptr<unit::unit_t> target;
        // A skill with both bits goes to the user when the sides differ, because bit 0x20 is
        // tested first. A skill that fits neither branch is passed over and the next candidate is
        // tried.
        if ((answer_skill->u8_at(84) & 0x20) != 0 && sides_differ) {
            target = user().shared_unit();
        } else if ((answer_skill->u8_at(84) & 0x10) != 0) {
            target = c.unit.shared_unit();
        } else {
            continue;
        }
        // 15.7
        push_reaction(
            p_.system,
            make_pending_act_for(c.unit.shared_unit(), target, answer_skill, pending_act_code),
            false);
        if (row->parameter(2) != 0) {
            const std::vector<std::int32_t> keys = c.unit.flagged_granted_keys();
            if (!keys.empty()) {
                report_grants(p_.act, c.unit, keys);
                // Only noted here; step 20 pushes the condition once for the target, however many
                // steps asked for it.
                c.context.refresh_byte = 1;
            }
        }
        return true;
    }
    return false;
}

// ---- Step 16.

bool phase_runner_t::imitation(current_t& c) {
    if (!c.plain || (first_.u8_at(84) & 0x02) == 0) {
        return false;
    }
    unit::unit_t& u = user();
    // 16.1
    const auto turn = static_cast<std::int32_t>(p_.system.state().turn_pc);
    // The stamp is renewed on a new turn or when user and target are on different sides. Otherwise
    // it stays: with {7, 12} stored, another same-side target on turn 7 keeps {7, 12}, even if a
    // different unit is now the user, and NPCs already carrying that pair stay out.
    if (p_.system.imitation_stamp[0] != turn || on_player_side(u) != on_player_side(c.unit)) {
        p_.system.imitation_stamp = {turn, u.record_id()};
    }
    const std::array<std::int32_t, 2> stamp = p_.system.imitation_stamp;
    // The player's origin and room for the sight classes.
    const std::shared_ptr<unit::player_unit_t> player = p_.system.get_player();
    const stratum::implement_t* floor = floor_grid(p_.system);
    std::int32_t player_room = -1;
    if (player != nullptr) {
        player_room = room_of_cell(floor, player->footprint.x0, player->footprint.y0);
    }
    // 16.2 The table of each record id, built on first use in this walk.
    std::map<std::int32_t, skill_range_map_t> tables;
    // The walk goes over copied handles, so the units stay alive and the loop does not depend on
    // the serial map staying unchanged.
    const std::vector<state_t::unit_ptr> walk = [this] {
        std::vector<state_t::unit_ptr> units;
        for (const auto& [serial, held] : p_.system.units) {
            units.push_back(held);
        }
        return units;
    }();
    for (const state_t::unit_ptr& held : walk) {
        if (held == nullptr || !is_npc(*held)) {
            continue;
        }
        unit::unit_t& npc = *held;
        // A user that is itself an NPC takes the stamp and is passed over, so it does not imitate
        // its own skill.
        if (&npc == &u) {
            if (ai_t* ai = ai_of(npc)) {
                ai->imitation_stamp = stamp;
            }
            continue;
        }
        if (!npc.is_alive() || !npc.has_passive(126)) {
            continue;
        }
        // 16.3
        auto [entry, made] = tables.try_emplace(npc.record_id());
        if (made) {
            npc.any_passive(126, make_skill_range_collector(entry->second, [](std::int32_t id) {
                                return info::find_skillinf_by_ref(id);
                            }));
        }
        // 16.4
        std::int32_t v = 2;
        // Class 0 means in the player's room or within the player's sight radius, 1 means in
        // another place while the player is in a room, and 2 is left when there is no player or
        // the player's cell has no room and the NPC is out of sight.
        if (player != nullptr && player_room != -1) {
            v = room_of_cell(floor, npc.footprint.x0, npc.footprint.y0) == player_room ? 0 : 1;
        }
        if (player != nullptr && v != 0 &&
            cell_distance({player->footprint.x0, player->footprint.y0},
                          {npc.footprint.x0, npc.footprint.y0}) <= sight_radius(*player)) {
            v = 0;
        }
        // 16.5 In ascending skill id order (the table is keyed by record).
        const auto cls = entry->second.find(static_cast<std::uint16_t>(v));
        if (cls == entry->second.end()) {
            continue;
        }
        const std::int32_t distance =
            cell_distance({u.footprint.x0, u.footprint.y0}, {npc.footprint.x0, npc.footprint.y0});
        std::vector<const info::skillinf_t*> candidates;
        for (const auto& [candidate, range] : cls->second) {
            // The limit is inclusive: a range of 3 reaches a user 3 cells away but not one 4 cells
            // away.
            if (range >= distance && is_skill_allowed(npc, *candidate)) {
                candidates.push_back(candidate);
            }
        }
        if (candidates.empty()) {
            continue;
        }
        // Pointer order can change from one run to the next. Without sorting by id, the same
        // random number could choose a different skill.
        std::sort(
            candidates.begin(), candidates.end(),
            [](const info::skillinf_t* a, const info::skillinf_t* b) { return a->id() < b->id(); });
        // 16.6
        ai_t* ai = ai_of(npc);
        // The stamp is tested after the candidates, so an NPC with nothing to use is left
        // unstamped and may still imitate at a later target. It is tested before the draw, so the
        // NPC's stream moves only when it does imitate.
        if (ai == nullptr || ai->imitation_stamp == stamp) {
            continue;
        }
        ai->imitation_stamp = stamp;
        const std::uint64_t r = ai->stream[2].next();
        // The list is known not to be empty here, so the remainder is defined: a draw of 10 over 3
        // candidates gives index 1.
        const info::skillinf_t* chosen = candidates[r % candidates.size()];
        push_reaction(p_.system,
                      make_pending_self_act_shared(held, chosen, reaction_imitation_flags), false);
        // The first NPC that queues ends the walk, which keeps the target to one reaction.
        return true;
    }
    return false;
}

// ---- Steps 17 to 24.

void phase_runner_t::reaction_requests(current_t& c) {
    // The context's requests in the order split record, split list, summon.
    if (c.context.split_request != nullptr) {
        std::vector<const info::unitinf_t*> records;
        for (const std::int32_t id : c.context.split_request->records) {
            records.push_back(info::find_unitinf(id));
        }
        // A single id splits only if its record is found, and an empty list splits nothing. The
        // callees get the index c.record because they may append subjects.
        if (records.size() == 1 && records.front() != nullptr) {
            split_unit(p_.act, c.record, c.unit, *records.front());
        } else if (records.size() > 1) {
            split_into_units(p_.act, c.record, c.unit, records);
        }
    }
    if (c.context.call_request != nullptr) {
        summon_request_t request;
        for (const std::int32_t id : c.context.call_request->records) {
            request.records.push_back(info::find_unitinf(id));
        }
        request.ratio = c.context.call_request->ratio;
        summon_units(p_.act, c.record, c.unit, request);
    }
}

void phase_runner_t::turn_to_user(current_t& c) {
    // A direction already set by an action in execute stands; this only fills in a facing that is
    // still missing.
    if (record(c).after_direction != -1) {
        return;
    }
    const std::int32_t d = facing_towards_user(c.unit, user());
    if (d != -1) {
        c.unit.dir = d;
        record(c).after_direction = d;
    }
}

void phase_runner_t::complete(current_t& c) {
    // 17.
    if (!user_cells_.empty()) {
        if (is_npc(c.unit)) {
            if (ai_t* ai = ai_of(c.unit)) {
                merge_special_cells(ai->special_cells, user_cells_);
            }
        }
    }
    // 18.
    if (c.context.decay_byte != 0) {
        // The list must be copied before the decay, since the report compares it with the list
        // afterwards. A decay that changes the unit but leaves it the group is not reported and
        // asks for no refresh.
        const group_list_t before = group_list_of(c.unit);
        const unit::grant_result_t decayed = c.unit.decay_group_24000015();
        if (decayed.changed && !c.unit.has_group(group_decay)) {
            act::report_effect_suborders(p_.act, c.unit, before, group_list_of(c.unit), {}, 0, 0);
            c.context.refresh_byte = 1;
        }
    }
    // 19.
    reaction_requests(c);
    // 20.
    if (c.context.refresh_byte != 0) {
        c.context.refresh_byte = 0;
        push_actor_condition_so(p_.act, c.unit, 0);
    }
    // The user's flag is settled after each target too, so a change made while resolving this
    // target is pushed before the next one begins.
    if (p_.user.refresh_byte != 0) {
        p_.user.refresh_byte = 0;
        push_actor_condition_so(p_.act, user(), 0);
    }
    // 21.
    if (p_.free && c.plain && on_player_side(user()) != on_player_side(c.unit) && is_npc(c.unit)) {
        if (ai_t* ai = ai_of(c.unit)) {
            // The plan takes the NPC's own cell, facing and the current turn as they stand after
            // the actions, before step 22 may turn it.
            const std::int32_t cell =
                cell_index_of(floor_grid(p_.system), c.unit.footprint.x0, c.unit.footprint.y0);
            ai->plan_a.set(static_cast<std::uint32_t>(cell), c.unit.dir, p_.system.state().turn_pc);
        }
    }
    // 22.
    const noted_entry_t& noted = c.context.noted_entry;
    // Here the noted entry comes before the 209 and 210 flags, the reverse of log_lines. A target
    // with both logs the flag's line in step 4 but shows the noted entry.
    if (noted.unit_id != 0) {
        record(c).shown_entry = {noted.unit_id, noted.value, true};
        if (noted.skill_id != 0) {
            bttext::message_t message(bttext::plain_text(text_noted_skill, 0));
            message.set_skill(noted.skill_id);
            p_.act.add_show_log1_moved(act::log_text_t(message.text()));
        }
        turn_to_user(c);
    } else if ((c.context.noted_209 != 0 || c.context.noted_210 != 0) &&
               (skill_.u8_at(82) & 0x80) == 0) {
        record(c).shown_entry = {c.unit.record_id(), 0, false};
        turn_to_user(c);
    }
    // 23.
    if (p_.act.user_result_word != 0 && p_.act.lead_target == nullptr) {
        // An existing lead target is kept. The new one is built from the unit now, after its
        // facing is settled and before step 24 can remove it.
        p_.act.lead_target = std::make_shared<act::unit_t>(c.unit);
    }
    // 24.
    const bool kept = p_.recorder.record_result(p_.act, &record(c), user(), &c.unit,
                                                p_.use.marker != nullptr, c.context.result_list);
    // record_result sets the defeat value tested here, so it has to run first. A record the
    // recorder keeps for itself skips the whole removal.
    if (!kept && record(c).state > 0) {
        if ((c.unit.side.foe & 0x02) != 0) {
            // Only the serial is stored, so the entry stays usable after the unit has left the
            // map.
            p_.recorder.defeat_record.push_back(c.unit.serial);
        }
        // The handle keeps the unit alive while its handler runs.
        const std::shared_ptr<unit::unit_t> held = c.unit.shared_unit();
        // The registered fall takes the unit out of the serial map; its cause
        // selects the defeat text the act shows.
        if (p_.fall && p_.fall(c.context)) {
            // The cause is read after the fall has run and is copied only when it registered
            // something. With no fall handler, or a false answer, the unit is just erased from the
            // map and the record's cause is left as it was.
            record(c).cause = c.context.defeat_cause;
        } else {
            p_.system.units.erase(c.unit.serial);
        }
        hand_over_defeated(p_.system, p_.act, user(), c.unit, record(c).state);
    }
}

void phase_runner_t::resolve(target_t& context) {
    if (context.unit == nullptr) {
        return;
    }
    // 1.
    p_.act.subjects.emplace_back(*context.unit);
    // The index is taken right after the append, while the new record is still the last one.
    current_t c{context, *context.unit, p_.act.subjects.size() - 1};
    // -1 stands for not turned yet; execute and turn_to_user both test it.
    record(c).after_direction = -1;
    // 2.
    if (p_.on_sanctuary) {
        // With the user on a sanctuary, every target whose footprint differs from the user's is
        // protected; otherwise only a target on a safe trap is. hit_state reads the byte next, so
        // it must be set before step 3.
        context.protected_byte = c.unit.footprint != user().footprint ? 1 : 0;
    } else {
        context.protected_byte = context.on_safe_trap() ? 1 : 0;
    }
    // 3.
    hit_state(c);
    // 4.
    log_lines(c);
    // 5.
    execute(c);
    // 6.
    if (record(c).hit() == hit_hard) {
        p_.act.outcome() = 3;
    }
    // 7.
    if (p_.user.repeat != 0) {
        // One target seen with repeat set is enough; no later step of the phase lowers the result
        // again.
        p_.result = 2;
    }
    // 8.
    if ((skill_.u8_at(82) & 0x02) != 0 && record(c).hit() < hit_hit && first_.kind() == 1) {
        bttext::message_t message = unit_message(text_miss, c.unit);
        message.set_skill(skill_.id());
        if (!message.text().empty()) {
            p_.act.add_show_log4(act::log_text_t(message.text()));
        }
    }
    // 9.
    if (c.applied && (skill_.u8_at(83) & 0x04) != 0) {
        if (auto* player = dynamic_cast<unit::player_unit_t*>(&user())) {
            player->marks.insert(c.unit.record_id());
        }
    }
    // 10.
    if (p_.use.marker != nullptr && context.keep_unspared == 0 &&
        std::all_of(p_.actions.begin(), p_.actions.end(),
                    [](const auto& action) { return (row_of(*action).u8_at(84) & 0x04) != 0; })) {
        // The actions have already run at this point, so this changes what the act records for the
        // target, not what was done to it. The outcome becomes 1 even if step 6 has just made it
        // 3.
        p_.act.outcome() = 1;
        record(c).hit() = hit_unaffected;
        record(c).spared = true;
    }
    // 11.
    c.plain = p_.use.item == nullptr && p_.use.marker == nullptr;
    c.reactive = c.plain && !p_.use.live;
    // 12.
    c.hostile =
        on_player_side(c.unit) != on_player_side(user()) && record(c).cell == record(c).to_cell;
    // 13 to 16: the first that queues ends them.
    (void)(counter(c) || player_reactions(c) || answer(c) || imitation(c));
    // 17 to 24.
    complete(c);
}

// ---- Steps 25 to 28.

void phase_runner_t::after_last() {
    unit::unit_t& u = user();
    // 25.
    if (u.has_passive(160) && u.side.ally != 0) {
        passive160_collector_t collector(p_.act, p_.user);
        // The other allies in serial order, so that replays match (no order
        // is prescribed).
        std::vector<state_t::unit_ptr> others;
        for (const auto& [serial, held] : p_.system.units) {
            if (held != nullptr && held.get() != &u && held->side.ally != 0) {
                others.push_back(held);
            }
        }
        for (const state_t::unit_ptr& other : others) {
            target_t* context = nullptr;
            // A unit that was already a target reuses its context, so its flags and results stay
            // together in one place.
            for (auto& target : p_.targets) {
                if (target != nullptr && target->unit == other.get()) {
                    context = target.get();
                    break;
                }
            }
            if (context == nullptr) {
                // The list owns its contexts through unique_ptr, so growing it moves the handles
                // and not the contexts. That keeps the plain pointers held by the collector valid.
                // The appended contexts are also seen by step 26.
                p_.targets.push_back(std::make_unique<target_t>(other));
                context = p_.targets.back().get();
            }
            collector.take(*context);
        }
        collector.strip_groups_kind160(
            least_target_class_test([](std::int32_t id) { return info::find_unitinf(id); }));
    }
    // 26.
    for (auto& action : p_.actions) {
        // Actions without this interface are skipped. The step runs once per action over the whole
        // list, before the user's refresh and result, so both can still take in what it changes.
        if (auto* global = dynamic_cast<has_global_after_compute_t*>(action.get())) {
            global->global_after_compute(p_.targets, p_.hit_mode);
        }
    }
    // 27.
    if (p_.user.refresh_byte != 0) {
        p_.user.refresh_byte = 0;
        push_actor_condition_so(p_.act, u, 0);
    }
    // 28.
    p_.recorder.record_result(p_.act, nullptr, u, nullptr, p_.use.marker != nullptr,
                              p_.user.result_list);
    // user_result_state is settled by the record_result call with a null record, so this test has
    // to follow it.
    if (p_.act.user_result_state == 2 && p_.act.lead_target != nullptr) {
        mark_lead_entry(p_.act);
    }
}

void phase_runner_t::run() {
    if (p_.user.unit == nullptr || p_.use.skill == nullptr) {
        return;
    }
    make_user_cells();
    // The contexts the passive-160 step appends after the last target are
    // not resolved.
    const std::size_t count = p_.targets.size();
    // The count is fixed before the loop, and the second bound stops it should the list have
    // become shorter meanwhile.
    for (std::size_t i = 0; i < count && i < p_.targets.size(); ++i) {
        if (p_.targets[i] != nullptr) {
            resolve(*p_.targets[i]);
        }
    }
    after_last();
}

}  // namespace

std::int32_t facing_towards_user(unit::unit_t& unit, unit::unit_t& user) {
    if (&unit == &user) {
        return -1;
    }
    const cell_rect_t a = unit.effective_footprint();
    const cell_rect_t b = user.effective_footprint();
    if (a != b) {
        const auto ca = stratum::rect_center(a);
        const auto cb = stratum::rect_center(b);
        // Differing footprints can share a centre, as with a small unit in the middle of a large
        // one. There is then no direction to take, and the user's own facing is used instead.
        if (ca.x != cb.x || ca.y != cb.y) {
            return dir8_of(horizontal_t<float>{cb.x - ca.x, cb.y - ca.y});
        }
    }
    if (user.dir < 0 || user.dir > 7) {
        return -1;
    }
    // Half a turn on eight directions: a user facing 6 gives (6 + 4) % 8 = 2.
    return (user.dir + 4) % 8;
}

void merge_special_cells(std::deque<std::int32_t>& memory, const std::vector<std::int32_t>& cells) {
    if (memory.empty()) {
        memory.assign(cells.begin(), cells.end());
    } else {
        // Going backwards leaves the first listed cell at the very front: memory {4, 7, 9} with
        // cells {9, 4} becomes {4, 7, 9} and then {9, 4, 7}.
        for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
            const auto found = std::find(memory.begin(), memory.end(), *it);
            if (found != memory.end()) {
                memory.erase(found);
                memory.push_front(*it);
            }
        }
    }
    // The cut drops the back, where the cells not touched lately have ended up. It also limits a
    // first fill: a footprint of 6 cells leaves its first 4.
    if (memory.size() > 4) {
        memory.resize(4);
    }
}

// The caller reads the outcome from the same structure afterwards: result and hit_mode are updated
// in place and the target list may have grown.
void run_target_phase(target_phase_t& phase) {
    phase_runner_t(phase).run();
}

}  // namespace tavrin::battle::logic
