// The layout blob: written from a layout map, read back over a built floor,
// and refused whole when it does not hold one consistent layout.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/floor/create_rogue_map.h"
#include "field/floor/layout_blob.h"
#include "field/floor/layout_tables.h"
#include "kit_floor_util.h"
#include "rogue_test_util.h"
#include "support/log_capture.h"
#include "tlib/fld_record.h"

namespace {

using floor_testing::kit_floor;
using Bytes = std::vector<std::uint8_t>;

// The open room of 5 x 3 cells: 9 x 8 = 72 cells, one block, one room each
// way. Its blob: head 16, block 60, room count 4 and room 16 (at 76), size
// 12 (at 96), cells 72 x 25 (at 108), room count 4 and room 16 (at 1908):
// 1928 bytes.
constexpr std::size_t kBlockRoomsAt = 76;
// Each offset is the one before plus the size of the part between. They hold only for one block
// and one room in each list, so another size in open_room, or a list of another length, moves
// everything behind it.
constexpr std::size_t kSizeAt = 96;
constexpr std::size_t kCellsAt = 108;
constexpr std::size_t kCellRoomsAt = 1908;
constexpr std::size_t kBlobSize = 1928;

// The margins add 4 to the width and 5 to the height, giving 9 x 8. Cell 20 is (2, 2), the first
// cell of the room, since 2 * 9 + 2 = 20. Its flags make one cell differ from its neighbours, so a
// shifted or dropped cell shows up.
ROGUE::CRogueMap open_room() {
    ROGUE::CRogueMap map;
    tavrin::stratum::make_open_room(map, 5, 3);
    map.cells[20].set_flags(5);
    return map;
}

// Overwrites four bytes in place and does no bounds check: the blob must already reach at + 4.
void put(Bytes& blob, std::size_t at, std::int32_t value) {
    tavrin::fld::store_i32(blob.data() + at, value);
}

// The search resumes one character after each hit, so every occurrence counts. The refusal test
// needs the number, because a message logged twice would be wrong too.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(LayoutBlob, HoldsTheWholeMapInItsFixedLayout) {
    const Bytes blob = tavrin::stratum::write_layout_blob(open_room());
    ASSERT_EQ(blob.size(), kBlobSize);
    EXPECT_EQ(tavrin::fld::load_i32(blob.data()), 1);
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + 12), 1);  // blocks
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + 16), ROGUE::SBlock::room_block);
    // The word 28 bytes into the only block.
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + 16 + 28), -1);  // a tip
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + kBlockRoomsAt), 1);
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + kSizeAt), 9);
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + kSizeAt + 4), 8);
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + kSizeAt + 8), 72);
    // Cell 20 starts 20 * 25 = 500 bytes into the cells, and byte 13 of a record holds the flags.
    EXPECT_EQ(blob[kCellsAt + 20 * 25 + 13], 5);  // flags
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + kCellRoomsAt), 1);
    // The count takes 4 bytes and the rectangle's four words follow, so offset 16 is the last
    // word, the height.
    EXPECT_EQ(tavrin::fld::load_i32(blob.data() + kCellRoomsAt + 16), 8);  // h
}

TEST(LayoutRestore, ARestoredLayoutKeepsSeventeenBytesOfEachCellAndZeroesTheRest) {
    const ROGUE::CRogueMap source = open_room();
    Bytes blob = tavrin::stratum::write_layout_blob(source);
    put(blob, 0, 0x5A5A5A5A);  // the leading word is not read
    // Byte 16 gets a value that must survive and bytes 17 to 24 get filler that must not, so the
    // test finds the exact border between the kept and the zeroed bytes.
    for (std::size_t i = 0; i < 72; ++i) {
        std::uint8_t* cell = blob.data() + kCellsAt + 25 * i;
        cell[16] = 0x7F;
        std::memset(cell + 17, 0xAB, 8);
    }
    // A floor of another size, 10 x 4, is built first, so every size checked below must come from
    // the blob.
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kTwoRooms));
    // Building the floor may already have written radar lines; only those after this mark belong
    // to the restore, and they must be a single repaint.
    const std::size_t before = kit.recorder.lines.size();
    ASSERT_TRUE(kit.floor.restore_layout(blob));
    EXPECT_EQ(kit.radar(before), "radar repaint\n");

    const tavrin::stratum::implement_t& floor = kit.impl();
    const ROGUE::CRogueMap& map = floor.layout_map();
    EXPECT_EQ(map.blocks_across, 1);
    EXPECT_EQ(map.block_rooms, source.block_rooms);
    EXPECT_EQ(map.cell_rooms, source.cell_rooms);
    ASSERT_EQ(map.cells.size(), 72u);
    for (std::size_t i = 0; i < 72; ++i) {
        // Only 16 bytes are compared with the source, because byte 16 was changed in the blob and
        // is checked by itself.
        EXPECT_EQ(std::memcmp(map.cells[i].bytes, source.cells[i].bytes, 16), 0) << i;
        EXPECT_EQ(map.cells[i].bytes[16], 0x7F) << i;
        for (std::size_t b = 17; b < 25; ++b) {
            ASSERT_EQ(map.cells[i].bytes[b], 0) << i << " byte " << b;
        }
    }
    EXPECT_EQ(map.cells[20].flags(), 5);
    EXPECT_EQ(floor.width(), 9);
    EXPECT_EQ(floor.height(), 8);
    EXPECT_EQ(floor.cell_count(), 72);
    // The process-wide size has to follow the restored floor, since index and position lookups
    // read it rather than the floor object. The kit puts the old value back when it goes.
    EXPECT_EQ(tavrin::stratum::floor_size.width, 9u);
    EXPECT_EQ(tavrin::stratum::floor_size.height, 8u);
    EXPECT_EQ(tavrin::stratum::floor_size.cell_count, 72u);
}

TEST(LayoutRestore, AGeneratedFloorComesBackByteForByte) {
    floor_testing::scoped_global_state keep;
    ROGUE::CRogueMap generated;
    CreateRogueMap(generated, 0, {4, 3, 2, 1});
    // Flags are set after generating, so the round trip also covers state that a cell gains later.
    generated.cells[3].set_flags(7);
    const Bytes blob = tavrin::stratum::write_layout_blob(generated);
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kDeadEnd));
    ASSERT_TRUE(kit.floor.restore_layout(blob));
    // Writing the restored map again compares every field at once. The restore zeroes bytes 17 to
    // 24 of each cell, so equality also needs them to be zero in the generated map.
    EXPECT_EQ(tavrin::stratum::write_layout_blob(kit.impl().layout_map()), blob);
    EXPECT_EQ(kit.impl().width(), generated.width);
}

TEST(LayoutRestore, ACountOfZeroOrLessIsAnEmptyList) {
    Bytes blob = tavrin::stratum::write_layout_blob(open_room());
    // The rooms in blocks taken out, their count -3.
    blob.erase(blob.begin() + kBlockRoomsAt + 4, blob.begin() + kBlockRoomsAt + 20);
    // With the 16-byte room gone, the size now starts at 80, straight after this count, and
    // kSizeAt no longer applies to this blob.
    put(blob, kBlockRoomsAt, -3);
    kit_floor kit;
    ASSERT_TRUE(kit.build(floor_testing::kTwoRooms));
    ASSERT_TRUE(kit.floor.restore_layout(blob));
    EXPECT_TRUE(kit.impl().layout_map().block_rooms.empty());
    // The list behind the cells is still read correctly, which shows that a negative count uses up
    // its own four bytes and nothing more.
    EXPECT_EQ(kit.impl().layout_map().cell_rooms.size(), 1u);
}

// A blob that is refused changes nothing and says so once.
TEST(LayoutRestore, ABlobThatDoesNotHoldOneLayoutIsRefusedWhole) {
    const Bytes valid = tavrin::stratum::write_layout_blob(open_room());
    // A prefix of the valid blob. The cases end inside each part and also exactly between parts,
    // where a missing count or size has to be noticed.
    const auto cut = [&valid](std::size_t size) {
        return Bytes(valid.begin(), valid.begin() + size);
    };
    // Changes several words together, so that a case can break one rule while the others still
    // hold. W = 0 comes with C = 0, and H = -8 with C = 9 * -8 = -72, so the product check alone
    // would let both pass. Likewise -1 * -1 = 1 matches the one block, and 2^15 * 2^15 matches a
    // count of 2^30.
    const auto patched =
        [&valid](std::initializer_list<std::pair<std::size_t, std::int32_t>> words) {
            Bytes blob = valid;
            for (const auto& [at, value] : words) {
                put(blob, at, value);
            }
            return blob;
        };
    const struct {
        const char* what;
        Bytes blob;
    } cases[] = {
        {"empty", {}},
        {"cut in the head", cut(10)},
        {"cut in the blocks", cut(16 + 30)},
        {"cut in the rooms in blocks", cut(kBlockRoomsAt + 4 + 8)},
        {"cut before the size", cut(kSizeAt)},
        {"cut in the size", cut(kSizeAt + 6)},
        {"cut in the cells", cut(kCellsAt + 25 * 10 + 3)},
        {"cut before the rooms in cells", cut(kCellRoomsAt)},
        {"cut in the rooms in cells", cut(kBlobSize - 5)},
        {"C is not W x H", patched({{kSizeAt + 8, 71}})},
        {"W = 0", patched({{kSizeAt, 0}, {kSizeAt + 8, 0}})},
        {"H < 0", patched({{kSizeAt + 4, -8}, {kSizeAt + 8, -72}})},
        {"B = 2^30", patched({{12, 1 << 30}})},
        {"a block grid of 2^30", patched({{4, 1 << 15}, {8, 1 << 15}, {12, 1 << 30}})},
        {"negative columns", patched({{4, -1}, {8, -1}})},
        {"R = 2^30", patched({{kBlockRoomsAt, 1 << 30}})},
        {"Q = 2", patched({{kCellRoomsAt, 2}})},
        {"W past the largest floor",
         patched({{kSizeAt, 40000}, {kSizeAt + 4, 1}, {kSizeAt + 8, 40000}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own floor, so that a change left by one refusal could not hide in the
        // next.
        kit_floor kit;
        ASSERT_TRUE(kit.build(floor_testing::kTwoRooms));
        // The current layout is kept as a blob, so one comparison after the refusal covers blocks,
        // rooms and cells together.
        const Bytes before = tavrin::stratum::write_layout_blob(kit.impl().layout_map());
        const std::size_t lines = kit.recorder.lines.size();
        testing_support::log_capture log;
        EXPECT_FALSE(kit.floor.restore_layout(c.blob));
        EXPECT_EQ(tavrin::stratum::write_layout_blob(kit.impl().layout_map()), before);
        EXPECT_EQ(kit.impl().width(), 10);
        // The kit's floor is 10 x 4 = 40 cells; the floor object and the process-wide size must
        // both still say so.
        EXPECT_EQ(kit.impl().cell_count(), 40);
        EXPECT_EQ(tavrin::stratum::floor_size.cell_count, 40u);
        EXPECT_EQ(kit.recorder.lines.size(), lines);  // nothing repainted
        EXPECT_EQ(count_of(log.text(), "error: restore_layout: "), 1u) << log.text();
    }
}

}  // namespace
