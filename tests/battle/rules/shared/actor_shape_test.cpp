// The shape of a unit's actor: the model id, the F form's scale from the
// configuration and the shrinking group's smallest kind-159 value.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/rules/shared/actor_shape.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/test_unit.h"

namespace {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;

class ActorShape : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = 10, .appearance = 0x21FFFFFF}, {.id = 11, .appearance = 0x17000003}});
        battle_.config({{117, 0.75}, {118, 1.5}});
    }
    std::shared_ptr<battle_kit::test_unit_t> make(std::int32_t id, std::uint8_t ally,
                                                  std::uint8_t foe) {
        unit::init_record_t init;
        init.system = &battle_.system();
        init.serial = 0x20000009;
        init.record = tavrin::info::find_unitinf(id);
        init.side.ally = ally;
        init.side.foe = foe;
        return battle_kit::make_test_unit(init);
    }

    battle_kit::floor_battle_t battle_;
};

TEST_F(ActorShape, TheModelIdIsTheRecordsOrItsOwnId) {
    EXPECT_EQ(logic::actor_shape_of(*make(10, 1, 0), false, false),
              (logic::actor_shape_t{1.0f, 1.0f, 10}));
    EXPECT_EQ(logic::actor_shape_of(*make(11, 0, 1), false, false),
              (logic::actor_shape_t{1.0f, 1.0f, 0x17000003}));
}

TEST_F(ActorShape, TheFormScaleComesFromCell117Or118UnlessGroup19IsHeld) {
    struct case_t {
        std::uint8_t ally;
        std::uint8_t foe;
        bool holds_19;
        float scale_b;
    };
    const case_t cases[] = {
        {0, 0x04, false, 1.5f},   // an enemy in the F form: cell 118
        {0, 0x08, false, 1.0f},   // always-F enemies are not scaled here
        {0x04, 0, false, 0.75f},  // a party member in the F form: cell 117
        {0x08, 0, false, 0.75f}, {0x01, 0x04, false, 0.75f},
        {0, 0x04, true, 1.0f},   {0x01, 0, false, 1.0f},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::actor_shape_of(*make(11, c.ally, c.foe), false, c.holds_19).scale_b,
                  c.scale_b)
            << int(c.ally) << " " << int(c.foe) << " " << c.holds_19;
    }
}

TEST_F(ActorShape, TheShrinkingGroupTakesItsSmallestRowOrAHalf) {
    // A unit made after each table write (a write reloads the unit table).
    const auto scale_a = [this](bool holds_35) {
        return logic::actor_shape_of(*make(11, 0, 1), holds_35, false).scale_a;
    };
    EXPECT_EQ(scale_a(true), 0.5f);  // no rows
    battle_.passives({unit_data::passive(logic::shrink_group, 159, 0, 0.8f),
                      unit_data::passive(logic::shrink_group, 159, 0, 0.6f),
                      unit_data::passive(logic::shrink_group, 158, 0, 0.1f)});
    EXPECT_EQ(scale_a(true), 0.6f);
    EXPECT_EQ(scale_a(false), 1.0f);
    battle_.passives({unit_data::passive(logic::shrink_group, 159, 0, 12.0f)});
    EXPECT_EQ(scale_a(true), 0.5f);  // above 10
}

}  // namespace
