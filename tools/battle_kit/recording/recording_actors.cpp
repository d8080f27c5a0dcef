/*
 * Stands in for the actors port by writing down what it is asked and answering with nodes that
 * take a plausible time. An operation formats its call once, writes a build line through moment,
 * span or watch, and receives a node that writes the same text again when it starts. A small
 * registry of fake actors backs this: nodes add, remove or move actors when they start, while
 * motion lengths and run distances are read from it when the node is built. Build order and start
 * order therefore both matter to the result.
 */
#include "tools/battle_kit/recording/recording_actors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "battle/presentation/interface/motion_table.h"
#include "tools/battle_kit/recording/call_text.h"
#include "tools/battle_kit/recording/fake_actor.h"

namespace battle_kit {

// The build line is written at once, even if the node is never started. Node and line share one
// text, so the two can be matched in the trace.
node_ptr recording_actors_t::moment(const std::string& call, std::vector<unit_t> units,
                                    std::function<void()> effect) {
    recorder_.built(call);
    return nodes_.moment(call, std::move(units), std::move(effect));
}

// A length that is not above 0 still gets its build line, but nodes_ then answers with a moment,
// which has no end line.
node_ptr recording_actors_t::span(const std::string& call, std::vector<unit_t> units,
                                  double seconds) {
    recorder_.built(call);
    return nodes_.span(call, std::move(units), seconds);
}

node_ptr recording_actors_t::watch(const std::string& call, std::vector<unit_t> units,
                                   weak_handle watched) {
    recorder_.built(call);
    return nodes_.watch(call, std::move(units), std::move(watched));
}

// ---------------------------------------------------------------- registry

std::shared_ptr<actor_t> recording_actors_t::add_actor(const std::shared_ptr<actor_init_t>& init) {
    // A null init, or one of another type, yields a null record and is turned away like unit 0: no
    // actor, no line.
    auto record = std::dynamic_pointer_cast<const unit_actor_init_t>(
        std::shared_ptr<const actor_init_t>(init));
    if (!record || record->unit == 0)
        return nullptr;
    auto actor = std::make_shared<fake_actor_t>(record);
    // A second actor for the same unit replaces the first in the registry; whoever still holds the
    // old pointer keeps that object.
    actors_[record->unit] = actor;
    recorder_.note(
        call_text("add_actor", record->unit, record->cell, record->direction, record->actor_id));
    return actor;
}

void recording_actors_t::remove_actor(unit_t unit) {
    // Writes a line just when something was removed, so removing a unit twice leaves one line.
    if (actors_.erase(unit) != 0)
        recorder_.note(call_text("remove_actor", unit));
}

std::shared_ptr<actor_t> recording_actors_t::find_actor(unit_t unit) {
    const auto it = actors_.find(unit);
    return it == actors_.end() ? nullptr : it->second;
}

std::function<void(D3DXVECTOR3&)> recording_actors_t::locater(unit_t unit, std::int32_t index) {
    // Noted before the actor is looked up, so a request for an absent actor shows in the trace
    // too.
    recorder_.note(call_text("locater", unit, index));
    if (!find_actor(unit))
        return {};
    // Copied into the function, so it keeps giving this point after the recorder's value changes
    // and does not need the port to be alive.
    const std::array<float, 3> point = recorder_.attachment_point;
    return [point](D3DXVECTOR3& out) { out = D3DXVECTOR3{point[0], point[1], point[2]}; };
}

void recording_actors_t::preload(std::int32_t actor_id) {
    recorder_.note(call_text("preload", actor_id));
}

void recording_actors_t::preload_all(const std::vector<std::int32_t>& actor_ids) {
    recorder_.note(call_text("preload_all", actor_ids));
}

// A missing actor and an unlisted name both give 0, which makes a span built from it end as a
// moment. With an actor present, "CAST" gives 1.25 under the default table.
double recording_actors_t::motion_time(unit_t unit, const tavrin::basic_string_t<char>& name) {
    if (!find_actor(unit))
        return 0.0;
    const auto it = recorder_.animation_seconds.find(std::string(name.c_str()));
    return it == recorder_.animation_seconds.end() ? 0.0 : it->second;
}

motion_points_t recording_actors_t::motion_points(unit_t unit,
                                                  const tavrin::basic_string_t<char>& name) {
    if (!find_actor(unit))
        return {};
    const auto it = recorder_.motion_points.find(std::string(name.c_str()));
    return it == recorder_.motion_points.end() ? motion_points_t{} : it->second;
}

// ---------------------------------------------------------------- making and changing actors

node_ptr recording_actors_t::create_actor(const std::shared_ptr<actor_init_t>& init) {
    // Leaves before anything is recorded, so a refused creation shows no build line and the caller
    // gets a null node.
    if (refuse_actors) {
        return nullptr;
    }
    // An init of another type is recorded as unit 0 and bound to no unit; its effect then adds
    // nothing, because add_actor turns it away.
    const auto* record = dynamic_cast<const unit_actor_init_t*>(init.get());
    const unit_t unit = record ? record->unit : 0;
    // The actor appears when the node starts, not when it is built, so find_actor returns null in
    // between. The effect captures this port, which must still exist when the node starts. The
    // trace shows the build line, the start line and then the add_actor line.
    return moment(call_text("create_actor", unit), {unit}, [this, init] { add_actor(init); });
}

node_ptr recording_actors_t::attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) {
    return moment(call_text("attach_model", unit, slot, actor_id), {unit});
}

node_ptr recording_actors_t::erase_actor(unit_t unit) {
    // The actor stays findable until this node starts. If it is gone by then, the remove_actor
    // line is missing but the erase_actor lines remain.
    return moment(call_text("erase_actor", unit), {unit}, [this, unit] { remove_actor(unit); });
}

node_ptr recording_actors_t::dead(unit_t unit, bool at_once) {
    // Leaves the actor in the registry; erase_actor is the operation that takes it out.
    return moment(call_text("dead", unit, at_once), {unit});
}

node_ptr recording_actors_t::hold_actor(unit_t unit, weak_handle token) {
    // The text tells whether the token was alive at the time of building, and the start line
    // repeats that even if the token has died since.
    return moment(call_text("hold_actor", unit, token), {unit});
}

node_ptr recording_actors_t::keep_with_actor(unit_t unit, shared_handle kept) {
    // The node holds its own copy of the handle from building on and gives the actor another when
    // it starts. Without an actor, that copy goes when the node does.
    return moment(call_text("keep_with_actor", unit, kept), {unit}, [this, unit, kept] {
        if (const auto actor = find_actor(unit))
            actor->kept_handles.push_back(kept);
    });
}

node_ptr recording_actors_t::set_conditions(unit_t unit, std::vector<std::int32_t> images,
                                            std::vector<aura_t> auras) {
    return moment(call_text("set_conditions", unit, images, auras), {unit});
}

node_ptr recording_actors_t::set_passive(unit_t unit, std::int32_t passive, bool on, bool at_once) {
    return moment(call_text("set_passive", unit, passive, on, at_once), {unit});
}

node_ptr recording_actors_t::set_footer(unit_t unit, tavrin::basic_string_t<char16_t> text) {
    return moment(call_text("set_footer", unit, text), {unit});
}

node_ptr recording_actors_t::set_footer_gauge(unit_t unit, tavrin::basic_string_t<char16_t> text,
                                              std::int32_t highlight, double maximum,
                                              double value) {
    return moment(call_text("set_footer_gauge", unit, text, highlight, maximum, value), {unit});
}

node_ptr recording_actors_t::animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum,
                                               double value) {
    return moment(call_text("animate_footer_hp", unit, highlight, maximum, value), {unit});
}

node_ptr recording_actors_t::alpha(unit_t unit, double to, double end, double rise, double fall) {
    // Lasts until `end`; rise and fall appear in the text but do not change the length.
    return span(call_text("alpha", unit, to, end, rise, fall), {unit}, end);
}

node_ptr recording_actors_t::set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) {
    return moment(call_text("set_actor_key", unit, key, on, restart), {unit});
}

node_ptr recording_actors_t::pause_bogey(unit_t unit, weak_handle watched) {
    // Stored when the node is built, so the list follows the order of the calls and not the order
    // in which nodes start.
    recorder_.pause_tokens.push_back(watched);
    return moment(call_text("pause_bogey", unit, watched), {unit});
}

node_ptr recording_actors_t::place_puppet(unit_t unit, bool beside, floor_point_t point) {
    return moment(call_text("place_puppet", unit, beside, point), {unit});
}

node_ptr recording_actors_t::place_actor(unit_t unit, grid_cell_t cell) {
    // The cell changes when the node starts. A run built before that is still measured from the
    // old cell.
    return moment(call_text("place_actor", unit, cell), {unit}, [this, unit, cell] {
        if (auto actor = std::dynamic_pointer_cast<fake_actor_t>(find_actor(unit)))
            actor->cell = cell;
    });
}

node_ptr recording_actors_t::swap(unit_t first, unit_t second, floor_point_t point,
                                  weak_handle watched, double duration) {
    // Bound to both units, so runs_for answers true for either one while the swap lasts.
    return span(call_text("swap", first, second, point, watched, duration), {first, second},
                duration);
}

node_ptr recording_actors_t::swap_one(unit_t unit, bool reveal, floor_point_t point,
                                      weak_handle watched, double duration) {
    return span(call_text("swap_one", unit, reveal, point, watched, duration), {unit}, duration);
}

node_ptr recording_actors_t::set_markers(unit_set units) {
    // The units show in the text, but the node is bound to none of them.
    return moment(call_text("set_markers", units), {});
}

node_ptr recording_actors_t::reset_markers(unit_set units) {
    return moment(call_text("reset_markers", units), {});
}

node_ptr recording_actors_t::refresh_markers(std::int32_t tag, bool flag) {
    return moment(call_text("refresh_markers", tag, flag), {});
}

node_ptr recording_actors_t::hide_on_radar(unit_t unit, shared_handle completion) {
    // The completion is written as text and stored nowhere, so this call's copy of the handle is
    // released on return and not when the node ends.
    return moment(call_text("hide_on_radar", unit, completion), {unit});
}

node_ptr recording_actors_t::end_hug(unit_t unit) {
    return moment(call_text("end_hug", unit), {unit});
}

node_ptr recording_actors_t::show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                        fade_timing_t back, std::int32_t speed_class) {
    // Shows and hides share this list, so an index into it counts both kinds of call together.
    recorder_.fade_completions.push_back(completion);
    // The length is fixed; the timings and the speed class are recorded without affecting it.
    return span(call_text("show_actor", unit, completion, timing, back, speed_class), {unit},
                kFadeSeconds);
}

node_ptr recording_actors_t::hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                        fade_timing_t back, std::int32_t speed_class,
                                        double target) {
    recorder_.fade_completions.push_back(completion);
    return span(call_text("hide_actor", unit, completion, timing, back, speed_class, target),
                {unit}, kFadeSeconds);
}

node_ptr recording_actors_t::turn(unit_t unit, std::uint32_t direction, bool lean, bool refresh) {
    return moment(call_text("turn", unit, direction, lean, refresh), {unit},
                  [this, unit, direction] {
                      auto actor = std::dynamic_pointer_cast<fake_actor_t>(find_actor(unit));
                      // Accepts 0 to 7. Since the value is unsigned, a negative number passed in
                      // wraps to a large one and is ignored as well; the operation is still
                      // recorded, but the actor keeps its direction.
                      if (actor && direction <= 7)
                          actor->dir = static_cast<std::int32_t>(direction);
                  });
}

node_ptr recording_actors_t::warp(unit_t unit, shared_handle warp, weak_handle watched) {
    // Without a warp handle the trace gets a build line and no start line, because the dummy node
    // knows nothing of the recorder.
    if (!warp) {
        recorder_.built(call_text("warp", unit, warp, watched));
        return std::make_shared<tavrin::driver::dummy_t>();
    }
    return moment(call_text("warp", unit, warp, watched), {unit});
}

node_ptr recording_actors_t::play_animation(unit_t unit, tavrin::basic_string_t<char> name,
                                            bool flag, std::int32_t play_mode,
                                            std::int32_t one_shot, shared_handle kept,
                                            double time) {
    // Looked up at build time, so the actor must already be registered. An animation built before
    // its create_actor node has started gets length 0 and becomes a moment.
    const double seconds = motion_time(unit, name);
    // Both `kept` and `time` are written as text and no more: the node neither holds the handle
    // nor takes its length from `time`.
    return span(call_text("play_animation", unit, name, flag, play_mode, one_shot, kept, time),
                {unit}, seconds);
}

node_ptr recording_actors_t::play_motion(unit_t unit, std::int32_t motion, weak_handle completion,
                                         shared_handle kept, bool option) {
    // The motion number is turned into an animation name first, and the length then follows the
    // same rules as for play_animation.
    const double seconds = motion_time(unit, motion_of(motion).name);
    // Kept weakly, so the recorder does not prolong the motion, and stored even when the unit has
    // no actor.
    recorder_.motion_completions.push_back(completion);
    return span(call_text("play_motion", unit, motion, completion, kept, option), {unit}, seconds);
}

node_ptr recording_actors_t::play_motion_for(unit_t unit, std::int32_t motion, double length) {
    // Takes the caller's length as it is, so neither an actor nor a listed animation is needed.
    return span(call_text("play_motion_for", unit, motion, length), {unit}, length);
}

// ---------------------------------------------------------------- motion commands

node_ptr recording_actors_t::run(unit_t unit, grid_cell_t to, double time_per_cell) {
    // Per cell of the longer axis from the actor's cell; one cell without
    // an actor. The actor then stands on `to`, so that the next run (also
    // one chained behind this one in the same pass) is measured from there.
    std::int32_t cells = 1;
    if (auto actor = std::dynamic_pointer_cast<fake_actor_t>(find_actor(unit))) {
        // Widened to 64 bits before subtracting, so that cells at opposite ends of the 32-bit
        // range do not overflow.
        const std::int64_t dx = std::llabs(std::int64_t{to.x} - actor->cell.x);
        const std::int64_t dy = std::llabs(std::int64_t{to.y} - actor->cell.y);
        // A run from (2, 3) to (5, 4) has distances 3 and 1 and counts 3 cells, so 0.5 seconds per
        // cell gives 1.5. A run to the actor's own cell still counts as one.
        cells = static_cast<std::int32_t>(std::max<std::int64_t>(1, std::max(dx, dy)));
        // Moves the actor while the node is being built, unlike place_actor, which waits for the
        // start. It must come after the distances are taken.
        actor->cell = to;
    }
    return span(call_text("run", unit, to, time_per_cell), {unit}, time_per_cell * cells);
}

node_ptr recording_actors_t::fly(unit_t unit, grid_cell_t to, double time) {
    return span(call_text("fly", unit, to, time), {unit}, time);
}

namespace {
// A motion whose progress moves by speed x step time from 0 to 1.
double seconds_of_speed(double speed) {
    // Speed 0.5 gives 2 seconds. The tiny lower bound avoids dividing by zero and turns a zero or
    // negative speed into a motion that practically never ends, instead of a moment.
    return 1.0 / std::max(speed, 2.220446049250313e-16);
}
}  // namespace

node_ptr recording_actors_t::launch(unit_t unit, double speed) {
    return span(call_text("launch", unit, speed), {unit}, seconds_of_speed(speed));
}

node_ptr recording_actors_t::subside(unit_t unit, double speed) {
    return span(call_text("subside", unit, speed), {unit}, seconds_of_speed(speed));
}

node_ptr recording_actors_t::drop(unit_t unit, double speed) {
    return span(call_text("drop", unit, speed), {unit}, seconds_of_speed(speed));
}

node_ptr recording_actors_t::toss(unit_t unit, float apex, double duration, double portion) {
    return span(call_text("toss", unit, apex, duration, portion), {unit}, duration);
}

node_ptr recording_actors_t::stepback(unit_t unit, floor_point_t to, std::int32_t direction,
                                      float apex, double duration) {
    return span(call_text("stepback", unit, to, direction, apex, duration), {unit}, duration);
}

node_ptr recording_actors_t::step(unit_t unit, const step_t& step) {
    // The way back begins at the later of the two times. With out_time 0.25, return_start 0.5 and
    // back_time 0.25 the step lasts 0.75 seconds.
    const double seconds = std::max(step.out_time, step.return_start) + step.back_time;
    return span(call_text("step", unit, step), {unit}, seconds);
}

node_ptr recording_actors_t::move2(unit_t unit, grid_cell_t to, std::int32_t direction,
                                   double duration, bool dust, float apex) {
    return span(call_text("move2", unit, to, direction, duration, dust, apex), {unit}, duration);
}

node_ptr recording_actors_t::recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go,
                                     double hold, double back) {
    // `back` alone is the length, not the sum: go 0.25, hold 0.5 and back 1.0 last 1 second.
    return span(call_text("recipro", unit, home, target, go, hold, back), {unit}, back);
}

node_ptr recording_actors_t::dynamic(unit_t unit, unit_t other, std::int32_t point, double duration,
                                     float arc) {
    // Bound to the moving unit alone; `other` appears in the text, but runs_for does not report it
    // as busy.
    return span(call_text("dynamic", unit, other, point, duration, arc), {unit}, duration);
}

node_ptr recording_actors_t::unit_wait(unit_t unit, weak_handle watched) {
    // The handle is used twice: its state now goes into the text, and the node watches it to know
    // when to end.
    return watch(call_text("unit_wait", unit, watched), {unit}, watched);
}

node_ptr recording_actors_t::hiscale(unit_t unit, weak_handle watched, float height, float factor) {
    return watch(call_text("hiscale", unit, watched, height, factor), {unit}, watched);
}

node_ptr recording_actors_t::blur(unit_t unit, weak_handle watched) {
    return watch(call_text("blur", unit, watched), {unit}, watched);
}

// ---------------------------------------------------------------- marks

node_ptr recording_actors_t::pop_mark(grid_rect_t rect, unit_t unit, bool sound) {
    // With unit 0 the mark is still recorded, but its node is bound to no unit.
    return moment(call_text("pop_mark", rect, unit, sound), {unit});
}

node_ptr recording_actors_t::pop_signed_mark(grid_rect_t rect, unit_t unit, double value,
                                             bool zero) {
    return moment(call_text("pop_signed_mark", rect, unit, value, zero), {unit});
}

node_ptr recording_actors_t::pop_plain_mark(grid_rect_t rect, unit_t unit, float lift) {
    return moment(call_text("pop_plain_mark", rect, unit, lift), {unit});
}

node_ptr recording_actors_t::pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit,
                                                     double value, bool zero) {
    return moment(call_text("pop_signed_mark_between", from, to, unit, value, zero), {unit});
}

node_ptr recording_actors_t::pop_weighted_mark(grid_rect_t rect, unit_t unit, double weight) {
    return moment(call_text("pop_weighted_mark", rect, unit, weight), {unit});
}

// ---------------------------------------------------------------- actor callbacks

node_ptr recording_actors_t::place_actor_at_height(unit_t unit, grid_cell_t cell, float height) {
    return moment(call_text("place_actor_at_height", unit, cell, height), {unit});
}

node_ptr recording_actors_t::place_actor_at_point(unit_t unit, floor_point_t point, float height) {
    return moment(call_text("place_actor_at_point", unit, point, height), {unit});
}

node_ptr recording_actors_t::actor_height(unit_t unit, float height) {
    return moment(call_text("actor_height", unit, height), {unit});
}

node_ptr recording_actors_t::scale_actor(unit_t unit, float scale, double seconds) {
    // An actor callback: the actor scales on its own, the node ends at once.
    return moment(call_text("scale_actor", unit, scale, seconds), {unit});
}

node_ptr recording_actors_t::fade_actor(unit_t unit, bool in, bool at_once) {
    // At once means length 0, so the node becomes a moment without an end line, and runs_for does
    // not see it.
    return span(call_text("fade_actor", unit, in, at_once), {unit}, at_once ? 0.0 : kFadeSeconds);
}

node_ptr recording_actors_t::modify_actor(unit_t unit, modify_t modification) {
    return moment(call_text("modify_actor", unit, modification), {unit});
}

node_ptr recording_actors_t::change_aura(unit_t unit, aura_t aura, bool flag) {
    return moment(call_text("change_aura", unit, aura, flag), {unit});
}

node_ptr recording_actors_t::begin_hug(unit_t unit, unit_t partner, bool flag) {
    // The partner is recorded but not bound, so this node belongs to the first unit.
    return moment(call_text("begin_hug", unit, partner, flag), {unit});
}

node_ptr recording_actors_t::hold_hug(unit_t unit, unit_t partner) {
    return moment(call_text("hold_hug", unit, partner), {unit});
}

node_ptr recording_actors_t::two_actor(std::vector<unit_t> units, std::int32_t counter_start,
                                       floor_point_t point) {
    // The text keeps the list as given while the binding sorts it and drops repeats: 7, 3, 7 is
    // written as [7, 3, 7] and bound to 3 and 7.
    return moment(call_text("two_actor", units, counter_start, point), units);
}

node_ptr recording_actors_t::connect_bogeys(std::vector<unit_t> units) {
    return moment(call_text("connect_bogeys", units), units);
}

node_ptr recording_actors_t::end_one_shot(unit_t unit) {
    return moment(call_text("end_one_shot", unit), {unit});
}

node_ptr recording_actors_t::face_angle(unit_t unit, float yaw, bool lean, bool refresh) {
    return moment(call_text("face_angle", unit, yaw, lean, refresh), {unit});
}

node_ptr recording_actors_t::pause_bogey_which(unit_t unit, weak_handle pause, std::int32_t which) {
    recorder_.pause_tokens.push_back(pause);
    // Recorded under the same name as pause_bogey, so in the trace the extra last value is what
    // tells the two apart. Their tokens share one list as well.
    return moment(call_text("pause_bogey", unit, pause, which), {unit});
}

node_ptr recording_actors_t::vanish_smoke(unit_t unit, std::int32_t size) {
    return moment(call_text("vanish_smoke", unit, size), {unit});
}

node_ptr recording_actors_t::hide_marker(unit_t unit, weak_handle hider) {
    return moment(call_text("hide_marker", unit, hider), {unit});
}

node_ptr recording_actors_t::marker_blind(bool flag) {
    return moment(call_text("marker_blind", flag), {});
}

node_ptr recording_actors_t::preload_callback(std::vector<std::int32_t> actor_ids) {
    // When the node starts, the effect adds a preload_all line with the same ids after the start
    // line. The ids are captured by value, so the caller's list may go away.
    return moment(call_text("preload_callback", actor_ids), {},
                  [this, actor_ids] { preload_all(actor_ids); });
}

node_ptr recording_actors_t::walk_token(std::weak_ptr<const void> token) {
    // Recording does not keep the token alive; the text holds its state at the time of building.
    return moment(call_text("walk_token", token), {});
}

node_ptr recording_actors_t::update_conditions(unit_t unit, std::vector<std::int32_t> added,
                                               std::vector<std::int32_t> removed) {
    return moment(call_text("update_conditions", unit, added, removed), {unit});
}

}  // namespace battle_kit
