#pragma once

// The state of one performance, shared by the performer's phases (their
// files in this folder). Not part of the library's interface.

#include <cstdint>
#include <memory>

#include "base/string.h"
#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/act/suborder.h"
#include "battle/presentation/act/timing.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/timeline.h"
#include "battle/presentation/interface/values.h"
#include "battle/presentation/motion/motion.h"
#include "battle/presentation/perform/perform_action.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::act {

inline tavrin::Interface::grid_rect_t grid_of(const cell_rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// The centre of a cell rectangle, half-way between its corners.
inline tavrin::Interface::floor_point_t rect_centre(const cell_rect& r) {
    return {(static_cast<float>(r.x0) + static_cast<float>(r.x1)) * 0.5f,
            (static_cast<float>(r.y0) + static_cast<float>(r.y1)) * 0.5f};
}

inline bool row_bit(const info::unitinf_t* row, std::size_t byte, std::uint8_t bit) {
    return row != nullptr && (row->u8_at(byte) & bit) != 0;
}

struct performance_t {
    performance_t(action_t& a, stage_t& s, perform_env_t& e)
        : action(a), stage(s), env(e), facade(*s.interface), state(s.interface->state()) {}

    wait_holders_t holders() { return {&first, &second}; }
    // The holders' wait nodes of time `t`.
    push_ptr at_a(double t) { return tavrin::Interface::get_wait_node_at(first, t); }
    push_ptr at_b(double t) { return tavrin::Interface::get_wait_node_at(second, t); }
    // Every later wait of both holders starts `seconds` later.
    void delay(double seconds) { tavrin::Interface::delay_holders(holders(), seconds, facade); }
    std::uint8_t skill_byte(std::size_t n) const { return action.skill.u8_at(n); }
    bool user_is_player() const { return (action.user.sides & 0x01u) != 0; }
    // The stage's camera fields after a framing that leaves the camera to
    // the act's close.
    void keep_camera() {
        stage.camera_pending = true;
        stage.camera_value = static_cast<std::int32_t>(view_id);
        stage.camera_rect = view_rect;
    }

    action_t& action;
    stage_t& stage;
    perform_env_t& env;
    tavrin::Interface::interface_t& facade;
    tavrin::Interface::implement_t* state;
    wait_holder_t first;
    wait_holder_t second;
    timing_t timing;
    // The act token S: the unit waits of the act and the user's visibility
    // last while it lives; released at all_end.
    std::shared_ptr<std::int32_t> token;
    const motion_t* main = nullptr;
    const motion_t* approach = nullptr;
    bool special = false;
    bool approached = false;
    // The skill record counts for the closing camera (camera framing step 1).
    bool skill_present = true;
    gameid::UNIT_ID view_id = 0;
    tavrin::Interface::grid_rect_t view_rect{};
    basic_string_t<char> name;
    std::int32_t mode = 3;
    // The all_end callback of the stops, for the struck player's alert.
    tavrin::Interface::node_ptr end_callback;
    std::shared_ptr<tavrin::driver::stopper_t> stopper;
};

// Phase 8, the camera framing.
void frame_camera(performance_t& p);
// Phase 19, the closing camera.
void close_act_camera(performance_t& p);
// Phase 11, the announcing single effects.
void announce_act(performance_t& p);
// Phase 21, the reaction voices of every subject, pile-up and the user.
void speak_reactions(performance_t& p);
// Phase 24, the miss voice, given the answers of the subjects' show_at.
void speak_miss(performance_t& p, std::size_t answered_true, std::size_t answered_false);
// Phase 26, the defeats.
void present_defeats(performance_t& p);
// Phases 28 and 29, the fast-forward guard, stops and closing waits.
void close_act(performance_t& p);

}  // namespace tavrin::battle::act
