// Actor geometry: the extent and the informer slots of a living actor, and
// the grid conversions and rooms of a 10 x 10 floor as the presentation
// reads them through its floor view.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/presentation/interface/implement.h"
#include "field/floor/grid.h"
#include "registry_world.h"
#include "tools/battle_kit/state/ascii_floor.h"

namespace actor_extent_test {

using namespace actor_testing;
using screen_kit::actor_row_t;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ActorExtent, ANaNSizedRowGivesFiveAndOnePlusLiftAtAnyScale) {
    RegistryWorld w({{.id = 1, .kind = 'S', .number = 1, .width = kNaN, .height = kNaN}});
    const auto actor = w.Add(10, 1);
    ASSERT_TRUE(actor->puppet);
    for (const float scale : {1.0f, 0.25f, 3.0f}) {
        // The returned handle keeps the factor in force. It is released at the end of the pass, so
        // the scales do not multiply up from one pass to the next.
        const auto factor = actor->add_scale_factor(scale);
        actor->size_ratio = scale;
        const extent_t extent = w.world.harness.facade().actor_extent(10, 2.5f);
        EXPECT_EQ(extent.width, 5.0f) << scale;
        EXPECT_EQ(extent.height, 3.5f) << scale;
        EXPECT_EQ(w.world.harness.facade().actor_extent(10, 0.0f).height, 1.0f) << scale;
    }
}

TEST(ActorExtent, ARowsSizeIsScaledByThePuppetAndTheSizeRatio) {
    RegistryWorld w({{.id = 1, .kind = 'S', .number = 1, .width = 0.5f, .height = 8.0f}});
    const auto actor = w.Add(10, 1);
    const auto twice = actor->add_scale_factor(2.0f);
    actor->size_ratio = 1.5f;
    const extent_t extent = w.registry().actor_extent(10, 1.0f);
    // Both directions take the puppet's factor of 2 and the size ratio of 1.5, and only the width
    // is also multiplied by 5. That gives a width of 7.5 and a height of 24, to which the lift of
    // 1 is added unscaled for 25.
    EXPECT_FLOAT_EQ(extent.width, 0.5f * 5.0f * 2.0f * 1.5f);
    EXPECT_FLOAT_EQ(extent.height, 2.0f * 8.0f * 1.5f + 1.0f);
    EXPECT_FLOAT_EQ(actor->scale().h, 2.0f);
    EXPECT_FLOAT_EQ(actor->scale().v, 2.0f);
}

TEST(ActorExtent, AUnitWithoutActorHasNone) {
    RegistryWorld w({{.id = 1, .kind = 'S', .number = 1}});
    // No actor was added for unit 10, so the answer is zero by zero. The lift of 4 is ignored, and
    // the 5 by 1 extent of a NaN row is not used either.
    const extent_t extent = w.registry().actor_extent(10, 4.0f);
    EXPECT_EQ(extent.width, 0.0f);
    EXPECT_EQ(extent.height, 0.0f);
}

TEST(ActorExtent, TheInformerSlotsAnswerTheActor) {
    RegistryWorld w({{.id = 1, .kind = 'S', .number = 1, .puppet_value = 0.75f}});
    const auto init = RegistryWorld::Init(10, 1);
    init->size = 2.0f;
    init->cells = 2;
    const auto actor = std::dynamic_pointer_cast<battle_actor_t>(w.registry().add_actor(init));
    // Read through the interface, the slots must return references to the actor's own fields,
    // which is why addresses are compared. Two cells shift the drawn position by 2.5 from the
    // anchor, so a mix-up of the two would show in the values as well.
    const action_informer_t& informer = *actor;
    EXPECT_EQ(&informer.position(), &actor->drawn_position);
    EXPECT_EQ(&informer.center(), &actor->drawn_position);
    EXPECT_EQ(&informer.anchor(), &actor->base_position);
    EXPECT_EQ(informer.position().x, informer.anchor().x + 2.5f);
    EXPECT_EQ(informer.size(), 2.0f);
    EXPECT_EQ(informer.row(), actor->row());
    EXPECT_EQ(informer.puppet_value(), actor->puppet->implement().pull);
}

// The floor, the pointer to it and the world live side by side in the fixture. The state is given
// the address of view, so view has to stay in place while it is set, and TearDown takes it away
// before the members are destroyed.
class FloorView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(holder.build({
            "##########",
            "#111..222#",
            "#111##222#",
            "#111######",
            "##.#######",
            "##.#######",
            "##3333####",
            "##3333####",
            "##3333####",
            "##########",
        }));
        // This aliasing constructor takes an empty owner: view points at the holder's floor but
        // does not own it, so dropping view never deletes a member of the fixture.
        view = std::shared_ptr<tavrin::stratum::floor_t>(std::shared_ptr<void>(), &holder.floor);
        w.state().set_floor_view(&view);
    }
    void TearDown() override { w.state().set_floor_view(nullptr); }

    battle_kit::ascii_floor_holder_t holder;
    std::shared_ptr<tavrin::stratum::floor_t> view;
    RegistryWorld w{{{.id = 1, .kind = 'S', .number = 1}}};
};

TEST_F(FloorView, CellsOfATenByTenFloorBecomeWorldPoints) {
    ASSERT_EQ(w.state().floor(), &holder.floor);
    // With ten cells of 5 units the x axis gives (x - 5) * 5, so 0 becomes -25 and 9 becomes 20.
    // The z axis runs the other way as (4 - y) * 5, so row 0 lies at 20 and row 9 at -25.
    const struct {
        grid_cell_t cell;
        float x, z;
    } cases[] = {
        {{0, 0}, -25.0f, 20.0f},
        {{9, 9}, 20.0f, -25.0f},
        {{9, 0}, 20.0f, 20.0f},
        {{0, 9}, -25.0f, -25.0f},
    };
    unit_t unit = 1;
    for (const auto& c : cases) {
        const auto actor = w.Add(unit++, 1, c.cell);
        EXPECT_EQ(actor->anchor(), D3DXVECTOR3(c.x, 0.0f, c.z)) << c.cell.x << "," << c.cell.y;
        // The exact inverse on both axes.
        EXPECT_EQ(tavrin::stratum::world_to_grid(c.x, 10, false), static_cast<float>(c.cell.x));
        EXPECT_EQ(tavrin::stratum::world_to_grid(c.z, 10, true), static_cast<float>(c.cell.y));
    }
    EXPECT_TRUE(std::isnan(tavrin::stratum::grid_to_world(kNaN, 10, false)));
    EXPECT_TRUE(std::isnan(tavrin::stratum::world_to_grid(kNaN, 10, true)));
}

TEST_F(FloorView, ARoomCellGivesItsIndexAPassageAndTheOutsideNone) {
    // A digit in the floor drawing is the room index plus one, so a '1' cell answers 0. Passage
    // cells such as {4, 1} and cells beyond the edge both answer -1. The actor's remembered room
    // and a direct question to the floor have to agree.
    const struct {
        grid_cell_t cell;
        std::int32_t room;
    } cases[] = {
        {{2, 2}, 0},  {{7, 1}, 1},   {{3, 7}, 2},   {{4, 1}, -1},
        {{2, 4}, -1}, {{-1, 2}, -1}, {{10, 2}, -1}, {{2, -1}, -1},
    };
    unit_t unit = 1;
    for (const auto& c : cases) {
        const auto actor = w.Add(unit++, 1, c.cell);
        EXPECT_EQ(actor->marker.room_index, c.room) << c.cell.x << "," << c.cell.y;
        EXPECT_EQ(w.state().floor()->room_index_of(tavrin::stratum::cell_index(c.cell.x, c.cell.y)),
                  c.room)
            << c.cell.x << "," << c.cell.y;
    }
}

TEST(FloorViewAbsent, WithoutAFloorTheActorsHaveNoRoom) {
    RegistryWorld w({{.id = 1, .kind = 'S', .number = 1}});
    EXPECT_EQ(w.state().floor(), nullptr);
    // A pointer to an empty shared pointer has to read the same as no view at all: the floor is
    // null and the actor's room is -1.
    std::shared_ptr<tavrin::stratum::floor_t> empty;
    w.state().set_floor_view(&empty);
    EXPECT_EQ(w.state().floor(), nullptr);
    EXPECT_EQ(w.Add(1, 1)->marker.room_index, -1);
}

}  // namespace actor_extent_test
