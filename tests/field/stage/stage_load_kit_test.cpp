// The stage build on the screen kit's test stage: the open room's tiles
// worked out from the rules, their letters from the seed's draws, the
// border band, the water grid, the environment, the placement and the
// seed left as it was.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "field/stage/stage_load_fixture.h"

namespace stage_load_kit {

using tavrin::stratum::stage_tile_t;

class StageLoadKit : public stage_testing::stage_test {
protected:
    void SetUp() override {
        stage_test::SetUp();
        write_kit_stage();
        // 25 x 20 cells: the room x 2..22, y 2..16, walls around.
        lay_out(stage_testing::open_room(21, 15));
    }
};

// The tile numbers of the open room 21 x 15 on "test\test", which has
// tiles 2, 5 and 14: by the wall rule the row above the room is 2 (floor
// to the south) between two outer corners 1 and 3, the room's sides 4 and
// 6, the row below it 8 between 7 and 9, the last row 14 (no floor near);
// every number without a model (1, 3, 4, 6, 7, 8, 9) becomes 14.
std::int32_t expected_number(std::int32_t x, std::int32_t y) {
    if (y == 1)
        return x == 1 || x == 23 ? 14 : 2;
    if (y <= 16)
        return x == 1 || x == 23 ? 14 : 5;
    return 14;
}

TEST_F(StageLoadKit, TheOpenRoomsTilesFollowTheRulesAndTheSeedsDraws) {
    const RandomState128 seed{1u, 2u, 3u, 4u};
    ASSERT_TRUE(build("test\\test", 2, seed));
    EXPECT_EQ(report_.variants,
              (std::array<std::int32_t, 15>{0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(report_.passage_5a);
    EXPECT_TRUE(report_.passage_1a);
    EXPECT_TRUE(report_.water);

    const auto cells = stage_testing::tiles_by_cell(report_, stage_tile_t::cell);
    ASSERT_EQ(cells.size(), 23u * 18u);
    // Only tile 5 has two variants, so only the room's cells draw: two
    // outputs each, u = (d1 + d2 2^32) / 2^64, 'a' below one half.
    RandomState128 draws = seed;
    for (std::int32_t y = 1; y <= 18; ++y) {
        for (std::int32_t x = 1; x <= 23; ++x) {
            const stage_tile_t& tile = cells.at({y, x});
            const std::int32_t number = expected_number(x, y);
            EXPECT_EQ(tile.number, number) << x << "," << y;
            char letter = 'a';
            if (number == 5) {
                const double d1 = XorShift128Next(draws);
                const double d2 = XorShift128Next(draws);
                letter = (d1 + d2 * 4294967296.0) / 18446744073709551616.0 < 0.5 ? 'a' : 'b';
            }
            EXPECT_EQ(tile.letter, letter) << x << "," << y;
            EXPECT_TRUE(tile.loaded) << x << "," << y;
        }
    }
    EXPECT_EQ(seed, (RandomState128{1u, 2u, 3u, 4u})) << "the seed itself is not advanced";
}

TEST_F(StageLoadKit, TheBorderBandAndTheWaterGridSurroundTheFloor) {
    ASSERT_TRUE(build("test\\test"));
    // The default field row: margins {6, 5, 6, 2}; the bands of 35 x 5,
    // 35 x 2, 6 x 23 and 6 x 23 filler tiles, the side bands from row -3.
    EXPECT_EQ(report_.margins, (std::array<std::int32_t, 4>{6, 5, 6, 2}));
    std::vector<stage_tile_t> border;
    std::vector<stage_tile_t> water;
    for (const stage_tile_t& tile : report_.tiles) {
        if (tile.kind == stage_tile_t::border)
            border.push_back(tile);
        if (tile.kind == stage_tile_t::water)
            water.push_back(tile);
    }
    ASSERT_EQ(border.size(), 175u + 70u + 138u + 138u);
    for (const stage_tile_t& tile : border) {
        EXPECT_EQ(tile.number, 14);
        EXPECT_EQ(tile.letter, 'a');
    }
    EXPECT_EQ(border.front().at, (tavrin::stratum::cell_pos_t{-5, -4}));
    EXPECT_EQ(border[175].at, (tavrin::stratum::cell_pos_t{-5, 19}));
    EXPECT_EQ(border[245].at, (tavrin::stratum::cell_pos_t{-5, -3}));
    EXPECT_EQ(border.back().at, (tavrin::stratum::cell_pos_t{29, 19}));
    // 37 x 27 cells in all: 7 x 5 copies of the water.
    ASSERT_EQ(water.size(), 35u);
    EXPECT_EQ(water.back().at, (tavrin::stratum::cell_pos_t{6, 4}));
    EXPECT_EQ(models_.size(), 23u * 18u + border.size() + water.size());
}

TEST_F(StageLoadKit, TilesAreTranslatedFiveUnitsACellAroundTheFloorsMiddle) {
    ASSERT_TRUE(build("test\\test"));
    // The first tile is cell (1, 1): ((1 - 12.5) x 5, -0.05, (1 - 9) x -5).
    const CModel& first = *models_.front();
    EXPECT_FLOAT_EQ(first.local_matrix._41, -57.5f);
    EXPECT_FLOAT_EQ(first.local_matrix._42, -0.05f);
    EXPECT_FLOAT_EQ(first.local_matrix._43, 40.0f);
    ASSERT_TRUE(first.object && first.object->path);
    // Named through the data-file kind 21 below the program folder.
    EXPECT_TRUE(file_testing::Utf8(*first.object->path).ends_with("\\mesh\\map\\test\\test_14a.x"))
        << file_testing::Utf8(*first.object->path);
    // The first water copy: ((0 - 18.5) x 5, 0, (0 - 12.5) x -5).
    const CModel& pool = *models_[23 * 18 + 521];
    ASSERT_TRUE(pool.object && pool.object->path);
    EXPECT_TRUE(
        file_testing::Utf8(*pool.object->path).ends_with("\\mesh\\map\\test\\test_water01a.x"))
        << file_testing::Utf8(*pool.object->path);
    EXPECT_FLOAT_EQ(pool.local_matrix._41, -92.5f);
    EXPECT_FLOAT_EQ(pool.local_matrix._42, 0.0f);
    EXPECT_FLOAT_EQ(pool.local_matrix._43, 62.5f);
}

TEST_F(StageLoadKit, TheEnvironmentFileFillsTheScenesLoadedEnvironment) {
    ASSERT_TRUE(build("test\\test"));
    // "@camera 0 0 0 45 50 70", "@perspective 25 1 2000".
    EXPECT_FLOAT_EQ(scene_->loaded.camera.distance, 70.0f);
    EXPECT_NEAR(scene_->loaded.camera.yaw, 0.7853982f, 1e-6f);
    EXPECT_NEAR(scene_->loaded.projection.fov, 0.43633232f, 1e-6f);
    EXPECT_EQ(scene_->loaded.projection.aspect, 1280.0f / 720.0f);
    // The water's material joined the field's features and water plane.
    EXPECT_NE(state_.features & 0x10u, 0u);
    EXPECT_EQ(state_.water_normal, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
}

TEST_F(StageLoadKit, TheSameSeedGivesTheSameTiles) {
    ASSERT_TRUE(build("test\\test", 2, {7u, 8u, 9u, 10u}));
    const std::vector<stage_tile_t> first = report_.tiles;
    ASSERT_TRUE(build("test\\test", 2, {7u, 8u, 9u, 10u}));
    ASSERT_EQ(report_.tiles.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(report_.tiles[i].at, first[i].at) << i;
        EXPECT_EQ(report_.tiles[i].number, first[i].number) << i;
        EXPECT_EQ(report_.tiles[i].letter, first[i].letter) << i;
    }
    // Another seed chooses other variants.
    ASSERT_TRUE(build("test\\test", 2, {1u, 2u, 3u, 4u}));
    bool differs = false;
    for (std::size_t i = 0; i < first.size(); ++i)
        differs = differs || report_.tiles[i].letter != first[i].letter;
    EXPECT_TRUE(differs);
}

}  // namespace stage_load_kit
