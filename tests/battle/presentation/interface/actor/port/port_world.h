#pragma once

// The program's actors port under test: the registry world with the port
// as the presentation's actors port, and the small helpers of its tests
// (handles, pushes, steps of 1/60 s).

#include <memory>

#include "../registry_world.h"
#include "base/driver/driver.h"
#include "battle/presentation/interface/actor/facade/fader.h"
#include "battle/presentation/interface/actor/port/actor_port.h"

namespace port_testing {

using namespace actor_testing;

inline constexpr double kStep = 1.0 / 60.0;

class PortWorld : public RegistryWorldOf<battle_actors_t> {
public:
    explicit PortWorld(const std::vector<screen_kit::actor_row_t>& rows =
                           {{.id = 1, .kind = 'S', .number = 1},
                            {.id = 2, .kind = 'S', .number = 2, .flags2 = 0x04}})
        : RegistryWorldOf<battle_actors_t>(rows) {}

    actors_port_t& port() { return *state().actors(); }
    battle_actors_t& actors() { return dynamic_cast<battle_actors_t&>(port()); }
    // Pushes `node` into the sub container (a moment node runs at once).
    node_ptr Run(node_ptr node) {
        state().sub_container()->push(node);
        return node;
    }
    void Steps(int count, bool running = true) {
        for (int i = 0; i < count; ++i)
            world.harness.step(kStep, running);
    }
    // The fader's opacity of `actor`; 1.0 without a fader.
    static double Opacity(const battle_actor_t& actor) {
        if (!actor.fader || !actor.fader->opacity())
            return 1.0;
        return *actor.fader->opacity();
    }
};

}  // namespace port_testing
