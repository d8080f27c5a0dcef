// Floors of the built-in layout row over many seeds: the shape the layout
// row asks for, rooms and tips where they belong, one connected floor, and
// the same floor again from the same seeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "field/floor/create_rogue_map.h"
#include "rogue_test_util.h"

namespace {

using floor_testing::scoped_global_state;
using ROGUE::CRogueMap;
using ROGUE::SBlock;
using ROGUE::SRect;
using tavrin::stratum::cell_kind;
using tavrin::stratum::cell_t;

constexpr int kSeeds = 200;

// Seed index 0 gives {1, 7, 0xFFFFFFFF, 0x9E3779B9}. The first word alone, i + 1, already makes
// two different indexes give two different sets of words.
RandomState128 seed_words(std::uint32_t i) {
    return {i + 1u, i * 2654435761u + 7u, ~i, i ^ 0x9E3779B9u};
}

// Compares the stored bytes rather than the accessors' answers, so a difference in a part of the
// cell that no check here reads by name still counts.
bool same_bytes(const cell_t& a, const cell_t& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// Floor cells joined through their four neighbours: all in one piece.
bool floor_is_connected(const CRogueMap& map) {
    // A breadth-first walk from the first floor cell; the floor is in one piece when the walk
    // reaches as many cells as the count found.
    std::vector<char> seen(map.cells.size(), 0);
    std::size_t floor_cells = 0;
    // One past the last index, so the first floor cell found replaces it through std::min and
    // later, larger indexes do not.
    std::size_t start = map.cells.size();
    for (std::size_t i = 0; i < map.cells.size(); ++i) {
        if (map.cells[i].floor() != 0) {
            ++floor_cells;
            start = std::min(start, i);
        }
    }
    // Without a floor cell, start is still past the end and must not index seen below. A floor
    // with nothing to stand on counts as not connected.
    if (floor_cells == 0) {
        return false;
    }
    std::deque<std::size_t> pending = {start};
    // Cells are marked when queued, not when taken out. Otherwise a cell with two queued
    // neighbours could enter twice and reached would exceed floor_cells.
    seen[start] = 1;
    std::size_t reached = 0;
    const auto w = static_cast<std::size_t>(map.width);
    while (!pending.empty()) {
        const std::size_t i = pending.front();
        pending.pop_front();
        ++reached;
        const std::size_t x = i % w;
        // At the grid's edge the missing neighbour is replaced by the cell itself, which is
        // already seen and so skipped. Without this the index would wrap: with w = 5, cell 5 has x
        // = 0, and i - 1 would be cell 4, the far end of the row above.
        const std::size_t next[4] = {x > 0 ? i - 1 : i, x + 1 < w ? i + 1 : i, i >= w ? i - w : i,
                                     i + w < map.cells.size() ? i + w : i};
        for (const std::size_t n : next) {
            if (!seen[n] && map.cells[n].floor() != 0) {
                seen[n] = 1;
                pending.push_back(n);
            }
        }
    }
    return reached == floor_cells;
}

// The map is not const because CountLinks writes a group mark into the blocks.
void check_blocks(CRogueMap& map) {
    // These numbers restate the built-in row: 5 x 5 blocks, 9 rooms, each 1 to 2 blocks wide and
    // high. A change to that row has to be made here too.
    ASSERT_EQ(map.blocks_across, 5);
    ASSERT_EQ(map.blocks_down, 5);
    ASSERT_EQ(map.blocks.size(), 25u);
    ASSERT_EQ(map.block_rooms.size(), 9u);
    for (std::size_t n = 0; n < map.block_rooms.size(); ++n) {
        const SRect& r = map.block_rooms[n];
        EXPECT_TRUE(r.w >= 1 && r.w <= 2 && r.h >= 1 && r.h <= 2) << "room " << n + 1;
        // Fatal, unlike the size check before it, because the loops below look up blocks by these
        // coordinates.
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 5 && r.y + r.h <= 5);
        for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
            for (std::int32_t x = r.x; x < r.x + r.w; ++x) {
                const SBlock& b = floor_testing::block_at(map, x, y);
                EXPECT_EQ(b.kind, SBlock::room_block);
                // Room numbers start at 1, so block_rooms[0] is room 1. As a block holds a single
                // number, two overlapping rectangles would fail here for one of them.
                EXPECT_EQ(b.room, static_cast<std::int32_t>(n + 1));
            }
        }
    }
    std::size_t room_blocks = 0;
    for (const SBlock& b : map.blocks) {
        EXPECT_NE(b.kind, SBlock::unassigned);
        room_blocks += b.kind == SBlock::room_block ? 1 : 0;
        for (const std::int32_t side : b.sides) {
            EXPECT_NE(side, SBlock::undecided);
        }
    }
    std::size_t room_area = 0;
    for (const SRect& r : map.block_rooms) {
        room_area += static_cast<std::size_t>(r.w * r.h);
    }
    // The loop above showed that the rectangles hold room blocks of their own number and so do not
    // overlap. Equal totals therefore mean that no room block lies outside a rectangle.
    EXPECT_EQ(room_blocks, room_area);
    EXPECT_EQ(map.CountLinks(), 1);
}

// Used for columns and rows alike. Spans follow one another with one cell after each, which
// belongs to no span; five spans of size 10 start at 0, 11, 22, 33 and 44 and make a total of 55.
void check_spans(const std::vector<ROGUE::SSpan>& spans, std::int32_t total) {
    ASSERT_EQ(spans.size(), 5u);
    std::int32_t offset = 0;
    for (const ROGUE::SSpan& s : spans) {
        EXPECT_EQ(s.offset, offset);
        EXPECT_TRUE(s.size >= 10 && s.size <= 13) << s.size;
        offset += s.size + 1;
    }
    // The total includes the single cell after the last span, too.
    EXPECT_EQ(offset, total);
    // The bounds follow from the sizes: 5 x (10 + 1) = 55 and 5 x (13 + 1) = 70.
    EXPECT_TRUE(total >= 55 && total <= 70) << total;
}

// Ties the two descriptions of a room together: block_rooms counts in blocks, cell_rooms in cells,
// and the column and row spans translate between them.
void check_rooms_and_tips(const CRogueMap& map) {
    ASSERT_EQ(map.cell_rooms.size(), map.block_rooms.size());
    const auto cell = [&map](std::int32_t x, std::int32_t y) -> const cell_t& {
        return map.cells[static_cast<std::size_t>(y * map.width + x)];
    };
    for (std::size_t n = 0; n < map.cell_rooms.size(); ++n) {
        const SRect& b = map.block_rooms[n];
        const SRect& c = map.cell_rooms[n];
        const ROGUE::SSpan& first_col = map.columns[static_cast<std::size_t>(b.x)];
        // A room two blocks wide ends in another column than it starts in, so its right limit
        // comes from the last column it covers.
        const ROGUE::SSpan& last_col = map.columns[static_cast<std::size_t>(b.x + b.w - 1)];
        const ROGUE::SSpan& first_row = map.rows[static_cast<std::size_t>(b.y)];
        const ROGUE::SSpan& last_row = map.rows[static_cast<std::size_t>(b.y + b.h - 1)];
        const std::int32_t left = c.x;
        const std::int32_t right = c.x + c.w - 1;
        const std::int32_t top = c.y;
        const std::int32_t bottom = c.y + c.h - 1;
        SCOPED_TRACE("room " + std::to_string(n + 1));
        // At least two cells inside its blocks, and at least 6 x 6.
        EXPECT_GE(left, first_col.offset + 2);
        // The span's last cell is offset + size - 1, and two cells less gives size - 3. A
        // one-block room in a column at offset 11 with size 10 may use cells 13 to 18, exactly the
        // 6 cells that the smallest width asks for.
        EXPECT_LE(right, last_col.offset + last_col.size - 3);
        EXPECT_GE(top, first_row.offset + 2);
        EXPECT_LE(bottom, last_row.offset + last_row.size - 3);
        EXPECT_GE(c.w, 6);
        EXPECT_GE(c.h, 6);
        // Room cells only, no corridor inside.
        const cell_t room =
            cell_t::make(b.y * 5 + b.x, cell_kind::room, static_cast<std::int32_t>(n + 1), 1);
        for (std::int32_t y = top; y <= bottom; ++y) {
            for (std::int32_t x = left; x <= right; ++x) {
                // The comparison includes the origin, which is the room's top left block for all
                // its cells: a room starting at block (3, 1) carries 1 * 5 + 3 = 8 even in cells
                // that lie in its second block.
                ASSERT_TRUE(same_bytes(cell(x, y), room)) << x << ", " << y;
            }
        }
        // Tips on the room's edges, one cell outside; none between blocks
        // of the room.
        for (std::int32_t by = b.y; by < b.y + b.h; ++by) {
            for (std::int32_t bx = b.x; bx < b.x + b.w; ++bx) {
                const SBlock& block = map.blocks[static_cast<std::size_t>(by * 5 + bx)];
                // A tip has one fixed coordinate, the line just outside the room, and one free
                // coordinate along the edge. The strict comparisons keep the free one off the
                // room's corner rows and columns. Whether the side is open or closed plays no
                // part: a block on the room's edge has a tip there either way.
                const auto expect_tip = [&](int side, bool on_edge, bool vertical_edge,
                                            std::int32_t line) {
                    const auto tip = block.tips[side];
                    if (!on_edge) {
                        EXPECT_EQ(tip, (tavrin::horizontal_t<std::int32_t>{-1, -1}));
                        return;
                    }
                    if (vertical_edge) {
                        EXPECT_EQ(tip.x, line);
                        EXPECT_TRUE(tip.y > top && tip.y < bottom) << tip.y;
                    } else {
                        EXPECT_EQ(tip.y, line);
                        EXPECT_TRUE(tip.x > left && tip.x < right) << tip.x;
                    }
                };
                // For a room two blocks wide and one high, the left block has left, top and bottom
                // tips, while its right side faces the room's other block and stays at (-1, -1).
                expect_tip(ROGUE::side_left, bx == b.x, true, left - 1);
                expect_tip(ROGUE::side_right, bx == b.x + b.w - 1, true, right + 1);
                expect_tip(ROGUE::side_top, by == b.y, false, top - 1);
                expect_tip(ROGUE::side_bottom, by == b.y + b.h - 1, false, bottom + 1);
            }
        }
    }
    for (std::size_t i = 0; i < map.blocks.size(); ++i) {
        const SBlock& block = map.blocks[i];
        if (block.kind == SBlock::passage) {
            // A passage block has a single point for its four sides, so any of the tips can stand
            // for the rest.
            const auto tip = block.tips[0];
            for (const auto& t : block.tips) {
                EXPECT_EQ(t, tip) << "passage block " << i;
            }
            // Inside its block, and where its corridors meet.
            const ROGUE::SSpan& col = map.columns[i % 5];
            const ROGUE::SSpan& row = map.rows[i / 5];
            EXPECT_TRUE(tip.x >= col.offset + 2 && tip.x <= col.offset + col.size - 3);
            EXPECT_TRUE(tip.y >= row.offset + 2 && tip.y <= row.offset + row.size - 3);
            EXPECT_EQ(cell(tip.x, tip.y).kind(), cell_kind::passage);
        } else if (block.kind == SBlock::empty) {
            for (const auto& t : block.tips) {
                EXPECT_EQ(t, (tavrin::horizontal_t<std::int32_t>{-1, -1}));
            }
        }
    }
}

// Goes from the cells to the rooms, where check_rooms_and_tips goes from the rooms to the cells.
// Together they show that room cells fill the room rectangles and occur nowhere else.
void check_cells(const CRogueMap& map) {
    ASSERT_EQ(map.cells.size(), static_cast<std::size_t>(map.width * map.height));
    for (std::size_t i = 0; i < map.cells.size(); ++i) {
        const cell_t& c = map.cells[i];
        if (c.kind() == cell_kind::wall) {
            EXPECT_TRUE(same_bytes(c, tavrin::stratum::fresh_cell)) << i;
        } else if (c.kind() == cell_kind::passage) {
            // The origin is taken from the cell itself, so this line checks the other contents;
            // the next one checks that the origin is one of the 25 blocks.
            EXPECT_TRUE(same_bytes(c, cell_t::make(c.origin(), cell_kind::passage, -1, 1))) << i;
            EXPECT_TRUE(c.origin() >= 0 && c.origin() < 25);
        } else {
            ASSERT_EQ(c.kind(), cell_kind::room) << i;
            // Room numbers start at 1. at() throws on a number outside the list, which gtest
            // reports as a failure instead of reading past the end.
            const SRect& r = map.cell_rooms.at(static_cast<std::size_t>(c.room() - 1));
            const auto x = static_cast<std::int32_t>(i) % map.width;
            const auto y = static_cast<std::int32_t>(i) / map.width;
            EXPECT_TRUE(x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) << i;
        }
    }
    EXPECT_TRUE(floor_is_connected(map));
}

TEST(RogueBuiltInRow, TwoHundredSeedsGiveFloorsOfTheRowsShape) {
    scoped_global_state keep;
    for (std::uint32_t i = 0; i < kSeeds; ++i) {
        SCOPED_TRACE("seed " + std::to_string(i));
        const RandomState128 seeds = seed_words(i);
        const RandomState128 copy = seeds;
        CRogueMap map;
        ASSERT_NO_THROW(CreateRogueMap(map, 0, seeds));
        EXPECT_EQ(seeds, copy);
        check_blocks(map);
        check_spans(map.columns, map.width);
        check_spans(map.rows, map.height);
        check_rooms_and_tips(map);
        check_cells(map);
        // A fatal assertion returns only from the helper it stands in, so the loop has to ask for
        // it; otherwise one broken floor would be followed by the output of the remaining seeds.
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(RogueBuiltInRow, TheSameSeedsGiveTheSameFloorAndState) {
    scoped_global_state keep;
    for (std::uint32_t i = 0; i < 20; ++i) {
        const RandomState128 seeds = seed_words(i * 7u);
        CRogueMap first;
        CreateRogueMap(first, 0, seeds);
        // CreateRogueMap leaves its final generator state in the global one. It is read before the
        // next line overwrites it.
        const RandomState128 after_first = GetGlobalXorShift128();
        SetGlobalXorShift128({5, 6, 7, 8});  // the global state before plays no part
        CRogueMap second;
        CreateRogueMap(second, 0, seeds);
        // Equal end states show that the second run also drew from the generator as the first did,
        // which equal floors alone would not prove.
        EXPECT_EQ(GetGlobalXorShift128(), after_first);
        // Fatal, because the memcmp below takes its length from the first map and would read past
        // a shorter second one.
        ASSERT_EQ(first.cells.size(), second.cells.size());
        EXPECT_EQ(std::memcmp(first.cells.data(), second.cells.data(),
                              first.cells.size() * sizeof(cell_t)),
                  0);
        EXPECT_EQ(first.cell_rooms, second.cell_rooms);
        EXPECT_EQ(std::memcmp(first.blocks.data(), second.blocks.data(),
                              first.blocks.size() * sizeof(SBlock)),
                  0);
    }
}

TEST(RogueBuiltInRow, TheStepsDrawFromTheSeedsAndLeaveTheirStateBehind) {
    scoped_global_state keep;
    const RandomState128 seeds = {1, 2, 3, 4};
    CRogueMap map;
    CreateRogueMap(map, 0, seeds);

    // The built-in row's room count is fixed, so the three steps draw from
    // the seed words themselves.
    const ROGUE::SLayout& row = ROGUE::kBuiltInLayout;
    // One state runs through all three steps, each going on where the one before stopped, so their
    // order matters: SplitRect places the rooms, SetPass decides the sides, SetTip lays out the
    // cells.
    RandomState128 state = seeds;
    CRogueMap by_hand;
    // In order: least and most rooms, blocks across and down, smallest room width and height,
    // largest room width and height.
    ASSERT_TRUE(by_hand.SplitRect(9, 9, 5, 5, 1, 1, 2, 2, state));
    ASSERT_TRUE(by_hand.SetPass(state));
    ASSERT_TRUE(by_hand.SetTip(row.min_column_width, row.min_row_height, row.max_column_width,
                               row.max_row_height, row.min_room_cells_across,
                               row.min_room_cells_down, state));
    EXPECT_EQ(GetGlobalXorShift128(), state);
    // Makes sure the steps drew at all; if they had not, the equality above would hold for a state
    // that nobody had advanced.
    EXPECT_NE(state, seeds);
    EXPECT_EQ(
        std::memcmp(map.cells.data(), by_hand.cells.data(), map.cells.size() * sizeof(cell_t)), 0);
}

}  // namespace
