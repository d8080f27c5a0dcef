// The step and damage parts: the short lunge of the acting unit or the
// push-back of its targets, and how the targets take the blow (turns,
// damage motions, pile-ups, supporters, held poses).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <set>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/motion/parts.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::act {

namespace {

using tavrin::Interface::floor_point_t;
using tavrin::Interface::grid_cell_t;
using tavrin::Interface::step_final_t;

// The kind size of a unit row in cells across; a unit without a row counts
// as size 1 (mended: the row may be missing).
std::int32_t strike_kind_size(const info::unitinf_t* record) {
    return record != nullptr ? record->footprint() : 1;
}

floor_point_t strike_centre(const cell_rect& r) {
    const stratum::point_t p = stratum::rect_center(r);
    return {p.x, p.y};
}

grid_cell_t strike_cell(const cell_rect& r) {
    return {r.x0, r.y0};
}

// The moment a step's hold ends, before its delay.
double hold_anchor_moment(const timing_t& timing, std::int32_t anchor) {
    switch (anchor) {
        case 1:
            return timing.follow_gap + timing.impact;
        case 2:
            return timing.follow;
        case 3:
            return timing.result;
        default:
            return timing.all_end;
    }
}

bool step_counts_as_struck(const subject_t& s) {
    return !s.second_result && s.result_grade >= 2;
}

}  // namespace

void step_t::prepare(stage_t&, action_t&, double, timing_t& timing) const {
    timing.stepping = true;
}

// The step procedure for one unit: heights raised for large or flagged
// units, then a step toward a point or by a distance along `direction`,
// pushed on the first wait node.
push_ptr step_t::step_unit(const push_ptr& node, tavrin::Interface::interface_t& facade,
                           const pre_unit_t& u, std::int32_t direction, std::int32_t user_direction,
                           double hold, const std::shared_ptr<void>& completion,
                           const floor_point_t* target) const {
    float h_out = height;
    float h_back = back_height;
    const std::int32_t size = strike_kind_size(u.record);
    if (size > 1) {
        const float k = std::sqrt(static_cast<float>(size));
        h_out *= k;
        h_back *= k;
    } else if ((u.sides & ((1u << 2) | (1u << 3) | (1u << 10))) != 0) {
        const float k = std::sqrt(2.0f);
        h_out *= k;
        h_back *= k;
    }
    // The facade copies the records during the call.
    step_final_t final_record;
    const step_final_t* final_pointer = nullptr;
    if (u.position_record != nullptr) {
        final_record.point = {u.position_record->x, u.position_record->y};
        final_record.direction = u.position_record->direction;
        final_pointer = &final_record;
    }
    tavrin::Interface::node_ptr made;
    if (target != nullptr) {
        const floor_point_t c = strike_centre(u.to_cell);
        const floor_point_t destination{c.x + distance * (target->x - c.x),
                                        c.y + distance * (target->y - c.y)};
        made = facade.step(u.id, strike_cell(u.to_cell), direction, final_pointer, h_out, go_time,
                           hold, back_time, completion, &destination, h_back);
    } else {
        float d = distance;
        if (size > 1 && !fixed_distance) {
            d = std::copysign(std::fabs(d) + static_cast<float>(size) - 1.5f, distance);
            if ((user_direction & 1) != 0)
                d *= std::pow(2.0f, 0.33333334f);
        }
        made = facade.step(u.id, strike_cell(u.to_cell), direction, final_pointer, h_out, go_time,
                           hold, back_time, completion, d, h_back);
    }
    return node->push(std::move(made));
}

void step_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time,
                     timing_t& timing, const motion_t&, bool skip) const {
    if (skip || nodes.first == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const double until =
        std::min(hold_anchor_moment(timing, hold_anchor) + hold_delay, timing.all_end) - time;
    // NaN moments hold nothing, as a hold below 0 does.
    const double hold = until > 0.0 ? until : 0.0;
    const user_t& user = act.user;
    if (self) {
        step_unit(nodes.first, facade, user, user.direction, user.direction, hold, act.warp,
                  nullptr)
            ->push(facade.wait_time(0.1));
    }
    if (!struck && !supported && !others)
        return;
    floor_point_t aim;
    const floor_point_t* target = nullptr;
    if (toward_user) {
        aim = strike_centre(user.to_cell);
        target = &aim;
    }
    const std::int32_t direction =
        user.direction >= 0 && user.direction < 8 ? (user.direction + 4) % 8 : -1;
    const std::int32_t user_size = strike_kind_size(user.record);
    for (const subject_t& s : act.subjects) {
        const bool wanted = step_counts_as_struck(s) ? struck
                            : s.supporter_id != 0    ? supported
                                                     : others;
        if (!wanted)
            continue;
        floor_point_t moved = aim;
        const std::int32_t size = strike_kind_size(s.record);
        if (target != nullptr && size > user_size) {
            const float shift = static_cast<float>(size - user_size) * 0.5f;
            moved.x -= shift;
            moved.y -= shift;
        }
        step_unit(nodes.first, facade, s, direction, user.direction, hold, nullptr,
                  target != nullptr ? &moved : nullptr);
    }
}

namespace {

// The working values of one damage perform.
class damage_run_t {
public:
    damage_run_t(const damage_t& part, tavrin::Interface::interface_t& facade, action_t& act,
                 const push_ptr& node, double time, const timing_t& timing)
        : part_(part),
          facade_(facade),
          act_(act),
          node_(node),
          time_(time),
          timing_(timing),
          hold0_(std::max(timing.result - time, 0.5)),
          hold_(hold0_),
          held_pose_(std::make_shared<std::int32_t>(0)) {}

    // Fades in a unit that was hidden when its snapshot was taken, 0.25 s
    // before the impact. The show token lives until the fade-in has run.
    void reveal(const detail::pre_unit_t& u) {
        if (!u.is_hidden())
            return;
        if (show_token_ == nullptr)
            show_token_ = std::make_shared<std::int32_t>(0);
        using tavrin::Interface::fade_timing_t;
        node_->push(facade_.wait_time(timing_.impact - time_ - 0.25))
            ->push(tavrin::Interface::make_show_actor_callback(facade_.state(), u.id, show_token_,
                                                               fade_timing_t::at_once(false),
                                                               fade_timing_t::at_once(false), 0))
            ->push(facade_.callback(show_token_));
    }

    void react(const pre_unit_t& u, pre_subject_t& part, bool down, bool first, double offset,
               const push_ptr& at) {
        const std::int32_t mode = part_.mode;
        if ((mode & 2) != 0 && part.direction_index != -1)
            at->push(facade_.turn(u.id, static_cast<std::uint32_t>(part.direction_index)));
        if ((mode & 1) != 0 && (down || first)) {
            // Mended: taken in 64 bits, so a large variant cannot wrap.
            const std::int32_t m = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{11} + part_.variant, 11, 111));
            const double t =
                std::isnan(offset) ? hold0_ : std::max(offset + timing_.all_end, hold0_);
            if (u.id == act_.user.id) {
                at->push(facade_.play_motion(u.id, m))
                    ->push(facade_.wait_time(t))
                    ->push(tavrin::Interface::make_end_one_shot_callback(facade_.state(), u.id));
            } else if (!std::isnan(offset)) {
                at->push(facade_.play_motion(u.id, m, release_token(t), nullptr, !part.reacted));
            } else {
                at->push(facade_.play_motion(u.id, m, held_pose_, nullptr, !part.reacted));
            }
        }
        part.reacted = true;
        if (down && (mode & 8) == 0) {
            // The downed pose lasts as long as the actor.
            auto kept = std::make_shared<std::int32_t>(0);
            at->push(facade_.play_motion(u.id, 6, kept, nullptr, false));
            at->push(facade_.keep_with_actor(u.id, std::move(kept)));
        }
        reveal(u);
    }

    void struck_pass() {
        for (subject_t* s : act_.struck) {
            if (s->pile == nullptr) {
                const bool down =
                    s->state == 1 || (s->knockback != nullptr && s->knockback->state == 1);
                const bool first = !s->repeat || s->knockback != nullptr;
                react(*s, *s, down, first, s->result_offset, node_);
                continue;
            }
            std::set<gameid::UNIT_ID> downs;
            if (s->state == 1)
                downs.insert(s->id);
            const auto note = [&downs](const crash_record_t* r) {
                if (r != nullptr && r->state == 1)
                    downs.insert(r->unit);
            };
            note(s->knockback.get());
            for (const pileup_t* e = s->pile.get(); e != nullptr; e = e->pile.get()) {
                note(e->knockback.get());
                note(e->second.get());
            }
            if (crash_token_ == nullptr)
                crash_token_ = std::make_shared<std::int32_t>(0);
            react(*s, *s, downs.contains(s->id), true, s->result_offset, node_);
            for (pileup_t* e = s->pile.get(); e != nullptr; e = e->pile.get()) {
                hold_ = std::max(hold_, e->crash_delay + hold0_);
                const push_ptr hit = node_->push(facade_.wait_time(e->crash_delay + 1.0 / 15.0));
                react(*e, *e, downs.contains(e->id), true, 0.0, hit);
            }
        }
    }

    void supported_pass() {
        const std::int32_t mode = part_.mode;
        for (subject_t* s : act_.supported) {
            const std::int32_t dir = s->direction_index;
            if ((mode & 2) != 0 && dir != -1)
                node_->push(facade_.turn(s->id, static_cast<std::uint32_t>(dir)));
            if ((mode & 1) == 0)
                continue;
            const double t = (std::isnan(s->result_offset) ? timing_.result
                                                           : timing_.all_end + s->result_offset) -
                             timing_.impact;
            const double p = std::max(t, 0.625);
            const double q = std::max(t, 1.0);
            if (s->supporter_id == 0 || s->supporter_id == s->record_id) {
                node_->push(facade_.play_animation(s->id, "FIRE", false, 3, 1, nullptr, 0.0));
            } else {
                if (s->supporter_unit == 0)
                    show_satellite(*s, q);
                else
                    supporter_shot(*s, q);
                node_->push(facade_.wait_time(0.1))->push(facade_.se(u"ef228", 1.0f));
            }
            // The recoil, away from the blow.
            const std::int32_t away = dir >= 0 && dir < 8 ? (dir + 4) % 8 : -1;
            node_->push(
                facade_.step(s->id, strike_cell(s->to_cell), away, 0.0f, 0.1, p, 0.2, 0.3f));
        }
    }

    void releases() {
        if (crash_token_ != nullptr) {
            // Mended: the moments are taken relative to the part's time
            // before they meet hold0, so the release never comes later than
            // hold0 - 0.075.
            const double until =
                std::min(std::max(timing_.finish - 0.25, timing_.result) - time_, hold0_ - 0.075);
            node_->push(facade_.wait_time(until > 0.0 ? until : 0.0))
                ->push(facade_.callback(std::move(crash_token_)));
        }
        node_->push(facade_.wait_time(hold_))->push(facade_.callback(std::move(held_pose_)));
        for (auto& [at, token] : releases_)
            node_->push(facade_.wait_time(at))->push(facade_.callback(std::move(token)));
    }

private:
    // The token released `t` seconds after the part's time, made on first
    // use. Keyed by time: NaN counts as 0.0, as in the act's wait holders.
    std::shared_ptr<void> release_token(double t) {
        const double key = std::isnan(t) ? 0.0 : t;
        std::shared_ptr<void>& token = releases_[key];
        if (token == nullptr)
            token = std::make_shared<std::int32_t>(0);
        return token;
    }

    // The satellite portrait of an off-field supporter beside `s`: 1.5 units
    // along the blow's angle from its cell's world position, 0.25 back on
    // the depth axis.
    void show_satellite(const subject_t& s, double q) {
        const float angle =
            static_cast<float>(s.direction_index) * (2.0f * std::numbers::pi_v<float>) / 8.0f;
        D3DXVECTOR3 at = stratum::rect_center_position(s.cell);
        at.x += 1.5f * std::sin(angle);
        at.z += 1.5f * std::cos(angle) - 0.25f;
        node_->push(facade_.satellite(s.supporter_id, at, angle, "SUPPORT",
                                      tavrin::Interface::face_t{3, true}, q, 0.2, 0.3));
    }

    // The on-field supporter turns with the blow, fires and makes a shot
    // move toward `s`; the shot token is released at the end of that chain.
    void supporter_shot(const subject_t& s, double q) {
        const gameid::UNIT_ID who = s.supporter_unit;
        auto shot = std::make_shared<std::int32_t>(0);
        push_ptr chain = node_;
        if (s.direction_index != -1)
            chain = chain->push(facade_.turn(who, static_cast<std::uint32_t>(s.direction_index)));
        chain = chain->push(facade_.play_animation(who, "FIRE", false, 3, 1, shot, 0.0));
        // Where the supporter stands: the battle's unit, when it still is on
        // the field; without it the shot move is left out.
        const tavrin::battle::unit::unit_t* supporter = nullptr;
        if (act_.user.system != nullptr) {
            const auto found = act_.user.system->units.find(who);
            if (found != act_.user.system->units.end())
                supporter = found->second.get();
        }
        if (supporter != nullptr) {
            const floor_point_t from = strike_centre(supporter->footprint);
            const floor_point_t to = strike_centre(s.cell);
            const float dx = to.x - from.x;
            const float dy = to.y - from.y;
            // Grid south is world -Z: the angle of (dx, dy) is atan2(dx, -dy).
            const float angle = std::atan2(dx, -dy) - std::numbers::pi_v<float> / 2.0f;
            const float length = std::sqrt(dx * dx + dy * dy);
            chain = chain->push(
                facade_.step(who, from, angle, 0.0f, 0.1, q, 0.2, nullptr, length, 0.0f));
        }
        chain->push(facade_.callback(std::move(shot)));
    }

    const damage_t& part_;
    tavrin::Interface::interface_t& facade_;
    action_t& act_;
    const push_ptr& node_;
    double time_;
    const timing_t& timing_;
    double hold0_;
    double hold_;
    std::shared_ptr<void> held_pose_;
    std::shared_ptr<void> crash_token_;
    std::shared_ptr<void> show_token_;
    std::map<double, std::shared_ptr<void>> releases_;
};

}  // namespace

void damage_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time,
                       timing_t& timing, const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    damage_run_t run(*this, *stage.interface, act, nodes.second, time, timing);
    if (mode == 0) {
        for (const subject_t& s : act.subjects)
            run.reveal(s);
        return;
    }
    if (act.struck.empty() && act.supported.empty())
        return;
    run.struck_pass();
    run.supported_pass();
    run.releases();
}

}  // namespace tavrin::battle::act
