// The drop candidates of a unit group over drop tables and unit records made
// in memory. Every rate window here spans levels 1 to 99 at a constant rate.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/rules/shared/battle_rules_shared_install.h"
#include "battle/rules/shared/drop_candidates.h"
#include "gamedata/common/script_variables.h"
#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/tables.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace {

namespace logic = tavrin::battle::logic;
using tavrin::info::droppedinf_t;
using tavrin::info::unitinf_t;

constexpr std::int32_t group = 40;
constexpr std::int32_t level = 10;

// A drop record with its mode flags and one rate window over levels 1 to
// 99 at `percent`.
droppedinf_t drop(std::int32_t id, std::uint8_t flags, std::int16_t percent) {
    droppedinf_t r{};
    r.set_i32_at(0, id);
    r.set_i16_at(4, 1);
    r.set_i16_at(6, 99);
    r.set_i32_at(8, 1);
    r.set_i16_at(16, 1);
    r.set_i16_at(18, 99);
    r.set_i16_at(20, percent);
    r.set_i16_at(22, percent);
    r.set_u8_at(32, flags);
    return r;
}

class DropCandidates : public testing::Test {
protected:
    void add_unit(std::int32_t id, std::int32_t kind, std::int32_t unit_group = group) {
        units_[id] = battle_kit::unit_row({.id = id, .appearance = unit_group, .kind = kind});
    }

    logic::drop_sources_t sources(std::int32_t mode, std::int32_t difficulty) {
        logic::drop_sources_t s;
        s.rank_table = rank_;
        s.dungeon_table = dungeon_;
        s.mode = mode;
        s.difficulty = difficulty;
        s.find_unit = [this](std::int32_t id) -> const unitinf_t* {
            const auto it = units_.find(id);
            return it == units_.end() ? nullptr : &it->second;
        };
        return s;
    }

    std::vector<std::int32_t> ids_of(const logic::weighted_list_t<const unitinf_t*>& list) {
        std::vector<std::int32_t> ids;
        for (const auto& e : list.entries) {
            ids.push_back(e.payload->id());
        }
        return ids;
    }

    std::map<std::int32_t, unitinf_t> units_;
    std::vector<droppedinf_t> rank_;
    std::vector<droppedinf_t> dungeon_;
};

TEST(DropRecordFlags, ModeAndDifficultyChooseTheFlagBit) {
    struct case_t {
        std::int32_t mode;
        std::int32_t difficulty;
        std::uint8_t bit;  // 0: no bit lets the record take part
    };
    const case_t cases[] = {
        {1, 1, 0x10}, {1, 2, 0x20}, {1, 3, 0x20}, {1, 0, 0},  {1, 4, 0},
        {3, 1, 0x80}, {3, 2, 0x80}, {3, 3, 0x80}, {3, 0, 0},  {3, 4, 0},
        {0, 0, 0x01}, {2, 7, 0x01}, {5, 1, 0},    {-1, 2, 0}, {4, 0, 0},
    };
    for (const case_t& c : cases) {
        for (int bit = 0; bit < 8; ++bit) {
            const auto flag = static_cast<std::uint8_t>(1u << bit);
            EXPECT_EQ(logic::drop_record_takes_part(flag, c.mode, c.difficulty), flag == c.bit)
                << "mode " << c.mode << " difficulty " << c.difficulty << " bit " << bit;
        }
    }
}

TEST_F(DropCandidates, RankRecordsComeFirstThenUnseenDungeonRecords) {
    add_unit(0x05000001, 6);
    add_unit(0x05000002, 11);
    add_unit(0x05000003, 8);
    rank_ = {drop(0x05000002, 0x01, 50), drop(0x05000001, 0x01, 25)};
    dungeon_ = {drop(0x05000003, 0x00, 10), drop(0x05000001, 0x00, 80)};

    logic::weighted_list_t<const unitinf_t*> list;
    list.total = 1.0;
    logic::collect_drop_candidates(sources(0, 0), level, group, list);
    EXPECT_EQ(ids_of(list), (std::vector<std::int32_t>{0x05000002, 0x05000001, 0x05000003}));
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_DOUBLE_EQ(list.entries[0].weight, 0.5);
    EXPECT_DOUBLE_EQ(list.entries[1].weight, 0.25);
    EXPECT_DOUBLE_EQ(list.entries[2].weight, 0.1);
    EXPECT_DOUBLE_EQ(list.total, 1.85);
    EXPECT_EQ(list.entries[0].payload, &units_[0x05000002]);
}

// Mode 1 at difficulty 4 excludes the rank record without marking it seen:
// the dungeon table's record of the same id still counts, at its own rate.
TEST_F(DropCandidates, AnExcludedRankRecordLeavesItsIdToTheDungeonTable) {
    add_unit(0x05000001, 7);
    rank_ = {drop(0x05000001, 0xFF, 50)};
    dungeon_ = {drop(0x05000001, 0x00, 20)};

    logic::weighted_list_t<const unitinf_t*> list;
    logic::collect_drop_candidates(sources(1, 4), level, group, list);
    ASSERT_EQ(ids_of(list), (std::vector<std::int32_t>{0x05000001}));
    EXPECT_DOUBLE_EQ(list.entries[0].weight, 0.2);

    list = {};
    logic::collect_drop_candidates(sources(1, 2), level, group, list);
    ASSERT_EQ(ids_of(list), (std::vector<std::int32_t>{0x05000001}));
    EXPECT_DOUBLE_EQ(list.entries[0].weight, 0.5);
}

// A mode outside 0 to 3 lets no rank record in, whatever its flags (the
// game data's walk of the rank table does the same); the dungeon table's
// record of the same id still counts.
TEST_F(DropCandidates, AModeOutsideZeroToThreeLetsNoRankRecordIn) {
    add_unit(0x05000001, 7);
    add_unit(0x05000002, 8);
    rank_ = {drop(0x05000001, 0xFF, 50), drop(0x05000002, 0x01, 30)};
    dungeon_ = {drop(0x05000001, 0x00, 20)};
    for (const std::int32_t mode : {4, 5, -1}) {
        SCOPED_TRACE(mode);
        logic::weighted_list_t<const unitinf_t*> list;
        logic::collect_drop_candidates(sources(mode, 1), level, group, list);
        ASSERT_EQ(ids_of(list), (std::vector<std::int32_t>{0x05000001}));
        EXPECT_DOUBLE_EQ(list.entries[0].weight, 0.2);
    }
}

// A rank record that takes part hides the dungeon record of its id even
// when it is no candidate itself.
TEST_F(DropCandidates, ASeenIdIsNotTakenFromTheDungeonTable) {
    add_unit(0x05000001, 7);
    rank_ = {drop(0x05000001, 0x01, 0)};
    dungeon_ = {drop(0x05000001, 0x00, 20)};
    logic::weighted_list_t<const unitinf_t*> list;
    logic::collect_drop_candidates(sources(0, 0), level, group, list);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.total, 0.0);
}

TEST_F(DropCandidates, OnlyItemKindsOfTheWantedGroupWithARateBecomeCandidates) {
    add_unit(0x05000001, 12);            // kind 12
    add_unit(0x05000002, 5);             // kind 5
    add_unit(0x05000003, 9, group + 1);  // another group
    add_unit(0x01000004, 9);             // a trap id
    add_unit(0x26000005, 9);             // an object id
    add_unit(0x00000006, 9);             // a number id
    add_unit(-0x7F000000, 9);            // a negative id
    add_unit(0x05000008, 10);            // the one candidate
    add_unit(0x05000009, 10);            // no rate at the level
    // 0x0500000A has no unit record.
    dungeon_ = {drop(0x05000001, 0, 50),  drop(0x05000002, 0, 50), drop(0x05000003, 0, 50),
                drop(0x01000004, 0, 50),  drop(0x26000005, 0, 50), drop(0x00000006, 0, 50),
                drop(-0x7F000000, 0, 50), drop(0x05000008, 0, 50), drop(0x05000009, 0, 0),
                drop(0x0500000A, 0, 50)};
    logic::weighted_list_t<const unitinf_t*> list;
    logic::collect_drop_candidates(sources(0, 0), level, group, list);
    EXPECT_EQ(ids_of(list), (std::vector<std::int32_t>{0x05000008}));
}

TEST_F(DropCandidates, WithoutARecordLookupNothingIsACandidate) {
    add_unit(0x05000008, 10);
    dungeon_ = {drop(0x05000008, 0, 50)};
    logic::drop_sources_t s = sources(0, 0);
    s.find_unit = nullptr;
    logic::weighted_list_t<const unitinf_t*> list;
    logic::collect_drop_candidates(s, level, group, list);
    EXPECT_TRUE(list.entries.empty());
}

// The sources of the game data: the tables of the program folder chosen by
// the "Difficulty" value and the mode values.
class GameDropSources : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::uint8_t> units =
            battle_kit::unit_table({{.id = 0x05000001, .appearance = group, .kind = 6},
                                    {.id = 0x05000002, .appearance = group, .kind = 7},
                                    {.id = 0x05000003, .appearance = group, .kind = 8}});
        tree_.Write("data/btUnit.dat", std::string(units.begin(), units.end()));
        // Difficulty 0: the rank table "btDroppednormal"; its first record
        // takes part in modes 0 and 2, its second in mode 1 at rank 2 or 3.
        write("btDroppednormal", {drop(0x05000001, 0x01, 50), drop(0x05000002, 0x20, 40)});
        write("btDropped", {drop(0x05000003, 0, 10)});
        write("btDroppedkaeraz2", {drop(0x05000001, 0, 30)});
        reset();
    }
    void TearDown() override {
        reset();
        GetScriptVariableTable().erase("Difficulty");
    }
    static void reset() {
        tavrin::info::invalidate_tables();
        tavrin::data::reset_dungeon_mode();
    }
    void write(const std::string& name, const std::vector<droppedinf_t>& records) {
        const std::vector<std::uint8_t> bytes = tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1, std::span<const droppedinf_t>(records));
        tree_.Write("data/" + name + ".dat", std::string(bytes.begin(), bytes.end()));
    }
    static std::vector<std::pair<std::int32_t, double>> collect() {
        logic::weighted_list_t<const unitinf_t*> list;
        logic::collect_drop_candidates(logic::game_drop_sources(), level, group, list);
        std::vector<std::pair<std::int32_t, double>> found;
        for (const auto& e : list.entries) {
            found.emplace_back(e.payload->id(), e.weight);
        }
        return found;
    }

    file_testing::FileTree tree_;
};

TEST_F(GameDropSources, ModeZeroTakesTheNormalRankTableAndTheDungeonTable) {
    const logic::drop_sources_t sources = logic::game_drop_sources();
    EXPECT_EQ(sources.mode, 0);
    EXPECT_EQ(sources.difficulty, 0);
    EXPECT_EQ(sources.rank_table.size(), 2u);
    EXPECT_EQ(sources.dungeon_table.size(), 1u);
    EXPECT_EQ(collect(),
              (std::vector<std::pair<std::int32_t, double>>{{0x05000001, 0.5}, {0x05000003, 0.1}}));
}

TEST_F(GameDropSources, ModeOneAtRankTwoTakesItsOwnFlagAndDungeonTable) {
    tavrin::data::set_dungeon_mode(1, 2, 0, false);
    const logic::drop_sources_t sources = logic::game_drop_sources();
    EXPECT_EQ(sources.mode, 1);
    EXPECT_EQ(sources.difficulty, 2);
    // The first rank record is left out (flag bit 0 only), so the dungeon
    // table's record of its id counts, at that table's rate.
    EXPECT_EQ(collect(),
              (std::vector<std::pair<std::int32_t, double>>{{0x05000002, 0.4}, {0x05000001, 0.3}}));
}

TEST_F(GameDropSources, TheDifficultyValueChoosesTheRankTable) {
    SetScriptVar("Difficulty", 1);  // "btDroppedeasy", not written: empty
    EXPECT_TRUE(logic::game_drop_sources().rank_table.empty());
    EXPECT_EQ(collect(), (std::vector<std::pair<std::int32_t, double>>{{0x05000003, 0.1}}));
}

}  // namespace
