#pragma once

// The actor nodes that callers build directly rather than through a facade
// operation. Each takes the facade's state and the unit; the node looks the
// actor up when it runs and does nothing without one.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/values.h"

namespace tavrin::Interface {

class actor_init_t;

node_ptr make_show_actor_callback(implement_t* state, unit_t unit,
                                  std::weak_ptr<const void> completion, fade_timing_t timing,
                                  fade_timing_t back, std::int32_t speed_class);
node_ptr make_hide_actor_callback(implement_t* state, unit_t unit,
                                  std::weak_ptr<const void> completion, fade_timing_t timing,
                                  fade_timing_t back, std::int32_t speed_class, double target);
node_ptr make_place_actor_callback(implement_t* state, unit_t unit, grid_cell_t cell);
node_ptr make_place_actor_at_height_callback(implement_t* state, unit_t unit, grid_cell_t cell,
                                             float height);
node_ptr make_place_actor_at_point_callback(implement_t* state, unit_t unit, floor_point_t point,
                                            float height);
node_ptr make_actor_height_callback(implement_t* state, unit_t unit, float height);
node_ptr make_scale_actor_callback(implement_t* state, unit_t unit, float scale, double seconds);
node_ptr make_fade_actor_callback(implement_t* state, unit_t unit, bool in, bool at_once);
node_ptr make_modify_actor_callback(implement_t* state, unit_t unit, modify_t modification);
node_ptr make_change_aura_callback(implement_t* state, unit_t unit, aura_t aura, bool flag);
node_ptr make_begin_hug_callback(implement_t* state, unit_t unit, unit_t partner, bool flag);
node_ptr construct_hold_hug_callback(implement_t* state, unit_t unit, unit_t partner);
node_ptr make_end_hug_callback(implement_t* state, unit_t unit);
node_ptr make_end_one_shot_callback(implement_t* state, unit_t unit);
node_ptr make_face_angle_callback(implement_t* state, unit_t unit, float yaw, bool lean,
                                  bool refresh);
node_ptr make_pause_bogey_callback(implement_t* state, unit_t unit, std::weak_ptr<const void> pause,
                                   std::int32_t which);
node_ptr make_vanish_smoke_callback(implement_t* state, unit_t unit, std::int32_t size);
node_ptr make_hide_marker_callback(implement_t* state, unit_t unit,
                                   std::weak_ptr<const void> hider);
node_ptr construct_radar_hider_callback(implement_t* state, unit_t unit,
                                        std::shared_ptr<void> hider);
node_ptr make_deferred_actor_callback(implement_t* state, unit_t unit, bool reveal,
                                      floor_point_t point, std::weak_ptr<const void> watched,
                                      double duration);
node_ptr make_two_actor_callback(implement_t* state, std::vector<unit_t> units,
                                 std::int32_t counter_start, floor_point_t point);
node_ptr make_connect_bogeys_callback(implement_t* state, std::vector<unit_t> units);
node_ptr make_marker_blind_callback(implement_t* state, bool flag);
// The marker update; the record's first byte is its flag.
node_ptr construct_update_marker_callback(implement_t* state, bool flag);
node_ptr make_set_markers_callback(implement_t* state,
                                   std::shared_ptr<const std::set<unit_t>> units);
node_ptr make_reset_markers_callback(implement_t* state,
                                     std::shared_ptr<const std::set<unit_t>> units);
node_ptr make_create_actor_callback(implement_t* state, const std::shared_ptr<actor_init_t>& init);
node_ptr construct_erase_actor_callback(implement_t* state, unit_t unit);
node_ptr make_attach_model_callback(implement_t* state, unit_t unit, std::int32_t slot,
                                    std::int32_t actor_id);
node_ptr make_preload_callback(implement_t* state, std::vector<std::int32_t> actor_ids);
node_ptr make_show_result_callback(implement_t* state, std::int32_t speaker, std::int32_t kind,
                                   answers_t answers);
node_ptr make_show_results_callback(implement_t* state,
                                    std::shared_ptr<std::vector<result_entry_t>> entries,
                                    answers_t answers);
// Hands the battle's walk token to the actors that walk.
node_ptr make_walk_token_callback(implement_t* state, std::weak_ptr<const void> token);

// Motion commands made directly: they last while `watched` lives.
node_ptr make_hiscale(implement_t* state, unit_t unit, std::weak_ptr<const void> watched,
                      float height, float factor);
node_ptr make_blur(implement_t* state, unit_t unit, std::weak_ptr<const void> watched);
// Holds the unit's actor while `token` lives (the token is not kept).
node_ptr make_hold_actor_callback(implement_t* state, unit_t unit,
                                  const std::shared_ptr<const void>& token);

// {lead's actor-table id, lead's unit, bogey's unit} of the newest live
// companion connection; all 0 when none lives.
companion_t find_companion(implement_t* state);

}  // namespace tavrin::Interface
