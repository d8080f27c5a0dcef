#pragma once

// The fonts of the grid menus: a font made from a font kind's description
// and owned by a shared pointer that releases it.

#include <cstdint>
#include <memory>

class D3DFont;

namespace menu2 {

struct SFontRequest {
    std::int32_t height = 20;
    std::int32_t kind = 7;           // a GetFontSpec kind
    bool variantA = false;           // bold record
    bool variantB = true;            // antialiased record
    std::int32_t creationValue = 0;  // the cell-cache page size (0: from the height)
    std::uint32_t flags = 0;         // drawing flags added to the record's
};

using SharedFont = std::shared_ptr<D3DFont>;

// The record (B ? 0 : 2) + (A ? 1 : 0) of the kind's description, keeping
// only bit 0x2 of its flags plus the request's flags, at the request's
// height; empty when the font cannot be made (logged). Serialised by a lock
// of its own.
SharedFont CreateSharedFont(const SFontRequest& request);

// The font's line height in pixels: its normalised description's height
// (0 without glyphs).
float FontHeight(const D3DFont* font);

}  // namespace menu2
