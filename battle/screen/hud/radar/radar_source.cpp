// The radar's reading of the battle: the presentation state's actor
// registry and battle actors, and the floor the state holds.

#include <memory>

#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/presentation/interface/actor/battle_actor.h"
#include "battle/presentation/interface/implement.h"
#include "battle/screen/hud/radar/radar.h"
#include "field/floor/floor.h"
#include "field/floor/rogue_map.h"
#include "field/render/radar_map.h"

namespace tavrin::Interface {
namespace {

// Keeps no copy of what it reads: each call starts again from the state, so a replaced floor or
// registry is seen at the next call.
class battle_radar_source_t final : public radar_source_t {
public:
    explicit battle_radar_source_t(implement_t* state) : state_(state) {}

    std::int32_t generation() override {
        const actor_registry_t* found = registry_port();
        // Without a registry this gives 0 and registry() gives null; the radar then keeps the
        // actor list it has.
        return found != nullptr ? found->generation() : 0;
    }
    const std::map<unit_t, std::shared_ptr<actor_t>>* registry() override {
        const actor_registry_t* found = registry_port();
        return found != nullptr ? &found->actors() : nullptr;
    }
    bool body(actor_t& actor, radar_body_t& out) override {
        // The registry holds the base type. An actor of another type returns false and leaves
        // `out` untouched.
        auto* found = dynamic_cast<battle_actor_t*>(&actor);
        if (found == nullptr)
            return false;
        out.kind = found->marker.category;
        out.shown = found->marker.shown;
        // Points into the actor itself, so it is valid only while the caller holds the actor, and
        // what the radar drops from it is gone from the actor's list.
        out.hiders = &found->marker.radar_hiders;
        out.position = found->position();
        return true;
    }
    field::radar_map_t* radar_map() override {
        stratum::floor_t* floor = this->floor();
        // A missing port, or one of another type, gives null, and the radar then draws nothing.
        return floor != nullptr ? dynamic_cast<field::radar_map_t*>(floor->radar_port()) : nullptr;
    }
    std::int32_t floor_width() override {
        stratum::floor_t* floor = this->floor();
        // Both the floor and its view may be missing; the width then reads 0.
        return floor != nullptr && floor->radar_view() != nullptr ? floor->radar_view()->width()
                                                                  : 0;
    }
    std::int32_t floor_height() override {
        stratum::floor_t* floor = this->floor();
        return floor != nullptr && floor->radar_view() != nullptr ? floor->radar_view()->height()
                                                                  : 0;
    }
    void repaint() override {
        stratum::floor_t* floor = this->floor();
        if (floor != nullptr && floor->radar_view() != nullptr)
            floor->radar_view()->layout_map().Repaint();
    }

private:
    const actor_registry_t* registry_port() const {
        // dynamic_cast passes a null pointer through as null, so one test by the caller covers
        // every case.
        return state_ != nullptr ? dynamic_cast<const actor_registry_t*>(state_->actors())
                                 : nullptr;
    }
    stratum::floor_t* floor() const { return state_ != nullptr ? state_->radar_floor() : nullptr; }

    // Not owned; the state has to outlive this source.
    implement_t* state_;
};

}  // namespace

std::unique_ptr<radar_source_t> make_battle_radar_source(implement_t* state) {
    return std::make_unique<battle_radar_source_t>(state);
}

}  // namespace tavrin::Interface
