// The second dungeon record's step passives: whether the rows of the
// carriers its step map names hold a passive kind.

#include <gtest/gtest.h>

#include "gamedata/dungeon_record.h"
#include "gamedata/dungeon_streams.h"
#include "passives_test_util.h"

namespace dungeon_step_passives {

using passives_test::row;

class DungeonStepPassives : public passives_test::PassiveTest {};

TEST_F(DungeonStepPassives, AKindIsHeldWhenACarrierOfTheStepMapHasARowOfIt) {
    write_passives({row(0x24000080, 0, 25), row(0x24000080, 1, 162), row(0x24000081, 0, 7)});
    tavrin::data::dungeon2_state_t dungeon2;
    EXPECT_FALSE(tavrin::data::step_passives_hold_kind(dungeon2, 25)) << "empty map";
    dungeon2.step_map[0x24000999] = {};
    EXPECT_FALSE(tavrin::data::step_passives_hold_kind(dungeon2, 25)) << "a carrier without rows";
    dungeon2.step_map[0x24000080] = {};
    EXPECT_TRUE(tavrin::data::step_passives_hold_kind(dungeon2, 25));
    EXPECT_TRUE(tavrin::data::step_passives_hold_kind(dungeon2, 162));
    EXPECT_FALSE(tavrin::data::step_passives_hold_kind(dungeon2, 7)) << "0x24000081 not named";
    dungeon2.step_map[0x24000081] = {};
    EXPECT_TRUE(tavrin::data::step_passives_hold_kind(dungeon2, 7));
}

}  // namespace dungeon_step_passives
