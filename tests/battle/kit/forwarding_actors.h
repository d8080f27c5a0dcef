#pragma once

// A recording actors port over another actors port: every operation is
// forwarded, and the node it answers is noted in the recorder as the kit's
// recording ports note theirs ("build op(args)", "t=<s> op(args)" when it
// starts and "t=<s> end op(args)" when it stops), so that the traces of a
// real port and of the recording one read alike. A node that stops within
// its own start (a moment) notes no end. The queries and the registry are
// the real port's, unrecorded.
//
// The forwarded node stands in the facade's web in the real node's place,
// bound to the same units; the real node runs in a container of this port
// that joins the presentation core's advancers, and its stop ends the
// stand-in at once.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actors_port.h"
#include "battle/presentation/interface/port_makers.h"
#include "tools/battle_kit/recording/recorder.h"

namespace battle_kit {

using namespace tavrin::Interface;

// The inline overrides return the real port's answer as it is; those that answer a node_ptr are
// only declared here. A method added to actors_port_t needs the same choice: one that acts at once
// can be passed on in place, one that answers a node has to go through forwarded() or its run
// stays out of the trace.
class forwarding_actors_t : public actors_port_t {
public:
    // Takes over the real port, which must not be null, since the inline overrides use it without
    // a check. The recorder is not owned and has to live as long as something can still note in
    // it.
    forwarding_actors_t(implement_t& state, recorder_t& recorder,
                        std::unique_ptr<actors_port_t> real);
    ~forwarding_actors_t() override;

    // Calls made on this reference skip the wrapper and leave no note. It is valid only while this
    // port lives.
    actors_port_t& real() { return *real_; }
    // The nodes built from now on note in `recorder`.
    void retarget(recorder_t& recorder) { recorder_ = &recorder; }

    // Takes the same init as create_actor, but answers the actor itself instead of a node, so the
    // trace shows nothing of it.
    std::shared_ptr<actor_t> add_actor(const std::shared_ptr<actor_init_t>& init) override {
        return real_->add_actor(init);
    }
    // Also leaves no line in the trace; erase_actor is the removal that answers a node.
    void remove_actor(unit_t unit) override { real_->remove_actor(unit); }
    std::shared_ptr<actor_t> find_actor(unit_t unit) override { return real_->find_actor(unit); }
    // Passes on the real port's reference without copying the map, so it must not be kept beyond
    // the real port.
    const std::map<unit_t, std::shared_ptr<actor_t>>& actors() const override {
        return real_->actors();
    }
    // This and preload_all answer nothing and are not noted. preload_callback takes the same list
    // of ids as preload_all but answers a node, and so is recorded.
    void preload(std::int32_t actor_id) override { real_->preload(actor_id); }
    void preload_all(const std::vector<std::int32_t>& actor_ids) override {
        real_->preload_all(actor_ids);
    }
    // A plain pointer from the real port: this layer neither owns it nor checks it for null.
    const action_informer_t* informer_of(unit_t unit) override { return real_->informer_of(unit); }
    // The caller's vector goes through by reference, so what the real port puts in it reaches the
    // caller directly; the wrapper adds nothing of its own.
    void collect_resources(std::vector<std::shared_ptr<void>>& keep) override {
        real_->collect_resources(keep);
    }
    bool is_actor_busy(unit_t unit) override { return real_->is_actor_busy(unit); }
    bool is_actor_flagged(unit_t unit) override { return real_->is_actor_flagged(unit); }
    extent_t actor_extent(unit_t unit, float lift) override {
        return real_->actor_extent(unit, lift);
    }
    double motion_time(unit_t unit, const tavrin::basic_string_t<char>& name) override {
        return real_->motion_time(unit, name);
    }
    motion_points_t motion_points(unit_t unit, const tavrin::basic_string_t<char>& name) override {
        return real_->motion_points(unit, name);
    }
    companion_t find_companion() override { return real_->find_companion(); }
    // The function answered is the real port's own; calling it later does not come back through
    // this class.
    std::function<void(D3DXVECTOR3&)> locater(unit_t unit, std::int32_t index) override {
        return real_->locater(unit, index);
    }

    // From here to update_conditions each operation answers a node and is recorded. The override
    // on each makes a signature that drifts from actors_port_t fail to compile.
    node_ptr create_actor(const std::shared_ptr<actor_init_t>& init) override;
    node_ptr attach_model(unit_t unit, std::int32_t slot, std::int32_t actor_id) override;
    node_ptr erase_actor(unit_t unit) override;
    node_ptr dead(unit_t unit, bool at_once) override;
    node_ptr keep_with_actor(unit_t unit, shared_handle kept) override;
    // The lists come by value. A definition that moves them on to the real port has to write the
    // call's text first, as a moved-from vector can no longer be relied on to hold its ids.
    node_ptr set_conditions(unit_t unit, std::vector<std::int32_t> images,
                            std::vector<aura_t> auras) override;
    node_ptr set_passive(unit_t unit, std::int32_t passive, bool on, bool at_once) override;
    node_ptr set_footer(unit_t unit, tavrin::basic_string_t<char16_t> text) override;
    node_ptr set_footer_gauge(unit_t unit, tavrin::basic_string_t<char16_t> text,
                              std::int32_t highlight, double maximum, double value) override;
    node_ptr animate_footer_hp(unit_t unit, std::int32_t highlight, double maximum,
                               double value) override;
    node_ptr alpha(unit_t unit, double to, double end, double rise, double fall) override;
    node_ptr set_actor_key(unit_t unit, std::int32_t key, bool on, bool restart) override;
    node_ptr pause_bogey(unit_t unit, weak_handle watched) override;
    node_ptr place_puppet(unit_t unit, bool beside, floor_point_t point) override;
    node_ptr place_actor(unit_t unit, grid_cell_t cell) override;
    node_ptr swap(unit_t first, unit_t second, floor_point_t point, weak_handle watched,
                  double duration) override;
    node_ptr swap_one(unit_t unit, bool reveal, floor_point_t point, weak_handle watched,
                      double duration) override;
    node_ptr set_markers(unit_set units) override;
    node_ptr reset_markers(unit_set units) override;
    node_ptr refresh_markers(std::int32_t tag, bool flag) override;
    node_ptr hide_on_radar(unit_t unit, shared_handle completion) override;
    node_ptr end_hug(unit_t unit) override;
    node_ptr show_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                        fade_timing_t back, std::int32_t speed_class) override;
    node_ptr hide_actor(unit_t unit, weak_handle completion, fade_timing_t timing,
                        fade_timing_t back, std::int32_t speed_class, double target) override;
    node_ptr turn(unit_t unit, std::uint32_t direction, bool lean, bool refresh) override;
    node_ptr warp(unit_t unit, shared_handle warp, weak_handle watched) override;
    node_ptr play_animation(unit_t unit, tavrin::basic_string_t<char> name, bool flag,
                            std::int32_t play_mode, std::int32_t one_shot, shared_handle kept,
                            double time) override;
    node_ptr play_motion(unit_t unit, std::int32_t motion, weak_handle completion,
                         shared_handle kept, bool option) override;
    node_ptr play_motion_for(unit_t unit, std::int32_t motion, double length) override;
    node_ptr run(unit_t unit, grid_cell_t to, double time_per_cell) override;
    node_ptr fly(unit_t unit, grid_cell_t to, double time) override;
    node_ptr launch(unit_t unit, double speed) override;
    node_ptr subside(unit_t unit, double speed) override;
    node_ptr drop(unit_t unit, double speed) override;
    node_ptr toss(unit_t unit, float apex, double duration, double portion) override;
    node_ptr stepback(unit_t unit, floor_point_t to, std::int32_t direction, float apex,
                      double duration) override;
    // The step comes by reference and is only sure to exist during the call, so whatever a node
    // needs later has to be copied.
    node_ptr step(unit_t unit, const step_t& step) override;
    node_ptr move2(unit_t unit, grid_cell_t to, std::int32_t direction, double duration, bool dust,
                   float apex) override;
    node_ptr recipro(unit_t unit, grid_cell_t home, floor_point_t target, double go, double hold,
                     double back) override;
    node_ptr dynamic(unit_t unit, unit_t other, std::int32_t point, double duration,
                     float arc) override;
    node_ptr unit_wait(unit_t unit, weak_handle watched) override;
    node_ptr hiscale(unit_t unit, weak_handle watched, float height, float factor) override;
    node_ptr blur(unit_t unit, weak_handle watched) override;
    node_ptr hold_actor(unit_t unit, weak_handle token) override;
    node_ptr pop_mark(grid_rect_t rect, unit_t unit, bool sound) override;
    node_ptr pop_weighted_mark(grid_rect_t rect, unit_t unit, double weight) override;
    node_ptr pop_signed_mark(grid_rect_t rect, unit_t unit, double value, bool zero) override;
    node_ptr pop_plain_mark(grid_rect_t rect, unit_t unit, float lift) override;
    node_ptr pop_signed_mark_between(grid_rect_t from, grid_rect_t to, unit_t unit, double value,
                                     bool zero) override;
    node_ptr place_actor_at_height(unit_t unit, grid_cell_t cell, float height) override;
    node_ptr place_actor_at_point(unit_t unit, floor_point_t point, float height) override;
    node_ptr actor_height(unit_t unit, float height) override;
    node_ptr scale_actor(unit_t unit, float scale, double seconds) override;
    node_ptr fade_actor(unit_t unit, bool in, bool at_once) override;
    node_ptr modify_actor(unit_t unit, modify_t modification) override;
    node_ptr change_aura(unit_t unit, aura_t aura, bool flag) override;
    node_ptr begin_hug(unit_t unit, unit_t partner, bool flag) override;
    node_ptr hold_hug(unit_t unit, unit_t partner) override;
    node_ptr two_actor(std::vector<unit_t> units, std::int32_t counter_start,
                       floor_point_t point) override;
    node_ptr connect_bogeys(std::vector<unit_t> units) override;
    node_ptr end_one_shot(unit_t unit) override;
    node_ptr face_angle(unit_t unit, float yaw, bool lean, bool refresh) override;
    node_ptr pause_bogey_which(unit_t unit, weak_handle pause, std::int32_t which) override;
    node_ptr vanish_smoke(unit_t unit, std::int32_t size) override;
    node_ptr hide_marker(unit_t unit, weak_handle hider) override;
    node_ptr marker_blind(bool flag) override;
    node_ptr preload_callback(std::vector<std::int32_t> actor_ids) override;
    // The weak pointer does not keep the token alive, and through const void its contents cannot
    // be read here.
    node_ptr walk_token(std::weak_ptr<const void> token) override;
    node_ptr update_conditions(unit_t unit, std::vector<std::int32_t> added,
                               std::vector<std::int32_t> removed) override;

private:
    // Notes "build call" and answers the stand-in of `node` (null for null).
    node_ptr forwarded(const std::string& call, node_ptr node);

    // A pointer and not a reference, so that retarget can move it; not owned.
    recorder_t* recorder_;
    // The only owner of the real port, which therefore ends with this object.
    std::unique_ptr<actors_port_t> real_;
    // Declared after real_, so it is released before it, while the real port still exists. Being
    // shared, the container lives on if something else holds it.
    std::shared_ptr<tavrin::driver::container_t> inner_;
};

// Makes a forwarding port over the port `make_real` makes for the state,
// noting in `recorder`.
class forwarding_actors_maker_t : public port_maker_t<actors_port_t> {
public:
    using real_maker_t = std::function<std::unique_ptr<actors_port_t>(implement_t&)>;
    // The recorder is bound for the maker's whole life: a retarget on a port already made does not
    // change it.
    forwarding_actors_maker_t(recorder_t& recorder, real_maker_t make_real)
        : recorder_(recorder), make_real_(std::move(make_real)) {}

    // The caller owns the port answered. The maker keeps only the plain pointer `made`, which must
    // not be used once that owner has destroyed the port.
    std::unique_ptr<actors_port_t> make(implement_t& state) override;
    // The last port made (null before the first).
    forwarding_actors_t* made = nullptr;

private:
    recorder_t& recorder_;
    // Can be called again for a further port, each time with the state that port is for. An empty
    // function would throw std::bad_function_call when called.
    real_maker_t make_real_;
};

}  // namespace battle_kit
