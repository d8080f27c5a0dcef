// What the saved battle needs of the battle's mode: the presentation's
// marked units, the floor loaded again, the stage rank, and what the
// restore shows, through the battle system made on the state and its
// presentation facade.

#include "battle/mode/saved_battle.h"

#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "base/driver/driver.h"
#include "battle/presentation/interface/actor_callbacks.h"
#include "battle/presentation/interface/aliases.h"
#include "battle/presentation/interface/hud_callbacks.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/save/saved_battle_port.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/system.h"
#include "tlib/tdl_writer.h"

namespace tavrin::battle {

namespace {

// Connects saving and restoring a battle with its system and presentation. Marked units are moved
// between the presentation and the saved bytes, floor loads and the rank evaluation are forwarded
// to the system, and the remaining methods queue what the restored battle shows. Each call looks
// up its target from the battle, as the port keeps no state. When the target is missing, the
// marker methods tell the caller through their result, while the others simply do nothing. Display
// nodes go to the main container, except that a hug joins the chains it is given.
Interface::unit_t actor_unit(std::uint32_t serial) {
    return static_cast<Interface::unit_t>(serial);
}

class saved_battle_t final : public saved_battle_port_t {
public:
    bool put_markers(state_t& battle, tdl::writer_t& writer) const override {
        Interface::implement_t* shown = presentation_of(battle);
        if (shown == nullptr) {
            // False means that nothing was written to the stream. A presentation with no marked
            // units still writes its blob and returns true.
            return false;
        }
        const auto& blob = shown->marked_units.blob();
        writer.put_binary(blob.data(), blob.data() + blob.size());
        return true;
    }
    std::optional<std::set<std::int32_t>> take_markers(
        state_t& battle, std::span<const std::uint8_t> bytes) const override {
        Interface::implement_t* shown = presentation_of(battle);
        if (shown == nullptr) {
            return std::nullopt;
        }
        // The presentation's own container serves as the decoder: the bytes go in, the set is
        // copied out, and the container is then emptied. The copy has to come before the clear, or
        // the caller would receive an empty set. An empty optional means there was no
        // presentation, which differs from a set with no markers.
        shown->marked_units.set_blob(bytes);
        std::set<std::int32_t> out = shown->marked_units.get();
        shown->marked_units.get_for_change().clear();
        return out;
    }

    void load_raw_stratum(state_t& battle, std::int32_t mode, std::int32_t layout_id,
                          const std::string& name, std::int32_t ver) const override {
        if (system_t* system = battle.mode(); system != nullptr) {
            // The final true marks the load as a restore and travels on to the stage request. The
            // system's success result is not passed back to the caller.
            system->load_raw_stratum(mode, layout_id, name, ver, true);
        }
    }
    void load_arena(state_t& battle, std::int32_t x, std::int32_t z, const std::string& name,
                    std::int32_t ver) const override {
        if (system_t* system = battle.mode(); system != nullptr) {
            system->load_arena(x, z, name, ver, true);
        }
    }
    void evaluate_stage_rank(state_t& battle) const override {
        if (system_t* system = battle.mode(); system != nullptr) {
            // Silent evaluation leaves out the log line, but an awarded rank is still queued for
            // display when there is a facade.
            system->evaluate_stage_rank(true);
        }
    }

    void regard(state_t& battle, std::uint32_t serial, std::int32_t x,
                std::int32_t y) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            // The camera is placed by a direct call, whereas the regard node waits its turn in the
            // container, so the placement comes first.
            facade->place_camera(Interface::grid_cell_t{x, y});
            facade->container()->push(facade->regard(actor_unit(serial)));
        }
    }
    void begin_hug(state_t& battle, std::uint32_t holder, std::uint32_t held,
                   const actor_node_t& holder_chain,
                   const actor_node_t& held_chain) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return;
        }
        const actor_node_t node = Interface::make_begin_hug_callback(
            facade->state(), actor_unit(holder), actor_unit(held), false);
        // With both chains, a stopper made from the held unit's chain goes in front of the hug on
        // the holder's chain, which ties the hug to both. With one chain the hug follows that one,
        // and with none it goes to the main container.
        if (holder_chain != nullptr && held_chain != nullptr) {
            holder_chain->push(driver::make_stopper(held_chain))->push(node);
        } else if (holder_chain != nullptr || held_chain != nullptr) {
            (holder_chain != nullptr ? holder_chain : held_chain)->push(node);
        } else {
            facade->container()->push(node);
        }
    }
    void the_world(state_t& battle, world_stop_state_t& stop) const override {
        Interface::interface_t* facade = facade_of(battle);
        if (facade == nullptr) {
            return;
        }
        // The outer pointer is a slot owned by the stop state and the inner one is the effect. An
        // existing slot is reused, so a repeated call keeps the effect already stored until a new
        // one arrives.
        if (stop.effect == nullptr) {
            stop.effect = std::make_shared<std::shared_ptr<void>>();
        }
        // The callback holds the slot weakly, so a queued node does not keep it alive. If the slot
        // is gone when the effect arrives, the effect is not stored; a null effect leaves the
        // slot's content as it was.
        facade->container()->push(
            facade->the_world([slot = std::weak_ptr<std::shared_ptr<void>>(stop.effect)](
                                  const std::shared_ptr<void>& effect) {
                if (effect == nullptr) {
                    return;
                }
                if (const auto kept = slot.lock()) {
                    *kept = effect;
                }
            }));
    }
    void tp_gauge(state_t& battle, std::int32_t tp, std::int32_t max_tp,
                  std::uint32_t serial) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            facade->container()->push(facade->set_tp(tp, max_tp, actor_unit(serial), false));
        }
    }
    void show_sight(state_t& battle, bool unlimited) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            facade->container()->push(Interface::make_sight_callback(facade->state(), unlimited));
        }
    }
    void show_loss(state_t& battle) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            facade->container()->push(facade->show_loss(true, true));
        }
    }
    void show_darkness(state_t& battle, float level) const override {
        if (Interface::interface_t* facade = facade_of(battle); facade != nullptr) {
            facade->container()->push(Interface::make_dark_callback(facade->state(), level, 1));
        }
    }

private:
    static Interface::interface_t* facade_of(const state_t& battle) {
        system_t* system = battle.mode();
        return system != nullptr ? system->interface_view : nullptr;
    }
    static Interface::implement_t* presentation_of(const state_t& battle) {
        // Callers get null both when there is no facade and when the facade has no state, so one
        // test covers the whole lookup.
        Interface::interface_t* facade = facade_of(battle);
        return facade != nullptr ? facade->state() : nullptr;
    }
};

}  // namespace

saved_battle_port_t& mode_saved_battle() {
    static saved_battle_t port;
    return port;
}

}  // namespace tavrin::battle
