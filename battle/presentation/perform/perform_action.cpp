/*
 * Builds the whole presentation of one act as a node tree, in numbered steps that share a
 * `performance_t`. The stage's focus node becomes the root of chain A, which carries the user's
 * motion, and a branch beside it becomes chain B, which takes most of the rest. The first steps
 * settle lists, motion records and the animation name; the timing is then filled from them, and
 * later steps hang their work at its moments. The order matters, since a step reads what earlier
 * ones stored. The performer's environment supplies counters, random state and the motion table,
 * and much is skipped when a pointer in it is null.
 */
#include "battle/presentation/perform/perform_action.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/log.h"
#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/warp_record.h"
#include "battle/presentation/motion/perform.h"
#include "battle/presentation/motion/sequences.h"
#include "battle/presentation/perform/perform_local.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/seed_block.h"
#include "battle/state/system.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::node_ptr;

constexpr std::int32_t kApproachMotion = 0x23000003;
constexpr std::int32_t kFlightMotion = 0x23000008;
constexpr std::int32_t kLeadVoiceMotion = 0x23000001;

// The chain key of step 2: a computer-controlled user's AI state names its
// chain while bit 0x40 of byte 69 of its row is set. The state's address
// folded to 32 bits is only compared for equality between consecutive acts
// of one pass; a fold of 0 (no chain) becomes 1.
std::int32_t chain_key_of(const user_t& user) {
    if (user.ai_record == nullptr || !row_bit(user.record, 69, 0x40))
        return 0;
    // The upper half of a 64-bit address is mixed into the lower: 0x00007f1234567890 folds to
    // 0x34560782.
    const auto address = reinterpret_cast<std::uintptr_t>(user.ai_record);
    const auto folded = static_cast<std::uint32_t>(address ^ (address >> 32));
    return folded != 0 ? static_cast<std::int32_t>(folded) : 1;
}

// A struck subject is never listed as supported as well, even with a supporter; one with
// `second_result` set can only be supported. The lists hold pointers into `action.subjects`, so
// that container must not be resized while they are in use. The motion lists and the special hit
// sound read them, so this must run before the timing step.
void fill_lists(action_t& action) {
    action.struck.clear();
    action.supported.clear();
    for (subject_t& subject : action.subjects) {
        if (!subject.second_result && subject.result_grade >= 2)
            action.struck.push_back(&subject);
        else if (subject.supporter_id != 0)
            action.supported.push_back(&subject);
    }
    action.build_defeats();
}

// Phase 6: the user when on the player side; else the player-side unit found
// last among the other snapshots and then the subjects; else the player as
// recorded at construction.
void choose_view(performance_t& p) {
    const action_t& a = p.action;
    if (p.user_is_player()) {
        p.view_id = a.user.id;
        // The view follows the rectangle where the unit ends, not where it starts.
        p.view_rect = grid_of(a.user.to_cell);
        return;
    }
    const pre_unit_t* found = nullptr;
    for (const auto& [id, other] : a.others)
        if (other.is_player())
            found = &other;
    for (const subject_t& subject : a.subjects)
        if (subject.is_player())
            found = &subject;
    if (found != nullptr) {
        p.view_id = found->id;
        p.view_rect = grid_of(found->to_cell);
        return;
    }
    p.view_id = a.player_id;
    // Reached only when no snapshot is on the player side; `player_cell_ref` must be set then.
    p.view_rect = grid_of(*a.player_cell_ref);
}

void show_user(performance_t& p) {
    user_t& user = p.action.user;
    if (user.ai_side) {
        p.second.root->push(
            p.facade.show_actor(user.id, p.token, tavrin::Interface::fade_timing_t::at_once(false),
                                tavrin::Interface::fade_timing_t::at_once(false), 0));
    }
    // Cleared as it is used, so the changed conditions are sent once and not again by a later act
    // with this user.
    if (user.passive_flag) {
        user.passive_flag = false;
        std::vector<tavrin::Interface::aura_t> removed;
        removed.reserve(user.scaled_passives.size());
        for (const user_t::scaled_t& s : user.scaled_passives)
            removed.push_back({s.value, s.m1, s.m2});
        p.second.root->push(p.facade.set_conditions(user.id, user.passive_values, removed));
    }
}

void turn_user(performance_t& p) {
    const user_t& user = p.action.user;
    if (!p.special) {
        p.second.root->push(p.facade.turn(user.id, static_cast<std::uint32_t>(user.direction),
                                          !p.user_is_player(), false));
    }
    // Independent of the turn above, so a special act can take this delay too.
    if (user.creator_flag && row_bit(user.record, 70, 0x08))
        p.delay(0.3);
}

void fill_timing(performance_t& p) {
    action_t& a = p.action;
    timing_t& t = p.timing;
    // Needs the motion name already chosen, because the animation's points are looked up by it.
    fill_base(t, user_motion_points(p.facade, a.user.id, a.motion_id, p.name));
    if (a.move_info != nullptr && p.approached)
        fill_approach(t, a.move_info->distance, a.move_info->speed);
    fill_result_clamp(t, a.options);
    // `move_info` can be read here because an approach record is only looked for when it is set.
    // An approached act prepares its main motion only for a nonzero count; without an approach,
    // any main motion is prepared.
    if (p.main != nullptr && (!p.approached || a.move_info->count != 0))
        prepare_parts(*p.main, p.stage, a, t);
    // Settling comes after the parts, so it takes in the changes they made to the timing.
    fill_settle(t, p.approached);
    // An act with neither record takes no serial and leaves the counter as it was.
    if ((p.main != nullptr || p.approach != nullptr) && p.env.globals != nullptr) {
        a.motion_serial =
            static_cast<std::int32_t>(next_motion_serial(p.env.globals->per_battle.motion_serial));
    }
}

void mark_units(performance_t& p) {
    const action_t& a = p.action;
    if (a.marked.empty())
        return;
    std::vector<tavrin::Interface::singly_target_t> targets;
    targets.reserve(a.marked.size());
    for (const auto& [id, rect] : a.marked)
        targets.push_back({id, grid_of(rect)});
    // One call covers all marked units, and the sound is chained after it, so it plays once
    // however many there are.
    p.at_b(p.timing.impact)
        ->push(p.facade.singly(80, grid_of(a.user.cell), targets))
        ->push(p.facade.se(u"ef228", 1.0f));
}

// Phase 17, on A's base.
void play_user_motion(performance_t& p) {
    const action_t& a = p.action;
    const timing_t& t = p.timing;
    const std::int32_t one_shot = a.result_grade >= 2 ? 1 : 0;
    // With a delay pose, the pose plays first and the real motion starts `pose.length` later: a
    // length of 0.4 puts it 0.4 after A's root. The last argument is then the pose's `play_length`
    // instead of `all_end`, and 0 in both cases when stepping.
    if (t.delay != nullptr) {
        const timing_t::delay_t& pose = *t.delay;
        p.first.root
            ->push(p.facade.play_animation(a.user.id, pose.motion, false, pose.mode, 0, {},
                                           pose.length))
            ->push(p.facade.wait_time(pose.length))
            ->push(p.facade.play_animation(a.user.id, p.name, false, p.mode, one_shot, {},
                                           t.stepping ? 0.0 : pose.play_length));
        return;
    }
    p.first.root->push(p.facade.play_animation(a.user.id, p.name, false, p.mode, one_shot, {},
                                               t.stepping ? 0.0 : t.all_end));
}

void lead_voice(performance_t& p) {
    const action_t& a = p.action;
    // The user's silence comes first; otherwise either an approach or this one motion id is
    // enough.
    if (a.user.silenced || !(p.approached || a.motion_id == kLeadVoiceMotion))
        return;
    p.at_b(p.timing.lead_start)->push(p.facade.show_result(a.user.record_id, 5, {}));
}

void extra_sequences(performance_t& p) {
    action_t& a = p.action;
    // Depends on `move_info` alone, so the move is shown even when no approach motion was found.
    if (a.move_info != nullptr)
        perform_move_sequence(*a.move_info, p.facade, p.holders(), p.timing, a.serial);
    if (a.scatter != nullptr) {
        // The act holds its scatter through the base type; a record of another type, or a missing
        // generator, skips the sequence without an error.
        const auto* record = dynamic_cast<const scatter_record_t*>(a.scatter.get());
        if (record != nullptr && p.env.random != nullptr) {
            perform_scatter_sequence(*record, p.facade, p.holders(), p.timing, a.serial,
                                     p.env.random->scatter);
        }
    }
    if (a.popups != nullptr) {
        // The rectangle is the user's starting one, so pop-ups stay there even if the user moves.
        // Bit 0x08 selects the later first pop-up.
        perform_popup_sequence(*a.popups, p.facade, p.holders(), a.user.cell,
                               (p.skill_byte(85) & 0x08) != 0);
    }
}

void show_snapshots(performance_t& p) {
    action_t& a = p.action;
    std::size_t yes = 0;
    std::size_t no = 0;
    for (subject_t& subject : a.subjects) {
        // Only the subjects are counted; the results for the user and the other units are ignored.
        // The miss voice needs both totals, so it comes after all snapshots.
        if (subject.show_at(p.facade, p.holders(), p.timing, a))
            ++yes;
        else
            ++no;
    }
    a.user.show_at(p.facade, p.holders(), p.timing, a);
    for (auto& [id, other] : a.others)
        other.show_at(p.facade, p.holders(), p.timing, a);
    speak_miss(p, yes, no);
}

}  // namespace

std::uint32_t next_motion_serial(std::uint32_t& counter) {
    // Zero is stepped over on wrap: 0xFFFFFFFF is followed by 1. A counter starting at 0 also
    // gives 1 first, so no act gets serial 0.
    if (++counter == 0)
        ++counter;
    return counter;
}

bool perform_env_of(const action_t& action, perform_env_t& env) {
    system_t* system = action.system != nullptr ? action.system->mode() : nullptr;
    // On failure `env` is left untouched. On success it points into the system, which must outlive
    // its use.
    if (system == nullptr || system->globals == nullptr)
        return false;
    env.globals = system->globals;
    env.random = &system->presentation_random;
    env.motions = &motion_table(system->globals->kept.motion_table);
    env.skip_enabled = system->skip_enabled();
    return true;
}

void perform_action(action_t& action, push_ptr& out, stage_t& stage, perform_env_t& env) {
    performance_t p(action, stage, env);
    user_t& user = action.user;

    // 1. The act token and the warp serial.
    p.token = std::make_shared<std::int32_t>(0);
    if (env.globals != nullptr) {
        // Counts warp acts in a row: three give 1, 2, 3, then an act without a warp resets the
        // counter and the next warp gets 1 again.
        std::uint32_t& warp_serial = env.globals->per_battle.warp_serial;
        if (action.warp != nullptr)
            action.warp->serial = static_cast<std::int32_t>(++warp_serial);
        else
            warp_serial = 0;
    }

    // 2. Focus, 3. holders: B's chain starts beside A's when N0 finishes.
    std::vector<gameid::UNIT_ID> targets;
    targets.reserve(action.subjects.size());
    for (const subject_t& subject : action.subjects)
        targets.push_back(subject.id);
    const node_ptr n0 =
        stage.focus_act(user.id, targets, chain_key_of(user), action.warp != nullptr);
    // Both holders start with no waits of their own; A sits on the focus node itself and B on a
    // branch of it.
    p.first = wait_holder_t{{}, &p.facade, n0};
    p.second = wait_holder_t{{}, &p.facade, tavrin::Interface::make_branch_node(n0)};

    // 4. Struck and supported lists, defeat entries.
    fill_lists(action);

    // 5. The main motion record.
    p.main = env.motions != nullptr ? find_motion(*env.motions, action.motion_id, user.record_id)
                                    : nullptr;
    p.special = action.motion_id == kSpecialMotion;

    // 6. View unit, 7. visibility, 8. camera framing.
    choose_view(p);
    show_user(p);
    frame_camera(p);

    // 9. Warp, 10. turn, 11. announcing single effects.
    stage.open_warp(p.second.root, user.id, action.warp);
    turn_user(p);
    announce_act(p);

    // 12. Approach record, 13. motion name and mode.
    if (action.move_info != nullptr && env.motions != nullptr) {
        // A special act keeps the special id whatever the move's flag says.
        const std::int32_t id =
            p.special ? kSpecialMotion
                      : (action.move_info->flag != 0 ? kFlightMotion : kApproachMotion);
        p.approach = find_motion(*env.motions, id, user.record_id);
    }
    // Set by the record being found, not by the act having a move. If the lookup fails, the name
    // falls back to the main motion's, and then to the fixed one.
    p.approached = p.approach != nullptr;
    if (p.approached)
        p.name = p.approach->name;
    else if (p.main != nullptr)
        p.name = p.main->name;
    else
        p.name = "ATTACK0";
    p.mode = (p.skill_byte(84) & 0x10) != 0 ? 4 : 3;

    // 14. Timing; 15. marked units; 16. the special lead sound.
    fill_timing(p);
    mark_units(p);
    if (p.special)
        p.at_b(p.timing.lead_start)->push(p.facade.se(u"ef014", 1.0f));

    // 17. The user's motion; 18. the motion parts (skipped when approached).
    play_user_motion(p);
    // An approach does not stop the walk over the parts; each part is still called, with `skip`
    // true, and acts on it itself.
    if (p.main != nullptr)
        perform_motion_parts(p.holders(), stage, action, p.timing, *p.main, p.approached);

    // 19. Closing camera; 20. lead voice; 21. reaction voices.
    close_act_camera(p);
    lead_voice(p);
    speak_reactions(p);

    // 22. Extra sequences; 23. snapshots; 24. miss voice (with 23).
    extra_sequences(p);
    show_snapshots(p);

    // 25. Suborders, in list order.
    for (const suborder_ptr& suborder : action.suborders)
        if (suborder != nullptr)
            suborder->perform(p.facade, p.holders(), &p.timing);

    // 26. Defeats; 27. warp release; 28, 29. guard, stops, closing waits.
    present_defeats(p);
    // Tests the stage's token, not the act's warp record, and waits until `all_end` so the release
    // follows the timed parts of the act.
    if (stage.warp_token != nullptr)
        stage.release_warp(p.at_b(p.timing.all_end));
    close_act(p);

    // 30.
    out = p.first.root;
}

}  // namespace tavrin::battle::act
