#pragma once

// The classes of the objects on a battle floor, declared for code that only
// passes them around.
//
//   object_t                      everything on a battle floor
//     unit_t                      units: footprint, facing, random state
//       player_unit_t             the player character (+ has_unit_chain_t)
//       npc_unit_t                computer-controlled units
//         enemy_unit_t, bogey_unit_t
//         valet_unit_t            companions (+ has_unit_chain_t)
//     lower_t                     floor objects on one cell (+ has_lt_t)
//       ltrap_t, litem_t          traps and items lying on the floor

namespace tavrin::battle::unit {

class object_t;
class unit_t;
class player_unit_t;
class npc_unit_t;
class enemy_unit_t;
class bogey_unit_t;
class valet_unit_t;
class lower_t;
class ltrap_t;
class litem_t;

class has_area_t;
class has_dir_t;
class has_seeds_t;
class has_unit_chain_t;
class has_lt_t;

struct hug_t;
struct init_record_t;

}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

class log_t;
class pc_t;
class ai_t;
class warping_t;

}  // namespace tavrin::battle::logic
