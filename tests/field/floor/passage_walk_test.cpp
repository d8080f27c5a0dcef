// The floor's passages against a plain reference walk: a recursive walk
// from every doorway that copies its visited set at each cell, and an
// ordered set of whole records compared cell by cell. The floor's own walk
// finds duplicates by a hash of their cells and records a big layout only
// after counting it; both must give exactly the records of the plain walk,
// in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "field/floor/create_rogue_map.h"
#include "kit_floor_util.h"

namespace {

using floor_testing::kit_floor;
using tavrin::stratum::cell_kind;
using tavrin::stratum::cell_t;
using tavrin::stratum::grid_no;
using tavrin::stratum::implement_t;
using tavrin::stratum::passage_t;

// (room B, room A) and (end B, end A) each as one unsigned 64-bit number,
// then the sorted cells element by element, unsigned.
struct reference_order {
    static std::uint64_t pair(std::int32_t high, std::int32_t low) {
        return std::uint64_t{static_cast<std::uint32_t>(high)} << 32 |
               static_cast<std::uint32_t>(low);
    }
    bool operator()(const passage_t& a, const passage_t& b) const {
        if (pair(a.room_b, a.room_a) != pair(b.room_b, b.room_a)) {
            return pair(a.room_b, a.room_a) < pair(b.room_b, b.room_a);
        }
        if (pair(a.end_b, a.end_a) != pair(b.end_b, b.end_a)) {
            return pair(a.end_b, a.end_a) < pair(b.end_b, b.end_a);
        }
        return std::lexicographical_compare(
            a.sorted_cells.begin(), a.sorted_cells.end(), b.sorted_cells.begin(),
            b.sorted_cells.end(), [](grid_no l, grid_no r) {
                return static_cast<std::uint32_t>(l) < static_cast<std::uint32_t>(r);
            });
    }
};

struct position_t {
    std::int32_t x;
    std::int32_t y;
    bool operator==(const position_t&) const = default;
};

class reference_walk_t {
public:
    explicit reference_walk_t(const implement_t& floor) : floor_(floor) {}

    std::vector<passage_t> passages() {
        for (std::int32_t room = 0; room < floor_.room_count(); ++room) {
            for (const grid_no door : floor_.room_doorways(room)) {
                room_ = room;
                start_ = {door % floor_.width(), door / floor_.width()};
                visited_.assign(static_cast<std::size_t>(floor_.cell_count()), 0);
                path_.clear();
                walk(start_, nullptr);
            }
        }
        return {found_.begin(), found_.end()};
    }

    // The cells of every record made, duplicates included.
    std::size_t recorded_cells = 0;

private:
    bool inside(position_t p) const {
        return p.x >= 0 && p.y >= 0 && p.x < floor_.width() && p.y < floor_.height();
    }
    grid_no number(position_t p) const { return inside(p) ? p.y * floor_.width() + p.x : -1; }
    cell_t cell(position_t p) const {
        return inside(p) ? floor_.layout_map().cells[static_cast<std::size_t>(number(p))]
                         : tavrin::stratum::outside_cell;
    }

    void walk(position_t c, const position_t* previous) {
        path_.push_back(c);
        const std::vector<char> before = visited_;
        bool went_on = false;
        for (const position_t step : {position_t{0, -1}, {1, 0}, {0, 1}, {-1, 0}}) {
            const position_t n{c.x + step.x, c.y + step.y};
            if (previous != nullptr && n == *previous) {
                continue;
            }
            const cell_t next = cell(n);
            if (next.kind() == cell_kind::wall || next.room() > 0) {
                const std::int32_t reached = next.room() - 1;
                if (reached >= 0 && reached < floor_.room_count()) {
                    if (!(c == start_)) {
                        record(reached);
                    }
                    went_on = true;
                }
                continue;
            }
            went_on = true;
            char& seen = visited_[static_cast<std::size_t>(number(n))];
            if (seen == 0) {
                seen = 1;
                walk(n, &c);
            }
        }
        if (!went_on) {
            passage_t dead_end;
            dead_end.room_a = room_;
            dead_end.room_b = -1;
            store(dead_end, false);
        }
        visited_ = before;
        path_.pop_back();
    }

    void record(std::int32_t reached) {
        bool reverse = room_ > reached;
        if (room_ == reached) {
            const position_t first = path_.front();
            const position_t last = path_.back();
            reverse = !(first.y < last.y || (first.y == last.y && first.x < last.x));
        }
        passage_t passage;
        passage.room_a = std::min(room_, reached);
        passage.room_b = std::max(room_, reached);
        store(passage, reverse);
    }

    void store(passage_t passage, bool reverse) {
        recorded_cells += path_.size();
        for (const position_t p : path_) {
            passage.cells.push_back(number(p));
        }
        if (reverse) {
            std::reverse(passage.cells.begin(), passage.cells.end());
        }
        passage.end_a = passage.cells.front();
        passage.end_b = passage.cells.back();
        passage.sorted_cells = passage.cells;
        std::sort(passage.sorted_cells.begin(), passage.sorted_cells.end(),
                  tavrin::stratum::cell_less{});
        found_.insert(passage);
    }

    const implement_t& floor_;
    std::int32_t room_ = -1;
    position_t start_{};
    std::vector<position_t> path_;
    // One byte per cell, copied whole at each cell and put back on leaving.
    std::vector<char> visited_;
    std::set<passage_t, reference_order> found_;
};

std::string text_of(const passage_t& p) {
    std::string text = std::to_string(p.room_a) + " " + std::to_string(p.room_b) + " " +
                       std::to_string(p.end_a) + " " + std::to_string(p.end_b) + " :";
    for (const grid_no cell : p.cells) {
        text += " " + std::to_string(cell);
    }
    text += " /";
    for (const grid_no cell : p.sorted_cells) {
        text += " " + std::to_string(cell);
    }
    return text;
}

// The floor's records in map order and the reference's in set order, as
// text; the reference's count of recorded cells in `recorded`.
void expect_reference_passages(const implement_t& floor, std::size_t* recorded = nullptr) {
    reference_walk_t reference(floor);
    std::vector<std::string> expected;
    for (const passage_t& p : reference.passages()) {
        expected.push_back(text_of(p));
    }
    std::vector<std::string> built;
    for (const auto& [key, p] : floor.passages()) {
        EXPECT_EQ(key.room_a, p.room_a);
        EXPECT_EQ(key.room_b, p.room_b);
        built.push_back(text_of(p));
    }
    EXPECT_EQ(built, expected);
    if (recorded != nullptr) {
        *recorded = reference.recorded_cells;
    }
}

// A ladder of `rungs` corridor rows between rooms 1 and 2, joined by
// columns at every other cell: every path down the ladder is a record.
std::vector<std::string> ladder(std::size_t width, std::size_t rungs) {
    std::vector<std::string> rows;
    rows.push_back(std::string(width, '#'));
    rows.push_back("#1" + std::string(width - 4, '.') + "2#");
    for (std::size_t r = 0; r < rungs; ++r) {
        std::string columns = "##";
        for (std::size_t x = 2; x < width - 2; ++x) {
            columns += x % 2 == 0 ? '.' : '#';
        }
        rows.push_back(columns + "##");
        rows.push_back("##" + std::string(width - 4, '.') + "##");
    }
    rows.push_back(std::string(width, '#'));
    return rows;
}

// clang-format off
const std::vector<std::vector<std::string>> kHandMade = {
    floor_testing::kTwoRooms, floor_testing::kDeadEnd, floor_testing::kLoopBack,
    floor_testing::kTwoWays,
    // Crossings, a corridor back into its own room, a dead end behind a
    // crossing and two rooms side by side.
    {"##########",
     "#1....#..#",
     "#.##.##.##",
     "#......2.#",
     "###.####.#",
     "#3....34##",
     "##########"},
    // A corridor touching the floor's edge, and a room that no corridor
    // reaches.
    {"#.######",
     "#11#.5##",
     "###...2#",
     "########"},
    ladder(14, 2),
};
// clang-format on

TEST(PassageWalk, HandMadeFloorsGiveTheRecordsOfThePlainWalk) {
    for (std::size_t i = 0; i < kHandMade.size(); ++i) {
        SCOPED_TRACE("floor " + std::to_string(i));
        kit_floor kit;
        ASSERT_TRUE(kit.build(kHandMade[i]));
        expect_reference_passages(kit.impl());
        EXPECT_FALSE(kit.impl().passages().empty());
    }
}

TEST(PassageWalk, GeneratedFloorsGiveTheRecordsOfThePlainWalk) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        for (const std::uint32_t layout : {0u, 1u, 3u}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " layout " + std::to_string(layout));
            kit_floor kit;
            const RandomState128 seeds = {seed, seed * 5u, seed * 11u, seed * 29u};
            ASSERT_TRUE(kit.floor.build(
                seeds, nullptr, nullptr,
                [seeds, layout](ROGUE::CRogueMap& map) { CreateRogueMap(map, layout, seeds); }));
            expect_reference_passages(kit.impl());
        }
    }
}

// Small floors of scattered corridor cells and one-cell rooms, from a fixed
// linear congruential sequence: many crossings, loops and dead ends.
TEST(PassageWalk, ScatteredFloorsGiveTheRecordsOfThePlainWalk) {
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    int built = 0;
    for (int n = 0; n < 60; ++n) {
        std::vector<std::string> rows(7, std::string(10, '#'));
        for (std::size_t y = 1; y + 1 < rows.size(); ++y) {
            for (std::size_t x = 1; x + 1 < rows[y].size(); ++x) {
                rows[y][x] = next(100) < 55 ? '.' : '#';
            }
        }
        for (char room = '1'; room <= '3'; ++room) {
            rows[1 + next(5)][1 + next(8)] = room;
        }
        SCOPED_TRACE(rows[1] + "|" + rows[2] + "|" + rows[3] + "|" + rows[4] + "|" + rows[5]);
        kit_floor kit;
        if (!kit.build(rows)) {
            continue;  // a room overwritten by another one, or too many branches
        }
        ++built;
        expect_reference_passages(kit.impl());
    }
    EXPECT_GE(built, 40);
}

// A ladder whose records (duplicates included) hold more cells than the
// walk records before it counts, 2^18, a sixteenth of its bound: the walk
// stops, counts the layout and records it again from the start, and still
// gives the records of the plain walk.
TEST(PassageWalk, ABigLadderIsCountedThenRecordedWhole) {
    kit_floor kit;
    ASSERT_TRUE(kit.build(ladder(19, 2)));
    std::size_t recorded = 0;
    expect_reference_passages(kit.impl(), &recorded);
    EXPECT_GT(recorded, std::size_t{1} << 18);
}

}  // namespace
