// The parts that act around the act rather than on its units: the camera's
// return from a regarded unit, the battle music, a held motion of the acting
// unit, the pause of its companion connections and the supporting character
// (the live companion, or a satellite figure). Each queues its commands on
// the second node of its time.

#include <cstdint>
#include <limits>
#include <memory>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/stage.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/geometry.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/motion/parts.h"
#include "field/floor/grid.h"

namespace tavrin::battle::act {

namespace {

// 40 degrees: the companion's and the satellite's turn from the facing.
constexpr float kSupportTurn = 0.6981317f;
// The race read from the act's speaker field.
constexpr std::int32_t kSupportSpeakerRace = 2;

// The facing `direction` (0 to 7) as an angle, direction x 2 pi / 8 in
// single precision; NaN for a unit without facing.
float support_angle(std::int32_t direction) {
    if (direction < 0 || direction > 7)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(direction) * 6.2831855f * 0.125f;
}

}  // namespace

void end_regard_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                           const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    for (const subject_t& s : act.subjects) {
        if (!s.is_player())
            continue;
        nodes.second->push(tavrin::Interface::make_reset_callback(facade.state()))
            ->push(facade.look_at_rect(static_cast<std::int32_t>(s.id),
                                       {s.to_cell.x0, s.to_cell.y0, s.to_cell.x1, s.to_cell.y1},
                                       std::numeric_limits<float>::quiet_NaN()));
        return;
    }
}

void resume_music_t::perform(part_nodes_t nodes, stage_t& stage, action_t&, double, timing_t&,
                             const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    // The part's mode 1 is the music callback's mode 0 (keep the number and
    // fade out), its mode 2 the callback's 1 (stop).
    if (mode == 1)
        nodes.second->push(tavrin::Interface::make_bgm_callback(stage.interface->state(), 0));
    else if (mode == 2)
        nodes.second->push(tavrin::Interface::make_bgm_callback(stage.interface->state(), 1));
}

void passive_anime_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                              const motion_t&, bool) const {
    if (motion == 0 || nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    std::shared_ptr<void> token = std::make_shared<std::int32_t>(0);
    nodes.second
        ->push(facade.play_motion(act.user.id, motion, std::weak_ptr<const void>(token), {}, false))
        ->push(facade.wait_time(duration))
        ->push(facade.callback(std::move(token)));
}

void pause_bogey_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                            const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    std::shared_ptr<void> token = std::make_shared<std::int32_t>(0);
    nodes.second
        ->push(tavrin::Interface::make_pause_bogey_callback(facade.state(), act.user.id,
                                                            std::weak_ptr<const void>(token), 1))
        ->push(facade.wait_time(duration))
        ->push(facade.callback(std::move(token)));
}

void support_t::perform(part_nodes_t nodes, stage_t& stage, action_t& act, double, timing_t&,
                        const motion_t&, bool) const {
    if (nodes.second == nullptr || stage.interface == nullptr)
        return;
    const std::int32_t r = race == kSupportSpeakerRace ? act.speaker : race;
    if (r == 0)
        return;
    tavrin::Interface::interface_t& facade = *stage.interface;
    const float a = support_angle(act.user.direction);
    const tavrin::Interface::companion_t companion = facade.find_companion();
    const bool alive = companion.unit != 0;
    if (alive && companion.race == r) {
        // The companion itself performs, its connections paused meanwhile.
        std::shared_ptr<void> token = std::make_shared<std::int32_t>(0);
        push_ptr n = nodes.second;
        if (companion.accompanied != 0)
            n = n->push(
                facade.pause_companions(companion.accompanied, std::weak_ptr<const void>(token)));
        n->push(tavrin::Interface::make_face_angle_callback(facade.state(), companion.unit,
                                                            a - kSupportTurn, false, false))
            ->push(facade.play_animation(companion.unit, motion, false, face, 1, {}, 0.0))
            ->push(facade.wait_time(length))
            ->push(facade.callback(std::move(token)));
        return;
    }
    // A satellite beside the acting unit; its side depends on whether a
    // companion of another race stands on the field.
    const bool other_race = alive;
    D3DXVECTOR3 at = stratum::rect_center_position(act.user.to_cell);
    const D3DXVECTOR3 offset = tavrin::Interface::satellite_offset(a, other_race);
    at.x += offset.x;
    at.y += offset.y;
    at.z += offset.z;
    const float angle = other_race ? a + kSupportTurn : a - kSupportTurn;
    nodes.second->push(facade.satellite(r, at, angle, motion, tavrin::Interface::face_t{face, true},
                                        length, fade_in, fade_out));
}

}  // namespace tavrin::battle::act
