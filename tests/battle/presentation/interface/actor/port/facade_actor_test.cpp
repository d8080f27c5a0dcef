// The port's facade actor operations beyond the fader: the first step of
// a puppet-paced fly, the warp with an empty handle, the pair and single swaps, the marks over
// cells, the marker update with the radar's whole-floor view, and the actor keys, kept handles and
// places.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "field/floor/grid.h"
#include "port_world.h"
#include "tlib/floor_cells.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/recording/call_text.h"

namespace facade_actor_test {

using namespace port_testing;

TEST(FacadeActor, AWarpWithAnEmptyHandleEndsOnTheFirstStep) {
    PortWorld w;
    ASSERT_NE(w.Add(1, 1), nullptr);
    const node_ptr warp = w.port().warp(1, nullptr, {});
    ASSERT_NE(warp, nullptr);
    w.Run(warp);
    w.Steps(1);
    EXPECT_TRUE(warp->stopped());
}

// A fly is advanced by its actor's puppet, whose advancer comes after the
// ordinary ones. Behind a wait that ends in the first step, the fly joins
// its puppet before the puppet's turn and takes its first step at once.
// Behind a further wait of no time, that wait only joins the advancers
// during the step (at the end of their walk, after the puppet) and ends
// there: the fly joins its puppet after the puppet's turn and takes its
// first step with the next step. Either way its 0.17 s take 11 of its own
// steps of 1/60 s (10.2 asked).
TEST(FacadeActor, AFlyJoiningItsPuppetAfterThePuppetsTurnStepsFromTheNextStep) {
    for (const bool behind_late_wait : {false, true}) {
        SCOPED_TRACE(behind_late_wait);
        PortWorld w;
        ASSERT_NE(w.Add(1, 1, {3, 4}), nullptr);
        interface_t& facade = w.world.harness.facade();
        const node_ptr first = facade.wait_time(kStep);
        node_ptr fly = w.port().fly(1, {4, 4}, 0.17);
        const std::weak_ptr<tavrin::driver::node_t> seen = fly;
        if (behind_late_wait)
            first->push(facade.wait_time(0.0))->push(std::move(fly));
        else
            first->push(std::move(fly));
        w.Run(first);
        const int steps = behind_late_wait ? 12 : 11;
        w.Steps(steps - 1);
        EXPECT_FALSE(seen.expired());
        w.Steps(1);
        EXPECT_TRUE(seen.expired());
    }
}

TEST(FacadeActor, AWarpWhoseHandleGivesNoExecutorLeavesTheActorAsItIs) {
    PortWorld w;
    const auto actor = w.Add(1, 1);
    ASSERT_NE(actor, nullptr);
    auto watched = std::make_shared<int>(0);
    const D3DXVECTOR3 start = actor->base_position;
    const node_ptr warp = w.port().warp(1, std::make_shared<int>(1), watched);
    w.Run(warp);
    w.Steps(2);
    EXPECT_TRUE(warp->stopped());
    EXPECT_EQ(actor->base_position, start);
    EXPECT_FALSE(w.actors().steps()->drive(kStep));
}

TEST(FacadeActor, APairSwapFindingOneActorDoesNothing) {
    PortWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    auto watched = std::make_shared<int>(0);
    const D3DXVECTOR3 start = actor->base_position;
    w.Run(w.port().swap(1, 2, {3.0f, 4.0f}, watched, 0.5));
    w.Steps(10);
    EXPECT_EQ(actor->base_position, start);
    EXPECT_EQ(actor->drawn_position, start);
    // No step was pushed.
    EXPECT_FALSE(w.actors().steps()->drive(kStep));
}

TEST(FacadeActor, APairSwapTurnsBothActorsAroundTheirCentres) {
    PortWorld w;
    const auto one = w.Add(1, 1, {3, 4});
    const auto two = w.Add(2, 1, {5, 4});
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    auto watched = std::make_shared<int>(0);
    w.Run(w.port().swap(1, 2, {3.0f, 4.0f}, watched, 0.5));
    // Two steps run in the port's step container while the swap lasts.
    w.Steps(1);
    EXPECT_TRUE(w.actors().steps()->drive(0.0));
}

TEST(FacadeActor, ASingleSwapRunsInTheStepContainer) {
    PortWorld w;
    ASSERT_NE(w.Add(1, 1, {3, 4}), nullptr);
    auto watched = std::make_shared<int>(0);
    w.Run(w.port().swap_one(1, true, {4.0f, 4.0f}, watched, 0.5));
    w.Steps(1);
    EXPECT_TRUE(w.actors().steps()->drive(0.0));
    // No actor: nothing.
    PortWorld empty;
    empty.Run(empty.port().swap_one(7, true, {4.0f, 4.0f}, watched, 0.5));
    empty.Steps(1);
    EXPECT_FALSE(empty.actors().steps()->drive(0.0));
}

// The marks sit at the rectangle's centre raised by the actor's height
// (with the lift); a unit without an actor marks on the floor.
TEST(FacadeActor, MarksSitOverTheRectangleAtTheActorsHeight) {
    PortWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    const grid_rect_t rect{2, 2, 4, 3};
    const D3DXVECTOR3 centre = tavrin::stratum::rect_center_position({2, 2, 4, 3});
    const std::size_t from = w.recorder().lines.size();
    w.port().pop_mark(rect, 9, true);
    w.port().pop_plain_mark(rect, 1, 0.5f);
    w.port().pop_signed_mark(rect, 1, 12.0, false);
    const std::string lines = w.recorder().text(from);
    const D3DXVECTOR3 floor_level{centre.x, 0.0f, centre.z};
    const D3DXVECTOR3 lifted{centre.x, actor->height() + 0.5f, centre.z};
    const D3DXVECTOR3 raised{centre.x, actor->height(), centre.z};
    EXPECT_NE(lines.find(battle_kit::call_text("spawn705", floor_level, true)), std::string::npos)
        << lines;
    EXPECT_NE(lines.find(battle_kit::call_text("spawn704", lifted)), std::string::npos) << lines;
    EXPECT_NE(lines.find(battle_kit::call_text("signed_spawn", raised, 12.0, false)),
              std::string::npos)
        << lines;
}

TEST(FacadeActor, AMarkBetweenTwoEqualRectanglesSitsAtTheirCentre) {
    PortWorld w;
    const grid_rect_t rect{1, 1, 2, 2};
    const D3DXVECTOR3 centre = tavrin::stratum::rect_center_position({1, 1, 2, 2});
    const std::size_t from = w.recorder().lines.size();
    w.port().pop_signed_mark_between(rect, rect, 5, -3.0, true);
    EXPECT_NE(w.recorder().text(from).find(battle_kit::call_text(
                  "signed_spawn", D3DXVECTOR3{centre.x, 0.0f, centre.z}, -3.0, true)),
              std::string::npos)
        << w.recorder().text(from);
}

// A floor with a recording radar seen by the presentation.
class RadarFloor {
public:
    explicit RadarFloor(PortWorld& w) : saved_(tavrin::stratum::floor_size) {
        EXPECT_TRUE(
            floor->build({}, nullptr, nullptr,
                         battle_kit::ascii_floor({"######", "#1111#", "#1111#", "######"})));
        w.state().set_floor_view(&floor);
    }
    ~RadarFloor() { tavrin::stratum::floor_size = saved_; }
    // The cells with the whole-map bit.
    int revealed() const {
        int count = 0;
        for (const auto& cell : floor->implementation()->layout_map().cells)
            count += (cell.flags() & tavrin::stratum::cell_flag::map_revealed) != 0 ? 1 : 0;
        return count;
    }
    int cells() const {
        return static_cast<int>(floor->implementation()->layout_map().cells.size());
    }

    battle_kit::recorder_t recorder;
    battle_kit::recording_radar_t radar{recorder};
    std::shared_ptr<tavrin::stratum::floor_t> floor =
        std::make_shared<tavrin::stratum::floor_t>(&radar);

private:
    tavrin::stratum::floor_size_t saved_;
};

TEST(FacadeActor, TheMarkerUpdateFollowsTheWholeFloorBit) {
    PortWorld w;
    RadarFloor radar(w);
    ASSERT_GT(radar.cells(), 0);
    std::size_t from = radar.recorder.lines.size();
    // Bit 0 comes on: one reveal, one repaint.
    w.state().display_flags |= 0x01;
    w.Run(w.port().refresh_markers(0, false));
    EXPECT_EQ(radar.recorder.text(from), "radar repaint\n");
    EXPECT_EQ(radar.revealed(), radar.cells());
    // Unchanged: no radar call.
    from = radar.recorder.lines.size();
    w.Run(w.port().refresh_markers(0, true));
    EXPECT_EQ(radar.recorder.text(from), "");
    // Off without the flag: the whole-map bit leaves every cell.
    w.state().display_flags &= ~0x01;
    w.Run(w.port().refresh_markers(0, false));
    EXPECT_EQ(radar.recorder.text(from), "radar repaint\n");
    EXPECT_EQ(radar.revealed(), 0);
}

TEST(FacadeActor, TheMarkerUpdatesFlagRevealsWhenTheBitGoesOff) {
    PortWorld w;
    RadarFloor radar(w);
    w.state().display_flags |= 0x01;
    w.Run(w.port().refresh_markers(0, false));
    w.state().display_flags &= ~0x01;
    const std::size_t from = radar.recorder.lines.size();
    w.Run(w.port().refresh_markers(0, true));
    EXPECT_EQ(radar.recorder.text(from), "radar repaint\n");
    EXPECT_EQ(radar.revealed(), radar.cells());
    // The change was remembered: the same update again changes nothing.
    const std::size_t again = radar.recorder.lines.size();
    w.Run(w.port().refresh_markers(0, false));
    EXPECT_EQ(radar.recorder.text(again), "");
}

TEST(FacadeActor, KeysKeptHandlesAndPlacesReachTheActorWhenTheNodeRuns) {
    PortWorld w;
    const auto actor = w.Add(1, 1, {3, 4});
    ASSERT_NE(actor, nullptr);
    auto kept = std::make_shared<int>(4);
    const node_ptr keep = w.port().keep_with_actor(1, kept);
    EXPECT_TRUE(actor->held_objects.empty());
    w.Run(keep);
    ASSERT_EQ(actor->held_objects.size(), 1u);
    EXPECT_EQ(actor->held_objects[0], kept);
    // An unset x leaves the actor where it is.
    const D3DXVECTOR3 start = actor->base_position;
    w.Run(w.port().place_actor(1, {static_cast<std::int32_t>(0x80000000u), 2}));
    EXPECT_EQ(actor->base_position, start);
    w.Run(w.port().place_actor(1, {5, 2}));
    EXPECT_EQ(actor->marker.cell.x, 5);
    EXPECT_EQ(actor->marker.cell.y, 2);
    EXPECT_FLOAT_EQ(actor->base_position.x, start.x + 10.0f);
}

}  // namespace facade_actor_test
