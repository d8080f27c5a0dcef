#pragma once

// The mode object of one dungeon battle: the "Battle" process body with its
// core bases, made on the battle's state (state_t,
// battle/state/data/state.h), which it derives from and hands out through
// state(). Beside the state it owns the presentation facade through which
// the rules record what the screen must show, the presentation's
// generators and its tokens. One system exists at a time, owned as the
// core of the "Battle" process body. It hands its state the facade and
// itself as the answers only the mode has (mode_services_t); the rules take
// the state by reference and units and floor objects keep a plain pointer
// to the state, so the rules never see this header.
//
// Construction (make_system, battle/mode/life/system_life.cpp) and destruction
// (battle/mode/system_slots.cpp) follow a fixed order. The
// registry, the party chain, the companion walks, placement, spawning, the
// party's services, the rewards and the saved battle are the state's
// (state.h). Operations declared here
// without a body are written by their first callers.
//
// User-interface thread only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "battle/state/data/chain_key.h"
#include "battle/state/data/distributer.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/mode_services.h"
#include "battle/state/data/seed_block.h"
#include "battle/state/data/spawn_results.h"
#include "battle/state/data/state.h"
#include "battle/state/data/visitor_ref.h"
#include "core/core.h"
#include "core/scene.h"
#include "core/script_calls.h"
#include "gamedata/common/game_ids.h"
#include "gamedata/items/passives.h"
#include "gamedata/tables/battle_link.h"
#include "gamedata/tables/unit_records.h"

namespace tavrin::info {
struct droppedinf_t;
struct difficultyinf_t;
struct floorinf_t;
struct deviltryinf_t;
class deviltry_index_t;
struct skillinf_t;
}  // namespace tavrin::info

namespace tavrin::stratum {
struct floor_size_t;
class floor_t;
}  // namespace tavrin::stratum

namespace tavrin::Interface {
class interface_t;
class unit_actor_init_t;
struct port_makers_t;
}  // namespace tavrin::Interface

namespace tavrin::effect {
class runtime_port_t;
}

namespace tavrin::driver {
class container_t;
class has_push_t;
class node_t;
}  // namespace tavrin::driver

namespace tavrin::tdl {
class node_t;
class writer_t;
}  // namespace tavrin::tdl

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle::unit {
class unit_t;
class player_unit_t;
class npc_unit_t;
class valet_unit_t;
class bogey_unit_t;
class lower_t;
class litem_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

struct battle_globals_t;
struct battle_hooks_t;
struct initial_enemy_context_t;
struct reward_distribution_t;
struct stratum_desc_t;
struct trap_placement_t;
struct root_t;
class game_link_t;
class lower_list_t;
class screen_t;

// What a battle system is made with: its root, the game data's side and
// what the core, the facade and the fast-forward need.
struct system_setup_t {
    root_t* root = nullptr;
    game_link_t* game = nullptr;
    // The script host of the adventure part; null: the program's.
    core::script_host_i* script_host = nullptr;
    // The makers of the facade's ports.
    const Interface::port_makers_t* makers = nullptr;
    // The floor's grid size the floor-object list reads.
    const stratum::floor_size_t* floor_size = nullptr;
    // The setting "BtlSkipEnable" (section "main"): fast-forward always at
    // full speed. Read at every boost_speed; null reads as clear.
    const std::int32_t* skip_enable = nullptr;
    // The puppet loader's shared accelerator storage, kept alive for the
    // battle's lifetime; may be null.
    std::shared_ptr<void> puppet_accelerator;
    // The puppets' generator of random starts, seeded from the seed block
    // (puppet_recipe) when the battle is made; may be null.
    Xorshift::xorshift_t<64>* puppet_random = nullptr;
    // The effect runtime, whose random state the battle seeds from its
    // presentation generator when it is made; may be null.
    effect::runtime_port_t* effects = nullptr;
    // The game data's party revision when the battle is made.
    std::int32_t party_revision = 0;
    // The setting "BtlExclamation" (section "main"); null reads as on.
    const std::int32_t* exclamation = nullptr;
};

// The state is the last base: it is made after the core's parts and goes
// before them, after the system's own members.
class system_t : public core::stepping::core_t,
                 public core::has_3d_t,
                 public core::has_adv_t,
                 public state_t,
                 public mode_services_t {
public:
    // `self` is the shared pointer make_system builds; `init_flag` is false
    // for a battle made by the restore.
    system_t(std::weak_ptr<core::core_t> self, const system_setup_t& setup, bool init_flag,
             bool mp_raised);
    // A bare battle for code that needs only its containers (the units'
    // tests): no facade, no floor-object list, no game data.
    system_t();
    ~system_t() override;

    // The fast-forward factor: 5.0 while "BtlSkipEnable" is set; 1.0 (the
    // screen's wait token released) while the screen waits for input; else
    // 5.0.
    double boost_speed() override;

    // The battle's live screen as the installed screen port answers it;
    // null without a screen port or a live screen.
    std::shared_ptr<screen_t> screen() const;

    // ---- The answers the rules ask of the mode through the state
    // (battle/state/data/mode_services.h; battle/mode/system_slots.cpp).

    bool screen_has_pending_use() const override;
    bool is_screen_idle() const override;
    // The setting "BtlSkipEnable" (section "main"); clear without one.
    bool skip_enabled() const override;
    // While init_token lives.
    bool initialising() const override;
    std::shared_ptr<void> take_lingering_object() override;
    void keep_running_while(const std::weak_ptr<void>& token) override;
    bool has_screen() const override;
    void add_screen_blocker(const std::shared_ptr<std::int32_t>& token) override;
    void add_passed_footprint(const h_rect_t<std::int32_t>& footprint, bool flag) override;
    void hand_walk_plan(std::shared_ptr<logic::walk_plan_t> plan) override;
    // Whether the battle has a player: the cached one lives, or the lookup
    // finds one.
    bool has_player();

    // ---- Floor loading (battle/mode/stratum_loads.cpp): each replaces
    // `stratum_desc`, builds the layout through the floor holder (`floor`,
    // made by the first load) and loads the field; false when the layout
    // cannot be built.

    // The layout of floor-holder `mode` (0 the generator with the room
    // row of `layout_id`, 1 its open room, 2 an open room of random size,
    // others 21 x 15).
    bool load_raw_stratum(std::int32_t mode, std::int32_t layout_id, const std::string& name,
                          std::int32_t ver, bool restore);
    // An open arena of x by z interior cells.
    bool load_arena(std::int32_t x, std::int32_t z, const std::string& name, std::int32_t ver,
                    bool restore);
    // The field `name` through the stage loader hook; the draw mode word
    // becomes 1, or 5 when the floor's flag byte has bit 0. True.
    bool load_floor_field(const std::string& name, std::int32_t ver, bool restore);

    // ---- Stage rank (battle/mode/stage_rank.cpp).

    // Awards the ranks that the turns taken on this floor reach: with
    // `silent` every reached rank without a log line, else the first.
    void evaluate_stage_rank(bool silent);
    void award_stage_rank(std::int32_t rank, bool silent);
    // The script's stage rank of the floor's stage ("BTL_GetStageRank"),
    // asked once per battle: at least 1.
    std::int32_t script_stage_rank();

    // ---- The start and its initialisation step (battle/mode/life/start.cpp).

    // Runs `initialized`, releases `start_token`, settles the frame clock,
    // queues the floor caption and makes the screen once the presentation
    // is idle (a token in the life list keeps the battle running until
    // then); marks a quick save pending.
    void start();
    // Runs once, while `init_token` lives: the start presentation, run to
    // its end inside the call.
    void initialized();

    // ---- Actors of units and floor objects (battle/mode/actor_init.cpp,
    // actor_attach.cpp); the spawning rules on the state reach them through
    // the actor making port, which the mode installs. The follow-up
    // commands are chained onto `chain`, which then names the last command
    // chained.

    // The record the presentation makes a unit's actor from.
    std::shared_ptr<Interface::unit_actor_init_t> make_unit_actor_init(unit::unit_t& unit);
    // The same record for a floor object: serial, model id, class, origin,
    // fade flag and cell.
    std::shared_ptr<Interface::unit_actor_init_t> make_lower_actor_init(unit::lower_t& object);
    // Companion gauge (mode other than 2), conditions, aura, footer,
    // accessories and, for non-party units, the visibility refresh.
    void queue_unit_actor_updates(actor_node_t& chain, unit::unit_t& unit, std::int32_t mode);
    // A trap's fade, the footer, the visibility refresh.
    void queue_lower_actor_updates(actor_node_t& chain, unit::lower_t& object, std::int32_t mode);
    // Mode 2 with a player only: hides the actor of `serial` when the
    // player neither remembers nor perceives it, then marks `marked_units`.
    void queue_visibility_refresh(actor_node_t& chain, std::uint32_t serial, std::int32_t mode);
    // The footer HP display of an NPC; nothing when either is null.
    void queue_npc_footer(unit::unit_t* unit, actor_node_t& chain) override;
    // Runs `command` only while the battle of `system` lives; answers
    // `chain` unchanged in every case.
    static actor_node_t with_live_system(const std::weak_ptr<core::core_t>& system,
                                         const std::function<void(system_t&)>& command,
                                         actor_node_t chain);

    // The update flags of follow-up chains: 0 while init_token lives, else
    // 2.
    std::int32_t actor_update_flags() const;
    // The actor-creation node with its follow-ups; a wait of 0 seconds when
    // the facade makes no actor (null without a facade).
    actor_node_t make_unit_actor(unit::unit_t& unit, std::int32_t flags);
    actor_node_t make_lower_actor(unit::lower_t& object, std::int32_t flags);
    // Routed by init_token: the first container while it lives, else the
    // second container with `sequence`, else the update container.
    actor_link_t attach_unit_actor(unit::unit_t& unit, bool sequence);
    actor_link_t attach_lower_actor(unit::lower_t& object, bool sequence);
    actor_link_t attach_item_actor(unit::litem_t& item, bool sequence);
    // The first container while init_token lives, else the update
    // container.
    actor_link_t attach_party_actor(unit::unit_t& unit);

    // ---- Written by their first callers.

    std::shared_ptr<screen_t> ensure_screen();
    void refresh_step();

    // ---- The presentation's side of the battle, in the order the system
    // makes it.

    // The presentation's generators, derived from the seed block when the
    // system is made (battle/state/data/seed_block.h).
    presentation_random_t presentation_random;
    // 6. The presentation facade; owned.
    std::unique_ptr<Interface::interface_t> interface;
    // 20. While it lives, new actors are queued instead of made at once.
    std::shared_ptr<std::int32_t> init_token;
    // 21. Released by the battle's start.
    std::shared_ptr<std::int32_t> start_token;
    // 22. The player presentation set-up is still due: on the state.
    // 45. The facade every presentation call goes through: on the state
    // (interface_view), set to `interface` when the system is made.
    // 71, 72. The boss look's light hold; the camera-moved mark.
    std::shared_ptr<std::int32_t> light_hold;
    std::uint8_t camera_moved = 0;
    // 73. Unit spawning (the initial stops' weight factor is on the
    // state); quiet NaN at first.
    double spawn_time = std::numeric_limits<double>::quiet_NaN();
    // The presentation object an act left lingering for the next act to
    // release; empty when none.
    std::shared_ptr<void> lingering_object;
    // The screen's own 64-bit generator (the trap avoidance roll). Not
    // saved: every battle starts it from the units' default state.
    Xorshift::xorshift_t<64> random{std::uint64_t{0x0139408DCBBF7A44ull}};
    // Traps their flow removed; 0 after an overflow becomes 1.
    std::uint32_t removed_traps = 0;

private:
    const std::int32_t* skip_enable_ = nullptr;
};

// Makes the system by pre-shared creation: the constructor sees its own
// shared pointer; when it throws, nothing half-built stays and the
// exception goes on.
std::shared_ptr<system_t> make_system(const system_setup_t& setup, bool init_flag, bool mp_raised);

}  // namespace tavrin::battle
