#pragma once

// Actor motions: playing a motion of the motion table on a puppet, and the
// queries of animation lengths and timing marks that the presentation
// orders time their steps with (the bodies of the actors port's
// motion_time and motion_points). Also the figures made for one query or
// kept invisible (make_preloaded).

#include <cstdint>
#include <memory>
#include <utility>

#include "base/string.h"
#include "battle/presentation/interface/actor/actor_row.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::puppet {
class puppet_t;
struct scene_t;
struct system_t;
}  // namespace tavrin::puppet

namespace tavrin::Interface {

class battle_actor_t;

// Plays motion `id` (motion_of) on `puppet` with `key`: the request loops
// when `second` is set and starts anew when `third` is set, with the
// motion's play mode and one-shot flag. The animation runs while the
// returned handle lives.
std::shared_ptr<void> play_motion(puppet::puppet_t& puppet, std::int32_t id, std::int32_t key,
                                  bool second, bool third);

// Seconds of the named animation of the actor's puppet; exactly 0.0 without
// an actor, a puppet or such an animation.
double motion_time(const battle_actor_t* actor, const basic_string_t<char>& name);

// The timing marks of the named animation of the actor's puppet: lead,
// hold and end time, length and the window flag (1.0 or 0.0); the default
// record (all zeros) without an actor or a puppet.
motion_points_t animation_record(const battle_actor_t* actor, const basic_string_t<char>& name);

// A figure of the row of `actor_id` that is never drawn: not registered,
// prewarm off, size 1.17549435e-38, an opacity factor 0.0, at (0, -1000, 0)
// and brought up to date once. Empty without a row.
using preloaded_t = std::pair<std::shared_ptr<puppet::puppet_t>, std::shared_ptr<double>>;
std::shared_ptr<preloaded_t> make_preloaded(puppet::system_t& system, puppet::scene_t* scene,
                                            actor_table_t& rows, std::int32_t actor_id);

// The timing marks of the named animation of a figure made for this query
// alone (make_preloaded, released afterwards); the default record when no
// figure can be made.
motion_points_t preloaded_animation_record(puppet::system_t& system, puppet::scene_t* scene,
                                           actor_table_t& rows, std::int32_t actor_id,
                                           const basic_string_t<char>& name);

}  // namespace tavrin::Interface
