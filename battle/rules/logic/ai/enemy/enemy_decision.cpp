// The enemy decision: start, the step behaviours, the skill phase with its
// plans, the movement and the fallback to the skill use.

#include "battle/rules/logic/ai/enemy/enemy_decision.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/presentation/act/order.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/action/eligibility.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/ai/approach.h"
#include "battle/rules/logic/ai/decision_parking.h"
#include "battle/rules/logic/ai/guarded.h"
#include "battle/rules/logic/ai/skill/ai_score.h"
#include "battle/rules/logic/ai/step_behaviours.h"
#include "battle/rules/logic/ai/stepping.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/implement.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// Unit record bytes and bits the decision reads.
constexpr std::size_t enemy_decision_threat_byte = 70;
// In movement this bit makes the enemy check whether a party member's basic attack can reach it.
constexpr std::uint8_t enemy_decision_threat_bit = 0x10;
// In phase 2 this bit gives the scorer mode 3, as being of grade 2 does.
constexpr std::size_t enemy_decision_mode_byte = 74;
constexpr std::uint8_t enemy_decision_mode_bit = 0x20;
// Skill record byte 87 bit 0x40: the act may go ahead without targets.
constexpr std::size_t enemy_decision_no_target_byte = 87;
constexpr std::uint8_t enemy_decision_no_target_bit = 0x40;
// Passive kinds: the mode-1 state and the kept reason.
constexpr std::int32_t enemy_decision_kind_27 = 27;
// It also lengthens the rest after rest_turn from one turn to two in skill_phase.
constexpr std::int32_t enemy_decision_kind_28 = 28;
// The back step's act: first and last, the situation-2 mark.
constexpr std::uint8_t enemy_decision_act_flags = act_flag_first | act_flag_last;
constexpr std::int32_t enemy_decision_act_situation = 2;
// The battle-text group of the back step's line.
constexpr std::int32_t enemy_decision_text_group = 2;
// The side step around a touching target steps as in situation 2 (no
// wobble), avoiding objects, with movement mode 3.
constexpr std::int32_t enemy_decision_side_step_situation = 2;
// The chance of the corridor's chase.
constexpr double enemy_decision_half = 0.5;

std::int32_t enemy_decision_room_of(const stratum::implement_t* floor, const unit::unit_t& unit) {
    return room_of_cell(floor, unit.footprint.x0, unit.footprint.y0);
}

// A floor without an alert record counts as not alarmed.
bool enemy_decision_alarmed(const state_t& system) {
    return system.floor_settings.alert != nullptr && system.floor_settings.alert->level != 0;
}

bool enemy_decision_target_live(const bs_step_t& step) {
    return step.data != nullptr && !step.data->target.expired();
}

// The pickers also answer true for staying in place, so comparing the corner before and after is
// what tells a real step from a stay.
bool enemy_decision_moved(const unit::unit_t& unit, const h_rect_t<std::int32_t>& before) {
    return unit.footprint.x0 != before.x0 || unit.footprint.y0 != before.y0;
}

// One decision: the locals of the Part's data model and the steps.
class enemy_decision_t {
public:
    // Keeps references to the caller's objects and owns none of them, so it must not outlive the
    // decide_enemy call. The turn and the floor are read once and hold for the whole decision.
    enemy_decision_t(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                     unit::enemy_unit_t& unit, state_t& system, ai_t& ai, std::int32_t situation,
                     unit::unit_t* other, std::int32_t phase, bool may_act,
                     std::unique_ptr<parked_unit_t>& token, const enemy_scorer_t& scorer)
        : orders_(orders),
          action_out_(action_out),
          unit_(unit),
          system_(system),
          ai_(ai),
          situation_(situation),
          other_(other),
          phase_(phase),
          may_act_(may_act),
          token_(token),
          scorer_(scorer),
          floor_(floor_grid(system)),
          turn_(system.state().turn_pc) {}

    std::int32_t run(bool first_decision);

private:
    // ---- Steps.
    std::int32_t step_behaviours(bool& returned);
    std::int32_t skill_phase(bool& returned);
    std::int32_t movement();
    // Each answers -1 (moved / held), 0 (nothing) or the fallback's
    // result; `next` tells the movement where to go on.
    enum class next_t { corridor_or_room, fallback, done };
    next_t roam(std::int32_t& result);
    next_t corridor(std::int32_t& result);
    next_t room(std::int32_t& result);
    next_t entrances(std::int32_t& result);
    // The guarded approaches of the chase: to `other`, then to each
    // perceived target. True when they end the decision with -1.
    bool chase_approaches();
    std::int32_t fallback();

    // ---- Helpers.
    void perceive();
    bool keep_away();
    // Hands over targets_, which perceive fills; a call before perceive would work with an empty
    // list.
    void update_chase(std::int32_t room, std::int32_t mode, std::int32_t value) {
        chase_update_t{&unit_, &ai_, &targets_, sight_.radius, sight_.unlimited}(room, mode, value);
    }
    void noted() { note_plan(unit_, ai_, meddlers_, plan_noted_, turn_); }
    std::uint32_t skill_mode() const;
    std::int32_t call_score(const score_shot_t& shot);
    bool in_target_room(std::int32_t room) const;
    std::int32_t own_cell() const {
        return cell_index_of(floor_, unit_.footprint.x0, unit_.footprint.y0);
    }

    act::order_list_t& orders_;
    std::shared_ptr<act::action_t>& action_out_;
    unit::enemy_unit_t& unit_;
    state_t& system_;
    ai_t& ai_;
    const std::int32_t situation_;
    unit::unit_t* const other_;
    const std::int32_t phase_;
    const bool may_act_;
    std::unique_ptr<parked_unit_t>& token_;
    const enemy_scorer_t& scorer_;
    const stratum::implement_t* const floor_;
    const std::uint32_t turn_;

    unit::sight_t sight_{};
    // Set from enemy_may_chase at the start; the threat check in movement may still take it away.
    // While false the enemy keeps away or leaves instead of approaching.
    bool chase_ok_ = false;
    bool aware_ = false;
    bool sees_other_ = false;
    // True only when a party chain member was really seen. targets_ can hold the unseen other_
    // while this is false.
    bool perceived_ = false;
    // The room of the top-left cell, -1 outside rooms. perceive sets it, and it is not renewed
    // after a step.
    std::int32_t my_room_ = -1;
    std::vector<enemy_target_t> targets_;
    meddler_record_t meddlers_;
    bool plan_noted_ = false;
    // Asks fallback for a scorer call once movement has come to nothing.
    bool skill_wanted_ = false;
    // Set when skill_phase got as far as calling the scorer, whatever that call answered.
    bool skill_ran_ = false;
    // wait_count as it stood before this decision changed it; room decides by this older value.
    std::int32_t old_wait_ = 0;
};

std::uint32_t enemy_decision_t::skill_mode() const {
    const bool grade2 = (unit_.side.foe & unit::side_t::foe_grade2) != 0;
    const bool flagged = unit_.record != nullptr && (unit_.record->u8_at(enemy_decision_mode_byte) &
                                                     enemy_decision_mode_bit) != 0;
    // Both conditions are needed: a grade-2 enemy still gets 2 in phase 1, and an enemy with
    // neither mark gets 2 in phase 2.
    return phase_ == 2 && (grade2 || flagged) ? 3u : 2u;
}

std::int32_t enemy_decision_t::call_score(const score_shot_t& shot) {
    game_link_t* game = system_.game();
    // Without a game there is no dungeon record to build the relocation from, and 0 lets the
    // decision go on as if no act was found.
    if (game == nullptr) {
        return 0;
    }
    warpable_t relocation(game->dungeon2_for_change());
    return scorer_(orders_, action_out_, unit_, other_, situation_, relocation, sight_.unlimited,
                   &token_, skill_mode(), shot);
}

bool enemy_decision_t::in_target_room(std::int32_t room) const {
    // Room -1 is refused first. Targets outside rooms carry -1 too, so two units in different
    // corridors would otherwise count as sharing a room.
    return room != -1 && std::any_of(targets_.begin(), targets_.end(),
                                     [room](const enemy_target_t& t) { return t.room == room; });
}

// Fills the room, the target list and the awareness flags that the rest of movement reads, so it
// runs before any of them is used.
void enemy_decision_t::perceive() {
    my_room_ = enemy_decision_room_of(floor_, unit_);
    sees_other_ = other_ != nullptr && !other_->is_free_for_command() &&
                  enemy_sees(unit_, *other_, my_room_, sight_.radius, sight_.unlimited);
    std::vector<std::pair<std::uint32_t, enemy_target_t>> found;
    for (const auto& [key, entry] : system_.chain_map) {
        std::shared_ptr<unit::unit_t> listener = entry.lock();
        if (listener == nullptr || listener->is_free_for_command() ||
            !enemy_sees(unit_, *listener, my_room_, sight_.radius, sight_.unlimited)) {
            continue;
        }
        // The chain is searched by unit and not by key, so a unit entered under two keys becomes
        // one target.
        const bool listed = std::any_of(found.begin(), found.end(), [&](const auto& item) {
            return item.second.unit == listener;
        });
        if (!listed) {
            found.push_back(
                {listener->serial, {enemy_decision_room_of(floor_, *listener), listener}});
        }
    }
    // Ordered by room, then by serial.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Targets outside rooms come first, their room being -1. Serials 5 in room 2, 9 outside
        // and 3 in room 2 are taken in the order 9, 3, 5, whatever the chain's order.
        return a.second.room != b.second.room ? a.second.room < b.second.room : a.first < b.first;
    });
    targets_.clear();
    for (auto& item : found) {
        targets_.push_back(std::move(item.second));
    }
    // Must be read before other_ is added below, or an enemy that sees nobody would count as
    // having perceived someone.
    perceived_ = !targets_.empty();
    // With nobody seen, other_ still becomes the one target, so that the room test and the chase
    // update have something to work with.
    if (!perceived_ && other_ != nullptr) {
        targets_.push_back({enemy_decision_room_of(floor_, *other_), other_->shared_unit()});
    }
    aware_ = perceived_ || sees_other_;
}

// Flees from other_ and from each living chain member, seen or not. An other_ that is in the chain
// gives two equal points, which does not change the largest distance. With no points flee_points
// answers false.
bool enemy_decision_t::keep_away() {
    std::vector<stratum::point_t> points;
    if (other_ != nullptr) {
        points.push_back(stratum::rect_center(other_->footprint));
    }
    for (const auto& [key, entry] : system_.chain_map) {
        if (std::shared_ptr<unit::unit_t> member = entry.lock(); member != nullptr) {
            points.push_back(stratum::rect_center(member->footprint));
        }
    }
    return flee_points(orders_, unit_, situation_, points);
}

// Runs the stages in order until one ends the decision. The returned flag says that a stage ended
// it, apart from the value, because a plain 0 means go on to the next stage.
std::int32_t enemy_decision_t::run(bool first_decision) {
    sight_ = unit_.sight();
    chase_ok_ = enemy_may_chase(unit_);
    bool returned = false;
    // 2. The step behaviours, only with limited sight.
    if (!sight_.unlimited) {
        const std::int32_t acted = step_behaviours(returned);
        if (returned) {
            return acted;
        }
    }
    // 3. The skill phase.
    const std::int32_t used = skill_phase(returned);
    if (returned) {
        return used;
    }
    // 4. Movement, on the step's first decision only.
    if (!first_decision) {
        return fallback();
    }
    return movement();
}

// Readies the side step and the back step and carries out a back step at once. A fired side step
// is left for movement to take.
std::int32_t enemy_decision_t::step_behaviours(bool& returned) {
    side_step_t& side = ai_.side_step;
    if (side.enabled) {
        side.prepare(unit_);
    }
    // The side step can fire only in phase 1 of situation 1, the back step below in phase 1 of any
    // situation.
    if (side.data != nullptr && phase_ == 1 && situation_ == 1 && other_ != nullptr) {
        side.data->try_fire(side.stream_key, unit_, *other_);
    }
    back_step_t& back = ai_.back_step;
    if (back.enabled) {
        back.prepare(unit_);
    }
    // Unsigned: a stamp near the top wraps as the counter does.
    if (back.data != nullptr && phase_ == 1 && ai_.last_back_step + 2u < turn_ &&
        other_ != nullptr) {
        // After a back step on turn 10 the test reads 12 < turn, so turn 13 is the first on which
        // it can fire again.
        back.data->try_fire(back.stream_key, unit_, *other_);
    }
    const std::shared_ptr<unit::unit_t> t = back.take();
    // A target that does not touch the enemy gives up the back step, and the decision goes on to
    // the skill phase.
    if (t == nullptr || !footprints_adjacent(t->footprint, unit_.footprint)) {
        return 0;
    }
    const std::int32_t d = direction_away(unit_, *t);
    const info::skillinf_t* skill = info::find_skillinf(back_step_skill_id);
    if (d == -1 || skill == nullptr) {
        return 0;
    }
    // The act needs shared ownership of its user, so a unit without an owner makes no back step.
    std::shared_ptr<unit::unit_t> self = unit_.shared_unit();
    if (self == nullptr) {
        return 0;
    }
    // Four of the eight directions are a half turn: when the way out is 2 the enemy faces 6,
    // towards the target it backs away from.
    unit_.dir = stratum::turn_direction(d, 4);
    use_context_t use(*skill, 0, t, false);
    act_inputs_t in(orders_, action_out_, self, use);
    in.turned = true;
    in.act_flags = enemy_decision_act_flags;
    in.situation = enemy_decision_act_situation;
    in.no_target =
        (skill->u8_at(enemy_decision_no_target_byte) & enemy_decision_no_target_bit) != 0 ? 1 : 0;
    const std::int32_t result = execute_act(in);
    // Handled before the message and the turn stamp, so an act that did not happen is neither
    // announced nor counted as a back step.
    if (result == act_not_done) {
        return 0;
    }
    bttext::message_t message(std::u16string(
        bttext::wide_text(bttext::find(enemy_decision_text_group, back_step_text_key)).view()));
    replace_unit_tag(message, unit_);
    // An empty battle text leaves the log without a line, but the back step still counts.
    if (!message.text().empty()) {
        auto line = std::make_shared<act::log_t>(unit_.serial, 0);
        line->serial = system_.globals != nullptr ? system_.globals->kept.act_serial : 0;
        line->log_text = basic_string_t<char16_t>(message.text());
        orders_.push_back(std::move(line));
    }
    // Starts the waiting time tested above. Only a completed back step gets here.
    ai_.last_back_step = turn_;
    returned = true;
    return result;
}

// Tries a skill before any movement. When it passes without trying, skill_wanted_ settles whether
// fallback makes up for it after the movement.
std::int32_t enemy_decision_t::skill_phase(bool& returned) {
    if (!may_act_ || phase_ < 1 || !can_use_skills(unit_)) {
        return 0;
    }
    // The skips.
    if (situation_ == 2 && ai_.moved_b &&
        !unit_.any_passive(enemy_decision_kind_27,
                           [](const info::passiveinf_t& row) { return row.parameter(0) <= 0; })) {
        // In situation 2 an enemy with moved_b set sits out the phase, unless it has a kind-27
        // passive whose first parameter is 0 or less.
        return 0;
    }
    // A rest_turn of 0 means no rest. After a rest on turn 10, turn 11 is skipped, turn 12 as well
    // with a kind-28 passive, and turn 13 is free again.
    if (sight_.unlimited && ai_.rest_turn != 0 &&
        (turn_ == ai_.rest_turn + 1u ||
         (turn_ == ai_.rest_turn + 2u && unit_.has_passive(enemy_decision_kind_28)))) {
        return 0;
    }
    // A live step target goes before skills, and clearing skill_wanted_ keeps fallback from using
    // one after all.
    if (enemy_decision_target_live(ai_.side_step) || enemy_decision_target_live(ai_.back_step)) {
        skill_wanted_ = false;
        return 0;
    }
    // An enemy that may not chase moves first; the skill is put off to fallback, which runs when
    // no step ended the decision.
    if (!chase_ok_) {
        skill_wanted_ = true;
        return 0;
    }
    skill_ran_ = true;
    std::int32_t r = call_score(score_shot_t{-1, false, true, true});
    if (r != 0) {
        returned = true;
        return r;
    }
    // Plans are followed in phase 2 only; in phase 1 the plain call above was the whole attempt.
    if (phase_ != 2) {
        return 0;
    }
    // The plans: plan_a when it was made on this cell this turn, else a
    // plan_b older than this turn.
    const std::int32_t cell = own_cell();
    const plan_t* plan = nullptr;
    bool flag = false;
    // The cell is tested for being non-negative before the cast, which would otherwise turn -1
    // into a large index that a stored cell could match.
    if (ai_.plan_a.is_set() && cell >= 0 && ai_.plan_a.cell == static_cast<std::uint32_t>(cell) &&
        ai_.plan_a.turn == turn_) {
        plan = &ai_.plan_a;
        flag = true;
    } else if (ai_.plan_b.is_set() && turn_ > ai_.plan_b.turn) {
        plan = &ai_.plan_b;
        // A plan_b made on turn 7 gives true on turn 8 and false from turn 9 on. On turn 7 itself
        // it is not taken up at all.
        flag = turn_ == ai_.plan_b.turn + 1u;
    }
    if (plan == nullptr || system_.globals == nullptr) {
        return 0;
    }
    const score_shot_t shot{plan->direction, flag, false, true};
    {
        // The scope lives for this one scorer call; the braces around it end it before the result
        // is looked at.
        const treatment_ptr scope = enter_treatment_3(*system_.globals);
        r = call_score(shot);
    }
    if (r != 0) {
        returned = true;
    }
    return r;
}

bool enemy_decision_t::chase_approaches() {
    // During an alarm other_ is approached even unseen; without one it has to be seen.
    if (other_ != nullptr &&
        (sees_other_ || (enemy_decision_alarmed(system_) && !other_->is_free_for_command()))) {
        const std::int32_t r =
            approach_unit_guarded(orders_, unit_, situation_, false, false, sees_other_, my_room_,
                                  *other_, nullptr, &meddlers_);
        // A positive answer ends the decision at once. A negative one ends it only when the basic
        // attack already reaches other_; otherwise it is treated like 0, the plan is noted and the
        // perceived targets get their turn.
        if (r > 0) {
            return true;
        }
        const unit::basic_attack_t& attack = unit_.basic_attack();
        if (r < 0 && attack.record != nullptr &&
            basic_attack_reaches(unit_, *other_, attack.record)) {
            return true;
        }
        noted();
    }
    // Keeps out the case where targets_ holds nothing but an unseen other_.
    if (perceived_) {
        for (const enemy_target_t& target : targets_) {
            if (target.unit == nullptr) {
                continue;
            }
            const std::int32_t r =
                approach_guarded(orders_, unit_, situation_, false, false, true, my_room_,
                                 target.unit->footprint, nullptr, &meddlers_);
            // Unlike for other_, a negative answer is enough here, without a test of the attack's
            // reach. The targets are tried by room and serial, and the first with an answer wins.
            if (r != 0) {
                return true;
            }
            noted();
        }
    }
    return false;
}

std::int32_t enemy_decision_t::movement() {
    // 4.1 The carried reason.
    if (ai_.reason != 0) {
        // The reason lasts only as long as a kind-28 passive does. While it lasts the enemy does
        // not move and goes straight to fallback.
        if (!unit_.has_passive(enemy_decision_kind_28)) {
            ai_.reason = 0;
        }
        if (ai_.reason != 0) {
            return fallback();
        }
    }
    // 4.2 The movement test and the acting phase.
    if (!can_move(unit_)) {
        return fallback();
    }
    if (phase_ == 1) {
        // Phase 1 makes no movement. An enemy that may not chase gets 0 here, even though
        // skill_phase set skill_wanted_ for it.
        return chase_ok_ ? fallback() : 0;
    }
    // 4.3 Awareness.
    perceive();
    // Saved before the lines below overwrite it.
    old_wait_ = ai_.wait_count;
    if (aware_) {
        // Awareness refills the count to 2. In the decisions after sight is lost old_wait_ reads
        // 2, then 1, then 0, so room looks for the player's last cell during two of them.
        ai_.wait_count = 2;
    } else if (ai_.wait_count > 0) {
        --ai_.wait_count;
    } else {
        ai_.wait_count = 0;
    }
    std::int32_t result = 0;
    next_t next = next_t::done;
    // 4.4 Unlimited sight: a step ahead, then the corridor or the room.
    if (sight_.unlimited) {
        std::vector<neighbour_t> cells;
        if (my_room_ != -1) {
            // In a room the cell ahead is moved to the front and the others stay behind it in
            // shuffled order. Outside rooms the cell ahead is the only one tried.
            cells = shuffled_neighbours(unit_);
            std::stable_partition(cells.begin(), cells.end(),
                                  [dir = unit_.dir](const neighbour_t& n) { return n.dir == dir; });
        } else if (unit_.dir >= 0 && unit_.dir < 8) {
            // A facing outside 0..7 has no cell ahead (a record of -1 would
            // read as staying).
            cells.emplace_back(horizontal_t<std::int32_t>{unit_.footprint.x0, unit_.footprint.y0},
                               unit_.dir, floor_);
        }
        if (!cells.empty() && try_neighbours(orders_, unit_, situation_, 0, cells)) {
            update_chase(my_room_, 0, 2);
            return -1;
        }
        next = next_t::corridor_or_room;
    } else {
        // 4.5 The threat check.
        const bool alarmed = enemy_decision_alarmed(system_);
        // Without awareness or an alarm the threat check is left out, and chase_ok_ keeps the
        // value from the start of the decision.
        if (aware_ || alarmed) {
            if (unit_.record != nullptr && (unit_.record->u8_at(enemy_decision_threat_byte) &
                                            enemy_decision_threat_bit) != 0) {
                // Remembers who was tested, because a perceived target normally appears in the
                // chain as well.
                std::vector<std::shared_ptr<unit::unit_t>> examined;
                const auto examine = [&](const std::shared_ptr<unit::unit_t>& u) {
                    if (u == nullptr ||
                        std::find(examined.begin(), examined.end(), u) != examined.end()) {
                        return;
                    }
                    examined.push_back(u);
                    if (chase_ok_ &&
                        u->basic_attack().range_id == info::skillinf_t::default_basic_attack &&
                        basic_attack_reaches_opponent(*u, unit_)) {
                        // One party member with the default basic attack in reach is enough to
                        // turn the chase into a retreat. The test on chase_ok_ skips the reach
                        // check for the rest.
                        chase_ok_ = false;
                    }
                };
                if (perceived_) {
                    for (const enemy_target_t& target : targets_) {
                        examine(target.unit);
                    }
                }
                std::vector<std::shared_ptr<unit::unit_t>> listeners;
                // Takes the whole chain, so an unseen member can also end the chase. Expired
                // entries give null, which examine drops.
                for (const auto& [key, entry] : system_.chain_map) {
                    listeners.push_back(entry.lock());
                }
                for (const auto& u : listeners) {
                    examine(u);
                }
            }
            if (chase_ok_) {
                ai_.search_count = 0;
            } else {
                if (ai_.search_count > 0) {
                    --ai_.search_count;
                }
                // Keeps the count positive so that the chase block below is entered and keep_away
                // runs. An alarm without awareness still sets it to 0.
                ai_.chase_count = std::max(ai_.chase_count, 2);
                if (my_room_ != -1 && other_ != nullptr) {
                    const h_rect_t<std::int32_t> before = unit_.footprint;
                    // Staying also answers true, so the decision ends here only when the corner
                    // changed; otherwise keep_away gets its chance below.
                    if (escape_by_entrance(orders_, unit_, situation_, my_room_, *other_) &&
                        enemy_decision_moved(unit_, before)) {
                        return -1;
                    }
                }
            }
        }
        // 4.6 The chase counter.
        if (alarmed) {
            if (aware_) {
                const std::int64_t magnitude =
                    std::llabs(static_cast<std::int64_t>(ai_.chase_count));
                // The magnitude was taken in 64 bits because that of the smallest int32 does not
                // fit in 32. A count of -3 becomes 3, 0 becomes 1, and the smallest int32 becomes
                // the largest.
                ai_.chase_count = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                    magnitude, 1, std::numeric_limits<std::int32_t>::max()));
            } else {
                ai_.chase_count = 0;
            }
        } else if (ai_.chase_count == 0 && ai_.wander_count == 0) {
            update_chase(my_room_, aware_ ? 1 : -1, 1);
        } else if (ai_.alerted && aware_) {
            update_chase(my_room_, 1, 1);
        } else if (chase_ok_ && ai_.chase_count < 3) {
            // targets_ may hold an other_ that is not seen, so sharing its room starts the longer
            // chase even without awareness.
            if (in_target_room(my_room_) && !sight_.unlimited) {
                ai_.chase_count = chase_in_target_room;
            } else if (aware_) {
                ai_.chase_count = 1;
            }
        }
        // The mark has had its effect above and counts for one decision.
        ai_.alerted = false;
        // 4.7 Chasing.
        next = next_t::fallback;
        bool roam_next = true;
        if (ai_.chase_count > 0) {
            // Each decision that gets here uses up one step of the chase, whichever branch
            // follows.
            --ai_.chase_count;
            if (!chase_ok_) {
                if (keep_away()) {
                    return -1;
                }
            } else if (const std::shared_ptr<unit::unit_t> t = ai_.side_step.take(); t != nullptr) {
                if (footprints_adjacent(t->footprint, unit_.footprint)) {
                    std::vector<neighbour_t> cells;
                    for (const neighbour_t& n : shuffled_neighbours(unit_)) {
                        const stratum::cell_pos_t offset = stratum::direction_offset(n.dir);
                        h_rect_t<std::int32_t> moved = unit_.footprint;
                        moved.x0 += offset.x;
                        moved.x1 += offset.x;
                        moved.y0 += offset.y;
                        moved.y1 += offset.y;
                        // Keeps the neighbours from which the moved footprint still touches the
                        // target, so the enemy goes around it instead of away.
                        if (footprints_adjacent(t->footprint, moved)) {
                            cells.push_back(n);
                        }
                    }
                    if (try_steps(orders_, unit_, enemy_decision_side_step_situation, 1, cells,
                                  3) != 0) {
                        // The passive group comes only after a step that succeeded, and only in
                        // situation 1; an unknown group id is passed over.
                        if (situation_ == 1) {
                            if (const info::conditioninf_t* group =
                                    info::find_conditioninf(side_step_group_id);
                                group != nullptr) {
                                unit_.add_passive_group(group, 1.0);
                            }
                        }
                        update_chase(my_room_, 0, 2);
                        return -1;
                    }
                }
                // The side step could not be made. A second scorer call is asked for only if
                // skill_phase already made one and neither step behaviour has a live target.
                skill_wanted_ = skill_ran_ && !enemy_decision_target_live(ai_.side_step) &&
                                !enemy_decision_target_live(ai_.back_step);
                ai_.wander_count = 0;
                roam_next = false;
                next = next_t::corridor_or_room;
            } else {
                if (chase_approaches()) {
                    return -1;
                }
                // Outside situation 1 an enemy with a plan_b waits in place for it instead of
                // roaming off.
                if (situation_ != 1 && ai_.plan_b.is_set()) {
                    return 0;
                }
            }
        }
        // 4.8 Roaming a room.
        if (roam_next) {
            next = roam(result);
            if (next == next_t::done) {
                return result;
            }
        }
    }
    if (next == next_t::corridor_or_room) {
        // Both functions rely on the room found by perceive. Either ends the decision with a
        // result of -1 or leaves it to fallback.
        next = my_room_ == -1 ? corridor(result) : room(result);
        if (next == next_t::done) {
            return result;
        }
    }
    return fallback();
}

// Walks a circuit inside the room: it decides whether one starts, keeps or draws a goal cell, and
// makes one step towards it. Without a step the room behaviour goes on.
enemy_decision_t::next_t enemy_decision_t::roam(std::int32_t& result) {
    if (my_room_ == -1 || enemy_decision_alarmed(system_) || floor_ == nullptr) {
        ai_.wander_count = 0;
        return next_t::corridor_or_room;
    }
    const std::vector<std::int32_t> doors = entrance_cells(system_, my_room_);
    const cell_list_t& recent = ai_.recent_cells;
    // A room without entrances on the floor cannot be left through one, so a circuit starts as
    // soon as none is running.
    bool start = ai_.wander_count == 0 && doors.empty();
    if (!start && recent.size() >= 2) {
        const std::int32_t newest = floor_->room_index_of(recent[0]);
        // If the newest recent cell lies in this room, the one before it is looked at. A corridor
        // cell there gives -1 and means the enemy has just come in, which starts a new circuit
        // even while one is running.
        const std::int32_t looked = newest == my_room_ ? floor_->room_index_of(recent[1]) : newest;
        start = looked == -1;
    }
    if (!start) {
        // An enemy without any recorded cells starts a circuit too.
        start = ai_.wander_count == 0 && recent.empty();
    }
    if (start) {
        ai_.wander_count = draw_circuit_length(unit_, ai_);
    }
    std::uint32_t goal = no_cell;
    if (ai_.wander_count != 0) {
        if (ai_.entry_target != no_cell) {
            const std::int32_t target = static_cast<std::int32_t>(ai_.entry_target);
            const bool on_floor =
                ai_.entry_target < static_cast<std::uint32_t>(floor_->cell_count());
            const stratum::cell_pos_t at{on_floor ? target % floor_->width() : -1,
                                         on_floor ? target / floor_->width() : -1};
            // The floor test comes first, so the room lookup and the distance never see a cell
            // beyond the floor. A goal within distance 1 of the footprint counts as reached and is
            // dropped.
            if (!on_floor || floor_->room_index_of(target) != my_room_ ||
                point_footprint_distance(unit_.footprint, at) <= 1) {
                ai_.entry_target = no_cell;
            }
        }
        if (ai_.entry_target == no_cell) {
            ai_.entry_target = draw_circuit_goal(unit_, ai_, *floor_, my_room_);
        }
        // Copied before the counter runs out below, where entry_target is cleared; the last step
        // of a circuit still has its goal this way.
        goal = ai_.entry_target;
        // The count may have either sign and moves towards 0: 3 becomes 2 and -3 becomes -2.
        ai_.wander_count += ai_.wander_count > 0 ? -1 : 1;
        if (ai_.wander_count == 0) {
            ai_.entrance_steps = 0;
            ai_.entry_target = no_cell;
            // The end of a circuit also forgets the entries, so the next choice of an entrance is
            // a plain draw when no goal is set.
            ai_.recent_entries.clear();
        }
        if (goal != no_cell) {
            const std::int32_t width = floor_->width();
            const horizontal_t<std::int32_t> cell{static_cast<std::int32_t>(goal % width),
                                                  static_cast<std::int32_t>(goal / width)};
            const plan_t kept = ai_.plan_b;
            const h_rect_t<std::int32_t> before = unit_.footprint;
            if (approach_cell(orders_, unit_, situation_, false, 0, cell)) {
                if (enemy_decision_moved(unit_, before)) {
                    update_chase(my_room_, 0, 2);
                    ++ai_.entrance_steps;
                    result = -1;
                    return next_t::done;
                }
                // The enemy kept its cell: its plan stays.
                ai_.plan_b = kept;
            }
        }
    }
    if (ai_.wander_count == 0) {
        update_chase(my_room_, 0, 2);
    }
    return next_t::corridor_or_room;
}

enemy_decision_t::next_t enemy_decision_t::corridor(std::int32_t& result) {
    // The answer 1 is a step made and ends the decision, -1 ends the movement without one, and 0
    // goes on to the chase or flight below.
    const std::int32_t trail = step_off_trail(orders_, unit_, situation_);
    if (trail == 1) {
        update_chase(my_room_, 0, 2);
        result = -1;
        return next_t::done;
    }
    if (trail == -1) {
        return next_t::fallback;
    }
    // The chance is drawn only for an enemy that may chase. When the draw fails it takes the same
    // branch as one that may not, and keeps away.
    if (chase_ok_ && tavrin::chance(ai_.stream[0], enemy_decision_half)) {
        if (other_ != nullptr &&
            approach_unit_guarded(orders_, unit_, situation_, true, false, aware_, -1, *other_,
                                  nullptr, &meddlers_) != 0) {
            result = -1;
            return next_t::done;
        }
        noted();
    } else if (keep_away()) {
        result = -1;
        return next_t::done;
    }
    return next_t::fallback;
}

// Approaches during an alarm; otherwise it heads for an entrance, by preference the one matching
// the player's last cell.
enemy_decision_t::next_t enemy_decision_t::room(std::int32_t& result) {
    if (!chase_ok_) {
        return entrances(result);
    }
    if (enemy_decision_alarmed(system_)) {
        if (chase_approaches()) {
            result = -1;
            return next_t::done;
        }
        return next_t::fallback;
    }
    auto* player = dynamic_cast<unit::player_unit_t*>(other_);
    // A null or non-player other_ gives a null player from the cast and skips this.
    if (old_wait_ > 0 && player != nullptr) {
        if (const pc_t* pc = pc_of(*player); pc != nullptr) {
            const std::vector<std::int32_t> doors = entrance_cells(system_, my_room_);
            const std::uint32_t last = pc->last_cell;
            // The last cell counts only when it is an entrance of this very room. As entry_target
            // it then passes the check in choose_entrance_cell, which takes it without a draw.
            if (std::binary_search(doors.begin(), doors.end(), static_cast<std::int32_t>(last)) &&
                last != ai_.entry_target) {
                ai_.entry_target = last;
            }
        }
    }
    return entrances(result);
}

// Heads for a doorway and, every entrance_step_limit calls counted in entrance_steps, clears out
// what is remembered about entrances.
enemy_decision_t::next_t enemy_decision_t::entrances(std::int32_t& result) {
    ++ai_.entrance_steps;
    if (ai_.entrance_steps >= entrance_step_limit) {
        ai_.entrance_steps = 0;
        const std::vector<std::int32_t> doors = entrance_cells(system_, my_room_);
        // A goal that is no entrance of this room is dropped. The binary search relies on the
        // ascending order of the doorways.
        if (ai_.entry_target != no_cell &&
            !std::binary_search(doors.begin(), doors.end(),
                                static_cast<std::int32_t>(ai_.entry_target))) {
            ai_.entry_target = no_cell;
        }
        if (ai_.entry_target == no_cell) {
            // Without a goal, the entries that belong to this room are kept in their order,
            // because choose_entrance_cell reads age from the position.
            cell_list_t kept;
            for (const std::int32_t cell : ai_.recent_entries) {
                if (std::binary_search(doors.begin(), doors.end(), cell)) {
                    kept.push_back(cell);
                }
            }
            ai_.recent_entries = std::move(kept);
        } else {
            // With a valid goal the history is not needed, since the goal is taken before any ages
            // are compared.
            ai_.recent_entries.clear();
        }
    }
    const h_rect_t<std::int32_t> before = unit_.footprint;
    // Staying also answers true, so the corner is compared before the decision may end with -1.
    if (head_for_entrance(orders_, unit_, situation_, my_room_) &&
        enemy_decision_moved(unit_, before)) {
        update_chase(my_room_, 0, 2);
        result = -1;
        return next_t::done;
    }
    return next_t::fallback;
}

// The last resort when no step ended the decision. It repeats the plain call of skill_phase, and
// only if that was put off or a failed side step asked for it.
std::int32_t enemy_decision_t::fallback() {
    if (!skill_wanted_) {
        return 0;
    }
    return call_score(score_shot_t{-1, false, true, true});
}

}  // namespace

std::int32_t decide_enemy(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                          unit::enemy_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                          std::int32_t phase, bool may_act, bool first_decision,
                          const enemy_scorer_t& scorer) {
    // The token is the first local: it is released last, whatever path
    // the decision ends on.
    std::unique_ptr<parked_unit_t> token;
    // Done before anything reads the footprint, so sight, room and distances are all taken from
    // the reserved cell.
    park_at_reserved_cell(token, unit);
    // A parked enemy counts as not on its first decision, which keeps run from moving it; it can
    // still use skills.
    first_decision = first_decision && token == nullptr;
    // Returning here still puts a parked unit back, through the token's destructor.
    if (unit.system == nullptr || !scorer) {
        return 0;
    }
    ai_t* ai = ai_of(unit);
    if (ai == nullptr) {
        return 0;
    }
    enemy_decision_t decision(orders, action_out, unit, *unit.system, *ai, situation, other, phase,
                              may_act, token, scorer);
    return decision.run(first_decision);
}

std::int32_t think_enemy(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                         unit::enemy_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                         std::int32_t phase, bool may_act, bool first_decision) {
    // Made once and shared by later calls, which it allows because it captures nothing.
    // decide_enemy takes the scorer as an argument, so the decision can also run with a different
    // one.
    static const enemy_scorer_t skill_use =
        [](act::order_list_t& o, std::shared_ptr<act::action_t>& out, unit::unit_t& u,
           unit::unit_t* second, std::int32_t s, warpable_t& relocation, bool unlimited,
           std::unique_ptr<parked_unit_t>* token, std::uint32_t mode, const score_options_t& shot) {
            return score(o, out, u, second, s, relocation, unlimited, token, mode, shot);
        };
    return decide_enemy(orders, action_out, unit, situation, other, phase, may_act, first_decision,
                        skill_use);
}

}  // namespace tavrin::battle::logic
