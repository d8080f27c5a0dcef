#pragma once

// The layout map of a generated floor: the floor divided into a coarse grid
// of blocks (empty, passage or part of a room) with the links between
// neighbouring blocks, and the cell grid laid out from it, rooms drawn as
// rectangles and passages as one-cell-wide corridors.
//
// Generation runs SplitRect, SetPass and SetTip once, in that order
// (CreateRogueMap, field/floor/create_rogue_map.h). Every draw comes from the
// xorshift128 state handed to the step, so the same state and parameters
// always give the same floor.

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/horizontal.h"
#include "base/math/random.h"
#include "field/floor/cell.h"

namespace tavrin::stratum {
class radar_port_t;
}

namespace ROGUE {

// A rectangle by origin and size, in blocks or in cells.
struct SRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;

    friend constexpr bool operator==(const SRect&, const SRect&) = default;
};
static_assert(sizeof(SRect) == 16);

// The sides and tips of a block, in this order.
enum side_t : std::int32_t { side_left = 0, side_top = 1, side_right = 2, side_bottom = 3 };

// One generator block: 15 int32.
struct SBlock {
    // What a block is.
    static constexpr std::int32_t unassigned = 0;
    static constexpr std::int32_t empty = 1;
    static constexpr std::int32_t passage = 2;
    static constexpr std::int32_t room_block = 3;

    // Side values: 0 open, not decided yet; 3 inside one room (and open
    // towards a room block after a decision); 9 closed (floor edge, empty
    // neighbour, or closed by a decision); 10 linked from this side towards a
    // dead end; 1, 2 or 3 after a decision: open towards a neighbour of that
    // kind. Only 9 blocks the way.
    static constexpr std::int32_t undecided = 0;
    static constexpr std::int32_t same_room = 3;
    static constexpr std::int32_t closed = 9;
    static constexpr std::int32_t linked = 10;

    std::int32_t kind = unassigned;
    // 1-based room number; -1 for blocks outside rooms.
    std::int32_t room = 0;
    // Scratch label of the searches.
    std::int32_t mark = 0;
    std::int32_t sides[4] = {0, 0, 0, 0};
    // Where a corridor leaves the block on each side (cells); -1 unset.
    tavrin::horizontal_t<std::int32_t> tips[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};

    // A passage block with exactly three sides closed (9) or linked (10).
    bool IsDeadEnd() const;
};
static_assert(sizeof(SBlock) == 60);

// One row of layout parameters (the room table's generator columns).
struct SLayout {
    std::int32_t blocks_across = 5;
    std::int32_t blocks_down = 5;
    std::int32_t min_room_width = 1;  // blocks
    std::int32_t min_room_height = 1;
    std::int32_t max_room_width = 2;
    std::int32_t max_room_height = 2;
    std::int32_t min_rooms = 9;
    std::int32_t max_rooms = 9;
    std::int32_t min_column_width = 10;  // cells
    std::int32_t min_row_height = 10;
    std::int32_t max_column_width = 13;
    std::int32_t max_row_height = 13;
    std::int32_t min_room_cells_across = 6;
    std::int32_t min_room_cells_down = 6;
};

// The row used when the room table has none for a layout id.
inline constexpr SLayout kBuiltInLayout{};

// The cell extent of one block column or row: its first cell and its size.
struct SSpan {
    std::int32_t offset = 0;
    std::int32_t size = 0;
};

class CRogueMap {
public:
    // Bounds of the repetitions that could otherwise run forever: the
    // restarts of SplitRect and each redraw loop of a room's span in SetTip.
    static constexpr int kMaxSplitRestarts = 10000;
    static constexpr int kMaxSpanRedraws = 1000;
    // The largest block grid and cell grid the generator builds.
    static constexpr std::int64_t kMaxBlocks = 1024;
    static constexpr std::int64_t kMaxCellsPerAxis = 32767;
    static constexpr std::int64_t kMaxCells = 16 * 1024 * 1024;

    std::int32_t blocks_across = 0;
    std::int32_t blocks_down = 0;
    // Row-major, blocks_across x blocks_down.
    std::vector<SBlock> blocks;
    // In block units; room n (1-based) is entry n - 1.
    std::vector<SRect> block_rooms;
    std::int32_t width = 0;  // cells
    std::int32_t height = 0;
    // Row-major, width x height.
    std::vector<tavrin::stratum::cell_t> cells;
    // In cell units, numbered as block_rooms.
    std::vector<SRect> cell_rooms;
    // The cell extent of each block column and row, as SetTip drew them.
    std::vector<SSpan> columns;
    std::vector<SSpan> rows;

    // The radar: pixels per cell (8 unless chosen) and whether the open-map
    // mask is wanted, remembered for re-creation; the painting goes through
    // `radar` (field/floor/radar_port.h), which the floor implementation
    // hands in and which outlives the map; without it nothing is painted.
    std::int32_t radar_cell_size = 8;
    bool radar_open_map = false;
    tavrin::stratum::radar_port_t* radar = nullptr;

    // Divides the floor into blocks and places the rooms (a room count in
    // [min_rooms, max_rooms]); false when the rooms cannot fit (by the
    // division test, or after kMaxSplitRestarts tries) or the grid is empty.
    bool SplitRect(std::int32_t min_rooms, std::int32_t max_rooms, std::int32_t across,
                   std::int32_t down, std::int32_t min_room_width, std::int32_t min_room_height,
                   std::int32_t max_room_width, std::int32_t max_room_height,
                   RandomState128& random);

    // Decides every side between blocks; true only when the blocks form one
    // group and no side is left undecided.
    bool SetPass(RandomState128& random);

    // Draws the column and row sizes, the tips and the room rectangles and
    // lays out the cells; false on an empty block grid, an oversized floor or
    // a room span not found in kMaxSpanRedraws draws.
    bool SetTip(std::int32_t min_column_width, std::int32_t min_row_height,
                std::int32_t max_column_width, std::int32_t max_row_height,
                std::int32_t min_room_cells_across, std::int32_t min_room_cells_down,
                RandomState128& random);

    // The block map as text lines (nothing when there are no blocks).
    std::vector<std::string> DumpLines();
    // Writes DumpLines to the log when logging is enabled.
    void Dump();

    // Block queries.
    // The number of groups of non-empty blocks joined through sides other
    // than 9 (1 when no block is non-empty); leaves each block's group label
    // in its mark.
    std::int32_t CountLinks();
    // Closes the floor edges and the sides facing empty blocks, opens the
    // rest, and marks the sides inside a room 3.
    void SetWalls();
    // The number of sides equal to `value` over the blocks of room `room`
    // (1-based); -1 for a room outside the list.
    std::int32_t CountRoomSides(std::int32_t room, std::int32_t value) const;
    // Exactly one side of the room's perimeter neither 9 nor 10.
    bool IsDeadEndRoom(std::int32_t room) const;
    // The block's dead-end test: by its room for a room block, by its sides
    // for a passage, never for an empty block.
    bool IsDeadEnd(std::int32_t index) const;
    // IsDeadEnd of the block at (x, y); false outside the grid.
    bool IsDeadEndAt(std::int32_t x, std::int32_t y) const;
    // The number of steps from block (x0, y0) to (x1, y1) through non-empty
    // blocks and sides other than 9; 0x7FFFFFFF when unreachable.
    std::int32_t GetDistance(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    // Writes `cell` into every cell of the rectangle between the two corners
    // (inclusive, in either order); nothing when a corner lies outside the
    // cell grid (an unset tip among them).
    void FillCells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   const tavrin::stratum::cell_t& cell);

    // The paths of empty blocks of `length` steps that start next to block
    // (x, y), each as block indexes; with `condition`, only paths whose last
    // block touches a dead end beyond or beside it.
    std::vector<std::vector<std::int32_t>> FindPass(std::int32_t x, std::int32_t y,
                                                    std::int32_t length, bool condition);
    // Joins dead ends to nearby dead ends through empty blocks turned into
    // passages.
    void ExtendDeadEnds(RandomState128& random);

    // The index of the block at (x, y), or -1 outside the grid.
    std::int32_t BlockIndex(std::int32_t x, std::int32_t y) const;

    // Room queries over the cells and blocks (field/floor/rogue_rooms.cpp).
    // The bounding box, inclusive, of the cells whose room field is `room`:
    // false when there is none (the outputs then hold 0x7FFFFFFF and -1).
    bool GetRoomRect(std::int32_t room, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
                     std::int32_t& y1) const;
    // The corridor cells just outside room `room` (1-based) where corridors
    // leave it: for each block column of the room, left to right, the top
    // tip of its top block and then the bottom tip of its bottom block; then
    // for each block row, top to bottom, the left tip of its leftmost block
    // and the right tip of its rightmost block; each only when that side is
    // 2, 3 or 10. Appends to `doors`; true when it added any. A room outside
    // the list, or blocks outside the grid, add nothing.
    bool GetRoomDoors(std::int32_t room,
                      std::vector<tavrin::horizontal_t<std::int32_t>>& doors) const;

    // The radar (field/floor/rogue_radar.cpp).
    // Remembers the cell size (`size`, or 8 when it is 0 or less) and the
    // open-map choice, and has the radar painted anew; false when the
    // painting failed or there is no painter.
    bool CreateRadar(std::int32_t size, bool open_map);
    // Redraws the open-map mask from the cells' radar flags.
    void Repaint();
    // Sets the area-reveal flag on every cell of the inclusive rectangle
    // clamped to the floor, then has the mask updated around it (with the
    // rectangle as given).
    void RevealRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    // The radar's reset: has the mask cleared.
    void ClearRadar();

private:
    void MarkLink(std::int32_t x, std::int32_t y, std::int32_t label);
    bool PlaceRooms(std::int32_t max_rooms, std::int32_t min_room_width,
                    std::int32_t min_room_height, std::int32_t max_room_width,
                    std::int32_t max_room_height, RandomState128& random);
    void PlaceRoomAt(std::int32_t x, std::int32_t y, std::int32_t min_room_width,
                     std::int32_t min_room_height, std::int32_t max_room_width,
                     std::int32_t max_room_height, RandomState128& random);
    void JoinGroups(RandomState128& random);
    void Decide(RandomState128& random);
    void AddShortcuts();
    bool SetRoomTips(std::int32_t room, std::int32_t min_room_cells_across,
                     std::int32_t min_room_cells_down, RandomState128& random);
    void FillBlock(std::int32_t index, std::int32_t& rooms_seen);
    // The corridor towards the neighbour across `side` (right or bottom).
    void FillLink(std::int32_t index, int side);
};

}  // namespace ROGUE
