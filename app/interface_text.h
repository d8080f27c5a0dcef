#pragma once

// Plain text the shell draws over the game (the main menu, the frame
// overlay): a font made once from the interface font set, the blending of
// its glyphs and the drawing of one line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ref.h"
#include "device/gfx/d3d_constants.h"

class D3DFont;
namespace gfx {
class Device;
}

// The font in `slot`, made on first use from record `record` of the
// interface font set at `height` pixels; null without a font set or when the
// font cannot be made (tried again next time).
D3DFont* InterfaceFont(Ref<D3DFont>& slot, std::size_t record, std::int32_t height);

// Alpha blending with the glyph texture modulated by the vertex colour.
void SetInterfaceTextStates(gfx::Device* device);

// One line of `text` at (x, y) in `colour`.
void DrawInterfaceText(D3DFont* font, std::int32_t x, std::int32_t y, const std::u16string& text,
                       D3DCOLOR colour);
