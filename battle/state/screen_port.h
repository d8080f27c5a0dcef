#pragma once

// The battle screen as the battle system sees it: the node that presents
// one battle and takes the player's input. The system makes it through the
// screen port when its start presentation has played and finds it again
// through the same port (screen_port_t::screen_of), holding no reference to
// it; it asks it whether it waits for the player and whether it holds a
// prepared use. The screen's own state (its wait token, its words, the
// blockers and footprints the rules hand it) lives on the screen, never on
// the battle. The node owns itself through the core's owner
// list and keeps the battle running through the core's life list: when it
// removes itself the battle mode ends and the script goes on.
//
// The screen port is installed by whoever runs the battle (the screen
// node of battle/screen, fed by the kit's and gametool's command feed);
// without it no screen is made, which start-up logs once.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/driver/suicider.h"
#include "base/math/horizontal.h"
#include "base/ports.h"
#include "core/inputter.h"

namespace tavrin::camp {
class node_t;
struct notice_t;
}  // namespace tavrin::camp

namespace tavrin::driver {
class node_t;
}

namespace tavrin::data {
struct item_t;
}

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::act {
class order_list_t;
}

namespace tavrin::battle::logic {
struct use_context_t;
struct walk_plan_t;
}  // namespace tavrin::battle::logic

namespace tavrin::battle::unit {
class litem_t;
class ltrap_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

class system_t;

// A footprint a unit passed over during an act (the dash fills the list
// cell by cell) and its flag.
struct passed_footprint_t {
    h_rect_t<std::int32_t> footprint{};
    bool flag = false;
};

// What the screen's pick-up step reports: the bag index of the entry that
// took the item and whether the pick-up took place.
struct screen_pick_up_t {
    std::int32_t index = -1;
    bool done = false;
};

class screen_t : public suicider::node_t, public suicider::has_on_suicide, public inputter::node_t {
public:
    ~screen_t() override = default;

    // Leaving the owner's list needs no work of its own.
    void on_suicide(bool by_owner) override { static_cast<void>(by_owner); }

    // Whether the screen waits for the player: nothing plays on the main
    // container and nothing is pending.
    virtual bool is_idle() const = 0;
    // Whether the screen holds a prepared player use (a multi-step move or
    // a use waiting to be carried out).
    virtual bool has_prepared_use() const = 0;

    // ---- The services the game-data interface hands its acts to (camp menus
    // opened over the battle). Every screen answers each of them; one that
    // cannot carry a service out answers "no act" (false, or a pick-up not
    // done). The menu node is handed on, never read here.

    // Runs the prepared use as the player's act (the menu closes first).
    virtual bool start_use(unit::player_unit_t& player, camp::node_t* menu,
                           logic::use_context_t& use) = 0;
    // Starts the player's basic attack; `mode` is the pending mode flag.
    virtual bool start_attack(unit::player_unit_t& player, bool mode, camp::node_t* menu) = 0;
    // Runs a use aimed at a unit chosen in the menu as the player's act.
    virtual bool start_targeted_use(unit::player_unit_t& player, bool mode, camp::node_t* menu,
                                    logic::use_context_t& use) = 0;
    // Puts `item` into the bag and takes it off the floor, recording its
    // orders into `orders`.
    virtual screen_pick_up_t pick_up_step(unit::litem_t& item, unit::player_unit_t& player,
                                          act::order_list_t& orders) = 0;
    // Works the trap under the player; true when an act was recorded into
    // `orders`.
    virtual bool trap_flow(unit::ltrap_t& trap, unit::player_unit_t& player,
                           act::order_list_t& orders) = 0;
    // Plays `orders` now, followed by a wait when `wait` is set.
    virtual void play_orders(act::order_list_t& orders, bool wait) = 0;
    // The routine that ends a step the menus took without an act: the
    // player, its controller mode flag, the menu node, the step word and
    // whether the step's ending motion may play.
    virtual void per_step_routine(unit::player_unit_t& player, bool mode, camp::node_t* menu,
                                  std::int32_t word, bool ending_motion) = 0;
    // Attaches to `use` the completion step of a sub-menu (kind 6: one chosen
    // item, kind 3: two chosen items; `entries` are copies of them), which
    // records the result's presentation when the act ends.
    virtual void add_completion_step(logic::use_context_t& use, std::int32_t kind,
                                     const std::vector<data::item_t>& entries) = 0;
    // Shows a notice box with `text` (`notice` is passed through to the box)
    // and adds it to the screen's node list.
    virtual void show_notice(std::u16string_view text, const camp::notice_t* notice) = 0;
    // Opens the manual window for the option menu's node.
    virtual void show_manual(camp::node_t* menu) = 0;

    // Set after an attack was started from a menu.
    bool menu_attack = false;
    // Skill rows the menus changed for one use (an appraisal of the whole
    // bag); they stay for the rest of the battle, since acts keep pointers
    // to their rows.
    std::vector<std::shared_ptr<const info::skillinf_t>> cloned_skill_rows;

    // The fast-forward blockers the rules register (an enemy's growth, for
    // one): while one of them lives the screen does not skip ahead. The
    // screen drops the expired ones.
    std::vector<std::weak_ptr<std::int32_t>> blockers;

    // The footprints units passed over during the acts, in order (the dash
    // appends one per cell it passes).
    std::vector<passed_footprint_t> passed_footprints;
    // The player's walk plan that the act routine handed on (null: none).
    // The screen walks it one step per screen step and drops it at its end.
    std::shared_ptr<logic::walk_plan_t> walk_plan;

    // Set by the screen while it waits; the battle's fast-forward factor
    // (system_t::boost_speed) releases it once the screen is idle.
    std::shared_ptr<void> wait_token;
    // The screen's words and block (the battle kept them before the screen
    // had an object of its own); nothing reads them yet.
    std::array<std::int32_t, 3> words{};
    std::uint8_t byte = 0;
    std::array<std::int32_t, 2> block{};
    std::uint64_t wide = 0;
};

class screen_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleScreen;

    virtual ~screen_port_t() = default;
    // Makes the screen of `system` and enters it in the system's owner
    // list and the core's life list; null when no screen can be made.
    // Called only while the system has no live screen.
    virtual std::shared_ptr<screen_t> make_main(system_t& system) = 0;
    // The live screen this port made for `system` (or was shown for it);
    // null when there is none: never made, or it removed itself.
    virtual std::shared_ptr<screen_t> screen_of(const system_t& system) const = 0;
};

}  // namespace tavrin::battle
