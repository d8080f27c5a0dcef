/*
 * Converts between the bytes of the cursor table and CursorRecord values, and picks the shape
 * index and animation frame that the cursor code uses to find a cell. Reading and writing go
 * through the same offsets, so both directions change together when the layout does. Values are
 * taken as they stand: sizes and frame counts are not checked while parsing, and the code that
 * uses them has to cope with negative or zero ones.
 */
#include "app/cursor_table.h"

#include <cmath>

namespace {

constexpr std::size_t kDisplayNameUnits = 32;
constexpr std::size_t kImageNameUnits = 16;
// The offsets follow from the field sizes: 32 units take 64 bytes, 16 more end at 96, two sizes
// end at 104, and 16 shapes of 8 bytes end at 232 and then at 360, the record size.
constexpr std::size_t kImageNameOffset = 64;
constexpr std::size_t kCellOffset = 96;
constexpr std::size_t kHotSpotOffset = 104;
constexpr std::size_t kAnimationOffset = 232;

std::uint32_t U32(const std::uint8_t* p) {
    // Each byte is widened before its shift, so the top byte never reaches the sign bit of an int.
    // Reading by bytes also needs no alignment and does not depend on the machine's byte order.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t I32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(U32(p));
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A name field: its units up to the first NUL, never past the field.
std::u16string Name(const std::uint8_t* p, std::size_t units) {
    std::u16string name;
    for (std::size_t i = 0; i < units; ++i) {
        const auto c = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
        if (c == 0)
            break;
        name.push_back(c);
    }
    return name;
}

// No terminator is written, so a short name relies on the zeros WriteCursorTable fills the buffer
// with. A name that fills its field has no NUL at all, which Name accepts.
void PutName(std::uint8_t* p, const std::u16string& name, std::size_t units) {
    for (std::size_t i = 0; i < units && i < name.size(); ++i) {
        p[2 * i] = static_cast<std::uint8_t>(name[i] & 0xFF);
        p[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
    }
}

}  // namespace

std::vector<CursorRecord> ParseCursorTable(std::span<const std::uint8_t> bytes) {
    std::vector<CursorRecord> records;
    // The division drops a partial record: 800 bytes give 2 records, and the last 80 bytes are not
    // read.
    const std::size_t count = bytes.size() / kCursorRecordSize;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = bytes.data() + i * kCursorRecordSize;
        CursorRecord record;
        record.display_name = Name(r, kDisplayNameUnits);
        record.image_name = Name(r + kImageNameOffset, kImageNameUnits);
        record.cell_width = I32(r + kCellOffset);
        record.cell_height = I32(r + kCellOffset + 4);
        for (std::int32_t s = 0; s < kCursorShapeCount; ++s) {
            // Each shape takes 8 bytes, so shape 3 has its hot spot at offset 128 and its
            // animation at 256.
            const std::uint8_t* hot = r + kHotSpotOffset + 8 * s;
            record.hot_spots[s] = CursorHotSpot{I32(hot), I32(hot + 4)};
            const std::uint8_t* anim = r + kAnimationOffset + 8 * s;
            record.animations[s] = CursorAnimation{I32(anim), U32(anim + 4)};
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<std::uint8_t> WriteCursorTable(const std::vector<CursorRecord>& records) {
    std::vector<std::uint8_t> bytes(records.size() * kCursorRecordSize, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CursorRecord& record = records[i];
        std::uint8_t* r = bytes.data() + i * kCursorRecordSize;
        PutName(r, record.display_name, kDisplayNameUnits);
        PutName(r + kImageNameOffset, record.image_name, kImageNameUnits);
        PutU32(r + kCellOffset, static_cast<std::uint32_t>(record.cell_width));
        PutU32(r + kCellOffset + 4, static_cast<std::uint32_t>(record.cell_height));
        for (std::int32_t s = 0; s < kCursorShapeCount; ++s) {
            std::uint8_t* hot = r + kHotSpotOffset + 8 * s;
            PutU32(hot, static_cast<std::uint32_t>(record.hot_spots[s].x));
            PutU32(hot + 4, static_cast<std::uint32_t>(record.hot_spots[s].y));
            std::uint8_t* anim = r + kAnimationOffset + 8 * s;
            PutU32(anim, static_cast<std::uint32_t>(record.animations[s].frame_count));
            PutU32(anim + 4, record.animations[s].frame_time_ms);
        }
    }
    return bytes;
}

std::int32_t CursorShapeIndex(std::int32_t shape) {
    return shape >= 0 && shape < kCursorShapeCount ? shape : 0;
}

std::int32_t CursorAnimationFrame(const CursorRecord& record, std::int32_t shape, double time) {
    const CursorAnimation& a = record.animations[CursorShapeIndex(shape)];
    // A frame time of 0 would divide by zero: such a shape does not animate.
    if (a.frame_count < 2 || a.frame_time_ms == 0 || !(time >= 0.0))
        return 0;
    // With 4 frames of 100 ms, 0.65 s gives 6 whole frames and 6 % 4 = frame 2.
    const double frames = std::floor(time / (a.frame_time_ms / 1000.0));
    // The bound keeps the cast to an integer defined for very large or infinite times, which show
    // frame 0.
    if (!(frames < 2147483647.0))
        return 0;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(frames) % a.frame_count);
}
