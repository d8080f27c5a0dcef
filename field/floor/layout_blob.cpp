/*
 * Turns a floor's layout into a flat run of bytes and back. Both directions keep one order: a
 * leading number, the block grid with its blocks, the rooms in blocks, the floor size with its
 * cells, and the rooms in cells. A change to one side's order or record sizes must be made on the
 * other too. Reading collects everything in local lists and hands them to the map at the very end,
 * after which restore_layout brings the floor's own size and floor_size in line and repaints.
 */
#include "field/floor/layout_blob.h"

#include <cstring>

#include "base/log.h"
#include "field/floor/implement.h"
#include "field/floor/rogue_map.h"
#include "tlib/fld_record.h"

namespace tavrin::stratum {

namespace {

// Fifteen numbers of four bytes: kind, room and mark, four sides, and four tips of x and y (3 + 4
// + 8).
constexpr std::size_t kBlockBytes = 60;
constexpr std::size_t kRectBytes = 16;
constexpr std::size_t kCellBytes = 25;
// The bytes of a cell a blob keeps; the rest are stored and read as zeros.
constexpr std::size_t kCellKeptBytes = 17;

class writer_t {
public:
    void i32(std::int32_t v) {
        std::uint8_t b[4];
        fld::store_i32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void rects(const std::vector<ROGUE::SRect>& list) {
        i32(static_cast<std::int32_t>(list.size()));
        for (const ROGUE::SRect& r : list) {
            i32(r.x);
            i32(r.y);
            i32(r.w);
            i32(r.h);
        }
    }
    std::vector<std::uint8_t> bytes;
};

// A cursor over bytes it does not own. at_ must not pass the end of the blob, or the unsigned
// `size - at_` in the length tests would wrap to a huge number and let every later read through.
class reader_t {
public:
    explicit reader_t(std::span<const std::uint8_t> blob) : blob_(blob) {}

    bool i32(std::int32_t& v) {
        if (blob_.size() - at_ < 4) {
            return false;
        }
        v = fld::load_i32(blob_.data() + at_);
        at_ += 4;
        return true;
    }
    // Whether `count` records of `size` bytes follow (a count of 0 or less
    // is an empty list).
    bool has(std::int32_t count, std::size_t size) const {
        // The count is positive by the time it is widened, and the 64-bit product cannot overflow
        // for these record sizes. Two rectangles need 32 bytes, so with 31 left the answer is
        // false.
        return count <= 0 || static_cast<std::uint64_t>(count) * size <= blob_.size() - at_;
    }
    // Checks nothing itself: the caller must have had has() confirm the whole list first. The
    // pointer leads into the blob and is valid as long as the blob's bytes are.
    const std::uint8_t* take(std::size_t n) {
        const std::uint8_t* p = blob_.data() + at_;
        at_ += n;
        return p;
    }
    // A list of rectangles, when the whole list is there.
    bool rects(std::int32_t count, std::vector<ROGUE::SRect>& out) {
        if (!has(count, kRectBytes)) {
            return false;
        }
        // Sized only after the length test, so a huge count in a short blob fails without a large
        // allocation; a negative count gives an empty list.
        out.assign(static_cast<std::size_t>(std::max(count, 0)), {});
        for (ROGUE::SRect& r : out) {
            const std::uint8_t* p = take(kRectBytes);
            r = {fld::load_i32(p), fld::load_i32(p + 4), fld::load_i32(p + 8),
                 fld::load_i32(p + 12)};
        }
        return true;
    }

private:
    std::span<const std::uint8_t> blob_;
    std::size_t at_ = 0;
};

std::size_t list_size(std::int32_t count) {
    return static_cast<std::size_t>(std::max(count, 0));
}

}  // namespace

std::vector<std::uint8_t> write_layout_blob(const ROGUE::CRogueMap& map) {
    writer_t out;
    out.i32(1);
    out.i32(map.blocks_across);
    out.i32(map.blocks_down);
    out.i32(static_cast<std::int32_t>(map.blocks.size()));
    for (const ROGUE::SBlock& block : map.blocks) {
        out.i32(block.kind);
        out.i32(block.room);
        out.i32(block.mark);
        for (const std::int32_t side : block.sides) {
            out.i32(side);
        }
        for (const auto& tip : block.tips) {
            out.i32(tip.x);
            out.i32(tip.y);
        }
    }
    out.rects(map.block_rooms);
    out.i32(map.width);
    out.i32(map.height);
    out.i32(static_cast<std::int32_t>(map.cells.size()));
    for (const cell_t& cell : map.cells) {
        out.bytes.insert(out.bytes.end(), cell.bytes, cell.bytes + kCellKeptBytes);
        // Pads the 17 kept bytes with 8 zeros, so each cell fills the 25 bytes the reader steps
        // by.
        out.bytes.insert(out.bytes.end(), kCellBytes - kCellKeptBytes, 0);
    }
    out.rects(map.cell_rooms);
    // `bytes` is a member, so a plain return would copy the buffer; the move hands it over.
    return std::move(out.bytes);
}

bool read_layout_blob(std::span<const std::uint8_t> blob, ROGUE::CRogueMap& map,
                      std::string& error) {
    using ROGUE::CRogueMap;
    reader_t in(blob);
    std::int32_t leading = 0;
    std::int32_t across = 0;
    std::int32_t down = 0;
    std::int32_t block_count = 0;
    if (!in.i32(leading) || !in.i32(across) || !in.i32(down) || !in.i32(block_count)) {
        error = "the layout blob ends inside its head";
        return false;
    }
    // Multiplied in 64 bits, since in 32 bits 65536 x 65536 would wrap to 0 and match an empty
    // list. A grid of 0 blocks passes here, whereas the floor size below must be above zero on
    // both axes.
    if (across < 0 || down < 0 || std::int64_t{block_count} != std::int64_t{across} * down ||
        block_count > CRogueMap::kMaxBlocks) {
        error = "the layout blob's block count does not match its block grid";
        return false;
    }
    if (!in.has(block_count, kBlockBytes)) {
        error = "the layout blob ends inside its blocks";
        return false;
    }
    std::vector<ROGUE::SBlock> blocks(list_size(block_count));
    for (ROGUE::SBlock& block : blocks) {
        const std::uint8_t* p = in.take(kBlockBytes);
        // Reads the i-th number of the record, in the writer's order: side 2 is word 5, and its
        // tip is words 11 and 12.
        const auto word = [p](std::size_t i) { return fld::load_i32(p + 4 * i); };
        block.kind = word(0);
        block.room = word(1);
        block.mark = word(2);
        for (std::size_t side = 0; side < 4; ++side) {
            block.sides[side] = word(3 + side);
            block.tips[side] = {word(7 + 2 * side), word(8 + 2 * side)};
        }
    }
    std::int32_t room_count = 0;
    std::vector<ROGUE::SRect> block_rooms;
    if (!in.i32(room_count) || !in.rects(room_count, block_rooms)) {
        error = "the layout blob ends inside its rooms in blocks";
        return false;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t cell_count = 0;
    if (!in.i32(width) || !in.i32(height) || !in.i32(cell_count)) {
        error = "the layout blob ends inside its floor size";
        return false;
    }
    if (width <= 0 || height <= 0 || std::int64_t{cell_count} != std::int64_t{width} * height ||
        width > CRogueMap::kMaxCellsPerAxis || height > CRogueMap::kMaxCellsPerAxis ||
        cell_count > CRogueMap::kMaxCells) {
        error = "the layout blob's cell count does not match its floor size";
        return false;
    }
    if (!in.has(cell_count, kCellBytes)) {
        error = "the layout blob ends inside its cells";
        return false;
    }
    std::vector<cell_t> cells(list_size(cell_count));
    for (cell_t& cell : cells) {
        // take steps over all 25 bytes although 17 are copied, which keeps the next cell aligned;
        // whatever the blob holds in the other 8 is dropped.
        std::memcpy(cell.bytes, in.take(kCellBytes), kCellKeptBytes);
        std::memset(cell.bytes + kCellKeptBytes, 0, kCellBytes - kCellKeptBytes);
    }
    std::int32_t cell_room_count = 0;
    std::vector<ROGUE::SRect> cell_rooms;
    if (!in.i32(cell_room_count) || !in.rects(cell_room_count, cell_rooms)) {
        error = "the layout blob ends inside its rooms in cells";
        return false;
    }
    // Nothing from here on can fail: numbers are assigned and vectors moved, so the map never
    // holds a mixture of two layouts.
    map.blocks_across = across;
    map.blocks_down = down;
    map.blocks = std::move(blocks);
    map.block_rooms = std::move(block_rooms);
    map.width = width;
    map.height = height;
    map.cells = std::move(cells);
    map.cell_rooms = std::move(cell_rooms);
    return true;
}

// Mended: the counts of the blob are checked against its length and against
// each other before anything is replaced; a blob that fails keeps the floor
// as it was, says why once and reports false. Every blob a save writes
// passes.
bool implement_t::restore_layout(std::span<const std::uint8_t> blob) {
    std::string error;
    if (!read_layout_blob(blob, *map_, error)) {
        LogPrintf("error: restore_layout: %s (%u bytes); the floor's layout is kept.",
                  error.c_str(), static_cast<std::uint32_t>(blob.size()));
        return false;
    }
    // Only the size is taken over. Room lists, passages and graph stay as the build derived them,
    // so their indexes may lie outside a smaller restored floor; cell_of answers unset for those.
    width_ = map_->width;
    height_ = map_->height;
    cell_count_ = static_cast<std::int32_t>(map_->cells.size());
    floor_size = {static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_),
                  static_cast<std::uint32_t>(cell_count_)};
    map_->Repaint();
    return true;
}

}  // namespace tavrin::stratum
