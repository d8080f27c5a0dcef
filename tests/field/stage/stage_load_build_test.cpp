// The stage build on stages of the tests' own: what a stage without tiles
// or without an environment gives, the filler in place of a missing
// number, the variants, the passages with and without their models, the
// passage walls and the border margins of the field record.

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "field/stage/stage_load_fixture.h"
#include "tlib/fld_writer.h"
#include "tlib/floor_lookups.h"

namespace stage_load_build {

using stage_testing::tiles_by_cell;
using tavrin::stratum::stage_tile_t;

class StageLoadBuild : public stage_testing::stage_test {
protected:
    void TearDown() override {
        tavrin::stratum::field_table.invalidate();
        tavrin::stratum::forget_default_fieldinf();
        stage_test::TearDown();
    }

    // The field table "btField" with one row named `name` whose byte 40
    // holds `border`, beside the default row.
    void write_field_row(const char* name, std::uint8_t border) {
        std::vector<tavrin::stratum::fieldinf_t> rows(2);
        std::memcpy(rows[1].bytes + tavrin::stratum::fieldinf_t::kNameOffset, name,
                    std::strlen(name));
        rows[1].bytes[40] = border;
        const auto file = tavrin::fld::write_table_file(
            tavrin::fld::file_version_t::fld1, std::span<const tavrin::stratum::fieldinf_t>(rows));
        tree_.Write("data/btField.dat", std::string(file.begin(), file.end()));
        tavrin::stratum::field_table.invalidate();
        tavrin::stratum::forget_default_fieldinf();
    }
};

// Two rooms joined through one passage cell, a corridor of three cells and
// a dead end; width 13.
const std::vector<std::string> kPassages = {
    "#############", "#111.222...3#", "#111#222###3#", "#111#222###3#", "#############",
};

TEST_F(StageLoadBuild, AStageWithoutTileModelsLoadsOnlyItsEnvironment) {
    write_stage("bare", {"bg05a", "water01a"});
    lay_out(stage_testing::open_room(3, 3));
    EXPECT_TRUE(build("bare\\bare"));
    EXPECT_TRUE(report_.tiles.empty());
    EXPECT_TRUE(models_.empty());
    EXPECT_FLOAT_EQ(scene_->loaded.camera.distance, 90.0f);
}

TEST_F(StageLoadBuild, AMissingEnvironmentLeavesTheDefaultsWithACloserCamera) {
    write_stage("noenv", {}, false);
    lay_out(stage_testing::open_room(3, 3));
    EXPECT_FALSE(build("noenv\\noenv"));
    const SFieldEnvironment& loaded = scene_->loaded;
    EXPECT_FLOAT_EQ(loaded.camera.pitch, 0.87266463f);
    EXPECT_FLOAT_EQ(loaded.camera.distance, 70.0f);
    EXPECT_FLOAT_EQ(loaded.projection.fov, 0.43633232f);
    EXPECT_EQ(loaded.projection.aspect, 1280.0f / 720.0f);
    EXPECT_FLOAT_EQ(loaded.camera_high.distance, 240.0f) << "the rest at its defaults";
    // With tiles the build goes on, still failed.
    write_stage("noenv", {"05a", "14a"}, false);
    EXPECT_FALSE(build("noenv\\noenv"));
    EXPECT_FALSE(report_.tiles.empty());
}

TEST_F(StageLoadBuild, ANumberWithoutItsFirstLetterIsReplacedByTheFiller) {
    write_stage("holes", {"05b", "14a"});
    lay_out(stage_testing::open_room(3, 2));
    EXPECT_TRUE(build("holes\\holes"));
    EXPECT_EQ(report_.variants[5], 0);
    for (const auto& [cell, tile] : tiles_by_cell(report_, stage_tile_t::cell)) {
        EXPECT_EQ(tile.number, 14);
        EXPECT_EQ(tile.letter, 'a');
    }
}

TEST_F(StageLoadBuild, ANumberWithoutModelAndWithoutFillerFailsAndPlacesNothing) {
    write_stage("nofill", {"05a"});
    lay_out(stage_testing::open_room(2, 2));
    EXPECT_FALSE(build("nofill\\nofill"));
    const auto cells = tiles_by_cell(report_, stage_tile_t::cell);
    EXPECT_EQ(cells.size(), 4u) << "only the room's cells";
    EXPECT_TRUE(tiles_by_cell(report_, stage_tile_t::border).empty());
}

TEST_F(StageLoadBuild, AllTwentySixLettersOfANumberAreUsed) {
    std::vector<std::string> suffixes = {"14a"};
    for (char c = 'a'; c <= 'z'; ++c)
        suffixes.push_back(std::string("05") + c);
    write_stage("many", suffixes);
    lay_out(stage_testing::open_room(21, 15));
    for (const std::int32_t version : {0, 2}) {
        ASSERT_TRUE(build("many\\many", version));
        EXPECT_EQ(report_.variants[5], 26);
        std::set<char> letters;
        for (const auto& [cell, tile] : tiles_by_cell(report_, stage_tile_t::cell)) {
            if (tile.number == 5)
                letters.insert(tile.letter);
        }
        EXPECT_EQ(letters.size(), 26u) << "version " << version;
    }
}

TEST_F(StageLoadBuild, InVersionOneNeighboursOfTwoVariantsUsuallyDiffer) {
    write_stage("pairs", {"05a", "05b", "14a"});
    lay_out(stage_testing::open_room(21, 15));
    ASSERT_TRUE(build("pairs\\pairs", 1));
    const auto cells = tiles_by_cell(report_, stage_tile_t::cell);
    int pairs = 0;
    int alike = 0;
    for (const auto& [cell, tile] : cells) {
        const auto next = cells.find({cell.first, cell.second + 1});
        if (tile.number != 5 || next == cells.end() || next->second.number != 5)
            continue;
        ++pairs;
        alike += tile.letter == next->second.letter ? 1 : 0;
    }
    // Four draws against the last letter: one pair in sixteen alike.
    EXPECT_EQ(pairs, 20 * 15);
    EXPECT_LT(alike, pairs / 8);
    // Version 0 draws once: about half alike.
    ASSERT_TRUE(build("pairs\\pairs", 0));
    const auto plain = tiles_by_cell(report_, stage_tile_t::cell);
    int plain_alike = 0;
    for (const auto& [cell, tile] : plain) {
        const auto next = plain.find({cell.first, cell.second + 1});
        if (tile.number == 5 && next != plain.end() && next->second.number == 5)
            plain_alike += tile.letter == next->second.letter ? 1 : 0;
    }
    EXPECT_GT(plain_alike, pairs / 4);
}

TEST_F(StageLoadBuild, WithoutTheCrossingPassageEveryFloorCellIsTileFive) {
    write_stage("flat", {"05a", "14a", "02a", "04a", "06a", "08a"});
    lay_out(stage_testing::ascii_cells(kPassages));
    ASSERT_TRUE(build("flat\\flat"));
    const auto cells = tiles_by_cell(report_, stage_tile_t::cell);
    EXPECT_TRUE(tiles_by_cell(report_, stage_tile_t::passage).empty());
    for (const auto& [cell, tile] : cells) {
        const char c =
            kPassages[static_cast<std::size_t>(cell.first)][static_cast<std::size_t>(cell.second)];
        if (c != '#') {
            EXPECT_EQ(tile.number, 5) << cell.second << "," << cell.first;
        }
    }
    // Walls by the wall rule alone: below the corridor's middle, (9, 2),
    // the floor is north only: 8; below the one-cell passage, (4, 2), it is
    // north, east and west: 14.
    EXPECT_EQ(cells.at({2, 9}).number, 8);
    EXPECT_EQ(cells.at({2, 4}).number, 14);
}

TEST_F(StageLoadBuild, PassageTilesTakeTheirShapeFromTheirNeighbours) {
    write_kit_stage();
    lay_out(stage_testing::ascii_cells(kPassages));
    // The kit has passages 5a and 1a only: the corridor's 1b and 1c fail
    // and 5a stands in for them.
    EXPECT_FALSE(build("test\\test"));
    std::vector<stage_tile_t> passages;
    for (const stage_tile_t& tile : report_.tiles) {
        if (tile.kind == stage_tile_t::passage)
            passages.push_back(tile);
    }
    struct expected_t {
        int x;
        std::int32_t shape;
        char letter;
        bool loaded;
    };
    // (4, 1) between rooms: shape 1 'a', neither end continues. (8, 1):
    // the west end a room, the east a passage: 'b'. (9, 1): both ends
    // passages: 'a'. (10, 1): the east end a room: 'c'.
    const expected_t expected[] = {
        {4, 1, 'a', true}, {8, 1, 'b', false},  {8, 5, 'a', true},
        {9, 1, 'a', true}, {10, 1, 'c', false}, {10, 5, 'a', true},
    };
    ASSERT_EQ(passages.size(), std::size(expected));
    for (std::size_t i = 0; i < passages.size(); ++i) {
        EXPECT_EQ(passages[i].at, (tavrin::stratum::cell_pos_t{expected[i].x, 1})) << i;
        EXPECT_EQ(passages[i].number, expected[i].shape) << i;
        EXPECT_EQ(passages[i].letter, expected[i].letter) << i;
        EXPECT_EQ(passages[i].loaded, expected[i].loaded) << i;
    }
}

TEST_F(StageLoadBuild, WallsBesideAPassageFollowThePassageWallRule) {
    write_stage("corridor", {"05a", "bg05a", "14a", "02a", "04a", "06a", "08a"});
    lay_out(stage_testing::ascii_cells(kPassages));
    ASSERT_TRUE(build("corridor\\corridor"));
    const auto cells = tiles_by_cell(report_, stage_tile_t::cell);
    // Above the one-cell passage (4, 0) is the outer ring; below it, (4, 2):
    // floor north and on both diagonals above, the passage north ends in
    // rooms on its sides: west floor with north a passage and north-west
    // not: 6.
    EXPECT_EQ(cells.at({2, 4}).number, 6);
    // Below the corridor's middle (9, 2): no side of floor runs out of a
    // passage into room floor there: 14.
    EXPECT_EQ(cells.at({2, 9}).number, 14);
    // Below the corridor's end (10, 2): floor east, and north (a passage)
    // running into the north-east (room 3, not a passage): 4.
    EXPECT_EQ(cells.at({2, 10}).number, 4);
    // Every passage cell is shape 5 'a' without passage 1a.
    for (const auto& [cell, tile] : tiles_by_cell(report_, stage_tile_t::passage)) {
        EXPECT_EQ(tile.number, 5);
        EXPECT_EQ(tile.letter, 'a');
    }
}

struct border_case_t {
    std::uint8_t flags;
    std::array<std::int32_t, 4> margins;
};

TEST_F(StageLoadBuild, TheFieldRecordsBorderFlagsChooseTheMargins) {
    write_stage("edge", {"05a", "14a"});
    lay_out(stage_testing::open_room(2, 2));
    const border_case_t cases[] = {
        {0x00, {6, 5, 6, 2}},
        {0x10, {7, 8, 7, 2}},
        {0x14, {7, 8, 7, 2}},
        {0x04, {6, 7, 6, 1}},
    };
    for (const border_case_t& c : cases) {
        write_field_row("EDGE\\EDGE", c.flags);
        ASSERT_TRUE(build("edge\\edge"));
        EXPECT_EQ(floor_->field_row().u8_at(40), c.flags);
        EXPECT_EQ(report_.margins, c.margins) << int{c.flags};
        // The floor of 6 x 7 cells with the margins: the bands and the water.
        const auto [left, top, right, bottom] = c.margins;
        const std::size_t across = 6 + left + right - 2;
        const std::size_t border =
            across * static_cast<std::size_t>(top) + across * static_cast<std::size_t>(bottom) +
            2 * static_cast<std::size_t>(left) * static_cast<std::size_t>(7 + top + bottom - 4);
        std::size_t placed = 0;
        for (const stage_tile_t& tile : report_.tiles)
            placed += tile.kind == stage_tile_t::border ? 1 : 0;
        EXPECT_EQ(placed, border) << int{c.flags};
    }
}

TEST_F(StageLoadBuild, AFieldOfAnotherKindOfMapGetsNoTiles) {
    write_stage("other", {"05a", "14a"});
    lay_out(stage_testing::open_room(2, 2));
    class plain_map_t : public CFieldMap {
    public:
        ModelRenderContext* render_context() override { return &context; }
        ModelRenderContext context;
    };
    plain_map_t plain;
    scene_ = std::make_unique<tavrin::core::scene_t>();
    const tavrin::core::has_3d_t::implement_t::load_t work{*scene_, plain, models_};
    const tavrin::stratum::stage_services_t services{GetReadKindTable(), 1280.0f / 720.0f};
    EXPECT_FALSE(tavrin::stratum::load_stage(services, *floor_, work, {1, 2, 3, 4}, 2,
                                             "other\\other", false));
    EXPECT_TRUE(models_.empty());
    EXPECT_FLOAT_EQ(scene_->loaded.camera.distance, 90.0f) << "the environment is loaded";
}

}  // namespace stage_load_build
