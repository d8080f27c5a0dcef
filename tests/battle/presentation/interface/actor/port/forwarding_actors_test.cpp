// The kit's recording port over the program's actors port: the real nodes
// run, and their starts and stops are noted as the recording ports note
// theirs.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/forwarding_actors.h"
#include "battle/presentation/interface/actor_binding.h"
#include "port_world.h"

namespace forwarding_actors_test {

using namespace port_testing;

// The actor world's presentation with the forwarding port over the
// program's port as its actors port.
class ForwardingActors : public testing::Test {
protected:
    ForwardingActors() {
        world_.Rows({{.id = 1, .kind = 'S', .number = 1},
                     {.id = 2, .kind = 'S', .number = 2, .flags2 = 0x04}});
        world_.harness.drop_facade();
        port_makers_t makers = world_.harness.kit().makers();
        makers.actors = &maker_;
        world_.harness.build_facade(makers);
        state().actor_yaw = world_.yaw;
    }

    implement_t& state() { return world_.harness.state(); }
    battle_kit::recorder_t& recorder() { return world_.harness.recorder(); }
    battle_kit::forwarding_actors_t& port() { return *maker_.made; }
    void Add(unit_t unit, std::int32_t actor_id, grid_cell_t cell = {3, 4}) {
        port().add_actor(std::make_shared<unit_actor_init_t>(unit, actor_id, 6, 50.0, true, cell));
    }
    node_ptr Run(node_ptr node) {
        state().sub_container()->push(node);
        return node;
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            world_.harness.step(kStep, true);
    }

    // The recorder's lines from `from` on that name `call`.
    std::vector<std::string> LinesOf(const std::string& call, std::size_t from = 0) {
        std::vector<std::string> out;
        const auto& lines = recorder().lines;
        for (std::size_t k = from; k < lines.size(); ++k) {
            if (lines[k].find(call) != std::string::npos)
                out.push_back(lines[k]);
        }
        return out;
    }

    ActorWorld world_;
    battle_kit::forwarding_actors_maker_t maker_{
        world_.harness.recorder(), [this](implement_t& state) -> std::unique_ptr<actors_port_t> {
            return std::make_unique<battle_actors_t>(state, world_.system, world_.tables->actor);
        }};
};

TEST_F(ForwardingActors, AMomentNotesItsBuildAndStartButNoEnd) {
    Add(7, 1);
    const std::size_t from = recorder().lines.size();
    const node_ptr node = Run(port().set_actor_key(7, 3, true, false));
    // The real callback stopped within its start: the stand-in with it.
    EXPECT_TRUE(node->stopped());
    const std::vector<std::string> lines = LinesOf("set_actor_key", from);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "build set_actor_key(7, 3, true, false)");
    EXPECT_EQ(lines[1].substr(lines[1].find(' ')), " set_actor_key(7, 3, true, false)");
}

TEST_F(ForwardingActors, ALastingNodeEndsWithTheRealOneAndWhatWaitsStartsThen) {
    Add(7, 1);
    // 0.04 s of 1/60 s steps: 2/60 is short of it, 3/60 reaches it.
    const node_ptr node = Run(port().play_motion_for(7, 3, 0.04));
    // A key change waits behind it: built now, started with the end.
    node->push(port().set_actor_key(7, 3, true, false));
    EXPECT_TRUE(node->started());
    Steps(2);
    EXPECT_FALSE(node->stopped());
    EXPECT_TRUE(LinesOf("end play_motion_for").empty());
    EXPECT_EQ(LinesOf("set_actor_key").size(), 1u);
    Steps(1);
    EXPECT_TRUE(node->stopped());
    EXPECT_EQ(LinesOf("set_actor_key").size(), 2u);
    const std::vector<std::string> ends = LinesOf("end play_motion_for");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].substr(ends[0].find(' ')), " end play_motion_for(7, 3, 0.04)");
}

TEST_F(ForwardingActors, TheStandInKeepsTheRealNodesUnits) {
    Add(7, 1);
    Add(8, 1, {4, 4});
    const node_ptr one = port().set_actor_key(7, 3, true, false);
    const auto* bound = dynamic_cast<const has_actor_t*>(one.get());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->unit(), 7);
    // A node of no unit stays unbound.
    const node_ptr unbound = port().refresh_markers(0, false);
    EXPECT_EQ(dynamic_cast<const has_actor_t*>(unbound.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const has_actors_t*>(unbound.get()), nullptr);
}

TEST_F(ForwardingActors, QueriesAndTheRegistryAreTheRealPorts) {
    Add(7, 2);
    ASSERT_NE(port().find_actor(7), nullptr);
    EXPECT_EQ(port().find_actor(7), port().real().find_actor(7));
    EXPECT_TRUE(port().is_actor_flagged(7));
    EXPECT_EQ(port().is_actor_flagged(7), port().real().is_actor_flagged(7));
    EXPECT_EQ(&port().actors(), &port().real().actors());
}

}  // namespace forwarding_actors_test
