#pragma once

// Where one text segment's glyph comes from and how far it moves the pen:
// the rules that drawing and measuring share.

#include <cstdint>

#include "device/text/d3d_font.h"

struct D3DFontSegmentPlan {
    enum class Source { none, ascii, cache };
    Source source = Source::none;
    const RECT* ascii_rect = nullptr;  // for Source::ascii
    // The advance, unscaled; replaced by the cell's advance when
    // `cell_advance` is set (the glyph comes from the cell cache).
    float advance = 0.0f;
    bool cell_advance = false;
};

// A segment is narrow when it is one UTF-16 unit not above 128, printable
// when it is one unit from 0x20 to 0x7E.
D3DFontSegmentPlan PlanFontSegment(const D3DFont::SSharedObject& shared, const char16_t* text,
                                   std::uint32_t length);
