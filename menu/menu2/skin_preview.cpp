/*
 * Paints a fixed sample scene on the back buffer: two-colour stripes made by clears, then the
 * skins on top. DrawSkinPreview opens the scene, has ClearStripes lay the ground and calls
 * DrawSkins only when that worked. The order matters, because the frame's panel shows the stripes
 * blurred and the other skins are painted over the frame. Positions and sizes come from
 * SSkinPreviewLayout.
 */
#include "menu/menu2/skin_preview.h"

#include <array>
#include <cstdint>
#include <vector>

#include "device/gfx/gfx.h"
#include "menu/menu2/control_appearances.h"
#include "menu/menu2/frame_appearance.h"
#include "menu/menu2/skin_base.h"
#include "menu/menu2/state_scopes.h"

namespace menu2 {

namespace {

using L = SSkinPreviewLayout;

SPlacement At(float x, float y) {
    SPlacement p;
    p.x = x;
    p.y = y;
    return p;
}

// The stripes: the first colour everywhere, then the second on every other
// column band.
HRESULT ClearStripes(gfx::Device* device) {
    HRESULT hr = device->Clear(0, nullptr, D3DCLEAR_TARGET, L::stripeColours[0], 1.0f, 0);
    if (FAILED(hr))
        return hr;
    std::vector<D3DRECT> bands;
    // With width 320 and stripe 8 the bands start at 8, 24, 40 and so on up to 312, which makes 20
    // rectangles. The columns from 0 up to 8 keep the first colour.
    for (std::int32_t x = L::stripe; x < static_cast<std::int32_t>(L::width); x += 2 * L::stripe)
        bands.push_back(D3DRECT{x, 0, x + L::stripe, static_cast<std::int32_t>(L::height)});
    return device->Clear(static_cast<std::uint32_t>(bands.size()), bands.data(), D3DCLEAR_TARGET,
                         L::stripeColours[1], 1.0f, 0);
}

void DrawSkins(gfx::Device* device) {
    // Held to the end of the function, so the skins start from point filtering and a depth test
    // that passes everything. The texture stage states set below are not part of this block and
    // are not put back.
    const CStateScope2D states(false);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    CStandardFrameAppearance frame(L::frameWidth, L::frameHeight);
    frame.blurredBackground = true;
    frame.Layout();
    frame.changed = false;
    frame.Draw(At(L::frameX, L::frameY));

    // Hit margins of a grid menu's bars: the bar's width, half a texture
    // height beyond each end.
    const std::array<float, 4> margins{0.5f, 1.0f, 0.5f, 1.0f};
    CStandardScrollBarAppearance vertical(0, L::barLength, D3DXVECTOR2(0.0f, 0.0f), margins);
    vertical.page = L::verticalPage;
    vertical.position = L::verticalPosition;
    vertical.Layout();
    vertical.changed = false;
    vertical.Draw(At(L::verticalBarX, L::verticalBarY));
    CStandardScrollBarAppearance horizontal(1, L::barLength, D3DXVECTOR2(0.0f, 0.0f), margins);
    horizontal.page = L::horizontalPage;
    horizontal.position = L::horizontalPosition;
    horizontal.Layout();
    horizontal.changed = false;
    horizontal.Draw(At(L::horizontalBarX, L::horizontalBarY));

    for (std::int32_t direction = 0; direction < 4; ++direction) {
        CStandardButtonAppearance arrow(direction);
        arrow.Draw(At(L::arrowX[direction], L::arrowY[direction]));
    }

    // At time 0 the highlight is at its full strength.
    CStandardCursorAppearance cursor(L::cursorWidth, L::cursorHeight);
    cursor.Layout();
    cursor.changed = false;
    cursor.Draw(At(L::cursorX, L::cursorY));
}

}  // namespace

std::vector<int> MissingSkinPictures() {
    // Stays empty when all six pictures are there; otherwise the indices come out in ascending
    // order.
    std::vector<int> missing;
    for (int k = 0; k < 6; ++k) {
        if (!GetFrameTexture(k))
            missing.push_back(k);
    }
    return missing;
}

HRESULT DrawSkinPreview(gfx::Device* device) {
    HRESULT hr = device->BeginScene();
    if (FAILED(hr))
        return hr;
    hr = ClearStripes(device);
    if (SUCCEEDED(hr))
        DrawSkins(device);
    // A scene that was begun is ended even when a clear failed. The clear's error then wins over
    // the result of EndScene. DrawSkins returns nothing, so its drawing errors do not show in the
    // result.
    const HRESULT ended = device->EndScene();
    return FAILED(hr) ? hr : ended;
}

}  // namespace menu2
