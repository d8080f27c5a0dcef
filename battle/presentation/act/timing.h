#pragma once

// The timing record of one act: the named moments of the act's timeline, in
// seconds from the moment the act begins to play. The act performer fills it
// from the user's motion and the approach (the fill_* steps below, in their
// order), the motion parts adjust it while they are prepared, and then the
// parts and suborders read it: timed suborders by moment number, motion
// parts by the anchor bits of their entry.

#include <cstdint>
#include <memory>

#include "base/string.h"
#include "battle/presentation/interface/values.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::Interface {
class interface_t;
}

namespace tavrin::battle::act {

struct timing_t {
    // The ready pose played before the main motion.
    struct delay_t {
        // How long the pose plays.
        double length = 0.0;
        // The length the main motion is then played with.
        double play_length = 0.0;
        basic_string_t<char> motion;
        std::int32_t mode = 0;
    };

    // The user's main motion starts (anchor 0x200, moment 1).
    double start = 0.0;
    // The blow lands (anchor 0x400, moment 3).
    double impact = 0.0;
    // Results show; strictly after impact once filled (anchor 0x1000,
    // moment 5).
    double result = 0.0;
    // The main motion and its effects are over (the default anchor,
    // moment 6).
    double finish = 0.0;
    // The fifth point of the user's motion, kept for the parts.
    double recover = 0.0;
    // The approach or ready pose starts; 0.0 without one (moment 2).
    double lead_start = 0.0;
    // The later of result and impact (anchor 0x800, moment 4).
    double follow = 0.0;
    // result seen from the lead.
    double rejoin = 0.0;
    // Everything of the act is over (moments 7 and 8).
    double all_end = 0.0;
    // follow - impact as first computed.
    double follow_gap = 0.0;
    // Length of the approach or ready pose; 0.0 without one.
    double lead_length = 0.0;
    // A step part was prepared: the main motion plays with length 0.0.
    bool stepping = false;
    std::shared_ptr<delay_t> delay;
};

// The five timing points R0..R4 of the user's motion (the facade's
// motion_points).
using motion_points_t = tavrin::Interface::motion_points_t;

// Anchor bits of a motion part's flags word.
inline constexpr std::uint32_t kAnchorZero = 0x100;
inline constexpr std::uint32_t kAnchorStart = 0x200;
inline constexpr std::uint32_t kAnchorImpact = 0x400;
inline constexpr std::uint32_t kAnchorFollow = 0x800;
inline constexpr std::uint32_t kAnchorResult = 0x1000;

// The list bits of a motion record's flags.
inline constexpr std::uint32_t kListStruck = 0x10000;
inline constexpr std::uint32_t kListSupported = 0x20000;
inline constexpr std::uint32_t kListSupportedToo = 0x4000000;

// Bit of the action's option byte that lets result stay after finish.
inline constexpr std::uint8_t kOptionKeepResult = 0x02;

// The time of timing moment `moment`: 1 start, 2 lead_start, 3 impact,
// 4 follow, 5 result, 6 finish, 7 all_end, 8 all_end + 1/30 s (one frame
// at 30 frames per second); 0 and every other number 0.0.
double moment_time(const timing_t& timing, std::int32_t moment);

// The time of a part entry with anchor flags `flags` and offset `offset`.
// With one anchor (or none, which anchors at finish): the anchor's moment
// plus the offset. With two: C + (offset - C) x B, where B is the first
// anchor's moment and C the second's, or C when the offset equals C. The
// motion data are written against this rule: the first anchor's moment is
// the factor, so 0x100 with another anchor gives that anchor's moment.
double resolve_part_time(const timing_t& timing, std::uint32_t flags, double offset);

// The motion id of the special act, which has no motion timing.
inline constexpr std::int32_t kSpecialMotion = 0x23000005;

// The points R0..R4 that step 1 reads: those of the user's named motion on
// its puppet, all zero for the special motion or an act without a motion
// name.
motion_points_t user_motion_points(tavrin::Interface::interface_t& facade, gameid::UNIT_ID user,
                                   std::int32_t motion_id, const basic_string_t<char>& name);

// Step 1: the base timing from the user's motion points R0..R4 (all zero
// for an act without a motion); every other field reset.
void fill_base(timing_t& timing, const motion_points_t& points);
// Step 2: an approach over `distance` cells at speed factor `speed`: a lead
// of max(0, distance - 1)^(2/3) x speed + 0.17 s, every main moment moved
// past it and finish strictly after it.
void fill_approach(timing_t& timing, float distance, float speed);
// Step 3: result no later than finish, unless the option byte holds
// kOptionKeepResult.
void fill_result_clamp(timing_t& timing, std::uint8_t options);
// The end of step 4: the motion record's own time (its flags and offset
// resolved as a part's) extends finish when later, and then result and
// all_end, the latter two only for a list record whose list applies: the
// struck list (0x10000) or, with supporters, the supported list (0x20000,
// 0x4000000), and only for a result grade of 2 or more.
void fill_record_time(timing_t& timing, std::uint32_t flags, double offset,
                      std::int32_t result_grade, bool has_supported);
// Steps 5 to 7: result strictly after impact, follow, and rejoin (result,
// or result seen from the lead after an approach).
void fill_settle(timing_t& timing, bool approached);

// The ready pose of an act whose user moves from cell rectangle `from` to
// `to`: 0.1 s per cell of distance between their centres, inserted before
// the main motion as a "READY" pose of mode 3. Nothing when the distance is
// not above 0.
void insert_ready_pose(timing_t& timing, const tavrin::Interface::grid_rect_t& from,
                       const tavrin::Interface::grid_rect_t& to);

}  // namespace tavrin::battle::act
