#pragma once

// What the saved battle needs of the battle's mode: the marked units the
// presentation holds (written with the document and handed back to it by
// the restore), the floor's layout and field loaded again, the stage rank
// evaluated once more, and the restore's presentation (the camera's
// regard of the player's side, the restored hugs, the stopped world, the
// TP gauge, the sight, the loss display and the darkness). The saved
// battle takes the battle's state and sees neither the mode nor the
// presentation facade; the battle's mode (battle/mode) implements the port
// over the battle system made on the state (state_t::mode()) and installs
// it for every program that makes a battle. Every operation answers
// plainly (no markers held, no floor loaded, nothing shown) for a state
// without a battle system or a battle system without a facade.
//
// User-interface thread only.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "base/ports.h"
#include "battle/state/data/spawn_results.h"

namespace tavrin::tdl {
class writer_t;
}

namespace tavrin::battle {

class state_t;
struct world_stop_state_t;

class saved_battle_port_t {
public:
    static constexpr PortId kPortId = PortId::kBattleSavedBattle;

    virtual ~saved_battle_port_t() = default;

    // ---- The marked units the presentation holds.

    // Writes the presentation's marked-units document as a binary value;
    // false, writing nothing, when no presentation holds them.
    virtual bool put_markers(state_t& battle, tdl::writer_t& writer) const = 0;
    // Hands the saved marked-units document `bytes` to the presentation
    // and takes its serials back out, leaving its set empty; none when no
    // presentation holds them.
    virtual std::optional<std::set<std::int32_t>> take_markers(
        state_t& battle, std::span<const std::uint8_t> bytes) const = 0;

    // ---- The mode's own operations the restore drives.

    // The floor's layout and field loaded again for the restore
    // (system_t::load_raw_stratum, system_t::load_arena).
    virtual void load_raw_stratum(state_t& battle, std::int32_t mode, std::int32_t layout_id,
                                  const std::string& name, std::int32_t ver) const = 0;
    virtual void load_arena(state_t& battle, std::int32_t x, std::int32_t z,
                            const std::string& name, std::int32_t ver) const = 0;
    // The stage rank evaluated silently (system_t::evaluate_stage_rank).
    virtual void evaluate_stage_rank(state_t& battle) const = 0;

    // ---- The restore's presentation, queued on the main container unless
    // said otherwise.

    // The scene's camera put on the cell (x, y) of the unit `serial` at
    // once, then the camera's regard of its actor queued.
    virtual void regard(state_t& battle, std::uint32_t serial, std::int32_t x,
                        std::int32_t y) const = 0;
    // The hug of `holder` holding `held` begun again once both actors
    // stand: behind both actors' chains when both are given, behind the
    // one given, else on the main container.
    virtual void begin_hug(state_t& battle, std::uint32_t holder, std::uint32_t held,
                           const actor_node_t& holder_chain,
                           const actor_node_t& held_chain) const = 0;
    // The stopped world's effect, kept in `stop`'s effect slot (made when
    // it is missing) while the slot lives.
    virtual void the_world(state_t& battle, world_stop_state_t& stop) const = 0;
    // The TP gauge of `serial` (`tp` of `max_tp`, no restart).
    virtual void tp_gauge(state_t& battle, std::int32_t tp, std::int32_t max_tp,
                          std::uint32_t serial) const = 0;
    // The player's sight shown at once (`unlimited` or limited).
    virtual void show_sight(state_t& battle, bool unlimited) const = 0;
    // The loss display shown at once.
    virtual void show_loss(state_t& battle) const = 0;
    // The darkness of `level` shown at once.
    virtual void show_darkness(state_t& battle, float level) const = 0;
};

// The installed port; null, logged once, when none is installed
// (battle/rules/save/battle_rules_save_install.cpp).
const saved_battle_port_t* saved_battle_port();

}  // namespace tavrin::battle
