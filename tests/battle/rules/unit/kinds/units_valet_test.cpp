// Companion units: their battle state and HP store, refresh, levels,
// transformation, passive tables, the party chain and the saved tail.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/kinds/kinds_fixture.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/state/data/globals.h"
#include "gamedata/config_cells.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/saves/reset.h"
#include "gamedata/sections/status_record.h"
#include "gamedata/sections/valet_sections.h"
#include "gamedata/tables/tables.h"
#include "gamedata/unit_tables/condition_table.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

namespace {

namespace unit = tavrin::battle::unit;
namespace data = tavrin::data;
namespace info = tavrin::info;

// The ids have to differ, because the battle states, the valet records and the active set are all
// looked up by companion id. Two companions with one id would share their HP.
constexpr std::int32_t valet_a = 600;
constexpr std::int32_t valet_b = 601;
constexpr std::int32_t valet_c = 602;
constexpr std::int32_t other_form = 603;
constexpr std::int32_t group_variant = 0x24000012;
constexpr std::int32_t group_special = 0x24000035;

// The tests look groups up by id, so the other fields keep their defaults.
data::condition_entry_t group_entry(std::int32_t id) {
    data::condition_entry_t entry;
    entry.id = id;
    return entry;
}

// Companions are made over a seeded game in rig_, and much of what the tests check lives there and
// not in the unit: the HP and conditions in the status record, the levels in the valet records,
// and the set of active companions. A test therefore seeds those stores first, makes the
// companion, and then reads both sides.
class Valet : public kinds_test::Kinds {
protected:
    void SetUp() override {
        Kinds::SetUp();
        // The first base is the maximum HP. The 200 of other_form sets it apart from the 80 of the
        // three companions, so a test can tell which row a value came from.
        rows_ = {battle_kit::unit_row({.id = valet_a, .bases = {80, 10, 4, 3}}),
                 battle_kit::unit_row({.id = valet_b, .bases = {80, 10, 4, 3}}),
                 battle_kit::unit_row({.id = valet_c, .bases = {80, 10, 4, 3}}),
                 battle_kit::unit_row({.id = other_form, .bases = {200, 10, 4, 3}})};
        write_units_and_levels(rows_);
    }

    data::status_state_t& status() { return rig_.game.status_record; }
    // A battle state of `id` already loaded (as one read earlier in the
    // game), holding `hp`.
    data::valet_state_t& stored_state(std::int32_t id, double hp) {
        // Indexing creates the entry if there is none. Call this before making the companion,
        // because construction looks at the state: a loaded one keeps its HP, while a new one
        // starts full.
        data::valet_state_t& state = status().valets[id];
        state.parts.loaded = 1;
        state.hp = hp;
        return state;
    }
    tavrin::battle::battle_globals_t& globals() { return *battle().globals; }
    // The counter runs on through a battle, so the tests read a start value and compare
    // differences, not absolute numbers.
    std::int32_t counter() { return globals().kept.party_change_counter; }

    // A companion of `id` at {x, y} with the party order `order`, owned by
    // the test alone.
    std::shared_ptr<unit::valet_unit_t> loose_valet(std::int32_t id = valet_a, std::int32_t x = 0,
                                                    std::int32_t y = 0, std::int32_t order = 0,
                                                    std::int32_t spawn_value = 0) {
        // The serial is derived from the id, so 600 gives 0x20000358. Two companions of the same
        // id in one test would also share the serial.
        unit::side_t side;
        side.ally = unit::side_t::ally_valet;
        unit::valet_init_record_t record;
        // The cast assigns the base part of the record alone. The companion's own fields keep
        // their defaults until the lines below set them.
        static_cast<unit::init_record_t&>(record) =
            init(0x20000100 + static_cast<std::uint32_t>(id), side, info::find_unitinf(id));
        record.x = x;
        record.y = y;
        record.party_order = order;
        record.spawn_value = spawn_value;
        return tavrin::battle::make_valet_unit(record);
    }
    // The same, entered into the battle and the party chain.
    std::shared_ptr<unit::valet_unit_t> valet(std::int32_t id = valet_a, std::int32_t x = 0,
                                              std::int32_t y = 0, std::int32_t order = 0,
                                              std::int32_t spawn_value = 0) {
        // Tests that destroy a companion use loose_valet instead, where resetting the test's
        // pointer is enough to run the destructor.
        auto made = loose_valet(id, x, y, order, spawn_value);
        battle().add_unit(made);
        battle().register_in_party_chain(made);
        return made;
    }
    // A valet record for `id` at {level, best, exp}.
    data::valet_record_t& record_of(std::int32_t id, data::level_exp_t levels = {1, 1, 0}) {
        // The whole record is replaced, so anything set earlier for this id is lost. Set further
        // fields, such as the youkon amounts, through the returned reference afterwards.
        data::valet_record_t& valet = rig_.game.valet_records[id];
        valet = data::make_valet_record(id);
        valet.level = levels;
        return valet;
    }

    std::vector<info::unitinf_t> rows_;
};

// ---- construction and the battle state

TEST_F(Valet, AStoredStateComesBackWithAtLeastOneHpAndANewOneFull) {
    // Stored values below 1 are lifted to 1 when the companion is made, so 0.4 and -7 both come
    // back as 1 while 35 stays as it is. A companion therefore does not enter the battle already
    // down.
    stored_state(valet_a, 0.4);
    stored_state(valet_b, -7.0);
    stored_state(valet_c, 35.0);
    auto a = valet(valet_a);
    auto b = valet(valet_b);
    auto c = valet(valet_c);
    auto fresh = valet(other_form);
    EXPECT_EQ(a->raw_hp(), 1.0);
    EXPECT_EQ(b->raw_hp(), 1.0);
    EXPECT_EQ(c->raw_hp(), 35.0);
    // A new state holds DBL_MAX as its mark for full HP, so it stays full whatever the maximum is.
    // raw_hp() shows the mark itself, while hp() cuts it to the maximum of 200.
    EXPECT_EQ(fresh->raw_hp(), DBL_MAX);
    // Full HP shows as the maximum.
    EXPECT_EQ(fresh->hp(), fresh->max_hp());
    EXPECT_EQ(fresh->max_hp(), 200.0);
}

TEST_F(Valet, ConstructionKeepsTheSpawnValueAndActivatesTheCompanion) {
    // The count is read before construction, since construction itself has to report the status
    // change.
    const int status_changes = rig_.game.status_changes;
    auto a = valet(valet_a, 0, 0, 3, 77);
    EXPECT_EQ(status().valets.at(valet_a).value, 77);
    EXPECT_EQ(a->spawn_value, 77);
    EXPECT_EQ(a->valet_id(), valet_a);
    EXPECT_EQ(a->party_order(), 3);
    // The flag stays set until the first refresh, which uses it to tell a companion that was down
    // from the start from one that fell later.
    EXPECT_TRUE(a->activation_pending);
    EXPECT_FALSE(a->gone);
    EXPECT_TRUE(rig_.game.active_valets.contains(valet_a));
    EXPECT_GT(rig_.game.status_changes, status_changes);
    // The state's own saved form is stale: the next save writes it.
    EXPECT_EQ(status().valets.at(valet_a).parts.blob_valid, 0);
}

TEST_F(Valet, ANewStateFitsTheRecordsExperienceAndAStoredOneLeavesIt) {
    // Level 2 spans the experience 100 to 299.
    record_of(valet_a, {2, 2, 5000});
    // Both records start with 5000, far above the range of level 2. The new state pulls it down to
    // 299, but the stored one counts as already fitted and keeps 5000.
    record_of(valet_b, {2, 2, 5000});
    stored_state(valet_b, 20.0);
    auto a = valet(valet_a);
    auto b = valet(valet_b);
    EXPECT_EQ(rig_.game.valet_records.at(valet_a).level.experience, 299);
    EXPECT_EQ(rig_.game.valet_records.at(valet_b).level.experience, 5000);
}

TEST_F(Valet, TheRecordBitIsBitTwoOfByte73) {
    info::unitinf_t row = battle_kit::unit_row({.id = 610});
    // 0x04 has bit 2 alone and 0xFB has every bit but that one, so the pair shows that no other
    // bit of the byte matters.
    row.set_u8_at(73, 0x04);
    unit::valet_init_record_t record;
    static_cast<unit::init_record_t&>(record) = init(0x20000200, {}, &row);
    EXPECT_TRUE(tavrin::battle::make_valet_unit(record)->record_bit);
    row.set_u8_at(73, 0xFB);
    EXPECT_FALSE(tavrin::battle::make_valet_unit(record)->record_bit);
}

// The id 0 still gets a battle state under key 0, which holds its HP. What it lacks is the
// companion side: it enters no active set and changes no valet record.
TEST_F(Valet, ACompanionOfIdZeroTouchesNoCompanionRecord) {
    const info::unitinf_t row = battle_kit::unit_row({.id = 0});
    unit::valet_init_record_t record;
    static_cast<unit::init_record_t&>(record) = init(0x20000400, {}, &row);
    auto zero = tavrin::battle::make_valet_unit(record);
    EXPECT_EQ(zero->valet_id(), 0);
    EXPECT_TRUE(rig_.game.active_valets.empty());
    EXPECT_EQ(rig_.game.valet_record_changes, 0);
    // On a companion with a real id, this store followed by a refresh would put the HP back to
    // full.
    zero->set_hp(0.0, false);
    zero->refresh();
    // Its stored HP stays as it is: the id 0 has no companion to refresh.
    EXPECT_EQ(status().valets.at(0).hp, 2.2250738585072014e-308);
    EXPECT_EQ(zero->learn_rank(), 0);
}

// ---- the HP store

TEST_F(Valet, AStoreOfZeroKeepsTheSmallestNormalDoubleAndTheCompanionIsDown) {
    // A zero is stored as 2.2250738585072014e-308, which is DBL_MIN, so the stored value is not
    // zero although the companion counts as down. Code that checks for a fallen companion must use
    // is_alive() and not compare the stored HP with 0.
    auto a = valet();
    EXPECT_FALSE(a->set_hp(0.0, false));
    EXPECT_EQ(status().valets.at(valet_a).hp, 2.2250738585072014e-308);
    EXPECT_EQ(a->raw_hp(), 2.2250738585072014e-308);
    EXPECT_FALSE(a->is_alive());
    // Negative stores read as 0.
    EXPECT_FALSE(a->put_hp(-4.0, true, 50.0));
    EXPECT_EQ(status().valets.at(valet_a).hp, -4.0);
    EXPECT_EQ(a->raw_hp(), 0.0);
}

// With bit 2 of byte 192 set, values below 1 are stored as 1: -30, 0 and 0.5 all become 1, while 3
// passes unchanged. The last case sets every bit but that one, and -30 goes through.
TEST_F(Valet, TheOneHpDifficultyKeepsTheCompanionAlive) {
    struct case_t {
        std::uint8_t flags;
        double value;
        double stored;
    };
    const case_t cases[] = {
        {0x04, -30.0, 1.0}, {0x04, 0.0, 1.0},     {0x04, 0.5, 1.0},
        {0x04, 3.0, 3.0},   {0xFB, -30.0, -30.0},
    };
    for (const case_t& c : cases) {
        info::difficultyinf_t row{};
        row.set_u8_at(192, c.flags);
        battle().difficulty = &row;
        // Each case makes its own companion, which is destroyed at the end of the loop body, so no
        // unit is carried over from one case to the next.
        auto a = loose_valet();
        a->set_hp(c.value, false);
        EXPECT_EQ(status().valets.at(valet_a).hp, c.stored) << c.value;
        // The battle points at a row local to this loop body, so the pointer has to be cleared
        // before the row goes out of scope.
        battle().difficulty = nullptr;
    }
}

// A companion starts alive. Going to 30 and then to 5 keeps it alive, so the counter stays. The
// fall to 0 adds one, -3 is still down and adds nothing, and 12 brings it back and adds the
// second.
TEST_F(Valet, OnlyAChangeBetweenAliveAndDownMovesThePartyCounter) {
    auto a = valet();
    const std::int32_t start = counter();
    a->set_hp(30.0, false);
    a->set_hp(5.0, false);
    EXPECT_EQ(counter(), start);
    a->set_hp(0.0, false);
    EXPECT_EQ(counter(), start + 1);
    a->set_hp(-3.0, false);
    EXPECT_EQ(counter(), start + 1);
    a->set_hp(12.0, false);
    EXPECT_EQ(counter(), start + 2);
}

// Making and destroying each add one, even though the HP is not touched. The counter thus also
// tells its readers that the set of companions has changed.
TEST_F(Valet, MakingAndDestroyingACompanionMovesThePartyCounter) {
    const std::int32_t start = counter();
    auto a = loose_valet();
    EXPECT_EQ(counter(), start + 1);
    a.reset();
    EXPECT_EQ(counter(), start + 2);
}

// ---- refresh

TEST_F(Valet, ACompanionDownAtItsFirstRefreshIsGoneForGood) {
    // No refresh has run yet, so activation_pending is still set when the companion falls. That is
    // what makes this refresh mark it as gone.
    auto a = valet();
    a->set_hp(0.0, false);
    a->refresh();
    EXPECT_TRUE(a->gone);
    EXPECT_FALSE(a->activation_pending);
    // From here on raw_hp() gives 0 whatever the state holds. The stored HP is meant for the next
    // companion of this id, not for this unit.
    EXPECT_EQ(a->raw_hp(), 0.0);
    // Its stored HP is full again, and it left the active set.
    EXPECT_EQ(status().valets.at(valet_a).hp, DBL_MAX);
    EXPECT_FALSE(rig_.game.active_valets.contains(valet_a));
    // The store still reaches the battle state, but gone hides it: the state reads 40 and the unit
    // reads 0, and another refresh does not bring it back.
    a->set_hp(40.0, false);
    EXPECT_EQ(status().valets.at(valet_a).hp, 40.0);
    EXPECT_EQ(a->raw_hp(), 0.0);
    a->refresh();
    EXPECT_EQ(a->raw_hp(), 0.0);
}

TEST_F(Valet, ALiveCompanionStaysActiveAndALaterFallIsNotGone) {
    auto a = valet();
    // This refresh finds the companion alive and uses up the pending activation, so the fall below
    // takes the other path.
    a->refresh();
    EXPECT_FALSE(a->gone);
    EXPECT_TRUE(rig_.game.active_valets.contains(valet_a));
    a->set_hp(0.0, false);
    a->refresh();
    EXPECT_FALSE(a->gone);
    // Down: it leaves the active set and its stored HP is full again.
    EXPECT_FALSE(rig_.game.active_valets.contains(valet_a));
    // Because gone is not set, the unit reads the refilled store itself. A companion that fell
    // after its first refresh therefore shows full HP again once refreshed.
    EXPECT_EQ(a->raw_hp(), DBL_MAX);
}

// The destructor performs the same refresh as an explicit call. A companion that is down when
// destroyed leaves the active set, and its stored HP returns to full.
TEST_F(Valet, TheDestructorRefreshes) {
    auto a = loose_valet();
    a->set_hp(0.0, false);
    a.reset();
    EXPECT_EQ(status().valets.at(valet_a).hp, DBL_MAX);
    EXPECT_FALSE(rig_.game.active_valets.contains(valet_a));
}

TEST_F(Valet, ADestructorAfterAGameDataResetWritesNothing) {
    auto a = loose_valet();
    a->set_hp(0.0, false);
    // Both counts are taken before the reset, so a write by the reset or by the destructor would
    // show up as a difference.
    const int status_changes = rig_.game.status_changes;
    const int touches = rig_.game.active_valet_touches;
    data::reset_all();
    // This start value is read after the reset, so the single step expected below belongs to the
    // destructor alone.
    const std::int32_t start = counter();
    a.reset();
    // The state still holds the value of the zero store. A refresh would have replaced it with
    // DBL_MAX, so this proves that the destructor skipped it.
    EXPECT_EQ(status().valets.at(valet_a).hp, 2.2250738585072014e-308);
    EXPECT_TRUE(rig_.game.active_valets.contains(valet_a));
    EXPECT_EQ(rig_.game.status_changes, status_changes);
    EXPECT_EQ(rig_.game.active_valet_touches, touches);
    // The party still changed.
    EXPECT_EQ(counter(), start + 1);
}

TEST_F(Valet, ACompanionThatOutlivesItsBattleStillRefreshesOnDestruction) {
    auto a = loose_valet();
    a->set_hp(0.0, false);
    const std::int32_t start = counter();
    // The reference is taken while the battle still exists, because globals() goes through the
    // battle and cannot be called once it is reset.
    tavrin::battle::battle_globals_t& kept = globals();
    rig_.shared().reset();
    a.reset();
    EXPECT_EQ(status().valets.at(valet_a).hp, DBL_MAX);
    EXPECT_EQ(kept.kept.party_change_counter, start + 1);
}

// ---- groups, transformation and the actor

TEST_F(Valet, GroupVariantSetsAllyBitThreeAndAttachingTheActorEmptiesTheGroups) {
    data::valet_state_t& state = stored_state(valet_a, 50.0);
    // The groups go in before the companion is made, since the side bit and special_state are
    // derived from them at construction.
    state.conditions.insert(group_entry(group_variant));
    state.conditions.insert(group_entry(group_special));
    auto a = valet();
    EXPECT_NE(a->side.ally & unit::side_t::ally_valet_variant, 0);
    EXPECT_TRUE(a->special_state);
    EXPECT_EQ(a->record, a->origin_record);
    // Attaching the actor empties the condition table, yet the side bit and special_state stay.
    // They are kept on the unit and not looked up in the groups again.
    a->attach_actor();
    EXPECT_TRUE(status().valets.at(valet_a).conditions.empty());
    EXPECT_FALSE(a->has_group(group_variant));
    EXPECT_NE(a->side.ally & unit::side_t::ally_valet_variant, 0);
    EXPECT_TRUE(a->special_state);
}

TEST_F(Valet, WithoutTheVariantGroupTheBitIsClearedAndTheSpecialGroupApplies) {
    // The special group is present without the variant group, which shows that the two are read
    // independently of each other.
    stored_state(valet_a, 50.0).conditions.insert(group_entry(group_special));
    auto a = valet();
    EXPECT_EQ(a->side.ally & unit::side_t::ally_valet_variant, 0);
    EXPECT_TRUE(a->special_state);
    auto b = valet(valet_b);
    EXPECT_FALSE(b->special_state);
}

// The second argument chooses the variant. The call returns true if the record or the variant
// differs from the current one: first neither changes, then the variant alone, then the record
// alone, and last both at once.
TEST_F(Valet, SetRecordReportsEitherChange) {
    auto a = valet();
    EXPECT_FALSE(a->set_record(a->origin_record, 0, false, 0));
    EXPECT_TRUE(a->set_record(a->origin_record, 1, false, 0));
    EXPECT_NE(a->side.ally & unit::side_t::ally_valet_variant, 0);
    EXPECT_TRUE(a->set_record(info::find_unitinf(other_form), 1, false, 0));
    EXPECT_EQ(a->record_id(), other_form);
    EXPECT_TRUE(a->set_record(a->origin_record, 0, false, 0));
    EXPECT_EQ(a->side.ally & unit::side_t::ally_valet_variant, 0);
}

TEST_F(Valet, GroupsAreTheBattleStatesAndNoneWithoutOne) {
    auto a = valet();
    EXPECT_EQ(a->passive_groups(), &status().valets.at(valet_a).conditions);
    // With the state erased, the readers must cope with its absence: passive_groups() gives null
    // and raw_hp() gives 0. Callers have to check the table for null before they search it.
    status().valets.erase(valet_a);
    EXPECT_EQ(a->passive_groups(), nullptr);
    EXPECT_EQ(a->raw_hp(), 0.0);
    // The writers' table makes the state again.
    const data::condition_table_t* made = a->granted_passives();
    EXPECT_EQ(made, &status().valets.at(valet_a).conditions);
}

// ---- levels

TEST_F(Valet, LevelsComeFromTheValetRecordOrTheDefaultBlock) {
    // No valet record was written for this id. The levels read as 1, and the calls that would
    // change a level or the experience return an empty result.
    auto plain = valet(valet_b);
    EXPECT_EQ(plain->level(), 1);
    EXPECT_EQ(plain->best_level(), 1);
    EXPECT_EQ(plain->set_level(4), info::level_result_t{});
    EXPECT_EQ(plain->add_exp(500), info::level_result_t{});
    EXPECT_EQ(plain->normalize_exp(1), 0);

    record_of(valet_a, {3, 5, 200});
    // The cap is set below the best level on purpose: best_level() still gives 5, so the cap does
    // not cut it. learn_level() follows the best level, not the current 3.
    rig_.game.valet_cap = 4;
    auto a = valet();
    EXPECT_EQ(a->level(), 3);
    EXPECT_EQ(a->current_level(), 3);
    EXPECT_EQ(a->best_level(), 5);
    EXPECT_EQ(a->learn_level(), 5);
    EXPECT_EQ(a->max_level(), 4);
}

TEST_F(Valet, SetLevelAndExperienceWorkOnTheRecordUnderTheCap) {
    data::valet_record_t& record = record_of(valet_a, {2, 2, 100});
    rig_.game.valet_cap = 5;
    auto a = valet();
    // The request for 9 is cut to the cap of 5. Setting a level also moves the experience to the
    // start of that level, 1000 for level 5 and 300 for level 3.
    EXPECT_EQ(a->set_level(9).kind, 2);
    EXPECT_EQ(record.level.level, 5);
    EXPECT_EQ(record.level.experience, 1000);
    EXPECT_EQ(a->set_level(3).kind, -1);
    EXPECT_EQ(record.level.experience, 300);
    // 300 + 150 reaches level 3's end: no new level.
    EXPECT_EQ(a->add_exp(150).kind, 0);
    EXPECT_EQ(rig_.game.best_exps.at(valet_a), 450);
    EXPECT_EQ(a->add_exp(0), info::level_result_t{});
    // A loss records no best experience.
    EXPECT_EQ(a->add_exp(-400).kind, -1);
    EXPECT_EQ(record.level.level, 1);
    EXPECT_EQ(rig_.game.best_exps.at(valet_a), 450);
    // 50 plus the largest 32-bit value would overflow, so the sum has to be limited. A gain that
    // reaches the cap stops at the last experience of level 5, which is 1499.
    EXPECT_EQ(a->add_exp(2147483647).kind, 1);
    EXPECT_EQ(record.level.level, 5);
    EXPECT_EQ(record.level.experience, 1499);
    // At the cap the experience keeps growing, saturated.
    EXPECT_EQ(a->add_exp(2147483647).kind, 0);
    EXPECT_EQ(record.level.experience, 2147483647);
}

TEST_F(Valet, NormalizeExpFitsTheRecordAndReportsTheOldExperience) {
    // The best level starts below the level, which normalize_exp also repairs: it is raised from 1
    // to 2 below.
    data::valet_record_t& record = record_of(valet_a, {2, 1, 250});
    stored_state(valet_a, 5.0);  // construction leaves the record
    auto a = valet();
    record.level.experience = 9000;
    // The return value is the experience from before the call. Argument 0 cuts 9000 to the end of
    // level 2, 299, while argument 1 moves it to the start, 100.
    EXPECT_EQ(a->normalize_exp(0), 9000);
    EXPECT_EQ(record.level.experience, 299);
    EXPECT_EQ(record.level.best_level, 2);
    EXPECT_EQ(a->normalize_exp(1), 299);
    EXPECT_EQ(record.level.experience, 100);
}

TEST_F(Valet, TheLearnRankIsTheOriginsYourikiRank) {
    rig_.game.youriki_ranks[valet_a] = 3;
    auto a = valet();
    auto b = valet(valet_b);
    EXPECT_EQ(a->learn_rank(), 3);
    EXPECT_EQ(b->learn_rank(), 0);
    // After taking on the record of valet_b, whose rank is 0, the rank is still 3. It is looked up
    // by the original id, so a transformation does not change it.
    a->set_record(info::find_unitinf(valet_b), 0, false, 0);
    EXPECT_EQ(a->learn_rank(), 3);
}

// ---- passives and sight

TEST_F(Valet, TheOwnTableHoldsTheYoukonGroupsOfTheCompanionsAmounts) {
    // The second amount, 2, brings in 0x2C010101 and 0x2C010102 but not 0x2C010103, and the
    // fourth, 1, brings in 0x2C010301. An amount therefore selects the groups numbered from 1 up
    // to itself.
    write_passives({unit_data::passive(valet_a, 40, 1), unit_data::passive(0x2C010101, 41, 1),
                    unit_data::passive(0x2C010102, 42, 1), unit_data::passive(0x2C010103, 43, 1),
                    unit_data::passive(0x2C010301, 44, 1)});
    record_of(valet_a).youkon = {9, 2, 0, 1};
    auto a = valet();
    EXPECT_TRUE(a->has_passive(40));
    EXPECT_TRUE(a->has_passive(41));
    EXPECT_TRUE(a->has_passive(42));
    EXPECT_FALSE(a->has_passive(43));
    EXPECT_TRUE(a->has_passive(44));
    // Built once, until the caches go.
    const data::passive_table_ptr table = a->own_passives();
    EXPECT_EQ(a->own_passives(), table);
    a->clear_caches();
    EXPECT_NE(a->own_passives(), table);
}

TEST_F(Valet, SightIsCell96UntilTheCachesGo) {
    auto a = valet();
    EXPECT_EQ(a->sight(), (unit::sight_t{2, false}));
    // The cell changes under a value that was already read. The companion keeps its sight of 2
    // until clear_caches(), so a change of config alone does not reach existing units.
    gamedata_test::write_config_cells(tree_, {{96, 5}});
    EXPECT_EQ(a->sight(), (unit::sight_t{2, false}));
    a->clear_caches();
    EXPECT_EQ(a->sight(), (unit::sight_t{5, false}));
    EXPECT_EQ(a->equipment_bonus_for({1, 2, 3, 4}), (unit::stat_block_t{}));
}

// ---- the party chain

class ValetChain : public Valet {
protected:
    void SetUp() override {
        Valet::SetUp();
        player_ = player();
        // The player is registered before any companion, so the tests below start from a chain
        // that already has a member.
        battle().register_in_party_chain(player_);
    }
    std::vector<std::int32_t> ids(const unit::has_unit_chain_t::chain_t& chain) {
        std::vector<std::int32_t> out;
        for (const auto& member : chain.units) {
            // Record ids make the order easy to compare. The player appears as 100.
            out.push_back(member->record_id());
        }
        return out;
    }

    std::shared_ptr<unit::player_unit_t> player_;
};

TEST_F(ValetChain, AChainStartsAtACompanionTwoCellsFromItsPredecessor) {
    // b stands two cells from a, which breaks the link, so b starts a chain of its own. c is one
    // diagonal step from b and still counts as next to it.
    auto a = valet(valet_a, 1, 1, 1);
    auto b = valet(valet_b, 3, 1, 2);
    auto c = valet(valet_c, 4, 2, 3);
    const auto chain_b = b->chain();
    EXPECT_EQ(ids(chain_b), (std::vector<std::int32_t>{valet_b, valet_c}));
    // index is the place of the unit that was asked, within its own chain: b leads its chain at 0,
    // and a follows the player at 1.
    EXPECT_EQ(chain_b.index, 0);
    const auto chain_a = a->chain();
    EXPECT_EQ(ids(chain_a), (std::vector<std::int32_t>{100, valet_a}));
    EXPECT_EQ(chain_a.index, 1);
}

TEST_F(ValetChain, ADeadPlayerIsInNoChainAndADeadUnitHasNone) {
    auto a = valet(valet_a, 1, 0, 1);
    auto b = valet(valet_b, 2, 0, 2);
    // The player's HP is held in the status record and not in the unit, so it is changed there.
    // With 0.5 the player counts as dead and a leads the chain.
    rig_.game.status_record.hp = 0.5;
    EXPECT_EQ(ids(a->chain()), (std::vector<std::int32_t>{valet_a, valet_b}));
    b->set_hp(0.0, false);
    const auto dead = b->chain();
    EXPECT_TRUE(dead.units.empty());
    // An index of -1 goes with the empty list, so callers must check it before they use it as a
    // position.
    EXPECT_EQ(dead.index, -1);
}

TEST_F(ValetChain, PrevAndNextFollowThePartyOrder) {
    auto a = valet(valet_a, 1, 0, 1);
    auto b = valet(valet_b, 2, 0, 2);
    auto c = valet(valet_c, 3, 0, 3);
    // b is down but keeps its place in the party order. The second argument of prev and the
    // argument of next decide whether it is passed over: c then finds a, and a finds c.
    b->set_hp(0.0, false);
    EXPECT_EQ(c->prev(false, false, false), b);
    EXPECT_EQ(c->prev(false, true, false), a);
    EXPECT_EQ(a->prev(false, true, false), player_);
    EXPECT_EQ(a->next(false), b);
    EXPECT_EQ(a->next(true), c);
    EXPECT_EQ(c->next(false), nullptr);
}

// ---- the saved tail

tavrin::tdl::node_t parse(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* cursor = bytes.data();
    return tavrin::tdl::parse_tree(cursor, bytes.data() + bytes.size(), false);
}

TEST_F(Valet, TheSavedRecordEndsWithTheTail) {
    unit::valet_init_record_t record;
    static_cast<unit::init_record_t&>(record) = init(0x20000300, {}, info::find_unitinf(valet_a));
    // A negative order tests the round trip: -2 is written as 4294967294, which is 2^32 - 2, and
    // the reader below has to turn it back into -2.
    record.party_order = -2;
    record.spawn_flag = true;
    record.spawn_value = -9;
    auto a = tavrin::battle::make_valet_unit(record);
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_object();
    a->serialize(w);
    const std::vector<std::uint8_t> bytes = w.finish();
    const tavrin::tdl::node_t root = parse(bytes);
    ASSERT_TRUE(root.is_object());
    const auto found = root.object()->find(tavrin::tdl::object_t::key_type("valet"));
    // The checks here are ASSERTs because the lines after them dereference the entry and index its
    // three elements.
    ASSERT_NE(found, root.object()->end());
    const tavrin::tdl::array_t* tail = found->second.array();
    ASSERT_NE(tail, nullptr);
    ASSERT_EQ(tail->size(), 3u);
    // The order is written unsigned.
    EXPECT_EQ(tavrin::tdl::value_ref_t((*tail)[0]).get_uint(0), 4294967294u);
    EXPECT_EQ(unit::read_valet_tail(found->second), (unit::valet_tail_t{-2, true, -9}));
}

TEST(ValetTail, ShortOrOddTailsKeepTheDefaults) {
    // The helper wraps whatever put writes in an outer array and hands the first element to the
    // reader, so put has to write exactly one value.
    const auto read = [](const std::function<void(tavrin::tdl::writer_t&)>& put) {
        tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_array();
        put(w);
        const std::vector<std::uint8_t> bytes = w.finish();
        const tavrin::tdl::node_t root = parse(bytes);
        return unit::read_valet_tail(*root.array()->begin());
    };
    EXPECT_EQ(read([](auto& w) { w.put_null(); }), unit::valet_tail_t{});
    EXPECT_EQ(read([](auto& w) { auto a = w.begin_array(); }), unit::valet_tail_t{});
    EXPECT_EQ(read([](auto& w) {
                  auto a = w.begin_array();
                  w.put_int(7);
              }),
              (unit::valet_tail_t{7, false, 0}));
    // A field of the wrong type takes its default without ending the read: "x" gives order 0, the
    // integer 1 still reads as true, and "y" gives 0.
    EXPECT_EQ(read([](auto& w) {
                  auto a = w.begin_array();
                  w.put_string("x");
                  w.put_int(1);
                  w.put_string("y");
              }),
              (unit::valet_tail_t{0, true, 0}));
    // The writer and the reader have to agree on the order of the fields, and this passes one tail
    // through both.
    EXPECT_EQ(read([](auto& w) {
                  unit::write_valet_tail({5, true, -3}, w);
              }),
              (unit::valet_tail_t{5, true, -3}));
}

}  // namespace
