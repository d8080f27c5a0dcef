#pragma once

// A floor holder with a recording radar, built from an ASCII floor of the
// battle kit, and the ASCII floors the floor tests share. The process-wide
// floor size is put back when it goes.

#include <string>
#include <vector>

#include "field/floor/floor.h"
#include "tlib/floor_cells.h"
#include "tools/battle_kit/floor_kit.h"

namespace floor_testing {

// The floors as they look (not formatted).
// clang-format off

// Two rooms joined by one corridor of 4 cells, (3,1) to (6,1):
// room 0 at x 1..2, room 1 at x 7..8, y 1..2; width 10.
inline const std::vector<std::string> kTwoRooms = {
    "##########",
    "#11....22#",
    "#11####22#",
    "##########",
};

// One room and a corridor of 3 cells, (3,1) to (5,1), that ends nowhere;
// width 7.
inline const std::vector<std::string> kDeadEnd = {
    "#######",
    "#11...#",
    "#11####",
    "#######",
};

// One room with doorways above (2,1) and to the right (4,4), joined by a
// corridor of 8 cells round the room's corner; width 7.
inline const std::vector<std::string> kLoopBack = {
    "#######",
    "##....#",
    "##1##.#",
    "#111#.#",
    "#111..#",
    "#######",
};

// Two one-cell rooms, (1,3) and (6,3), joined by two corridors of 8 cells,
// one above and one below; width 8.
inline const std::vector<std::string> kTwoWays = {
    "########",
    "#......#",
    "#.####.#",
    "#1####2#",
    "#.####.#",
    "#......#",
    "########",
};

// clang-format on

class kit_floor {
public:
    kit_floor() : saved_(tavrin::stratum::floor_size) {}
    ~kit_floor() { tavrin::stratum::floor_size = saved_; }
    kit_floor(const kit_floor&) = delete;
    kit_floor& operator=(const kit_floor&) = delete;

    bool build(const std::vector<std::string>& rows) {
        return floor.build({}, nullptr, nullptr, battle_kit::ascii_floor(rows));
    }
    tavrin::stratum::implement_t& impl() { return *floor.implementation(); }
    // The radar lines since `from`.
    std::string radar(std::size_t from = 0) const { return recorder.text(from); }

    battle_kit::recorder_t recorder;
    battle_kit::recording_radar_t radar_port{recorder};
    tavrin::stratum::floor_t floor{&radar_port};

private:
    tavrin::stratum::floor_size_t saved_;
};

}  // namespace floor_testing
