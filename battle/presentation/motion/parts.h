#pragma once

// The 25 motion part kinds. Each reads its fields from its part entry in
// the order listed (part.h gives the conversions); option bits are bits of
// the entry's flags word. The presentations live beside the readers:
// sound_parts.cpp, hitmark_part.cpp, parts_strike.cpp (step, damage),
// blow_part.cpp (knock-back), parts_effects.cpp (effect, single effect,
// warp, rise, fall), parts_moves.cpp (user move, toss, reciprocation),
// parts_looks.cpp (shake, alpha, scale, dark, valets' flash) and
// parts_around.cpp (end of regard, music, held motion, bogey pause,
// support).
//
// User-interface thread only.

#include <cstdint>
#include <limits>
#include <memory>

#include "base/string.h"
#include "battle/presentation/interface/values.h"
#include "battle/presentation/motion/part.h"

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::battle::act {

class pre_unit_t;

// Type id 1.
class step_t : public part_t {
public:
    static constexpr std::int32_t kType = 1;
    explicit step_t(part_args_t& args);
    void describe(std::string& out) const override;
    bool needs_prepare() const override { return true; }
    // Sets the timing record's `stepping`.
    void prepare(stage_t& stage, action_t& act, double time, timing_t& timing) const override;
    // Nothing on `skip`. The acting unit steps along its facing and waits
    // 0.1 s; the chosen targets step away from it (or toward its centre);
    // each returns once the hold has passed: min(anchor moment +
    // `hold_delay`, all_end) - time, at least 0.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    float height = 0.0f;
    float back_height = std::numeric_limits<float>::quiet_NaN();
    double go_time = 0.1;
    double back_time = std::numeric_limits<double>::quiet_NaN();
    double hold_delay = 0.25;
    std::int32_t hold_anchor = 1;
    float distance = 0.45f;
    bool self = false;
    bool others = false;
    bool supported = false;
    bool struck = false;
    bool toward_user = false;
    bool fixed_distance = false;

private:
    // One unit's step, pushed on `node`; answers the step's node.
    push_ptr step_unit(const push_ptr& node, tavrin::Interface::interface_t& facade,
                       const pre_unit_t& unit, std::int32_t direction, std::int32_t user_direction,
                       double hold, const std::shared_ptr<void>& completion,
                       const tavrin::Interface::floor_point_t* target) const;
};

// Type id 2.
class damage_t : public part_t {
public:
    static constexpr std::int32_t kType = 2;
    explicit damage_t(part_args_t& args);
    void describe(std::string& out) const override;
    bool is_damage() const override { return true; }
    // Mode 0 fades in the hidden targets only; otherwise the targets turn
    // (bit 2), react with their damage motions and recoils (bit 1), the
    // units of pile-ups react one after another, supporters fire, downed
    // units keep their pose (unless bit 8) and the held poses are released.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t mode = 3;
    std::int32_t variant = 0;
};

// Type id 3.
class se_t : public part_t {
public:
    static constexpr std::int32_t kType = 3;
    explicit se_t(part_args_t& args);
    void describe(std::string& out) const override;
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    basic_string_t<char16_t> name;
    float volume = 1.0f;
    bool special = false;
};

// Type id 4.
class hitmark_t : public part_t {
public:
    static constexpr std::int32_t kType = 4;
    explicit hitmark_t(part_args_t& args);
    void describe(std::string& out) const override;
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t singly = 0;
    bool at_user = false;
};

// Type id 5.
class effect_t : public part_t {
public:
    static constexpr std::int32_t kType = 5;
    explicit effect_t(part_args_t& args);
    void describe(std::string& out) const override;
    bool needs_prepare() const override { return timed; }
    // When `timed`: impact, result, finish and all_end from the effect's
    // own moments.
    void prepare(stage_t& stage, action_t& act, double time, timing_t& timing) const override;
    // Plays the effect from the acting unit toward the target points that
    // `target` chooses, with the struck subjects' centres as its hits.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t effect = 0;
    std::int32_t target = 0x220000f1;
    bool timed = true;
    bool at_aim = false;
    bool follow_user = false;
};

// Type id 9.
class shake_t : public part_t {
public:
    static constexpr std::int32_t kType = 9;
    explicit shake_t(part_args_t& args);
    void describe(std::string& out) const override;
    // Shakes the screen: `amplitude` dying out linearly over `duration`.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    float amplitude = 0.5f;
    double duration = 0.5;
};

// Type id 12.
class warp_t : public part_t {
public:
    static constexpr std::int32_t kType = 12;
    explicit warp_t(part_args_t& args);
    void describe(std::string& out) const override;
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t phase = 0;
};

// Type id 14.
class user_move_t : public part_t {
public:
    static constexpr std::int32_t kType = 14;
    explicit user_move_t(part_args_t& args);
    void describe(std::string& out) const override;
    bool needs_prepare() const override { return true; }
    // Inserts the move of the user from its cell to its to_cell as the
    // ready pose (0.1 s per cell; nothing when it stays).
    void prepare(stage_t& stage, action_t& act, double time, timing_t& timing) const override;
    // Nothing on `skip`. The movers, then the user, move to their to_cells
    // on the first node, ending at min(anchor moment + `delay`, all_end)
    // (at least at the part's time); the camera follows the player's move
    // and then looks at where it ends.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t anchor = 1;
    double delay = 0.0;
    float height = 0.0f;
    bool trail = false;
};

// Type id 15.
class voice_t : public part_t {
public:
    static constexpr std::int32_t kType = 15;
    explicit voice_t(part_args_t& args);
    void describe(std::string& out) const override;
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t voice = 0;
    std::int32_t speaker = 0;
};

// Type id 16.
class blow_t : public part_t {
public:
    static constexpr std::int32_t kType = 16;
    explicit blow_t(part_args_t& args);
    void describe(std::string& out) const override;
    bool needs_prepare() const override { return true; }
    // Times every pile-up entry of every subject (duration, fraction,
    // crash_delay, launch_delay, seconds after the part's time) and
    // lengthens `finish` and `all_end` by the subjects' summed flight
    // times.
    void prepare(stage_t& stage, action_t& act, double time, timing_t& timing) const override;
    // Each subject flies from its cell to its end cell (a glide, or a bump
    // 0.9 cells on into a fixed or unmoved partner and back), or only turns
    // when it neither moved nor met a partner; its pile-up entries follow at
    // their launch delays with the hit sound "sb005". A subject hidden when
    // taken is shown while its flights run and 0.5 s longer.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    double cell_time = 0.0;
    bool face = false;
    bool cube_root = false;
    float bump = 0.9f;
    double impact_pause = 0.15;
};

// Type id 17.
class singly_t : public part_t {
public:
    static constexpr std::int32_t kType = 17;
    explicit singly_t(part_args_t& args);
    void describe(std::string& out) const override;
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t singly = 0;
};

// Type id 18.
class alpha_t : public part_t {
public:
    static constexpr std::int32_t kType = 18;
    explicit alpha_t(part_args_t& args);
    void describe(std::string& out) const override;
    // A timed fade of the acting unit and of the targets of the chosen
    // groups, each queued on the second node.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    double alpha = 0.0;
    double end = 0.0;
    double fade_in = 0.0;
    double fade_out = 0.0;
    bool self = false;
    bool others = false;
    bool supported = false;
    bool struck = false;
};

// Type id 19.
class valets_flash_t : public part_t {
public:
    static constexpr std::int32_t kType = 19;
    explicit valets_flash_t(part_args_t& args);
    void describe(std::string& out) const override;
    // Single effect 11 on every valet of the act, in order.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;
    bool is_valets_flash() const override { return true; }
};

// Type id 20.
class recipro_t : public part_t {
public:
    static constexpr std::int32_t kType = 20;
    explicit recipro_t(part_args_t& args);
    void describe(std::string& out) const override;
    // Nothing on `skip`. The user goes to the point (the aim's centre for
    // target 1, else its to_cell's origin, plus the offsets that are not
    // NaN) and back to its cell.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t target = 0;
    double go_end = 0.0;
    double stay_end = 0.0;
    double back_end = 0.0;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
};

// Type id 21.
class scale_t : public part_t {
public:
    static constexpr std::int32_t kType = 21;
    explicit scale_t(part_args_t& args);
    void describe(std::string& out) const override;
    // The acting unit and the targets of the chosen groups scale to
    // `scale` and back to 1 (a negative grow or shrink is a share of
    // `duration`).
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    float scale = 0.0f;
    double duration = 0.0;
    double grow = 0.0;
    double shrink = 0.0;
    bool self = false;
    bool others = false;
    bool supported = false;
    bool struck = false;
};

// Type id 22.
class end_regard_t : public part_t {
public:
    static constexpr std::int32_t kType = 22;
    explicit end_regard_t(part_args_t& args);
    void describe(std::string& out) const override;
    // The camera stops following and looks at the first target that is the
    // player; nothing without one.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;
};

// Type id 23.
class resume_music_t : public part_t {
public:
    static constexpr std::int32_t kType = 23;
    explicit resume_music_t(part_args_t& args);
    void describe(std::string& out) const override;
    // Mode 1 keeps the battle music number and fades the music out; 2
    // stops it; any other mode does nothing.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t mode = 0;
};

// Type id 24.
class dark_t : public part_t {
public:
    static constexpr std::int32_t kType = 24;
    explicit dark_t(part_args_t& args);
    void describe(std::string& out) const override;
    // Darkness request 0 at 1 - `brightness` for `duration`, then removed.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    double brightness = 0.5;
    double duration = 0.0;
};

// Type id 25.
class support_t : public part_t {
public:
    static constexpr std::int32_t kType = 25;
    explicit support_t(part_args_t& args);
    void describe(std::string& out) const override;
    // The live companion of race r (`race`, or the act's speaker for 2)
    // turns and plays `motion` for `length`; without one a satellite of
    // race r shows beside the acting unit. Nothing for race 0.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t race = 0;
    basic_string_t<char> motion = "FIRE";
    std::int32_t face = 3;
    double length = 0.0;
    double fade_in = 0.0;
    double fade_out = 0.0;
};

// Type id 26.
class passive_anime_t : public part_t {
public:
    static constexpr std::int32_t kType = 26;
    explicit passive_anime_t(part_args_t& args);
    void describe(std::string& out) const override;
    // Holds motion `motion` of the acting unit for `duration`; nothing for
    // motion 0.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    std::int32_t motion = 0;
    double duration = 0.0;
};

// Type id 27.
class pause_bogey_t : public part_t {
public:
    static constexpr std::int32_t kType = 27;
    explicit pause_bogey_t(part_args_t& args);
    void describe(std::string& out) const override;
    // Pauses the acting unit's companion connections for `duration`.
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    double duration = 2.2250738585072014e-308;
};

// Type id 28.
class rise_t : public part_t {
public:
    static constexpr std::int32_t kType = 28;
    explicit rise_t(part_args_t& args);
    void describe(std::string& out) const override;
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    double duration = 1.0;
};

// Type id 29.
class fall_t : public part_t {
public:
    static constexpr std::int32_t kType = 29;
    explicit fall_t(part_args_t& args);
    void describe(std::string& out) const override;
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    double descent = 1.0;
    double pause = 0.0;
    double slide_time = 0.5;
    float slide_height = 1.0f;
};

// Type id 30.
class toss_t : public part_t {
public:
    static constexpr std::int32_t kType = 30;
    explicit toss_t(part_args_t& args);
    void describe(std::string& out) const override;
    // The acting unit jumps in place (the skip flag is ignored).
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;

    float height = 1.0f;
    double duration = 1.0;
    double span = 1.0;
    float unused_a = 0.0f;
    float unused_b = 0.0f;
};

// Type id 31.
class preload_t : public part_t {
public:
    static constexpr std::int32_t kType = 31;
    explicit preload_t(part_args_t& args);
    void describe(std::string& out) const override;
    void perform(part_nodes_t nodes, stage_t& stage, action_t& act, double time, timing_t& timing,
                 const motion_t& motion, bool skip) const override;
};
}  // namespace tavrin::battle::act
