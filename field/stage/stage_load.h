#pragma once

// The stage of a dungeon floor: the 3D field assembled from tile models. A
// build reads the stage's field record and its environment file, finds out
// which tile models the stage provides, and places one model per cell of
// the floor: floor tiles, passage tiles shaped after the neighbouring
// passages, wall tiles shaped after the neighbouring floor, a band of
// filler walls around the floor, and a grid of water tiles under it all.
//
// The stage "FOLDER\FILE" names its files below the data-file kind 21
// ("mesh\map\%s", ".x" added to a name without an extension):
//   "FOLDER\FILE_env.txt"    the environment
//   "FOLDER\FILE_NNx"        tile NN (0 to 14), variant x ('a', 'b', ...)
//   "FOLDER\FILE_bgNNx"      passage shape NN, orientation x
//   "FOLDER\FILE_water01a"   the water
// Tile numbers: 5 floor; 2, 4, 6, 8 walls with the floor to the south,
// east, west, north; 1, 3, 7, 9 outer corners with the floor only to the
// south-east, south-west, north-east, north-west; 10, 11, 12, 13 inner
// corners with the floor to the east and south, west and south, north and
// east, north and west; 14 the plain filler wall. Passage shapes: 1
// straight east-west, 2 straight north-south, 3 corner, 4 junction of
// three, 5 crossing (also dead ends and single cells).
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/math/random.h"
#include "core/scene.h"
#include "field/floor/grid.h"

namespace tavrin::stratum {

class implement_t;

// What a stage build takes from the program: the file kinds that name its
// files, and the game screen's width / height, which the environment's
// projection takes when its file gives none or is missing.
struct stage_services_t {
    const ReadKindTable& read_kinds;
    float screen_aspect = 1280.0f / 720.0f;
};

// One model a build placed, or tried to.
struct stage_tile_t {
    enum kind_t : std::uint8_t { cell, passage, border, water };
    kind_t kind = cell;
    // The cell; for water the column and the row of the copy.
    cell_pos_t at{0, 0};
    // The tile number or passage shape (water: 1).
    std::int32_t number = 0;
    char letter = 'a';
    bool loaded = false;
};

// What a build found and did, for tools and tests.
struct stage_report_t {
    // The variants of each tile number: the letters 'a', 'b', ... that exist
    // in a row, at most 26.
    std::array<std::int32_t, 15> variants{};
    bool passage_5a = false;
    bool passage_1a = false;
    bool water = false;
    // The border band's margins {left, top, right, bottom} in cells.
    std::array<std::int32_t, 4> margins{};
    std::vector<stage_tile_t> tiles;
};

// Builds the stage `name` of `floor` into the field `work` (its scene's
// loaded environment, its field map, which must be the field's own, and its
// model list, to which every placed tile is appended) with a copy of
// `seed` (the seed itself is not advanced) and the stage `version`, which
// decides how variant letters are chosen. The field record found by the
// stage's joined name is copied into `floor.field_row()` in any case; a
// missing environment file leaves the default environment with a closer
// camera (elevation 50 degrees, distance 70, field of view 25 degrees).
// `restore` has no effect. True when everything loaded; false when the
// environment file was missing or did not parse, a tile number had no
// model at all, or a model failed to load. Nothing is logged here (the
// loaders log their own errors). `report`, when given, receives what the
// build found and placed.
bool load_stage(const stage_services_t& services, implement_t& floor,
                const core::has_3d_t::implement_t::load_t& work, const RandomState128& seed,
                std::int32_t version, const std::string& name, bool restore,
                stage_report_t* report = nullptr);

}  // namespace tavrin::stratum
