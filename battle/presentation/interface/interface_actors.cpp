// The facade's actor operations: each builds its node through the actors port.

#include "battle/presentation/interface/interface.h"

#include "battle/presentation/interface/actors_port.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/motion_table.h"
#include "battle/presentation/interface/port_call.h"

namespace tavrin::Interface {

using detail::call_port;

// Shows the pattern of this file: the state, its actors port, the port's member and the arguments
// go through call_port. A query returns its answer directly instead of a node, so it tells how
// things stand at the call, not after commands that are still waiting to run.
bool interface_t::is_actor_busy(unit_t unit) {
    return call_port(impl_, impl_->actors(), &actors_port_t::is_actor_busy, unit);
}

bool interface_t::is_actor_flagged(unit_t unit) {
    return call_port(impl_, impl_->actors(), &actors_port_t::is_actor_flagged, unit);
}

extent_t interface_t::actor_extent(unit_t unit, float lift) {
    return call_port(impl_, impl_->actors(), &actors_port_t::actor_extent, unit, lift);
}

// The name is passed on by reference, as the answer is needed only during the call.
double interface_t::motion_time(unit_t unit, const basic_string_t<char>& name) {
    return call_port(impl_, impl_->actors(), &actors_port_t::motion_time, unit, name);
}

// The result is a function to call later, once for each position wanted. Test it before calling:
// invoking an empty std::function throws std::bad_function_call.
std::function<void(D3DXVECTOR3&)> interface_t::locater(unit_t unit, std::int32_t index) {
    return call_port(impl_, impl_->actors(), &actors_port_t::locater, unit, index);
}

// All zeros can mean a missing actor or animation, so a caller that divides by a timing point must
// check it first.
motion_points_t interface_t::motion_points(unit_t unit, const basic_string_t<char>& name) {
    return call_port(impl_, impl_->actors(), &actors_port_t::motion_points, unit, name);
}

// There is no node to push here: the request reaches the port during the call. Returning the call
// is valid because both sides are void.
void interface_t::preload(std::int32_t actor_id) {
    return call_port(impl_, impl_->actors(), &actors_port_t::preload, actor_id);
}

companion_t interface_t::find_companion() {
    return call_port(impl_, impl_->actors(), &actors_port_t::find_companion);
}

// The init record is passed by reference to its shared pointer, so this layer takes no extra
// reference of its own.
node_ptr interface_t::create_actor(const std::shared_ptr<actor_init_t>& init) {
    return call_port(impl_, impl_->actors(), &actors_port_t::create_actor, init);
}

node_ptr interface_t::attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) {
    return call_port(impl_, impl_->actors(), &actors_port_t::attach_model, unit, slot, actor_id);
}

node_ptr interface_t::erase_actor(unit_t unit) {
    return call_port(impl_, impl_->actors(), &actors_port_t::erase_actor, unit);
}

node_ptr interface_t::dead(unit_t unit, bool at_once) {
    return call_port(impl_, impl_->actors(), &actors_port_t::dead, unit, at_once);
}

// The reference is moved along to the port, so the facade keeps nothing alive by itself.
node_ptr interface_t::keep_with_actor(unit_t unit, shared_handle kept) {
    return call_port(impl_, impl_->actors(), &actors_port_t::keep_with_actor, unit,
                     std::move(kept));
}

node_ptr interface_t::set_conditions(unit_t unit, std::vector<std::int32_t> images,
                                     std::vector<aura_t> auras) {
    return call_port(impl_, impl_->actors(), &actors_port_t::set_conditions, unit,
                     std::move(images), std::move(auras));
}

// Takes the ids that change, whereas set_conditions takes lists of images and auras; the arguments
// of the two are not interchangeable. Both added and removed are integer vectors, so swapping them
// would compile.
node_ptr interface_t::update_conditions(unit_t unit, std::vector<std::int32_t> added,
                                        std::vector<std::int32_t> removed) {
    return call_port(impl_, impl_->actors(), &actors_port_t::update_conditions, unit,
                     std::move(added), std::move(removed));
}

node_ptr interface_t::set_passive(unit_t unit, std::int32_t passive, bool on, bool at_once) {
    return call_port(impl_, impl_->actors(), &actors_port_t::set_passive, unit, passive, on,
                     at_once);
}

node_ptr interface_t::set_footer(unit_t unit, text_t text) {
    return call_port(impl_, impl_->actors(), &actors_port_t::set_footer, unit, std::move(text));
}

// The maximum comes before the value here and in animate_footer_hp, while set_pc_hp and
// set_valet_hp take the hp first. All are doubles, so a mixed-up order compiles without complaint.
node_ptr interface_t::set_footer_gauge(unit_t unit, text_t text, std::int32_t highlight,
                                       double maximum, double value) {
    return call_port(impl_, impl_->actors(), &actors_port_t::set_footer_gauge, unit,
                     std::move(text), highlight, maximum, value);
}

node_ptr interface_t::animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum,
                                        double value) {
    return call_port(impl_, impl_->actors(), &actors_port_t::animate_footer_hp, unit, highlight,
                     maximum, value);
}

// `end` is counted from the start and is not the length of the hold. With to 0.3, end 2.0, rise
// 0.5 and fall 0.5, the opacity reaches 0.3 at 0.5 s, stays there until 1.5 s and is back at 1 at
// 2.0 s.
node_ptr interface_t::alpha(unit_t unit, double to, double end, double rise, double fall) {
    return call_port(impl_, impl_->actors(), &actors_port_t::alpha, unit, to, end, rise, fall);
}

node_ptr interface_t::set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) {
    return call_port(impl_, impl_->actors(), &actors_port_t::set_actor_key, unit, key, on, restart);
}

// The handle is weak, so passing an object here does not keep it alive; the caller must hold it
// for as long as it should count.
node_ptr interface_t::pause_bogey(unit_t unit, weak_handle watched) {
    return call_port(impl_, impl_->actors(), &actors_port_t::pause_bogey, unit, std::move(watched));
}

// Takes a floor point, where place_actor takes a grid cell.
node_ptr interface_t::place_puppet(unit_t unit, bool beside, floor_point_t point) {
    return call_port(impl_, impl_->actors(), &actors_port_t::place_puppet, unit, beside, point);
}

node_ptr interface_t::place_actor(unit_t unit, grid_cell_t cell) {
    return call_port(impl_, impl_->actors(), &actors_port_t::place_actor, unit, cell);
}

// Both units share the one point and the one watched handle; swap_one is the form for a single
// unit and has a reveal flag in place of the second unit.
node_ptr interface_t::swap(unit_t first, unit_t second, floor_point_t point, weak_handle watched,
                           double duration) {
    return call_port(impl_, impl_->actors(), &actors_port_t::swap, first, second, point,
                     std::move(watched), duration);
}

node_ptr interface_t::swap_one(unit_t unit, bool reveal, floor_point_t point, weak_handle watched,
                               double duration) {
    return call_port(impl_, impl_->actors(), &actors_port_t::swap_one, unit, reveal, point,
                     std::move(watched), duration);
}

// The set is shared and const: moving the pointer hands over the reference without copying the
// units.
node_ptr interface_t::set_markers(unit_set units) {
    return call_port(impl_, impl_->actors(), &actors_port_t::set_markers, std::move(units));
}

node_ptr interface_t::reset_markers(unit_set units) {
    return call_port(impl_, impl_->actors(), &actors_port_t::reset_markers, std::move(units));
}

// The completion is a strong handle here, unlike the weak one of show_actor and hide_actor, so
// this call can extend the object's life.
node_ptr interface_t::hide_on_radar(unit_t unit, shared_handle completion) {
    return call_port(impl_, impl_->actors(), &actors_port_t::hide_on_radar, unit,
                     std::move(completion));
}

node_ptr interface_t::end_hug(unit_t unit) {
    return call_port(impl_, impl_->actors(), &actors_port_t::end_hug, unit);
}

// `timing` and `back` have the same type, so only their order tells them apart; keep it the same
// here, in hide_actor and in the port.
node_ptr interface_t::show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                 fade_timing_t back, std::int32_t speed_class) {
    return call_port(impl_, impl_->actors(), &actors_port_t::show_actor, unit,
                     std::move(completion), timing, back, speed_class);
}

// Takes the arguments of show_actor in the same order, with the target added at the end.
node_ptr interface_t::hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                 fade_timing_t back, std::int32_t speed_class, double target) {
    return call_port(impl_, impl_->actors(), &actors_port_t::hide_actor, unit,
                     std::move(completion), timing, back, speed_class, target);
}

// Direction 2 gives 2 x 2 pi / 8, a quarter turn. The parameter is unsigned, so a caller's -1
// arrives as 4294967295, which is above 7 and therefore keeps the facing.
node_ptr interface_t::turn(unit_t unit, std::uint32_t direction, bool lean, bool refresh) {
    return call_port(impl_, impl_->actors(), &actors_port_t::turn, unit, direction, lean, refresh);
}

// The parameter hides the method's own name inside the body; the port's member is qualified and so
// is not affected. The warp is held strongly and the watched object weakly.
node_ptr interface_t::warp(unit_t unit, shared_handle warp, weak_handle watched) {
    return call_port(impl_, impl_->actors(), &actors_port_t::warp, unit, std::move(warp),
                     std::move(watched));
}

// `completion` is weak and `kept` is strong: the first does not prolong its object's life, the
// second hands a reference to the port. The two-argument form in the header comes here with both
// empty and the option off.
node_ptr interface_t::play_motion(unit_t unit, std::int32_t motion, weak_handle completion,
                                  shared_handle kept, bool option) {
    return call_port(impl_, impl_->actors(), &actors_port_t::play_motion, unit, motion,
                     std::move(completion), std::move(kept), option);
}

// The last argument is a time per cell, while fly takes a plain time, so a value meant for one
// does not suit the other.
node_ptr interface_t::run(unit_t unit, grid_cell_t to, double time_per_cell) {
    return call_port(impl_, impl_->actors(), &actors_port_t::run, unit, to, time_per_cell);
}

node_ptr interface_t::fly(unit_t unit, grid_cell_t to, double time) {
    return call_port(impl_, impl_->actors(), &actors_port_t::fly, unit, to, time);
}

node_ptr interface_t::launch(unit_t unit, double speed) {
    return call_port(impl_, impl_->actors(), &actors_port_t::launch, unit, speed);
}

node_ptr interface_t::subside(unit_t unit, double speed) {
    return call_port(impl_, impl_->actors(), &actors_port_t::subside, unit, speed);
}

node_ptr interface_t::drop(unit_t unit, double speed) {
    return call_port(impl_, impl_->actors(), &actors_port_t::drop, unit, speed);
}

node_ptr interface_t::stepback(unit_t unit, floor_point_t to, std::int32_t direction, float apex,
                               double duration) {
    return call_port(impl_, impl_->actors(), &actors_port_t::stepback, unit, to, direction, apex,
                     duration);
}

// The second argument is accepted for the callers' sake and dropped; no value given there reaches
// the port.
node_ptr interface_t::move2(unit_t unit, std::int32_t, grid_cell_t to, std::int32_t direction,
                            double duration, bool dust, float apex) {
    return call_port(impl_, impl_->actors(), &actors_port_t::move2, unit, to, direction, duration,
                     dust, apex);
}

node_ptr interface_t::recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go,
                              double hold, double back) {
    return call_port(impl_, impl_->actors(), &actors_port_t::recipro, unit, home, target, go, hold,
                     back);
}

node_ptr interface_t::unit_wait(unit_t unit, weak_handle watched) {
    return call_port(impl_, impl_->actors(), &actors_port_t::unit_wait, unit, std::move(watched));
}

// The third argument is dropped. `sound` has no default, so a call with three arguments cannot
// land here: pop_mark(rect, unit, 1) turns the 1 into 1.0 and picks the weighted form below.
node_ptr interface_t::pop_mark(grid_rect_t rect, unit_t unit, std::int32_t, bool sound) {
    return call_port(impl_, impl_->actors(), &actors_port_t::pop_mark, rect, unit, sound);
}

// The port gives this form a name of its own, so the facade's overloads are told apart here and
// not in the port.
node_ptr interface_t::pop_mark(grid_rect_t rect, unit_t unit, double weight) {
    return call_port(impl_, impl_->actors(), &actors_port_t::pop_weighted_mark, rect, unit, weight);
}

node_ptr interface_t::pop_signed_mark(grid_rect_t rect, unit_t unit, double value, bool zero) {
    return call_port(impl_, impl_->actors(), &actors_port_t::pop_signed_mark, rect, unit, value,
                     zero);
}

node_ptr interface_t::pop_plain_mark(grid_rect_t rect, unit_t unit, float lift) {
    return call_port(impl_, impl_->actors(), &actors_port_t::pop_plain_mark, rect, unit, lift);
}

// Takes two areas of the same type, so their order, from and then to, is all that separates them.
node_ptr interface_t::pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit,
                                              double value, bool zero) {
    return call_port(impl_, impl_->actors(), &actors_port_t::pop_signed_mark_between, from, to,
                     unit, value, zero);
}

node_ptr interface_t::play_motion_for(unit_t unit, std::int32_t motion, double length) {
    return call_port(impl_, impl_->actors(), &actors_port_t::play_motion_for, unit, motion, length);
}

// Reads the name from the same table entry as play_motion_animation, so the time belongs to the
// animation which that method would play for this motion.
double interface_t::motion_time_of(unit_t unit, std::int32_t motion) {
    return motion_time(unit, motion_of(motion).name);
}

// The name and the kept handle arrive by value and are moved on. The other two ways of playing an
// animation by name or by table entry end here, so a change to the port call is needed only once.
node_ptr interface_t::play_animation(unit_t unit, basic_string_t<char> name, bool flag,
                                     std::int32_t play_mode, std::int32_t one_shot,
                                     shared_handle kept, double time) {
    return call_port(impl_, impl_->actors(), &actors_port_t::play_animation, unit, std::move(name),
                     flag, play_mode, one_shot, std::move(kept), time);
}

// Turns the character pointer into the string type and calls the overload above; `kept` is moved
// through without taking another reference.
node_ptr interface_t::play_animation(unit_t unit, const char* name, bool flag,
                                     std::int32_t play_mode, std::int32_t one_shot,
                                     shared_handle kept, double time) {
    return play_animation(unit, basic_string_t<char>(name), flag, play_mode, one_shot,
                          std::move(kept), time);
}

// The caller chooses only the motion, the flag, the kept handle and the time; the rest comes from
// the motion's table entry.
node_ptr interface_t::play_motion_animation(unit_t unit, std::int32_t motion, bool flag,
                                            shared_handle kept, double time) {
    const motion_t& m = motion_of(motion);
    // The entry is const, so the name is copied and the table stays intact. The one-shot flag is
    // passed as an integer, exactly 1 or 0, to match the parameter of play_animation.
    return play_animation(unit, m.name, flag, m.play_mode, m.one_shot ? 1 : 0, std::move(kept),
                          time);
}

// Both unnamed floats are dropped, so only the apex, the duration and the portion shape the toss.
// The first of them still has to be given, as it stands before the duration.
node_ptr interface_t::toss(unit_t unit, float apex, float, double duration, double portion, float) {
    return call_port(impl_, impl_->actors(), &actors_port_t::toss, unit, apex, duration, portion);
}

// The three unnamed integers are dropped. `other` and `point` are what the port gets besides the
// unit, the duration and the arc.
node_ptr interface_t::dynamic(unit_t unit, std::int32_t, std::int32_t, std::int32_t, unit_t other,
                              std::int32_t point, double duration, float arc) {
    return call_port(impl_, impl_->actors(), &actors_port_t::dynamic, unit, other, point, duration,
                     arc);
}

// `flag` is a reference that must not be kept beyond the call: update_markers passes its own
// parameter, which is gone once it returns, before the node can run.
node_ptr interface_t::refresh_markers(std::int32_t tag, const bool& flag) {
    return call_port(impl_, impl_->actors(), &actors_port_t::refresh_markers, tag, flag);
}

namespace {

// The timing and heights every form of the step passes.
actors_port_t::step_t step_of(float out_height, double out_time, double return_start,
                              double back_time, std::shared_ptr<void> warp, float distance,
                              float back_height) {
    // Only the shared fields are filled in here. The home, the direction or angle, the final
    // record and the target keep the defaults of step_t until the calling form sets the ones it
    // uses.
    actors_port_t::step_t s;
    s.out_height = out_height;
    s.out_time = out_time;
    s.return_start = return_start;
    s.back_time = back_time;
    // The handle came in by value, so moving it gives the record the reference the caller handed
    // over; it is null for the form without a warp.
    s.warp = std::move(warp);
    s.distance = distance;
    s.back_height = back_height;
    return s;
}

}  // namespace

// The five step forms gather their arguments into one step_t, so the port needs a single step
// operation. This one starts from a cell and a numbered direction.
node_ptr interface_t::step(unit_t unit, grid_cell_t home, std::int32_t direction, float out_height,
                           double out_time, double return_start, double back_time,
                           shared_handle warp, float distance, float back_height) {
    actors_port_t::step_t s = step_of(out_height, out_time, return_start, back_time,
                                      std::move(warp), distance, back_height);
    s.home = home;
    s.direction = direction;
    return call_port(impl_, impl_->actors(), &actors_port_t::step, unit, s);
}

node_ptr interface_t::step(unit_t unit, floor_point_t home, float angle, float out_height,
                           double out_time, double return_start, double back_time,
                           shared_handle warp, float distance, float back_height) {
    actors_port_t::step_t s = step_of(out_height, out_time, return_start, back_time,
                                      std::move(warp), distance, back_height);
    // This form fills home_point and leaves `home` alone. by_angle marks that the angle is the one
    // to read, since `direction` is not set here; setting the angle without the mark would leave
    // the port no sign of it.
    s.home_point = home;
    s.by_angle = true;
    s.angle = angle;
    return call_port(impl_, impl_->actors(), &actors_port_t::step, unit, s);
}

// Adds a final record to the cell form. It differs from the next overload only in the tenth
// parameter: 0.0f there picks this form and nullptr the one with a target, while a plain 0 fits
// both equally and does not compile.
node_ptr interface_t::step(unit_t unit, grid_cell_t home, std::int32_t direction,
                           const step_final_t* final_record, float out_height, double out_time,
                           double return_start, double back_time, shared_handle warp,
                           float distance, float back_height) {
    actors_port_t::step_t s = step_of(out_height, out_time, return_start, back_time,
                                      std::move(warp), distance, back_height);
    s.home = home;
    s.direction = direction;
    // Only the address is stored, so the record must stay valid at least until the port has read
    // it.
    s.final_record = final_record;
    return call_port(impl_, impl_->actors(), &actors_port_t::step, unit, s);
}

node_ptr interface_t::step(unit_t unit, grid_cell_t home, std::int32_t direction,
                           const step_final_t* final_record, float out_height, double out_time,
                           double return_start, double back_time, shared_handle warp,
                           const floor_point_t* target, float back_height) {
    // With a target the distance is fixed at 1 and not used.
    actors_port_t::step_t s =
        step_of(out_height, out_time, return_start, back_time, std::move(warp), 1.0f, back_height);
    // The 1 is already in the record at this point, whether or not `target` is null.
    s.home = home;
    s.direction = direction;
    s.final_record = final_record;
    // Held by address like the final record, with the same demand on its lifetime.
    s.target = target;
    return call_port(impl_, impl_->actors(), &actors_port_t::step, unit, s);
}

// The height after the direction means the return here, whereas the other forms have the outward
// height in that place. With height 2 and distance 1 the record gets out_height 0, back_height 2
// and distance 1.
node_ptr interface_t::step(unit_t unit, grid_cell_t home, std::int32_t direction, float height,
                           double out_time, double return_start, double back_time, float distance) {
    // Without a warp the outward phase is flat; the one height is the return's.
    actors_port_t::step_t s =
        step_of(0.0f, out_time, return_start, back_time, nullptr, distance, height);
    // by_angle, the final record and the target are left at their defaults, as in the first cell
    // form.
    s.home = home;
    s.direction = direction;
    return call_port(impl_, impl_->actors(), &actors_port_t::step, unit, s);
}

}  // namespace tavrin::Interface
