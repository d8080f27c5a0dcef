/*
 * Writes, reads, deletes and reassigns the slots' thumbnails, BMP files with an inserted record
 * that ties each to its slot. SaveThumbnail encodes a texture in memory and hands it to
 * WriteThumbnailFile, which adds the record and writes the file. LoadThumbnail checks the record
 * against the slot before it makes a texture, which is why a file copied to another slot has to
 * pass through RetargetThumbnail.
 */
#include "menu/save/save_thumbnail.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/files/file_access.h"
#include "base/log.h"
#include "base/store/save_file.h"
#include "device/gfx/d3d_application.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/d3dx_texture.h"
#include "menu/save/save_format.h"
#include "menu/save/thumbnail_record.h"

namespace {

// Only a view: the buffer must outlive the span.
std::span<const std::uint8_t> BytesOf(const platform::local_buffer& buffer) {
    return {reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()};
}

bool IsSixteenBitFormat(D3DFORMAT format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// Sets the file textures' mip levels for as long as it lives.
class MipLevelsScope {
public:
    explicit MipLevelsScope(std::int32_t levels) : saved_(D3D_TextureMipLevels) {
        // The setting is global, so the destructor puts the old value back on each way out of the
        // scope, the return from inside LoadThumbnail's loop included.
        D3D_TextureMipLevels = levels;
    }
    ~MipLevelsScope() { D3D_TextureMipLevels = saved_; }
    // A copy would restore the saved value a second time, at the wrong moment.
    MipLevelsScope(const MipLevelsScope&) = delete;
    MipLevelsScope& operator=(const MipLevelsScope&) = delete;

private:
    std::int32_t saved_;
};

}  // namespace

std::u16string SlotThumbnailPath(std::int32_t slot) {
    return SlotFilePath(SlotFileNumber(slot), u".bmp");
}

int SaveThumbnail(std::int32_t slot, D3DTexture* texture, bool flag, const char16_t* text,
                  const SaveFileOps& ops) {
    if (!IsSaveSlot(slot))
        return 2;
    const std::u16string path = SlotThumbnailPath(slot);
    ops.ResetAttributes(path);
    // Without a picture the former thumbnail is deleted, as it would otherwise stay beside a save
    // it does not belong to. The failures below do the same.
    if (!texture || !texture->texture) {
        DeleteFileRetry(path, ops);
        return 2;
    }
    std::vector<std::uint8_t> bmp;
    if (FAILED(D3DXSaveTextureToFileInMemory(&bmp, D3DXIFF_BMP, texture->texture, nullptr))) {
        DeleteFileRetry(path, ops);
        return 2;
    }
    return WriteThumbnailFile(path, static_cast<std::uint32_t>(slot), text, bmp.data(), bmp.size(),
                              flag, ops)
               ? 0
               : 2;
}

bool WriteThumbnailFile(std::u16string_view path, std::uint32_t slot, const char16_t* text,
                        const std::uint8_t* bmp, std::size_t length, bool flag,
                        const SaveFileOps& ops) {
    if (path.empty())
        return false;
    // An image no longer than the BMP head has no pixels to show.
    if (!bmp || length <= kBmpHeadSize) {
        DeleteFileRetry(path, ops);
        return false;
    }
    // The flag is stored as bit 0, the bit LoadThumbnail tests; a null text is stored as an empty
    // one.
    const auto record =
        MakeThumbnailRecord(slot, flag ? 1u : 0u, text ? std::u16string_view(text) : u"");
    // The pixel offset is the caller's: it must lie inside the image.
    const std::optional<std::vector<std::uint8_t>> file =
        InsertThumbnailRecord({bmp, length}, record);
    // The order matters: the file is used only when the record could be inserted, and its size
    // must fit the 32-bit length that SaveBuffer is given.
    if (!file || file->size() > 0xFFFFFFFFu ||
        SaveBuffer(path, file->data(), static_cast<std::uint32_t>(file->size()), false) != 1) {
        if (!file)
            LogPrintf("%s:%s: error. %s", "saveload", "WriteThumbnailFile", "Bad pixel offset.");
        DeleteFileRetry(path, ops);
        return false;
    }
    return true;
}

// Returns 0 only when a texture was made. A call with a null `texture` returns 1 even though the
// flag and text were read. On an early failure the texture and text are emptied, but `flag` keeps
// the caller's value.
int LoadThumbnail(std::int32_t slot, unsigned code_page, D3DTexture** texture, bool* flag,
                  std::u16string* text) {
    if (texture)
        *texture = nullptr;
    if (text)
        text->clear();
    if (!IsSaveSlot(slot))
        return 1;
    const std::u16string path = SlotThumbnailPath(slot);
    if (path.empty() || !FileExists(path.c_str(), nullptr, nullptr))
        return 1;
    const platform::local_buffer file = LoadLocalizedFileOwned(path.c_str());
    if (!file)
        return 1;
    ThumbnailFile found;
    const ThumbnailProblem problem =
        ReadThumbnailFile(BytesOf(file), static_cast<std::uint32_t>(slot), code_page, &found);
    if (problem != ThumbnailProblem::kNone) {
        LogPrintf("%s:%s: error. Slot %d: %s.", "saveload", "LoadThumbnail", slot,
                  ThumbnailProblemText(problem));
        return 1;
    }
    if (flag)
        *flag = (found.record.flags & 1) != 0;
    if (text)
        *text = CleanThumbnailText(found.record.text);
    if (!texture)
        return 1;

    std::vector<D3DFORMAT> formats;
    // The formats are tried in order until one works. A 16-bit back buffer such as R5G6B5 gives
    // three tries, starting with X1R5G5B5; any other, or no application object, gives two.
    // D3DFMT_UNKNOWN comes last and leaves the choice to D3DX.
    if (g_D3DApplication &&
        IsSixteenBitFormat(g_D3DApplication->present_parameters.BackBufferFormat))
        formats.push_back(D3DFMT_X1R5G5B5);
    formats.push_back(D3DFMT_R8G8B8);
    formats.push_back(D3DFMT_UNKNOWN);
    const MipLevelsScope levels(kThumbnailMipLevels);
    for (D3DFORMAT format : formats) {
        D3DTexture* made = nullptr;
        if (SUCCEEDED(D3D_CreateTextureFromMemory(
                found.bmp.data(), static_cast<std::uint32_t>(found.bmp.size()), &made, format)) &&
            made) {
            FitThumbnailHeight(made);
            *texture = made;
            return 0;
        }
    }
    return 1;
}

void FitThumbnailHeight(D3DTexture* texture) {
    if (!texture)
        return;
    // Limits the used height to 16:9 of the used width and does not raise it: a width of 256
    // allows 256 * 720 / 1280 = 144, so a height of 256 becomes 144 while 100 stays. The 64-bit
    // product cannot overflow.
    const std::uint64_t fitted = std::uint64_t{texture->used_width} * 720 / 1280;
    texture->used_height =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(texture->used_height, fitted));
}

bool DeleteSlotThumbnail(std::int32_t slot, const SaveFileOps& ops) {
    return DeleteFileRetry(SlotThumbnailPath(slot), ops) == 0;
}

bool RetargetThumbnail(std::u16string_view path, std::int32_t new_slot, std::int32_t old_slot,
                       const SaveFileOps& ops) {
    if (path.empty())
        return false;
    // A slot without a thumbnail is no failure, so a copy or exchange goes on.
    if (!ops.Exists(path))
        return true;
    const std::u16string name(path);
    platform::local_buffer file = LoadLocalizedFileOwned(name.c_str());
    // False makes this a failed step of SlotTransaction, which then rolls back.
    if (!file || file.size() <= kBmpHeadSize)
        return false;
    std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(file.data()), file.size());
    ThumbnailFile found;
    const ThumbnailProblem problem =
        ReadThumbnailFile(bytes, static_cast<std::uint32_t>(old_slot), 0, &found);
    // The record must belong to the old slot and have the current version, because it is patched
    // in place; the file keeps its length. A record of another version is dropped below, and so is
    // a file that cannot be written back.
    if (problem == ThumbnailProblem::kNone && found.record.version == kThumbnailRecordVersion) {
        RetargetThumbnailRecord(bytes, found.record_offset, static_cast<std::uint32_t>(new_slot));
        if (SaveBuffer(path, bytes.data(), static_cast<std::uint32_t>(bytes.size()), true) == 1)
            return true;
    }
    // A foreign or damaged thumbnail is not carried to another slot.
    ops.ResetAttributes(path);
    DeleteFileRetry(path, ops);
    // True, so that a dropped thumbnail does not count as a failed step; the caller may find no
    // file at `path` afterwards.
    return true;
}
