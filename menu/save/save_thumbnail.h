#pragma once

// Slot thumbnails: the ".bmp" file beside a slot's save file, a screen
// capture carrying a ThumbnailRecord (menu/save/thumbnail_record.h) with the slot,
// a flag and the scenario's message at the time of saving. A thumbnail that
// is missing, damaged or names another slot counts as absent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "menu/save/save_file_ops.h"

class D3DTexture;

// The thumbnail file of a slot: its save file's name with ".bmp".
std::u16string SlotThumbnailPath(std::int32_t slot);

// Saves `texture` (level 0, as BMP) as the slot's thumbnail with `flag` and
// `text` (null: none). 0 saved; 2 failed (no texture, no device texture, the
// image could not be made or written), and the slot's thumbnail file is
// then deleted.
int SaveThumbnail(std::int32_t slot, D3DTexture* texture, bool flag, const char16_t* text,
                  const SaveFileOps& ops = SaveFileOps::System());

// Writes `bmp` (`length` bytes) with a record for `slot`, `flag` and `text`
// (null: empty; cut to 52 characters) inserted at its pixel offset, to
// `path` as a whole (atomic save, no flush). False for an empty path, and,
// with the file deleted, for a BMP of 54 bytes or fewer, a pixel offset
// outside [54, length] or a failed write.
bool WriteThumbnailFile(std::u16string_view path, std::uint32_t slot, const char16_t* text,
                        const std::uint8_t* bmp, std::size_t length, bool flag,
                        const SaveFileOps& ops = SaveFileOps::System());

// The mip levels of thumbnail textures.
inline constexpr std::int32_t kThumbnailMipLevels = 3;

// Loads the slot's thumbnail as a texture. 0 when a texture was made; 1 when
// the slot has no usable thumbnail (no file, a bad record: `text` is then
// empty) or no texture could be made from it (`texture` is then null). The
// flag and the text (CleanThumbnailText) are set whenever the record was
// good. The texture is made with 3 mip levels (D3D_TextureMipLevels, restored
// afterwards): first as X1R5G5B5 when the back buffer has a 16-bit format,
// then as R8G8B8, then in the image's own format; FitThumbnailHeight is
// applied. `code_page` converts version-2 texts (0: the language's).
int LoadThumbnail(std::int32_t slot, unsigned code_page, D3DTexture** texture, bool* flag,
                  std::u16string* text);

// Limits the used height of a thumbnail texture to a 1280x720 screen's
// proportion of its used width: min(height, width * 720 / 1280).
void FitThumbnailHeight(D3DTexture* texture);

// Deletes the slot's thumbnail; true when it is gone or was not there.
bool DeleteSlotThumbnail(std::int32_t slot, const SaveFileOps& ops = SaveFileOps::System());

// Makes the thumbnail at `path`, which belongs to `old_slot`, belong to
// `new_slot` (record and CRC rewritten, the file written back whole with a
// flush). False for an empty path, a file that cannot be read or one of 54
// bytes or fewer; true when there is no file. A file whose record is not a
// good version-3 record of `old_slot`, or whose write fails, is deleted, and
// the result is true: the slot simply has no thumbnail.
bool RetargetThumbnail(std::u16string_view path, std::int32_t new_slot, std::int32_t old_slot,
                       const SaveFileOps& ops = SaveFileOps::System());
