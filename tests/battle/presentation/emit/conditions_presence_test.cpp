// The terrain presence of a unit with passive kind 79 and its aura order.

#include <cstdint>
#include <vector>

#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/emit/kind1014_presence.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/state/logic_state.h"
#include "conditions_on_mode.h"

namespace conditions_testing {
namespace presence_test {

// Checks when a unit with passive kind 79 reports that it has come to stand on terrain or has left
// it, and the aura order that shows this. The unit's logic state keeps the last answer in
// standing: 0 before any evaluation, 1 for present, -1 for absent. An evaluation compares the new
// answer with that value, stores it, and reports only a change, so the order of calls within a
// test matters.
class TerrainPresence : public ConditionsFixture {
protected:
    TerrainPresence() {
        // Group 0x24000040 grants kind 79.
        Conditions({{.id = 0x24000040}}, {passive_row(0x24000040, 79)});
    }
    // Grants kind 79 to the unit.
    static void Give79(record_hp_unit_t& unit) {
        // The entry goes straight into the group table instead of through a grant, so the unit's
        // caches have to be cleared afterwards for has_passive to see the new kind.
        tavrin::data::condition_entry_t entry =
            tavrin::data::make_condition_entry(0x24000040, 0, 5.0);
        unit.groups.insert(entry);
        unit.clear_caches();
    }
    std::vector<bool> calls;
    // All callbacks append to one list, so it shows the order of reports across units as well as
    // their values.
    std::function<void(bool)> Recorder() {
        return [this](bool present) { calls.push_back(present); };
    }
};

TEST_F(TerrainPresence, TheFirstEvaluationWithKind79AlwaysReports) {
    TerrainObject(4, 2);
    auto off = Unit(0, 1, 100, 2, 2);
    auto on = Unit(0, 1, 100, 4, 2);
    Give79(*off);
    Give79(*on);
    ASSERT_TRUE(off->has_passive(79));
    EXPECT_TRUE(logic::refresh_kind1014_presence(*off, *logic::log_of(*off), Recorder()));
    EXPECT_TRUE(logic::refresh_kind1014_presence(*on, *logic::log_of(*on), Recorder()));
    // The unit off the terrain reports too: going from 0 to -1 counts as a change, although it was
    // never present.
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(logic::log_of(*off)->standing, -1);
    EXPECT_EQ(logic::log_of(*on)->standing, 1);
    // Again: nothing changed, nothing reported.
    EXPECT_FALSE(logic::refresh_kind1014_presence(*on, *logic::log_of(*on), Recorder()));
    // From one terrain object to another: nothing.
    TerrainObject(5, 2);
    // The footprint is moved by hand to the cell (5, 2), where the second terrain object stands.
    // The answer stays present, so there is no third call.
    on->footprint = {5, 2, 6, 3};
    EXPECT_FALSE(logic::refresh_kind1014_presence(*on, *logic::log_of(*on), Recorder()));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TerrainPresence, WithoutKind79AtZeroOrMinusOneNothingIsEvaluated) {
    TerrainObject(2, 2);
    // The unit stands on terrain, so only the missing passive can keep it from being evaluated.
    auto unit = Unit(0, 1, 100, 2, 2);
    for (const std::int32_t standing : {0, -1}) {
        logic::log_of(*unit)->standing = standing;
        EXPECT_FALSE(logic::refresh_kind1014_presence(*unit, *logic::log_of(*unit), Recorder()));
        EXPECT_EQ(logic::log_of(*unit)->standing, standing);
    }
    EXPECT_TRUE(calls.empty());
    // Kind 79 lost while on the terrain: evaluated once more, drops to -1
    // and reports the presence false (the aura goes off).
    logic::log_of(*unit)->standing = 1;
    EXPECT_TRUE(logic::refresh_kind1014_presence(*unit, *logic::log_of(*unit), Recorder()));
    EXPECT_EQ(logic::log_of(*unit)->standing, -1);
    EXPECT_EQ(calls, std::vector<bool>{false});
}

TEST_F(TerrainPresence, AnEnteringActorsPresenceIsTheFirstEvaluation) {
    // On the terrain with kind 79: present, and the state kept (1), so a
    // second question, with nothing changed, answers false; off it or
    // without kind 79: absent.
    TerrainObject(4, 2);
    auto on = Unit(0, 1, 100, 4, 2);
    auto off = Unit(0, 1, 100, 2, 2);
    auto plain = Unit(0, 1, 100, 4, 2);
    Give79(*on);
    Give79(*off);
    // Asking is not a plain read: it stores the state, which is why the same question two lines on
    // gets false while the unit is still present.
    EXPECT_TRUE(logic::has_kind1014_presence(*on));
    EXPECT_EQ(logic::log_of(*on)->standing, 1);
    EXPECT_FALSE(logic::has_kind1014_presence(*on));
    EXPECT_FALSE(logic::has_kind1014_presence(*off));
    EXPECT_EQ(logic::log_of(*off)->standing, -1);
    EXPECT_FALSE(logic::has_kind1014_presence(*plain));
    // The state stays 0 and not -1: without the kind the unit was not evaluated at all, unlike the
    // one off the terrain.
    EXPECT_EQ(logic::log_of(*plain)->standing, 0);
}

TEST_F(TerrainPresence, AFloorFlaggedAsTerrainHoldsAKind79UnitAnywhere) {
    battle_kit::floor_data_t data(battle_.tree);
    data.fields({{.name = "marsh", .second_flags = 0x02}});
    // No terrain object is placed in this test, so the presence at (2, 2) can come only from the
    // field's flag.
    battle_.floors({battle_kit::floor_row({.serial = 3001, .field = "marsh"})}, 3001);
    auto unit = Unit(0, 1, 100, 2, 2);
    Give79(*unit);
    const logic::presence_t presence =
        logic::compute_kind1014_presence(*unit, *logic::log_of(*unit), true);
    EXPECT_EQ(presence, (logic::presence_t{true, true}));
}

TEST_F(TerrainPresence, TheAuraOrderIsKeyedToTheUnitAndChainsAfterAllUnlessChained) {
    auto unit = Unit(0, 1);
    tavrin::battle::act::order_list_t orders;
    // The two orders differ in both arguments. The first of them comes back as flag, the second
    // inverted as wait_in_main, so the unchained order waits and the chained one does not.
    logic::push_change_aura(orders, *unit, true, false);
    logic::push_change_aura(orders, *unit, false, true);
    ASSERT_EQ(orders.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* aura = dynamic_cast<tavrin::battle::act::change_aura_t*>(orders[i].get());
        // The assertion stops the test if the order is of another type, before the pointer is
        // used.
        ASSERT_NE(aura, nullptr);
        EXPECT_EQ(aura->key, static_cast<std::int32_t>(unit->serial));
        EXPECT_EQ(aura->target, static_cast<std::int32_t>(unit->serial));
        EXPECT_EQ(aura->aura, (tavrin::battle::act::aura_t{2, 1.0f, 1.0f}));
        EXPECT_EQ(aura->flag, i == 0);
        EXPECT_FALSE(aura->chain_in_stage);
        EXPECT_EQ(aura->wait_in_main, i == 0);
    }
}

}  // namespace presence_test
}  // namespace conditions_testing
