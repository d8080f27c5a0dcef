// The program's game link as the companions view it: the valet records,
// the active set, the best experience and the youriki ranks of the saved
// game state, and a companion made on a battle over that link.

#include <cfloat>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "battle/mode/life/battle_mode_life_install.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/data/game_link.h"
#include "battle/state/system.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/saved_state.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace {

namespace unit = tavrin::battle::unit;
namespace data = tavrin::data;

// Checks the battle's game link against the saved state behind it, by changing a value through one
// and reading it back through the other. The first test calls the link directly. The second
// attaches it to a battle system and lets a companion's creation, hp changes and destruction reach
// the saved record. Both need the unit row written during set-up.
constexpr std::int32_t companion = 700;

class ProgramLink : public unit_data::UnitData {
protected:
    void SetUp() override {
        UnitData::SetUp();
        gamedata_test::write_table(tree_, "btUnit",
                                   std::vector{battle_kit::unit_row({.id = companion})});
        // Drops tables that may already be loaded, so that the next lookup of the companion reads
        // the row just written.
        tavrin::info::invalidate_tables();
    }
};

TEST_F(ProgramLink, ViewsTheSavedCompanionRecords) {
    tavrin::battle::game_link_t& link = tavrin::battle::program_game_link();
    // Looking up a companion with no record gives null and, as the next line shows, does not
    // create one.
    EXPECT_EQ(link.valet_record(companion), nullptr);
    EXPECT_EQ(link.valet_record_for_change(companion), nullptr);
    const data::valet_made_t made = data::get_or_add_valet(companion, 1);
    ASSERT_NE(made.record, nullptr);
    // The same pointer, not a copy, so changes made through the record are seen by the link.
    EXPECT_EQ(link.valet_record(companion), made.record);
    EXPECT_EQ(link.valet_record_for_change(companion), made.record);
    EXPECT_EQ(link.valet_max_level(), data::valet_max_level());

    made.record->level.experience = 40;
    link.record_best_exp(*made.record);
    EXPECT_EQ(data::valet_best_exp(companion), 40);

    data::set_valet_active(companion, true);
    link.remove_active_valet(companion);
    EXPECT_FALSE(data::is_valet_active(companion));

    data::saved_state().ryriki.get_for_change()[companion] = 2;
    EXPECT_EQ(link.youriki_rank(companion), 2);
    // An id with no entry, here 701, has rank 0.
    EXPECT_EQ(link.youriki_rank(companion + 1), 0);
}

TEST_F(ProgramLink, ACompanionKeepsItsHpInTheSavedStatusRecord) {
    battle_kit::system_harness_t rig;
    tavrin::battle::system_t& system = rig.make();
    // Attached before the companion is made, since its creation already shows in the saved state
    // below.
    system.attach_game(&tavrin::battle::program_game_link());
    unit::valet_init_record_t record;
    record.system = &system;
    record.serial = 0x20000002;
    record.record = tavrin::info::find_unitinf(companion);
    record.side.ally = unit::side_t::ally_valet;
    auto made = tavrin::battle::make_valet_unit(record);
    // DBL_MAX is the stored form of full hp, so a new companion starts there.
    EXPECT_EQ(data::valet_hp(companion), DBL_MAX);
    EXPECT_TRUE(data::is_valet_active(companion));
    made->set_hp(12.5, false);
    EXPECT_EQ(data::valet_hp(companion), 12.5);
    // Zero hp counts as down in the saved state while the unit object still exists.
    made->set_hp(0.0, false);
    EXPECT_FALSE(data::valet_alive(companion));
    // Destroyed while down: out of the active set, stored full again.
    made.reset();
    EXPECT_FALSE(data::is_valet_active(companion));
    EXPECT_EQ(data::valet_hp(companion), DBL_MAX);
}

}  // namespace
