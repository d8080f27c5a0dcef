// The cell grid of the block map: column and row sizes, tips, room
// rectangles and the fill.

#include <algorithm>

#include "field/floor/rogue_local.h"
#include "field/floor/rogue_map.h"

namespace ROGUE {

using detail::DrawBetween;
using tavrin::stratum::cell_kind;
using tavrin::stratum::cell_t;

namespace {

// Where a corridor leaves a block of `size` cells, from its first cell: at
// least 2 cells in and 3 before the end.
std::int32_t TipOffset(std::int32_t size, RandomState128& random) {
    // A size of 4 would give the reversed range 2 to 1, so it takes 2 without a draw. A size of 7
    // draws from 2 to 4.
    return size == 4 ? 2 : DrawBetween(2, size - 3, random);
}

// A cell of the span drawn uniformly.
std::int32_t EdgeCell(const SSpan& span, RandomState128& random) {
    // An empty span gives its offset without a draw, since 0 to -1 would be a reversed range.
    return span.offset + (span.size == 0 ? 0 : DrawBetween(0, span.size - 1, random));
}

// t clamped to [low, high]; the lower bound wins when they cross.
std::int32_t ClampLowWins(std::int32_t t, std::int32_t low, std::int32_t high) {
    // The upper bound goes first so that the lower one has the last word: t 5 with low 8 and high
    // 6 gives 8.
    return std::max(low, std::min(t, high));
}

// An edge tip's cell along the edge: inside the room's span, then inside the
// block's span.
std::int32_t EdgeTip(const SSpan& span, std::int32_t first, std::int32_t last,
                     RandomState128& random) {
    // Staying one cell inside both ends keeps the tip off the room's corners. With a span of cells
    // 8 to 14 and a room from 10 to 20, a draw of 8 becomes 11 here and stays 11 below.
    const std::int32_t t = ClampLowWins(EdgeCell(span, random), first + 1, last - 1);
    // This matters for blocks in the middle of a room's edge, where a draw of the span's first
    // cell moves on by one.
    return ClampLowWins(t, span.offset + 1, span.offset + span.size - 1);
}

// A room's first and last cell along one axis, from its first and last
// block spans: drawn again until the room is at least `least` cells long.
// Bounded: a one-block room in a narrow column never is. False at the bound.
bool DrawRoomSpan(const SSpan& first_span, const SSpan& last_span, std::int32_t least,
                  std::int32_t& first, std::int32_t& last, RandomState128& random) {
    for (int tries = 0; tries < CRogueMap::kMaxSpanRedraws; ++tries) {
        // Both ends are redrawn together. In a one-block room of size 7 both fall in 2 to 4, so
        // the room has 3 cells at most, and the last cell can even come before the first.
        first = first_span.offset + TipOffset(first_span.size, random);
        last = last_span.offset + TipOffset(last_span.size, random);
        if (last - first + 1 >= least) {
            return true;
        }
    }
    return false;
}

// The sizes of `count` columns or rows, each drawn in [low, high] (no draw
// when the bounds are equal), with their offsets: one separating cell after
// each. False when the total would pass the largest floor.
bool DrawSpans(std::int32_t count, std::int32_t low, std::int32_t high, std::vector<SSpan>& spans,
               std::int64_t& total, RandomState128& random) {
    spans.clear();
    total = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // Sizes 7, 9 and 8 give offsets 0, 8 and 18 and a total of 27, which includes the
        // separator after the last span.
        const std::int32_t size = low == high ? low : DrawBetween(low, high, random);
        spans.push_back({static_cast<std::int32_t>(total), size});
        // The sum is 64-bit so that a huge size is caught by the limit test instead of
        // overflowing.
        total += std::int64_t{size} + 1;
        if (total > CRogueMap::kMaxCellsPerAxis) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Turns the block grid into cells: it draws column and row sizes, resets the cells, sets every
// tip, then fills rooms and corridors. The blocks' sides must be settled before the call, because
// the fill reads them to choose the corridors. A false result after the first check can leave the
// spans, cells and tips partly rebuilt.
bool CRogueMap::SetTip(std::int32_t min_column_width, std::int32_t min_row_height,
                       std::int32_t max_column_width, std::int32_t max_row_height,
                       std::int32_t min_room_cells_across, std::int32_t min_room_cells_down,
                       RandomState128& random) {
    if (blocks_across <= 0 || blocks_down <= 0 ||
        static_cast<std::int64_t>(blocks.size()) != std::int64_t{blocks_across} * blocks_down) {
        return false;
    }
    // At 7 cells a one-block room can still reach the smallest room length of 3, from offset 2 to
    // offset 4.
    min_column_width = std::max(min_column_width, 7);
    min_row_height = std::max(min_row_height, 7);
    // Raising the largest size to the smallest keeps the draw's range from being reversed.
    max_column_width = std::max(max_column_width, min_column_width);
    max_row_height = std::max(max_row_height, min_row_height);
    // The longest one-block room is its column less 4 cells: a width of 12 allows offsets 2 to 9,
    // which is 8 cells. The request is capped there, and since the largest width is at least 7,
    // the cap never falls below 3.
    min_room_cells_across = std::min(std::max(min_room_cells_across, 3), max_column_width - 4);
    min_room_cells_down = std::min(std::max(min_room_cells_down, 3), max_row_height - 4);

    std::int64_t floor_width = 0;
    std::int64_t floor_height = 0;
    if (!DrawSpans(blocks_across, min_column_width, max_column_width, columns, floor_width,
                   random) ||
        !DrawSpans(blocks_down, min_row_height, max_row_height, rows, floor_height, random) ||
        floor_width * floor_height > kMaxCells) {
        return false;
    }
    width = static_cast<std::int32_t>(floor_width);
    height = static_cast<std::int32_t>(floor_height);
    cells.assign(static_cast<std::size_t>(floor_width * floor_height), tavrin::stratum::fresh_cell);
    // The copy gives one entry per room. Each entry is still in blocks until SetRoomTips replaces
    // it with cells.
    cell_rooms = block_rooms;

    std::int32_t rooms_seen = 0;
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(blocks.size()); ++index) {
        SBlock& block = blocks[static_cast<std::size_t>(index)];
        if (block.kind == SBlock::passage) {
            const SSpan& column = columns[static_cast<std::size_t>(index % blocks_across)];
            const SSpan& row = rows[static_cast<std::size_t>(index / blocks_across)];
            // The row is drawn before the column; swapping the two would give another floor for
            // the same random state.
            const std::int32_t y = TipOffset(row.size, random);
            const std::int32_t x = TipOffset(column.size, random);
            // All four sides share one point, so the corridors of a passage block meet there.
            for (auto& tip : block.tips) {
                tip = {column.offset + x, row.offset + y};
            }
        } else if (block.kind == SBlock::room_block && block.room > rooms_seen) {
            // Rooms are numbered in the order of their first blocks, so a number above the last
            // one seen marks a new room, and its other blocks are skipped.
            rooms_seen = block.room;
            if (!SetRoomTips(block.room, min_room_cells_across, min_room_cells_down, random)) {
                return false;
            }
        }
    }

    // Filling waits until all tips are set, because a corridor also reads the tip of the next
    // block to the right or below. The counter restarts for this second walk.
    rooms_seen = 0;
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(blocks.size()); ++index) {
        FillBlock(index, rooms_seen);
    }
    return true;
}

// Places one room in cells and gives its border blocks their tips. The rectangle read here is in
// blocks, the one stored in cell_rooms is in cells.
bool CRogueMap::SetRoomTips(std::int32_t room, std::int32_t min_room_cells_across,
                            std::int32_t min_room_cells_down, RandomState128& random) {
    const SRect& rect = block_rooms[static_cast<std::size_t>(room - 1)];
    const auto column = [this](std::int32_t x) -> const SSpan& {
        return columns[static_cast<std::size_t>(x)];
    };
    const auto row = [this](std::int32_t y) -> const SSpan& {
        return rows[static_cast<std::size_t>(y)];
    };
    const auto block = [this](std::int32_t x, std::int32_t y) -> SBlock& {
        return blocks[static_cast<std::size_t>(BlockIndex(x, y))];
    };
    const std::int32_t first_x = rect.x;
    const std::int32_t last_x = rect.x + rect.w - 1;
    const std::int32_t first_y = rect.y;
    const std::int32_t last_y = rect.y + rect.h - 1;

    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    if (!DrawRoomSpan(column(first_x), column(last_x), min_room_cells_across, left, right,
                      random) ||
        !DrawRoomSpan(row(first_y), row(last_y), min_room_cells_down, top, bottom, random)) {
        return false;
    }
    // Both ends belong to the room, so left 2 and right 12 give a width of 11.
    cell_rooms[static_cast<std::size_t>(room - 1)] = {left, top, right - left + 1,
                                                      bottom - top + 1};

    // The edge tips: top, bottom, left, right, one cell outside the room.
    for (std::int32_t x = first_x; x <= last_x; ++x) {
        const std::int32_t t = EdgeTip(column(x), left, right, random);
        // The room starts at least 2 cells into its first row, so the cell above it is still
        // inside the block.
        block(x, first_y).tips[side_top] = {t, top - 1};
    }
    for (std::int32_t x = first_x; x <= last_x; ++x) {
        const std::int32_t t = EdgeTip(column(x), left, right, random);
        block(x, last_y).tips[side_bottom] = {t, bottom + 1};
    }
    // Corner blocks get tips in both directions; sides between two blocks of the room get none
    // here.
    for (std::int32_t y = first_y; y <= last_y; ++y) {
        const std::int32_t t = EdgeTip(row(y), top, bottom, random);
        block(first_x, y).tips[side_left] = {left - 1, t};
    }
    for (std::int32_t y = first_y; y <= last_y; ++y) {
        const std::int32_t t = EdgeTip(row(y), top, bottom, random);
        block(last_x, y).tips[side_right] = {right + 1, t};
    }
    return true;
}

void CRogueMap::FillBlock(std::int32_t index, std::int32_t& rooms_seen) {
    const SBlock& block = blocks[static_cast<std::size_t>(index)];
    // The room is filled once, at its first block, and every cell of it carries that block's
    // index: a home at (1, 2) in a grid 5 across gives 11.
    if (block.kind == SBlock::room_block && block.room > rooms_seen) {
        rooms_seen = block.room;
        const SRect& home = block_rooms[static_cast<std::size_t>(block.room - 1)];
        const SRect& rect = cell_rooms[static_cast<std::size_t>(block.room - 1)];
        FillCells(rect.x, rect.y, rect.x + rect.w - 1, rect.y + rect.h - 1,
                  cell_t::make(home.y * blocks_across + home.x, cell_kind::room, block.room, 1));
    }
    // Right and bottom are enough: the left and top borders are handled by the neighbours on those
    // sides, so each border is drawn once.
    FillLink(index, side_right);
    FillLink(index, side_bottom);
}

// Draws the corridor across one border in three straight pieces. With a separator at x 7, tips (5,
// 3) and (9, 5) fill 5 to 7 on row 3, 7 to 9 on row 5, then rows 3 to 5 at x 7.
void CRogueMap::FillLink(std::int32_t index, int side) {
    const SBlock& block = blocks[static_cast<std::size_t>(index)];
    const std::int32_t x = index % blocks_across;
    const std::int32_t y = index / blocks_across;
    const std::int32_t next = BlockIndex(x + detail::kSideDx[side], y + detail::kSideDy[side]);
    // The missing neighbour must be ruled out first, since the room test indexes with it. Just
    // this block's side is consulted, not the opposite one.
    if (next < 0 || block.sides[side] == SBlock::closed ||
        detail::SameRoom(block, blocks[static_cast<std::size_t>(next)])) {
        return;
    }
    // The separator column (row) after the block, where the pieces meet.
    const bool across = side == side_right;
    const SSpan& span =
        across ? columns[static_cast<std::size_t>(x)] : rows[static_cast<std::size_t>(y)];
    // A first column of 7 cells has its separator at x 7, and the next column starts at 8.
    const std::int32_t sep = span.offset + span.size;
    const auto on_sep = [across, sep](tavrin::horizontal_t<std::int32_t> p) {
        return across ? tavrin::horizontal_t<std::int32_t>{sep, p.y}
                      : tavrin::horizontal_t<std::int32_t>{p.x, sep};
    };
    const auto fill = [this](tavrin::horizontal_t<std::int32_t> a,
                             tavrin::horizontal_t<std::int32_t> b,
                             const cell_t& cell) { FillCells(a.x, a.y, b.x, b.y, cell); };
    const auto from = block.tips[side];
    const auto to = blocks[static_cast<std::size_t>(next)].tips[detail::Opposite(side)];
    const cell_t own = cell_t::make(index, cell_kind::passage, -1, 1);
    fill(from, on_sep(from), own);
    fill(to, on_sep(to), cell_t::make(next, cell_kind::passage, -1, 1));
    // Coming last, this piece takes over the cell where the neighbour's piece met the separator,
    // so the whole joint carries this block's index.
    fill(on_sep(from), on_sep(to), own);
}

void CRogueMap::FillCells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          const cell_t& cell) {
    // A fill with either corner outside the floor is dropped whole, not clipped.
    const auto inside = [this](std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < width && y < height;
    };
    // A corridor towards a tip that was never set (-1, -1) is not drawn.
    if (!inside(x0, y0) || !inside(x1, y1) ||
        cells.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return;
    }
    // Corridor pieces can run backwards, such as from x 9 to 7, so the corners are sorted first.
    const auto [left, right] = std::minmax(x0, x1);
    const auto [top, bottom] = std::minmax(y0, y1);
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (std::int32_t x = left; x <= right; ++x) {
            cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] = cell;
        }
    }
}

}  // namespace ROGUE
