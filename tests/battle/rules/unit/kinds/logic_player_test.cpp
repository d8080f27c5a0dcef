// The player character as a view of the player's records: construction by
// its granted groups, experience and levels, HP stores, the party's
// resources and their clamps, sight, the equipment cache and the kind-32
// values; every write marks its record changed.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/unit/kinds/kinds_fixture.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/config_cells.h"
#include "gamedata/saves/reset.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"

namespace {

using namespace kinds_test;

// These tests hold one player unit against the harness's in-memory game data. They write the
// status, level and dungeon records directly, ask the unit or the party's free functions, and then
// read the records back, so both directions of the view are checked. Several answers are kept in
// caches (equipment, sight radius, kind-16 flags, maximum DP), so a test that changes an input
// must also reset or outdate the matching cache before it expects a new answer.
class Player : public Kinds {
protected:
    tavrin::data::status_state_t& status() { return rig_.game.status_record; }
};

TEST_F(Player, ConstructionFollowsTheGrantedGroupsAndMakesAPlayerState) {
    {
        auto plain = player();
        EXPECT_EQ(plain->side.ally, unit::side_t::ally_player);
        EXPECT_FALSE(plain->special_state);
        ASSERT_NE(plain->pc, nullptr);
        EXPECT_EQ(plain->ai, nullptr);
        EXPECT_EQ(plain->log, nullptr);
    }
    // player() gives each unit the serial 0x20000001 and adds it to the battle, so the list is
    // emptied before another one is made.
    battle().units.clear();
    // The two groups act independently: 0x24000012 adds a bit to the side, 0x24000035 turns on the
    // special state, and together they do both.
    const struct {
        std::vector<std::int32_t> groups;
        std::uint8_t ally;
        bool special;
    } cases[] = {
        {{0x24000012}, unit::side_t::ally_player | unit::side_t::ally_group_24000012, false},
        {{0x24000012, 0x24000035},
         unit::side_t::ally_player | unit::side_t::ally_group_24000012,
         true},
        {{0x24000035}, unit::side_t::ally_player, true},
    };
    for (const auto& c : cases) {
        // The groups are in the status record before player() runs, because the unit takes its
        // side and state from them while it is made.
        status().conditions.clear();
        for (const std::int32_t group : c.groups) {
            tavrin::data::condition_entry_t entry;
            entry.id = group;
            status().conditions.insert(entry);
        }
        auto made = player();
        EXPECT_EQ(made->side.ally, c.ally) << c.groups.size();
        EXPECT_EQ(made->special_state, c.special) << c.groups.size();
        battle().units.clear();
    }
}

TEST_F(Player, ExperienceMovesTheLevelRecord) {
    // Levels 1 to 5 from 0, 10, 30, 60 and 100 experience.
    std::vector<info::levelinf_t> levels(6);
    // Level L reads index L, so index 0 is only a filler and level 1 starts at 0.
    const std::int32_t thresholds[6] = {0, 0, 10, 30, 60, 100};
    for (std::size_t l = 0; l < levels.size(); ++l) {
        levels[l].set_i32_at(8, thresholds[l]);
    }
    gamedata_test::write_table(tree_, "btLevel", levels);
    info::invalidate_tables();
    auto made = player();
    // Level 3, best level 3, experience 40, which lies within level 3's range of 30 to 59.
    rig_.game.level_record = {3, 3, 40};
    // A gain of zero returns an empty result and does not count as a change of the record.
    EXPECT_EQ(made->add_exp(0), tavrin::info::level_result_t{});
    EXPECT_EQ(rig_.game.level_changes, 0);
    // 40 - 45 would be -5; the experience stops at 0 and the level falls to 1, while the best
    // level stays at 3.
    made->add_exp(-(40 + 5));
    EXPECT_EQ(rig_.game.level_record.experience, 0);
    EXPECT_EQ(rig_.game.level_record.level, 1);
    EXPECT_EQ(rig_.game.level_changes, 1);
    EXPECT_EQ(made->level(), 1);
    EXPECT_EQ(made->best_level(), 3);
    // Level 7 is beyond the five levels of this table, so the result is empty. max_level() answers
    // 100 all the same, so it does not follow the table's length.
    EXPECT_EQ(made->set_level(7), tavrin::info::level_result_t{});
    EXPECT_EQ(made->max_level(), 100);
    // The party's level operation moves the record and drops the caches;
    // level 4 holds experience 60 to 99.
    made->equipment_bonus_for({1, 2, 3, 4});
    // The cache has to exist here, or finding it null after the level change would prove nothing.
    ASSERT_NE(made->equip_cache, nullptr);
    unit::set_player_level(*made, 4);
    EXPECT_EQ(rig_.game.level_record.level, 4);
    EXPECT_EQ(rig_.game.level_record.experience, 60);
    EXPECT_EQ(made->equip_cache, nullptr) << "a level change drops the caches";
    // Both calls return the experience held before them. With 0, an excess is cut to the top of
    // level 4 (150 becomes 99); with 1, the experience goes back to the level's start (99 becomes
    // 60).
    rig_.game.level_record.experience = 150;
    EXPECT_EQ(made->normalize_exp(0), 150);
    EXPECT_EQ(rig_.game.level_record.experience, 99);
    EXPECT_EQ(made->normalize_exp(1), 99);
    EXPECT_EQ(rig_.game.level_record.experience, 60);
}

TEST_F(Player, HpStoresKeepOneOnAKindDifficulty) {
    auto made = player();
    tavrin::info::difficultyinf_t kind{};
    kind.set_u8_at(192, tavrin::info::difficultyinf_t::valet_keeps_one_hp);
    tavrin::info::difficultyinf_t plain{};
    // A battle without a difficulty behaves like one whose flag is clear: 0.5 is stored as it is.
    const struct {
        const tavrin::info::difficultyinf_t* difficulty;
        double stored;
    } cases[] = {{&kind, 1.0}, {&plain, 0.5}, {nullptr, 0.5}};
    for (const auto& c : cases) {
        battle().difficulty = c.difficulty;
        const int changes = rig_.game.status_changes;
        EXPECT_FALSE(made->set_hp(0.5, false));
        EXPECT_EQ(status().hp, c.stored);
        EXPECT_EQ(made->raw_hp(), c.stored);
        EXPECT_GT(rig_.game.status_changes, changes);
    }
    battle().difficulty = &kind;
    // 7.0 is already above one, so the flag that is still set leaves it alone.
    made->put_hp(7.0, false, 0.0);
    EXPECT_EQ(status().hp, 7.0);
}

TEST_F(Player, ClampsTakeTheStoredValueRaisedToZero) {
    tavrin::battle::system_t& b = battle();
    unit::set_player_mp(b, 4);
    // Only the upper side is limited: a request of -3 passes unchanged, while 9 is cut to the
    // stored 4.
    EXPECT_EQ(unit::clamp_to_player_mp(b, -3), -3);
    EXPECT_EQ(unit::clamp_to_player_mp(b, 9), 4);
    unit::set_player_mp(b, -2);
    // The stored -2 counts as 0, so the limit for a request of 5 is 0 and not -2.
    EXPECT_EQ(unit::clamp_to_player_mp(b, 5), 0);
    unit::set_player_hunger(b, 30);
    EXPECT_EQ(unit::clamp_to_player_hunger(b, 31), 30);
    unit::set_player_dp(b, 2.5f);
    EXPECT_EQ(unit::clamp_to_player_dp(b, 3.0f), 2.5f);
    EXPECT_EQ(unit::player_dp_raw(b), 2.5f);
    // Maximum MP is variable 14; none reads 0.
    EXPECT_EQ(unit::get_player_max_mp(b), 0);
    rig_.game.set_int_value(14, 20);
    // The 4 stored earlier was kept although the maximum was then 0, so the setter does not cut to
    // the maximum; reading does, and 25 comes back as 20.
    unit::set_player_mp(b, 25);
    EXPECT_EQ(unit::get_player_mp(b), 20);
    unit::set_player_mp(b, -5);
    EXPECT_EQ(unit::get_player_mp(b), 0);
}

TEST_F(Player, MaximumFullnessTakesTheSmallerCellWithTheBonus) {
    gamedata_test::write_config_cells(tree_, {{3, 80}, {4, 100}});
    const struct {
        std::int32_t bonus;
        std::int32_t maximum;
    } cases[] = {{30, 100}, {10, 90}, {-200, 0}};
    // The bonus is added to cell 3 and cell 4 caps the sum: 80 + 30 = 110 gives 100, 80 + 10 gives
    // 90, and 80 - 200 is raised to 0.
    for (const auto& c : cases) {
        rig_.game.dungeon_record.fullness_bonus = c.bonus;
        EXPECT_EQ(unit::get_player_max_hunger(battle()), c.maximum) << c.bonus;
    }
    // Stored while the maximum is 0 from the last case, then read under a maximum of 90. Getting
    // 90 back shows that the limit is applied on reading and the write lost nothing.
    unit::set_player_hunger(battle(), 95);
    rig_.game.dungeon_record.fullness_bonus = 10;
    EXPECT_EQ(unit::get_player_hunger(battle()), 90);
}

TEST_F(Player, SightIsUnlimitedWithKind29ElseTheFloorsCached) {
    write_passives({unit_data::passive(0x7029, 29, 0), unit_data::passive(0x7065, 65, 6)});
    auto made = player();
    const struct {
        std::int32_t floor_sight;
        std::int32_t radius;
    } cases[] = {{1, 2}, {0, 2}, {3, 3}, {5, 5}};
    // A floor sight below 2 still gives a radius of 2; larger values are taken as they are.
    for (const auto& c : cases) {
        battle().floor_settings.sight = c.floor_sight;
        // Zero stands for "not computed yet"; without this reset the radius of the case before
        // would be returned.
        status().cached_sight_radius = 0;
        EXPECT_EQ(made->sight(), (unit::sight_t{c.radius, false})) << c.floor_sight;
        EXPECT_EQ(status().cached_sight_radius, c.radius);
    }
    battle().floor_settings.sight = 9;
    EXPECT_EQ(made->sight().radius, 5) << "the cached radius stands";
    status().cached_sight_radius = 0;
    give_player(0x7065);
    made->clear_caches();
    // The 6 of kind 65 is a lower bound and not an addition: a floor sight of 9 stays 9, while 1
    // below becomes 6.
    EXPECT_EQ(made->sight().radius, 9);
    battle().floor_settings.sight = 1;
    status().cached_sight_radius = 0;
    EXPECT_EQ(made->sight().radius, 6) << "kind 65 raises the radius";
    give_player(0x7029);
    made->clear_caches();
    // Unlimited sight comes with radius 0, so a caller has to look at the flag before using the
    // radius.
    EXPECT_EQ(made->sight(), (unit::sight_t{0, true}));
}

TEST_F(Player, TheEquipmentCacheIsKeptUntilTheRevisionOrTheBaseChanges) {
    auto made = player();
    const unit::stat_block_t base{10, 20, 30, 40};
    made->equipment_bonus_for(base);
    const unit::equipment_cache_t* cached = made->equip_cache.get();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->revision, rig_.game.revision);
    EXPECT_EQ(cached->input, base);
    made->equipment_bonus_for(base);
    EXPECT_EQ(made->equip_cache.get(), cached) << "nothing changed: not computed again";
    // A new revision outdates the cache even though the base is the same.
    ++rig_.game.revision;
    made->equipment_bonus_for(base);
    EXPECT_NE(made->equip_cache.get(), cached);
    EXPECT_EQ(made->equip_cache->revision, rig_.game.revision);
    cached = made->equip_cache.get();
    unit::stat_block_t other = base;
    other[3] = 40.000001;
    made->equipment_bonus_for(other);
    EXPECT_NE(made->equip_cache.get(), cached) << "bases compare exactly";
    EXPECT_EQ(made->equip_cache->input, other);
}

TEST_F(Player, TheOptionFlagAddsAKind32Value) {
    auto made = player();
    EXPECT_TRUE(made->kind32_values().empty());
    ASSERT_NE(battle().terrain_flags, nullptr);
    *battle().terrain_flags |= 0x400;
    // The list was empty before the bit 0x400 was set, so this value comes from the battle's flags
    // and needs no passive row.
    EXPECT_EQ(made->kind32_values(), (std::vector<std::int32_t>{0x2400001E}));
}

TEST_F(Player, TheChainOpensWithTheFirstPartyMember) {
    auto made = player();
    EXPECT_EQ(made->prev(true, true, true), nullptr);
    battle().register_in_party_chain(made);
    EXPECT_EQ(made->next(true), made);
    // 0.5 HP already counts as down: next(true) passes over the unit, next(false) still returns
    // it.
    status().hp = 0.5;
    EXPECT_EQ(made->next(true), nullptr);
    EXPECT_EQ(made->next(false), made);
    EXPECT_EQ(made->chain().index, -1) << "a player that is down is in no chain";
    status().hp = 10.0;
    const unit::has_unit_chain_t::chain_t chain = made->chain();
    EXPECT_EQ(chain.index, 0);
    ASSERT_EQ(chain.units.size(), 1u);
    EXPECT_EQ(chain.units[0], made);
}

TEST_F(Player, Kind16FlagsAreCachedInTheStatusRecord) {
    // Both rows belong to one carrier and share no bit; 0x5 and 0x12 combine to 0x17.
    write_passives({unit_data::passive(0x7016, 16, 0x5), unit_data::passive(0x7016, 16, 0x12)});
    give_player(0x7016);
    auto made = player();
    EXPECT_EQ(unit::kind16_flags(*made), 0x17);
    EXPECT_EQ(status().cached_passive_mask, 0x17);
    // No row gives 0x40, so getting it back shows that the record is read and the rows are not
    // combined again.
    status().cached_passive_mask = 0x40;
    EXPECT_EQ(unit::kind16_flags(*made), 0x40);
}

// A skill row with its DP cost, and the deviltry record of it (any level,
// its learn entry the same skill).
info::skillinf_t devil_skill(std::int32_t id, std::int16_t dp) {
    info::skillinf_t row = unit_data::skill(id, 0);
    row.set_i16_at(6, dp);
    return row;
}
info::deviltryinf_t deviltry(std::int32_t id) {
    info::deviltryinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(16, id);
    row.set_i16_at(20, 1);
    row.set_i16_at(22, 50);
    row.set_f32_at(24, 1.0f);
    return row;
}

TEST_F(Player, TheMaximumDpIsKeptUntilTheGameDataIsReset) {
    ASSERT_NE(battle().globals, nullptr);
    // Rewrites both tables; the first skill costs 20 each time. The maximum is the dearest skill's
    // cost, so write(35) gives 35 and not the sum of 55.
    const auto write = [this](std::int16_t second_cost) {
        write_skills({devil_skill(0x22000300, 20), devil_skill(0x22000301, second_cost)});
        gamedata_test::write_table(
            tree_, "btDeviltry",
            std::vector<info::deviltryinf_t>{deviltry(0x22000300), deviltry(0x22000301)});
        info::invalidate_tables();
    };
    write(35);
    EXPECT_EQ(unit::get_player_max_dp(battle()), 35.0f);
    // New tables alone do not move the kept maximum...
    write(50);
    EXPECT_EQ(unit::get_player_max_dp(battle()), 35.0f);
    // ...a reset of all game data does, read again from the files.
    tavrin::data::reset_all();
    EXPECT_EQ(unit::get_player_max_dp(battle()), 50.0f);
    // The kept maximum also limits reading: 60 comes back as 50, and -1.5 as 0.
    unit::set_player_dp(battle(), 60.0f);
    EXPECT_EQ(unit::get_player_dp(battle()), 50.0f);
    unit::set_player_dp(battle(), -1.5f);
    EXPECT_EQ(unit::get_player_dp(battle()), 0.0f);
}

TEST_F(Player, TheUnitNeedsTheGameDataOfItsBattle) {
    tavrin::battle::system_t bare;
    unit::side_t side;
    side.ally = unit::side_t::ally_player;
    unit::init_record_t record = init(0x20000001, side);
    // Only the system is exchanged, so the exception comes from a battle that has no game data
    // attached.
    record.system = &bare;
    EXPECT_THROW(tavrin::battle::make_player_unit(record), std::logic_error);
}

}  // namespace
