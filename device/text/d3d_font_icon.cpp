// Inline-icon sheets and the default sheet.

#include <algorithm>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "device/texture/d3d_texture.h"

namespace {

// Manages sheets of inline icons, each an image cut into square cells that are drawn singly by
// index. The constructor derives the grid from the image's size, while SetDefaultUserIcon takes it
// from the caller; both load through LoadIconTexture. The process-wide default sheet changes only
// in place, by moving a temporary record into it with AssignUserIcon, and the functions that set,
// clear and query it hold font_lock meanwhile.
bool DeviceCanMipmap() {
    return g_D3DApplication && (g_D3DApplication->caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP);
}

// Loads an icon image through the texture cache, with three mip levels when
// the device can mipmap; null when it cannot be read.
D3DTexture* LoadIconTexture(const char16_t* imagePath) {
    if (!imagePath || !*imagePath)
        return nullptr;
    // The level count is passed to the loader through a global, so it is restored right after the
    // load and before the result is tested; otherwise a failed load would leave 3 levels set for
    // later textures.
    const std::int32_t levels = D3D_TextureMipLevels;
    if (DeviceCanMipmap())
        D3D_TextureMipLevels = 3;
    D3DTexture* texture = nullptr;
    const HRESULT hr = D3D_LoadTexture(imagePath, &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT);
    D3D_TextureMipLevels = levels;
    if (FAILED(hr))
        return nullptr;
    return texture;
}

// Cells of `cell` pixels across an edge of `edge` pixels; at least 1.
std::uint32_t CellsAlong(std::uint32_t edge, std::uint32_t cell) {
    // An edge of 100 with cells of 32 gives 3, and the last 4 pixels belong to no cell. A cell
    // size of 0 counts as 1, which avoids dividing by 0.
    return std::max<std::uint32_t>(1, edge / std::max<std::uint32_t>(cell, 1));
}

}  // namespace

D3DFont_UserIcon::D3DFont_UserIcon(const char16_t* imagePath, std::uint32_t cellSize)
    : texture(LoadIconTexture(imagePath)), cell_size(cellSize) {
    // A failed load keeps this 1 by 1 grid, and Draw then returns E_FAIL for want of a texture.
    cells_across = 1;
    cells_down = 1;
    if (texture) {
        // The image's own size comes first because a texture can be larger than the picture in it,
        // and padding would be counted as cells.
        const std::uint32_t w =
            texture->image_width ? texture->image_width : texture->texture_width;
        const std::uint32_t h =
            texture->image_height ? texture->image_height : texture->texture_height;
        cells_across = CellsAlong(w, cellSize);
        cells_down = CellsAlong(h, cellSize);
    }
}

D3DFont_UserIcon::~D3DFont_UserIcon() {
    if (texture)
        texture->Release();
}

HRESULT D3DFont_UserIcon::Draw(const RECT& destination, std::uint32_t index,
                               D3DCOLOR colour) const {
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!texture || !device)
        return E_FAIL;
    // Mend: a grid value below 1 (as the signed number a script gave) names
    // no cell; such a sheet draws no icon rather than dividing by 0.
    if (static_cast<std::int32_t>(cells_across) < 1 || static_cast<std::int32_t>(cells_down) < 1 ||
        static_cast<std::int32_t>(cell_size) < 1)
        return E_FAIL;
    // Cells are numbered along each row, then downwards. With 4 across and cells of 16 pixels,
    // index 6 is column 2, row 1, so the source is (32, 16) to (48, 32).
    const std::uint32_t across = cells_across;
    const std::int32_t cell = static_cast<std::int32_t>(cell_size);
    const std::int32_t column = static_cast<std::int32_t>(index % across);
    const std::int32_t row =
        static_cast<std::int32_t>(std::min<std::uint32_t>(index / across, 0xFFFF));
    const RECT source{column * cell, row * cell, (column + 1) * cell, (row + 1) * cell};

    // At a destination width equal to the cell's, texels map one to one and point sampling keeps
    // them sharp; other widths are scaled with linear filtering. Only the width is compared.
    const bool point = destination.right - destination.left == cell;
    const std::uint32_t filter = point ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    const std::uint32_t mip = !point && DeviceCanMipmap() ? D3DTEXF_LINEAR : D3DTEXF_NONE;
    std::uint32_t saved[3] = {};
    const D3DSAMPLERSTATETYPE states[3] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER};
    const std::uint32_t wanted[3] = {filter, filter, mip};
    bool have[3] = {};
    for (int i = 0; i < 3; ++i) {
        // A state that could not be read is not written back later, since its saved value would be
        // just the initial 0.
        have[i] = SUCCEEDED(device->GetSamplerState(0, states[i], &saved[i]));
        device->SetSamplerState(0, states[i], wanted[i]);
    }
    const HRESULT hr = texture->DrawRect(destination, &source, colour, 0.0f);
    for (int i = 0; i < 3; ++i) {
        if (have[i])
            device->SetSamplerState(0, states[i], saved[i]);
    }
    return hr;
}

D3DFont_UserIcon& AssignUserIcon(D3DFont_UserIcon& record) {
    D3DFont_UserIcon& sheet = *FontGlobals().default_icon;
    // Without this test, assigning the sheet to itself would null its texture and release it.
    if (&record == &sheet)
        return sheet;
    // The record's reference moves in before the old one is dropped, so a
    // record holding the sheet's own texture keeps it alive.
    D3DTexture* old = sheet.texture;
    sheet.texture = record.texture;
    sheet.cells_across = record.cells_across;
    sheet.cells_down = record.cells_down;
    sheet.cell_size = record.cell_size;
    // The reference now belongs to the sheet; left here, the record's destructor would release it
    // a second time.
    record.texture = nullptr;
    if (old)
        old->Release();
    return sheet;
}

bool SetDefaultUserIcon(const char16_t* imagePath, std::uint32_t cellsAcross,
                        std::uint32_t cellsDown, std::uint32_t cellSize) {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.font_lock);
    D3DFont_UserIcon record;
    record.texture = LoadIconTexture(imagePath);
    record.cells_across = cellsAcross;
    record.cells_down = cellsDown;
    record.cell_size = cellSize;
    // Read before the assignment, which empties record.texture. A failed load still replaces the
    // previous sheet, and the caller learns of it from the false result.
    const bool loaded = record.texture && record.texture->texture;
    AssignUserIcon(record);
    return loaded;
}

void ClearDefaultUserIcon() {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.font_lock);
    D3DFont_UserIcon record;
    // The sheet takes the new record's values and its former texture is released, but the sheet
    // object itself stays in place.
    AssignUserIcon(record);
}

D3DFontUserIconInfo GetDefaultUserIconInfo() {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.font_lock);
    const D3DFont_UserIcon& sheet = *g.default_icon;
    D3DFontUserIconInfo info;
    if (sheet.texture && sheet.texture->path)
        info.path = *sheet.texture->path;
    info.cells_across = sheet.cells_across;
    info.cells_down = sheet.cells_down;
    info.cell_size = sheet.cell_size;
    return info;
}
