#pragma once

// What the rules ask of the battle's mode: the few answers only the mode
// (its screen, its start tokens, its settings and the actors it makes)
// has. The battle system implements it and hands it to the state it is
// made on (state_t::services); a state alone has none, and the state's
// forwarding members (state.h) then answer as for a battle without a
// screen. Nothing of the screen is held here or on the state: every call
// asks the mode at that moment.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"
#include "battle/state/data/spawn_results.h"

namespace tavrin::battle::logic {
struct walk_plan_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle {

class mode_services_t {
public:
    virtual ~mode_services_t() = default;

    // Whether the battle screen (when there is one) holds a prepared player
    // use.
    virtual bool screen_has_pending_use() const = 0;
    // Whether the battle screen exists and waits for the player's input.
    virtual bool is_screen_idle() const = 0;
    // The setting "BtlSkipEnable" (section "main"); clear without one.
    virtual bool skip_enabled() const = 0;
    // Whether the start's initialisation still runs (its token lives): new
    // actors are queued instead of made at once.
    virtual bool initialising() const = 0;
    // The presentation object an act left lingering for the next act to
    // release; empty when none. The mode holds it no longer.
    virtual std::shared_ptr<void> take_lingering_object() = 0;
    // The footer HP display of an NPC chained onto `chain`; nothing when
    // `unit` is null.
    virtual void queue_npc_footer(unit::unit_t* unit, actor_node_t& chain) = 0;

    // Keeps the battle's frame running while `token` lives (the process
    // body's life list).
    virtual void keep_running_while(const std::weak_ptr<void>& token) = 0;

    // ---- Hand-overs to the live battle screen; nothing without one.

    // Whether a live battle screen exists.
    virtual bool has_screen() const = 0;
    // A fast-forward blocker: while `token` lives the screen does not skip
    // ahead.
    virtual void add_screen_blocker(const std::shared_ptr<std::int32_t>& token) = 0;
    // A footprint a unit passed over during the act in progress.
    virtual void add_passed_footprint(const h_rect_t<std::int32_t>& footprint, bool flag) = 0;
    // Hands `plan` to the screen, which walks it step by step; nothing
    // without a screen (ask has_screen first to keep the plan then).
    virtual void hand_walk_plan(std::shared_ptr<logic::walk_plan_t> plan) = 0;
};

}  // namespace tavrin::battle
