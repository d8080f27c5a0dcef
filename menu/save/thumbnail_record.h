#pragma once

// The record inside a slot's thumbnail file: a BMP image with a 132-byte
// ThumbnailRecord inserted between its headers and its pixel data.
//
// ThumbnailRecord, little-endian:
//   0x00  "PXSS"
//   0x04  u32 length 132
//   0x08  u32 version 3 (version 2, with a narrow ANSI text, is still read)
//   0x0C  u32 slot (0-110)
//   0x10  u32 flags: bit 0 the saver's flag
//   0x14  UTF-16 text[54]: at most 52 characters, then zeros
//   0x80  u32 CRC-32 of bytes 0x00-0x7F (Crc32Of128)
//
// The writer puts the record at the BMP's pixel offset P (u32 at 10) and
// stores P + 132 there; the file-size field (u32 at 2) becomes the whole
// file's size. Reading gives the image back with both fields lowered.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t kThumbnailRecordSize = 132;
inline constexpr std::uint32_t kThumbnailRecordVersion = 3;
inline constexpr std::uint32_t kThumbnailRecordV2Version = 2;
inline constexpr std::size_t kThumbnailTextUnits = 54;
inline constexpr std::size_t kThumbnailTextWritten = 52;  // the writer's cut
// A BMP's file and info headers; a thumbnail file must be longer.
inline constexpr std::size_t kBmpHeadSize = 54;

struct ThumbnailRecord {
    std::uint32_t version = kThumbnailRecordVersion;  // as stored: 3 or 2
    std::uint32_t slot = 0;
    std::uint32_t flags = 0;
    std::u16string text;  // at most 53 units

    bool operator==(const ThumbnailRecord&) const = default;
};

// The 132 record bytes of a version-3 record: the text cut to 52 characters,
// the CRC over the first 128 bytes.
std::array<std::uint8_t, kThumbnailRecordSize> MakeThumbnailRecord(std::uint32_t slot,
                                                                   std::uint32_t flags,
                                                                   std::u16string_view text);

// A thumbnail file found in a file's bytes: the record, where it sits and the
// BMP without it.
struct ThumbnailFile {
    ThumbnailRecord record;
    std::size_t record_offset = 0;
    std::vector<std::uint8_t> bmp;
};

// Why a thumbnail file is not usable; kNone when it is.
enum class ThumbnailProblem {
    kNone,
    kTooShort,    // 54 bytes or fewer
    kBadPlace,    // the record or the pixel offset lies outside the file
    kBadMagic,    // not "PXSS", or a length other than 132
    kBadVersion,  // neither 3 nor 2
    kBadCrc,
    kWrongSlot,
};
const char* ThumbnailProblemText(ThumbnailProblem problem);

// Locates and checks the record of a thumbnail file. The record sits at
// 14 + biSize + the palette (4 x 2^biBitCount entries' bytes when biBitCount
// is at most 8); it must end inside the file and right at the stored pixel
// offset P, with P inside the file. `slot` (when given) must match. A
// version-2 record's narrow text is converted from `code_page` (0: the
// current language's); a text that needs 54 characters or more, or does not
// convert, reads as empty. On success `out` (may be
// null) gets the record, its offset and the BMP rebuilt without it (the
// pixel offset lowered by 132).
ThumbnailProblem ReadThumbnailFile(std::span<const std::uint8_t> file,
                                   std::optional<std::uint32_t> slot, unsigned code_page,
                                   ThumbnailFile* out);

// The BMP with `record` inserted at its pixel offset P, which becomes
// P + 132. nullopt when the BMP is 54 bytes or shorter or P lies outside
// [54, BMP length].
std::optional<std::vector<std::uint8_t>> InsertThumbnailRecord(
    std::span<const std::uint8_t> bmp, std::span<const std::uint8_t, kThumbnailRecordSize> record);

// Rewrites the record at `record_offset` of a thumbnail file for another
// slot, with its CRC made again.
void RetargetThumbnailRecord(std::span<std::uint8_t> file, std::size_t record_offset,
                             std::uint32_t slot);

// The text as the save list shows it: ruby groups "{base/reading}" become
// their base text, tags "[...]" go, CR and LF go (in that order).
std::u16string CleanThumbnailText(std::u16string_view text);
