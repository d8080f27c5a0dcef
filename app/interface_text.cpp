/*
 * Makes a font on demand, sets the device states its glyphs are blended with, and draws a string
 * with it. The caller owns the font slot and passes it in, so each user keeps a font of its own.
 * The drawing function makes no state calls itself, so the states are set before it is called.
 */
#include "app/interface_text.h"

#include <utility>

#include "base/text/font_descriptions.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"

D3DFont* InterfaceFont(Ref<D3DFont>& slot, std::size_t record, std::int32_t height) {
    // A filled slot is returned as it is: `record` and `height` count only for the call that makes
    // the font.
    if (slot)
        return slot.get();
    const FontSet* set = GetInterfaceFontSpec();
    if (!set || record >= set->size())
        return nullptr;
    // The record is copied, so the new height does not alter the font set that other callers read.
    FontSpec spec = (*set)[record];
    spec.logfont.lfHeight = height;
    slot = D3D_MakeFont(spec);
    return slot.get();
}

void SetInterfaceTextStates(gfx::Device* device) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void DrawInterfaceText(D3DFont* font, std::int32_t x, std::int32_t y, const std::u16string& text,
                       D3DCOLOR colour) {
    // Draw receives this field by address, so it is set for each string; otherwise the value left
    // from an earlier string would be passed in.
    font->pending_colour = colour;
    D3DFont::Draw(font->shared.get(), x, y, nullptr, 0, text.data(), text.data() + text.size(),
                  &font->scale, font->flags, colour, &font->pending_colour, &font->current_colour,
                  &font->user_icon);
}
