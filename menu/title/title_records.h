#pragma once

// The title screen's data files, as records: item definitions (252 bytes),
// animations (48 bytes), the page table (little-endian i32 per mode) and the
// balloon texts (32 UTF-16 characters per record). Each reader takes the
// whole records of any bytes (a remainder is ignored) and bounds every text
// field to its record; each writer makes the file its reader reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kTitleItemRecordSize = 252;
inline constexpr std::size_t kTitleAnimRecordSize = 48;
inline constexpr std::size_t kTitleNameFieldSize = 32;
inline constexpr std::size_t kTitleBalloonRecordSize = 64;
inline constexpr std::size_t kTitleBalloonChars = 32;
inline constexpr int kTitleCurveCount = 23;

// Image states: normal, hover, pressed.
inline constexpr int kTitleImageCount = 3;

struct TitleItemRecord {
    std::int32_t id = 0;
    std::array<std::string, kTitleImageCount> images;  // "*..." = none
    std::int32_t layer = 0;
    std::int32_t style = 0;  // bit 0 drop shadow, bit 1 highlight pass, bit 2 dimmed normal
    std::int32_t cells_x = 1;
    std::int32_t cells_y = 1;
    std::int32_t max_cells = 1;
    std::int32_t order = 1;  // 1 rows, 2 columns, 3 diagonal, other all at (0, 0)
    std::int32_t cell_width = 0;
    std::int32_t cell_height = 0;
    std::int32_t step_x = 0;
    std::int32_t step_y = 0;
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::array<std::int32_t, kTitleImageCount> source_x{};
    std::array<std::int32_t, kTitleImageCount> source_y{};
    std::string script;  // UTF-8; "*..." = "title"
    std::string label;   // "*..." = none
    std::int32_t left_result = -1;
    std::int32_t right_result = -1;
    std::int32_t gallery_condition = -1;  // -1 always, 1 unseen entries, 2 seen entries
    std::int32_t page_condition = 0;      // 0 every page, n only n, -n all but n

    friend bool operator==(const TitleItemRecord&, const TitleItemRecord&) = default;
};

// Animation types.
enum TitleAnimType : std::int32_t {
    kTitleAnimMove = 1,
    kTitleAnimScale = 2,
    kTitleAnimRotate = 3,
    kTitleAnimColour = 4,
    kTitleAnimNone = 5,
};

struct TitleAnimRecord {
    std::int32_t id = 0;
    std::uint32_t flags = 0;  // bit 0 normal and hover drawing, bit 1 pressed drawing
    float delay = 0.0f;
    float duration = 0.0f;  // 0: finished
    float elapsed = 0.0f;
    std::int32_t type = kTitleAnimNone;
    std::int32_t curve = 1;
    std::int32_t reverse = 0;
    std::array<float, 4> p{};

    friend bool operator==(const TitleAnimRecord&, const TitleAnimRecord&) = default;
};

std::vector<TitleItemRecord> ReadTitleItemRecords(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> WriteTitleItemRecords(const std::vector<TitleItemRecord>& records);
std::vector<TitleAnimRecord> ReadTitleAnimRecords(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> WriteTitleAnimRecords(const std::vector<TitleAnimRecord>& records);
std::vector<std::int32_t> ReadTitlePageRecords(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> WriteTitlePageRecords(const std::vector<std::int32_t>& pages);
std::vector<std::u16string> ReadTitleBalloonRecords(const std::uint8_t* data, std::size_t size);
// Each text cut to 31 characters.
std::vector<std::uint8_t> WriteTitleBalloonRecords(const std::vector<std::u16string>& texts);

// Easing curve `n` (0-22) of u in [0, 1]; a number outside the range is the
// linear curve.
float TitleCurve(std::int32_t n, float u);

// `name` with its first printf-style integer field ("%d", "%03d", "%i",
// "%u", "%x" with flags, width and precision) replaced by `number`; every
// other character, "%" included, stays as it is.
std::u16string FormatTitleFileName(std::u16string_view name, std::int32_t number);
