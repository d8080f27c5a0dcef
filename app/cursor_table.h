#pragma once

// The cursor table "mainCursor.dat": a sequence of 360-byte little-endian
// records, one per cursor image (the count is the file size / 360; bytes
// after the last whole record are ignored).
//
//   offset  field
//      0    display name, 32 UTF-16 units (cut at the first NUL)
//     64    image file name, 16 UTF-16 units; "*..." is the system cursor
//     96    cell width, int32
//    100    cell height, int32
//    104    hot spot of shapes 0..15: 16 x {int32 x, int32 y}
//    232    animation of shapes 0..15: 16 x {int32 frame count, uint32 ms}
//
// The image is a sheet of cells: column = shape, row = animation frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kCursorRecordSize = 360;
inline constexpr std::int32_t kCursorShapeCount = 16;

struct CursorHotSpot {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct CursorAnimation {
    std::int32_t frame_count = 0;
    std::uint32_t frame_time_ms = 0;
};

struct CursorRecord {
    std::u16string display_name;  // at most 32 units
    std::u16string image_name;    // at most 16 units
    std::int32_t cell_width = 0;
    std::int32_t cell_height = 0;
    std::array<CursorHotSpot, kCursorShapeCount> hot_spots{};
    std::array<CursorAnimation, kCursorShapeCount> animations{};

    // The image is the system's cursor.
    bool IsSystemCursor() const { return !image_name.empty() && image_name[0] == u'*'; }
};

// The records of a table file's bytes.
std::vector<CursorRecord> ParseCursorTable(std::span<const std::uint8_t> bytes);

// The bytes of `records` as the file holds them (names cut to their fields).
std::vector<std::uint8_t> WriteCursorTable(const std::vector<CursorRecord>& records);

// A shape number within 0..15; any other number is shape 0.
std::int32_t CursorShapeIndex(std::int32_t shape);

// The animation frame of `shape` at `time` seconds: 0 for fewer than two
// frames or a frame time of 0, else whole part of time / frame time modulo
// the frame count.
std::int32_t CursorAnimationFrame(const CursorRecord& record, std::int32_t shape, double time);
