#pragma once

// The actor registry under test: the actor world's rows and puppets, and a
// presentation state (from the battle kit, with its recording HUD) whose
// actors port is the program's registry.

#include <memory>

#include "actor_world.h"
#include "battle/presentation/interface/actor/actor_registry.h"
#include "battle/presentation/interface/interface.h"
#include "tools/battle_kit/recording/kit.h"

namespace actor_testing {

// `Registry`: the port's type (the program's registry derives from the
// actor library's).
template <class Registry = actor_registry_t>
class RegistryWorldOf {
public:
    // Writes `rows` and builds the presentation with the registry, and with
    // `camera`'s port when given (else the kit's).
    explicit RegistryWorldOf(const std::vector<screen_kit::actor_row_t>& rows,
                             port_maker_t<camera_port_t>* camera = nullptr) {
        world.Rows(rows);
        world.harness.drop_facade();
        port_makers_t makers = world.harness.kit().makers();
        makers.actors = &maker_;
        if (camera != nullptr)
            makers.camera = camera;
        world.harness.build_facade(makers);
        state().actor_yaw = world.yaw;
    }

    implement_t& state() { return world.harness.state(); }
    actor_registry_t& registry() { return dynamic_cast<actor_registry_t&>(*state().actors()); }
    battle_kit::recorder_t& recorder() { return world.harness.recorder(); }

    // An init record of `unit` for row `actor_id` at `cell`.
    static std::shared_ptr<unit_actor_init_t> Init(unit_t unit, std::int32_t actor_id,
                                                   grid_cell_t cell = {3, 4}) {
        return std::make_shared<unit_actor_init_t>(unit, actor_id, 6, 50.0, true, cell);
    }
    std::shared_ptr<battle_actor_t> Add(unit_t unit, std::int32_t actor_id,
                                        grid_cell_t cell = {3, 4}) {
        return std::dynamic_pointer_cast<battle_actor_t>(
            registry().add_actor(Init(unit, actor_id, cell)));
    }

    ActorWorld world;

private:
    class maker_t : public port_maker_t<actors_port_t> {
    public:
        explicit maker_t(ActorWorld& world) : world_(world) {}
        std::unique_ptr<actors_port_t> make(implement_t& state) override {
            return std::make_unique<Registry>(state, world_.system, world_.tables->actor);
        }

    private:
        ActorWorld& world_;
    };
    maker_t maker_{world};
};

using RegistryWorld = RegistryWorldOf<>;

}  // namespace actor_testing
