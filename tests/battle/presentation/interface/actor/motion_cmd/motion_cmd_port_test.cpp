// The program's actors port runs the motion commands: a fly asked of the
// port moves the unit's actor to its cell, where the actor library's own
// registry answers a node that leaves it in place.

#include <gtest/gtest.h>

#include "../registry_world.h"
#include "battle/presentation/interface/actor/port/actor_port.h"

namespace motion_cmd_port_test {

using namespace actor_testing;

// Flies unit 1 from cell (3, 4) to (4, 4) in 0.2 s through the port and
// runs 0.25 s; where its actor ends.
template <class Registry>
D3DXVECTOR3 fly_through_the_port() {
    RegistryWorldOf<Registry> w({{.id = 1, .kind = 'S', .number = 1}});
    const auto actor = w.Add(1, 1, {3, 4});
    EXPECT_NE(actor, nullptr);
    if (actor == nullptr)
        return {};
    const D3DXVECTOR3 start = actor->base_position;
    const node_ptr fly = w.state().actors()->fly(1, {4, 4}, 0.2);
    EXPECT_NE(fly, nullptr);
    w.state().sub_container()->push(fly);
    for (int frame = 0; frame < 15; ++frame)
        w.world.harness.step(1.0 / 60.0);
    EXPECT_EQ(actor->base_position.z, start.z);
    return actor->base_position - start;
}

TEST(MotionPort, TheProgramsPortFliesTheActorToItsCell) {
    const D3DXVECTOR3 moved = fly_through_the_port<battle_actors_t>();
    EXPECT_FLOAT_EQ(moved.x, 5.0f);
}

TEST(MotionPort, TheActorLibrarysRegistryLeavesTheActorInPlace) {
    const D3DXVECTOR3 moved = fly_through_the_port<actor_registry_t>();
    EXPECT_FLOAT_EQ(moved.x, 0.0f);
}

}  // namespace motion_cmd_port_test
