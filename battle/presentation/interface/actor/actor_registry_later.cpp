// The operations of the actors port that later parts of the battle actors
// fill: until then each answers a node that does nothing and logs, once per
// operation, that it does nothing yet.

#include "battle/presentation/interface/actor/actor_registry.h"

namespace tavrin::Interface {

// The init block comes in by const reference, so its pointer is borrowed for the length of the
// call. A node that used the block after this returns would need its own copy of the pointer.
node_ptr actor_registry_t::create_actor(const std::shared_ptr<actor_init_t>&) {
    return later("create_actor");
}

// The parameters stay unnamed because the body reads none of them; giving them names here would
// only raise unused-parameter warnings.
node_ptr actor_registry_t::attach_model(unit_t, std::int32_t, std::int32_t) {
    return later("attach_model");
}

// The string passed to later is all it learns about the call, so it has to match the method's own
// name or the log line points at the wrong operation.
node_ptr actor_registry_t::erase_actor(unit_t) {
    return later("erase_actor");
}

node_ptr actor_registry_t::dead(unit_t, bool) {
    return later("dead");
}

// The handle is neither read nor passed on, so nothing here waits for it or extends what it refers
// to beyond the call.
node_ptr actor_registry_t::keep_with_actor(unit_t, shared_handle) {
    return later("keep_with_actor");
}

// Both lists arrive by value and are destroyed with the parameters, so the caller may reuse its
// own lists at once. An empty list gives the same node as a full one.
node_ptr actor_registry_t::set_conditions(unit_t, std::vector<std::int32_t>, std::vector<aura_t>) {
    return later("set_conditions");
}

node_ptr actor_registry_t::set_passive(unit_t, std::int32_t, bool, bool) {
    return later("set_passive");
}

node_ptr actor_registry_t::set_footer(unit_t, basic_string_t<char16_t>) {
    return later("set_footer");
}

// Takes set_footer's unit and text, then one integer and two doubles. The distinct name, rather
// than an overload, lets the log tell the two apart.
node_ptr actor_registry_t::set_footer_gauge(unit_t, basic_string_t<char16_t>, std::int32_t, double,
                                            double) {
    return later("set_footer_gauge");
}

node_ptr actor_registry_t::animate_footer_hp(unit_t, std::int32_t, double, double) {
    return later("animate_footer_hp");
}

node_ptr actor_registry_t::alpha(unit_t, double, double, double, double) {
    return later("alpha");
}

node_ptr actor_registry_t::set_actor_key(unit_t, std::int32_t, bool, bool) {
    return later("set_actor_key");
}

// pause_bogey_which takes these same two parameters and a trailing integer, so a change to this
// signature should be checked against that one.
node_ptr actor_registry_t::pause_bogey(unit_t, weak_handle) {
    return later("pause_bogey");
}

node_ptr actor_registry_t::place_puppet(unit_t, bool, floor_point_t) {
    return later("place_puppet");
}

node_ptr actor_registry_t::place_actor(unit_t, grid_cell_t) {
    return later("place_actor");
}

// Two units come first here, while swap_one takes one unit and a bool; the point, handle and
// double that follow are the same in both.
node_ptr actor_registry_t::swap(unit_t, unit_t, floor_point_t, weak_handle, double) {
    return later("swap");
}

node_ptr actor_registry_t::swap_one(unit_t, bool, floor_point_t, weak_handle, double) {
    return later("swap_one");
}

// The set is taken by value and not looked into, so an empty set and a unit unknown to the
// registry are treated alike.
node_ptr actor_registry_t::set_markers(unit_set) {
    return later("set_markers");
}

node_ptr actor_registry_t::reset_markers(unit_set) {
    return later("reset_markers");
}

node_ptr actor_registry_t::refresh_markers(std::int32_t, bool) {
    return later("refresh_markers");
}

node_ptr actor_registry_t::hide_on_radar(unit_t, shared_handle) {
    return later("hide_on_radar");
}

node_ptr actor_registry_t::end_hug(unit_t) {
    return later("end_hug");
}

// The two fade timings have the same type and stand side by side, so the compiler can't catch a
// caller that swaps them.
node_ptr actor_registry_t::show_actor(unit_t, weak_handle, fade_timing_t, fade_timing_t,
                                      std::int32_t) {
    return later("show_actor");
}

// The list is show_actor's with one more double at the end.
node_ptr actor_registry_t::hide_actor(unit_t, weak_handle, fade_timing_t, fade_timing_t,
                                      std::int32_t, double) {
    return later("hide_actor");
}

node_ptr actor_registry_t::turn(unit_t, std::uint32_t, bool, bool) {
    return later("turn");
}

// The shared handle precedes the weak one here, while play_motion takes the weak one first; keep
// the order in mind when moving arguments between them.
node_ptr actor_registry_t::warp(unit_t, shared_handle, weak_handle) {
    return later("warp");
}

node_ptr actor_registry_t::play_animation(unit_t, basic_string_t<char>, bool, std::int32_t,
                                          std::int32_t, shared_handle, double) {
    return later("play_animation");
}

node_ptr actor_registry_t::play_motion(unit_t, std::int32_t, weak_handle, shared_handle, bool) {
    return later("play_motion");
}

node_ptr actor_registry_t::play_motion_for(unit_t, std::int32_t, double) {
    return later("play_motion_for");
}

// The signature equals fly's, so only the name handed to later separates the two calls.
node_ptr actor_registry_t::run(unit_t, grid_cell_t, double) {
    return later("run");
}

node_ptr actor_registry_t::fly(unit_t, grid_cell_t, double) {
    return later("fly");
}

node_ptr actor_registry_t::launch(unit_t, double) {
    return later("launch");
}

node_ptr actor_registry_t::subside(unit_t, double) {
    return later("subside");
}

node_ptr actor_registry_t::drop(unit_t, double) {
    return later("drop");
}

node_ptr actor_registry_t::toss(unit_t, float, double, double) {
    return later("toss");
}

node_ptr actor_registry_t::stepback(unit_t, floor_point_t, std::int32_t, float, double) {
    return later("stepback");
}

// The step is borrowed by reference and is not kept. Work done in a node after this returns could
// not rely on the caller's object still existing.
node_ptr actor_registry_t::step(unit_t, const step_t&) {
    return later("step");
}

node_ptr actor_registry_t::move2(unit_t, grid_cell_t, std::int32_t, double, bool, float) {
    return later("move2");
}

node_ptr actor_registry_t::recipro(unit_t, grid_cell_t, floor_point_t, double, double, double) {
    return later("recipro");
}

node_ptr actor_registry_t::dynamic(unit_t, unit_t, std::int32_t, double, float) {
    return later("dynamic");
}

node_ptr actor_registry_t::unit_wait(unit_t, weak_handle) {
    return later("unit_wait");
}

node_ptr actor_registry_t::hiscale(unit_t, weak_handle, float, float) {
    return later("hiscale");
}

node_ptr actor_registry_t::blur(unit_t, weak_handle) {
    return later("blur");
}

node_ptr actor_registry_t::pop_mark(grid_rect_t, unit_t, bool) {
    return later("pop_mark");
}

node_ptr actor_registry_t::pop_signed_mark(grid_rect_t, unit_t, double, bool) {
    return later("pop_signed_mark");
}

node_ptr actor_registry_t::pop_plain_mark(grid_rect_t, unit_t, float) {
    return later("pop_plain_mark");
}

// Two rectangles come before the unit, where pop_signed_mark has one; the double and the bool
// after the unit are the same.
node_ptr actor_registry_t::pop_signed_mark_between(grid_rect_t, grid_rect_t, unit_t, double, bool) {
    return later("pop_signed_mark_between");
}

node_ptr actor_registry_t::pop_weighted_mark(grid_rect_t, unit_t, double) {
    return later("pop_weighted_mark");
}

node_ptr actor_registry_t::place_actor_at_height(unit_t, grid_cell_t, float) {
    return later("place_actor_at_height");
}

// Differs from place_actor_at_height in taking a floor point instead of a grid cell.
node_ptr actor_registry_t::place_actor_at_point(unit_t, floor_point_t, float) {
    return later("place_actor_at_point");
}

node_ptr actor_registry_t::actor_height(unit_t, float) {
    return later("actor_height");
}

node_ptr actor_registry_t::scale_actor(unit_t, float, double) {
    return later("scale_actor");
}

node_ptr actor_registry_t::fade_actor(unit_t, bool, bool) {
    return later("fade_actor");
}

node_ptr actor_registry_t::modify_actor(unit_t, modify_t) {
    return later("modify_actor");
}

node_ptr actor_registry_t::change_aura(unit_t, aura_t, bool) {
    return later("change_aura");
}

node_ptr actor_registry_t::begin_hug(unit_t, unit_t, bool) {
    return later("begin_hug");
}

node_ptr actor_registry_t::hold_hug(unit_t, unit_t) {
    return later("hold_hug");
}

// The number of units in the list is not checked, so a list of one or none is accepted like a
// pair.
node_ptr actor_registry_t::two_actor(std::vector<unit_t>, std::int32_t, floor_point_t) {
    return later("two_actor");
}

node_ptr actor_registry_t::connect_bogeys(std::vector<unit_t>) {
    return later("connect_bogeys");
}

node_ptr actor_registry_t::end_one_shot(unit_t) {
    return later("end_one_shot");
}

// The angle is a float here, while turn takes an unsigned integer in the same position, so the two
// are not interchangeable although both end in two bools.
node_ptr actor_registry_t::face_angle(unit_t, float, bool, bool) {
    return later("face_angle");
}

node_ptr actor_registry_t::pause_bogey_which(unit_t, weak_handle, std::int32_t) {
    return later("pause_bogey_which");
}

node_ptr actor_registry_t::vanish_smoke(unit_t, std::int32_t) {
    return later("vanish_smoke");
}

node_ptr actor_registry_t::hide_marker(unit_t, weak_handle) {
    return later("hide_marker");
}

node_ptr actor_registry_t::marker_blind(bool) {
    return later("marker_blind");
}

node_ptr actor_registry_t::preload_callback(std::vector<std::int32_t>) {
    return later("preload_callback");
}

// A weak pointer to const void can tell whether its object still lives but not what type it is. It
// is not locked here, so the call does not prolong that object's life.
node_ptr actor_registry_t::walk_token(std::weak_ptr<const void>) {
    return later("walk_token");
}

node_ptr actor_registry_t::hold_actor(unit_t, weak_handle) {
    return later("hold_actor");
}

// Both lists hold integers, unlike set_conditions, whose second list holds auras; swapping the two
// arguments would still compile.
node_ptr actor_registry_t::update_conditions(unit_t, std::vector<std::int32_t>,
                                             std::vector<std::int32_t>) {
    return later("update_conditions");
}

}  // namespace tavrin::Interface
