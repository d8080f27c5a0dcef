#include "battle/kit/forwarding_actors.h"

#include <utility>

#include "battle/presentation/interface/actor.h"
#include "battle/presentation/interface/actor_binding.h"
#include "battle/presentation/interface/implement.h"
#include "core/core.h"
#include "tools/battle_kit/recording/call_text.h"

namespace battle_kit {
namespace {

// What a stand-in notes, and the real node it runs.
struct forward_t {
    recorder_t* recorder;
    // Made once and used for both the run line and the end line, so the two can be matched by
    // their text.
    std::string call;
    node_ptr real;
    std::shared_ptr<tavrin::driver::container_t> inner;
};

// The binding for a node that names no unit. It takes the node and ignores it, so that stand_in_t
// can construct its three bindings in the same way.
struct unbound_t {
    explicit unbound_t(const tavrin::driver::node_t&) {}
};
// Copies the unit of the real node. The cast to a reference throws std::bad_cast for a node
// without that interface, so forwarded() tests for it before choosing this binding.
struct one_unit_t : has_actor_t {
    explicit one_unit_t(const tavrin::driver::node_t& real)
        : has_actor_t(dynamic_cast<const has_actor_t&>(real).unit()) {}
};
// The same for a node bound to several units; the choice in forwarded() guards this cast too.
struct some_units_t : has_actors_t {
    explicit some_units_t(const tavrin::driver::node_t& real)
        : has_actors_t(dynamic_cast<const has_actors_t&>(real).units()) {}
};

class stand_in_base_t : public tavrin::driver::node_t {
public:
    explicit stand_in_base_t(forward_t forward) : forward_(std::move(forward)) {}

    // The real node stopped: inside the start a moment, later the end.
    void real_stopped() {
        if (starting_) {
            ended_in_start_ = true;
            return;
        }
        // Written before the stop, so the end line stands ahead of whatever the stop sets off. A
        // node that ended within its start gets no end line: its run line stands alone.
        forward_.recorder->ran("end " + forward_.call);
        stop_with(true);
    }

protected:
    void on_start() override;

private:
    forward_t forward_;
    // Set around the push in on_start() and read by real_stopped(), which may be called from
    // within that push.
    bool starting_ = false;
    bool ended_in_start_ = false;
};

// Started behind the real node: tells the stand-in that it stopped.
class stop_note_t : public tavrin::driver::node_t {
public:
    explicit stop_note_t(std::weak_ptr<stand_in_base_t> stand_in)
        : stand_in_(std::move(stand_in)) {}

protected:
    void on_start() override {
        if (const auto stand_in = stand_in_.lock())
            stand_in->real_stopped();
        stop();
    }

private:
    std::weak_ptr<stand_in_base_t> stand_in_;
};

void stand_in_base_t::on_start() {
    // Noted before the real node is pushed, so this line precedes anything the real node records
    // as it starts.
    forward_.recorder->ran(forward_.call);
    node_ptr real = std::move(forward_.real);
    real->push(std::make_shared<stop_note_t>(
        std::static_pointer_cast<stand_in_base_t>(shared_from_this())));
    starting_ = true;
    forward_.inner->push(real);
    starting_ = false;
    if (ended_in_start_)
        stop_with(true);
}

template <class Binding>
class stand_in_t : public stand_in_base_t, public Binding {
public:
    // `real` is only read during construction, to copy its units; the lasting hold on the node is
    // the pointer in `forward`.
    stand_in_t(forward_t forward, const tavrin::driver::node_t& real)
        : stand_in_base_t(std::move(forward)), Binding(real) {}
};

}  // namespace

forwarding_actors_t::forwarding_actors_t(implement_t& state, recorder_t& recorder,
                                         std::unique_ptr<actors_port_t> real)
    : recorder_(&recorder),
      real_(std::move(real)),
      inner_(std::make_shared<tavrin::driver::container_t>()) {
    // The real nodes live outside the caller's sequence, so their container needs an advancer of
    // its own. With no core in `state`, nothing is registered here.
    if (state.core() != nullptr)
        state.core()->advancers().push_back(inner_->detail());
}

forwarding_actors_t::~forwarding_actors_t() = default;

node_ptr forwarding_actors_t::forwarded(const std::string& call, node_ptr node) {
    // The real port has already run by now, because its result is the `node` argument. Whatever it
    // recorded itself stands before this line, and if it threw, this line is not written.
    recorder_->built(call);
    // A null answer is passed on as it is: the call counts as made, but there is nothing to run,
    // so no run or end line follows.
    if (!node)
        return node;
    const tavrin::driver::node_t& real = *node;
    forward_t forward{recorder_, call, node, inner_};
    // Tested first, so a node with both interfaces would be bound to its single unit.
    if (dynamic_cast<const has_actor_t*>(&real) != nullptr)
        return std::make_shared<stand_in_t<one_unit_t>>(std::move(forward), real);
    if (dynamic_cast<const has_actors_t*>(&real) != nullptr)
        return std::make_shared<stand_in_t<some_units_t>>(std::move(forward), real);
    return std::make_shared<stand_in_t<unbound_t>>(std::move(forward), real);
}

// Builds the real port for `state` first and wraps it, so the two share the same presentation
// state.
std::unique_ptr<actors_port_t> forwarding_actors_maker_t::make(implement_t& state) {
    auto port = std::make_unique<forwarding_actors_t>(state, recorder_, make_real_(state));
    // A plain pointer for the test to reach the port by. The caller owns the port, so the pointer
    // is good only while the caller keeps it, and another make() replaces it.
    made = port.get();
    return port;
}

// ---------------------------------------------------------------- forwarded operations

node_ptr forwarding_actors_t::create_actor(const std::shared_ptr<actor_init_t>& init) {
    // An init of another type, or a null one, is noted as unit 0; the real port still receives it
    // unchanged.
    const auto* record = dynamic_cast<const unit_actor_init_t*>(init.get());
    const std::string call = call_text("create_actor", record ? record->unit : unit_t{0});
    return forwarded(call, real_->create_actor(init));
}

node_ptr forwarding_actors_t::attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) {
    const std::string call = call_text("attach_model", unit, slot, actor_id);
    return forwarded(call, real_->attach_model(unit, slot, actor_id));
}

node_ptr forwarding_actors_t::erase_actor(unit_t unit) {
    const std::string call = call_text("erase_actor", unit);
    return forwarded(call, real_->erase_actor(unit));
}

node_ptr forwarding_actors_t::dead(unit_t unit, bool at_once) {
    const std::string call = call_text("dead", unit, at_once);
    return forwarded(call, real_->dead(unit, at_once));
}

node_ptr forwarding_actors_t::keep_with_actor(unit_t unit, shared_handle kept) {
    // The text is made in a statement of its own, ahead of the move. Written into the call below,
    // it might be made from a handle already moved from. The operations that move an argument on
    // all depend on this order.
    const std::string call = call_text("keep_with_actor", unit, kept);
    return forwarded(call, real_->keep_with_actor(unit, std::move(kept)));
}

node_ptr forwarding_actors_t::set_conditions(unit_t unit, std::vector<std::int32_t> images,
                                             std::vector<aura_t> auras) {
    // Both lists go into the text before they are moved away, so the line shows them as the caller
    // passed them.
    const std::string call = call_text("set_conditions", unit, images, auras);
    return forwarded(call, real_->set_conditions(unit, std::move(images), std::move(auras)));
}

node_ptr forwarding_actors_t::set_passive(unit_t unit, std::int32_t passive, bool on,
                                          bool at_once) {
    const std::string call = call_text("set_passive", unit, passive, on, at_once);
    return forwarded(call, real_->set_passive(unit, passive, on, at_once));
}

node_ptr forwarding_actors_t::set_footer(unit_t unit, tavrin::basic_string_t<char16_t> text) {
    const std::string call = call_text("set_footer", unit, text);
    return forwarded(call, real_->set_footer(unit, std::move(text)));
}

node_ptr forwarding_actors_t::set_footer_gauge(unit_t unit, tavrin::basic_string_t<char16_t> text,
                                               std::int32_t highlight, double maximum,
                                               double value) {
    const std::string call = call_text("set_footer_gauge", unit, text, highlight, maximum, value);
    return forwarded(call,
                     real_->set_footer_gauge(unit, std::move(text), highlight, maximum, value));
}

node_ptr forwarding_actors_t::animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum,
                                                double value) {
    const std::string call = call_text("animate_footer_hp", unit, highlight, maximum, value);
    return forwarded(call, real_->animate_footer_hp(unit, highlight, maximum, value));
}

node_ptr forwarding_actors_t::alpha(unit_t unit, double to, double end, double rise, double fall) {
    const std::string call = call_text("alpha", unit, to, end, rise, fall);
    return forwarded(call, real_->alpha(unit, to, end, rise, fall));
}

node_ptr forwarding_actors_t::set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) {
    const std::string call = call_text("set_actor_key", unit, key, on, restart);
    return forwarded(call, real_->set_actor_key(unit, key, on, restart));
}

node_ptr forwarding_actors_t::pause_bogey(unit_t unit, weak_handle watched) {
    // pause_bogey_which() notes its calls under this same name, with one more argument.
    const std::string call = call_text("pause_bogey", unit, watched);
    return forwarded(call, real_->pause_bogey(unit, std::move(watched)));
}

node_ptr forwarding_actors_t::place_puppet(unit_t unit, bool beside, floor_point_t point) {
    const std::string call = call_text("place_puppet", unit, beside, point);
    return forwarded(call, real_->place_puppet(unit, beside, point));
}

node_ptr forwarding_actors_t::place_actor(unit_t unit, grid_cell_t cell) {
    const std::string call = call_text("place_actor", unit, cell);
    return forwarded(call, real_->place_actor(unit, cell));
}

node_ptr forwarding_actors_t::swap(unit_t first, unit_t second, floor_point_t point,
                                   weak_handle watched, double duration) {
    const std::string call = call_text("swap", first, second, point, watched, duration);
    return forwarded(call, real_->swap(first, second, point, std::move(watched), duration));
}

node_ptr forwarding_actors_t::swap_one(unit_t unit, bool reveal, floor_point_t point,
                                       weak_handle watched, double duration) {
    const std::string call = call_text("swap_one", unit, reveal, point, watched, duration);
    return forwarded(call, real_->swap_one(unit, reveal, point, std::move(watched), duration));
}

node_ptr forwarding_actors_t::set_markers(unit_set units) {
    // The text covers the whole set, so one call gives one line however many units it names.
    const std::string call = call_text("set_markers", units);
    return forwarded(call, real_->set_markers(std::move(units)));
}

node_ptr forwarding_actors_t::reset_markers(unit_set units) {
    const std::string call = call_text("reset_markers", units);
    return forwarded(call, real_->reset_markers(std::move(units)));
}

node_ptr forwarding_actors_t::refresh_markers(std::int32_t tag, bool flag) {
    const std::string call = call_text("refresh_markers", tag, flag);
    return forwarded(call, real_->refresh_markers(tag, flag));
}

node_ptr forwarding_actors_t::hide_on_radar(unit_t unit, shared_handle completion) {
    const std::string call = call_text("hide_on_radar", unit, completion);
    return forwarded(call, real_->hide_on_radar(unit, std::move(completion)));
}

node_ptr forwarding_actors_t::end_hug(unit_t unit) {
    const std::string call = call_text("end_hug", unit);
    return forwarded(call, real_->end_hug(unit));
}

node_ptr forwarding_actors_t::show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                         fade_timing_t back, std::int32_t speed_class) {
    // `timing` and `back` have the same type, so the compiler would not notice them exchanged.
    // Keep the order here the same as in the forwarded call, or the recording and the real node
    // would disagree.
    const std::string call = call_text("show_actor", unit, completion, timing, back, speed_class);
    return forwarded(call,
                     real_->show_actor(unit, std::move(completion), timing, back, speed_class));
}

node_ptr forwarding_actors_t::hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                                         fade_timing_t back, std::int32_t speed_class,
                                         double target) {
    const std::string call =
        call_text("hide_actor", unit, completion, timing, back, speed_class, target);
    return forwarded(
        call, real_->hide_actor(unit, std::move(completion), timing, back, speed_class, target));
}

node_ptr forwarding_actors_t::turn(unit_t unit, std::uint32_t direction, bool lean, bool refresh) {
    const std::string call = call_text("turn", unit, direction, lean, refresh);
    return forwarded(call, real_->turn(unit, direction, lean, refresh));
}

node_ptr forwarding_actors_t::warp(unit_t unit, shared_handle warp, weak_handle watched) {
    // The parameter hides the method's name inside this body; the call through real_ still finds
    // the method.
    const std::string call = call_text("warp", unit, warp, watched);
    return forwarded(call, real_->warp(unit, std::move(warp), std::move(watched)));
}

node_ptr forwarding_actors_t::play_animation(unit_t unit, tavrin::basic_string_t<char> name,
                                             bool flag, std::int32_t play_mode,
                                             std::int32_t one_shot, shared_handle kept,
                                             double time) {
    // `name` and `kept` are the two arguments moved on below, so they have to be read here first.
    const std::string call =
        call_text("play_animation", unit, name, flag, play_mode, one_shot, kept, time);
    return forwarded(call, real_->play_animation(unit, std::move(name), flag, play_mode, one_shot,
                                                 std::move(kept), time));
}

node_ptr forwarding_actors_t::play_motion(unit_t unit, std::int32_t motion, weak_handle completion,
                                          shared_handle kept, bool option) {
    const std::string call = call_text("play_motion", unit, motion, completion, kept, option);
    return forwarded(
        call, real_->play_motion(unit, motion, std::move(completion), std::move(kept), option));
}

node_ptr forwarding_actors_t::play_motion_for(unit_t unit, std::int32_t motion, double length) {
    const std::string call = call_text("play_motion_for", unit, motion, length);
    return forwarded(call, real_->play_motion_for(unit, motion, length));
}

node_ptr forwarding_actors_t::run(unit_t unit, grid_cell_t to, double time_per_cell) {
    const std::string call = call_text("run", unit, to, time_per_cell);
    return forwarded(call, real_->run(unit, to, time_per_cell));
}

node_ptr forwarding_actors_t::fly(unit_t unit, grid_cell_t to, double time) {
    const std::string call = call_text("fly", unit, to, time);
    return forwarded(call, real_->fly(unit, to, time));
}

node_ptr forwarding_actors_t::launch(unit_t unit, double speed) {
    const std::string call = call_text("launch", unit, speed);
    return forwarded(call, real_->launch(unit, speed));
}

node_ptr forwarding_actors_t::subside(unit_t unit, double speed) {
    const std::string call = call_text("subside", unit, speed);
    return forwarded(call, real_->subside(unit, speed));
}

node_ptr forwarding_actors_t::drop(unit_t unit, double speed) {
    const std::string call = call_text("drop", unit, speed);
    return forwarded(call, real_->drop(unit, speed));
}

node_ptr forwarding_actors_t::toss(unit_t unit, float apex, double duration, double portion) {
    const std::string call = call_text("toss", unit, apex, duration, portion);
    return forwarded(call, real_->toss(unit, apex, duration, portion));
}

node_ptr forwarding_actors_t::stepback(unit_t unit, floor_point_t to, std::int32_t direction,
                                       float apex, double duration) {
    const std::string call = call_text("stepback", unit, to, direction, apex, duration);
    return forwarded(call, real_->stepback(unit, to, direction, apex, duration));
}

node_ptr forwarding_actors_t::step(unit_t unit, const step_t& step) {
    // The step is noted now, not at the start of the node, so a caller that changes its step_t
    // afterwards does not alter the recorded text.
    const std::string call = call_text("step", unit, step);
    return forwarded(call, real_->step(unit, step));
}

node_ptr forwarding_actors_t::move2(unit_t unit, grid_cell_t to, std::int32_t direction,
                                    double duration, bool dust, float apex) {
    const std::string call = call_text("move2", unit, to, direction, duration, dust, apex);
    return forwarded(call, real_->move2(unit, to, direction, duration, dust, apex));
}

node_ptr forwarding_actors_t::recipro(unit_t unit, grid_cell_t home, floor_point_t target,
                                      double go, double hold, double back) {
    const std::string call = call_text("recipro", unit, home, target, go, hold, back);
    return forwarded(call, real_->recipro(unit, home, target, go, hold, back));
}

node_ptr forwarding_actors_t::dynamic(unit_t unit, unit_t other, std::int32_t point,
                                      double duration, float arc) {
    const std::string call = call_text("dynamic", unit, other, point, duration, arc);
    return forwarded(call, real_->dynamic(unit, other, point, duration, arc));
}

node_ptr forwarding_actors_t::unit_wait(unit_t unit, weak_handle watched) {
    const std::string call = call_text("unit_wait", unit, watched);
    return forwarded(call, real_->unit_wait(unit, std::move(watched)));
}

node_ptr forwarding_actors_t::hiscale(unit_t unit, weak_handle watched, float height,
                                      float factor) {
    const std::string call = call_text("hiscale", unit, watched, height, factor);
    return forwarded(call, real_->hiscale(unit, std::move(watched), height, factor));
}

node_ptr forwarding_actors_t::blur(unit_t unit, weak_handle watched) {
    const std::string call = call_text("blur", unit, watched);
    return forwarded(call, real_->blur(unit, std::move(watched)));
}

node_ptr forwarding_actors_t::hold_actor(unit_t unit, weak_handle token) {
    const std::string call = call_text("hold_actor", unit, token);
    return forwarded(call, real_->hold_actor(unit, std::move(token)));
}

node_ptr forwarding_actors_t::pop_mark(grid_rect_t rect, unit_t unit, bool sound) {
    // The rectangle comes first here and in the other mark operations, so the unit is not the
    // first argument of these lines.
    const std::string call = call_text("pop_mark", rect, unit, sound);
    return forwarded(call, real_->pop_mark(rect, unit, sound));
}

node_ptr forwarding_actors_t::pop_weighted_mark(grid_rect_t rect, unit_t unit, double weight) {
    const std::string call = call_text("pop_weighted_mark", rect, unit, weight);
    return forwarded(call, real_->pop_weighted_mark(rect, unit, weight));
}

node_ptr forwarding_actors_t::pop_signed_mark(grid_rect_t rect, unit_t unit, double value,
                                              bool zero) {
    const std::string call = call_text("pop_signed_mark", rect, unit, value, zero);
    return forwarded(call, real_->pop_signed_mark(rect, unit, value, zero));
}

node_ptr forwarding_actors_t::pop_plain_mark(grid_rect_t rect, unit_t unit, float lift) {
    const std::string call = call_text("pop_plain_mark", rect, unit, lift);
    return forwarded(call, real_->pop_plain_mark(rect, unit, lift));
}

node_ptr forwarding_actors_t::pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit,
                                                      double value, bool zero) {
    // Two rectangles precede the unit, the starting one first.
    const std::string call = call_text("pop_signed_mark_between", from, to, unit, value, zero);
    return forwarded(call, real_->pop_signed_mark_between(from, to, unit, value, zero));
}

node_ptr forwarding_actors_t::place_actor_at_height(unit_t unit, grid_cell_t cell, float height) {
    const std::string call = call_text("place_actor_at_height", unit, cell, height);
    return forwarded(call, real_->place_actor_at_height(unit, cell, height));
}

node_ptr forwarding_actors_t::place_actor_at_point(unit_t unit, floor_point_t point, float height) {
    const std::string call = call_text("place_actor_at_point", unit, point, height);
    return forwarded(call, real_->place_actor_at_point(unit, point, height));
}

node_ptr forwarding_actors_t::actor_height(unit_t unit, float height) {
    const std::string call = call_text("actor_height", unit, height);
    return forwarded(call, real_->actor_height(unit, height));
}

node_ptr forwarding_actors_t::scale_actor(unit_t unit, float scale, double seconds) {
    const std::string call = call_text("scale_actor", unit, scale, seconds);
    return forwarded(call, real_->scale_actor(unit, scale, seconds));
}

node_ptr forwarding_actors_t::fade_actor(unit_t unit, bool in, bool at_once) {
    const std::string call = call_text("fade_actor", unit, in, at_once);
    return forwarded(call, real_->fade_actor(unit, in, at_once));
}

node_ptr forwarding_actors_t::modify_actor(unit_t unit, modify_t modification) {
    const std::string call = call_text("modify_actor", unit, modification);
    return forwarded(call, real_->modify_actor(unit, std::move(modification)));
}

node_ptr forwarding_actors_t::change_aura(unit_t unit, aura_t aura, bool flag) {
    const std::string call = call_text("change_aura", unit, aura, flag);
    return forwarded(call, real_->change_aura(unit, std::move(aura), flag));
}

node_ptr forwarding_actors_t::begin_hug(unit_t unit, unit_t partner, bool flag) {
    const std::string call = call_text("begin_hug", unit, partner, flag);
    return forwarded(call, real_->begin_hug(unit, partner, flag));
}

node_ptr forwarding_actors_t::hold_hug(unit_t unit, unit_t partner) {
    const std::string call = call_text("hold_hug", unit, partner);
    return forwarded(call, real_->hold_hug(unit, partner));
}

node_ptr forwarding_actors_t::two_actor(std::vector<unit_t> units, std::int32_t counter_start,
                                        floor_point_t point) {
    const std::string call = call_text("two_actor", units, counter_start, point);
    return forwarded(call, real_->two_actor(std::move(units), counter_start, point));
}

node_ptr forwarding_actors_t::connect_bogeys(std::vector<unit_t> units) {
    const std::string call = call_text("connect_bogeys", units);
    return forwarded(call, real_->connect_bogeys(std::move(units)));
}

node_ptr forwarding_actors_t::end_one_shot(unit_t unit) {
    const std::string call = call_text("end_one_shot", unit);
    return forwarded(call, real_->end_one_shot(unit));
}

node_ptr forwarding_actors_t::face_angle(unit_t unit, float yaw, bool lean, bool refresh) {
    const std::string call = call_text("face_angle", unit, yaw, lean, refresh);
    return forwarded(call, real_->face_angle(unit, yaw, lean, refresh));
}

node_ptr forwarding_actors_t::pause_bogey_which(unit_t unit, weak_handle pause,
                                                std::int32_t which) {
    // Noted as "pause_bogey", not under the method's own name. Only the extra `which` at the end
    // tells these lines from those of pause_bogey(), so a golden that holds them depends on this
    // spelling.
    const std::string call = call_text("pause_bogey", unit, pause, which);
    return forwarded(call, real_->pause_bogey_which(unit, std::move(pause), which));
}

node_ptr forwarding_actors_t::vanish_smoke(unit_t unit, std::int32_t size) {
    const std::string call = call_text("vanish_smoke", unit, size);
    return forwarded(call, real_->vanish_smoke(unit, size));
}

node_ptr forwarding_actors_t::hide_marker(unit_t unit, weak_handle hider) {
    const std::string call = call_text("hide_marker", unit, hider);
    return forwarded(call, real_->hide_marker(unit, std::move(hider)));
}

node_ptr forwarding_actors_t::marker_blind(bool flag) {
    // No unit is named in the call; a binding, if there is one, still comes from the real node.
    const std::string call = call_text("marker_blind", flag);
    return forwarded(call, real_->marker_blind(flag));
}

node_ptr forwarding_actors_t::preload_callback(std::vector<std::int32_t> actor_ids) {
    // These are actor ids, not units, and are noted before the list is moved to the real port.
    const std::string call = call_text("preload_callback", actor_ids);
    return forwarded(call, real_->preload_callback(std::move(actor_ids)));
}

node_ptr forwarding_actors_t::walk_token(std::weak_ptr<const void> token) {
    const std::string call = call_text("walk_token", token);
    return forwarded(call, real_->walk_token(std::move(token)));
}

node_ptr forwarding_actors_t::update_conditions(unit_t unit, std::vector<std::int32_t> added,
                                                std::vector<std::int32_t> removed) {
    // Two lists of the same type, the added ones first; exchanging them would compile and turn the
    // recorded meaning round.
    const std::string call = call_text("update_conditions", unit, added, removed);
    return forwarded(call, real_->update_conditions(unit, std::move(added), std::move(removed)));
}

}  // namespace battle_kit
