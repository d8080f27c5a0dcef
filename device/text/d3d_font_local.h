#pragma once

// What the font sources share among themselves: the process-wide font state,
// the rasteriser's font cache, the per-call drawing state and small helpers.
// Not for other folders.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/lock.h"
#include "device/text/d3d_font.h"

namespace platform {
class raster_font;
}

// The rasteriser's font for one description, with what the glyph code reads
// of its text metrics.
struct D3DFontGdiFont {
    LOGFONTW logfont{};
    std::shared_ptr<platform::raster_font> font;
    std::int32_t baseline = 0;  // descent - height / 8 - internal leading
    std::int32_t widest = 0;    // the widest character
    double last_use = 0.0;
};

// A rotation tag's effect on the glyphs after it.
struct D3DFontTransform {
    float angle = 0.0f;  // radians
    float x = 0.0f;      // pixels
    float y = 0.0f;

    bool Empty() const { return angle == 0.0f && x == 0.0f && y == 0.0f; }
};

// One call of D3DFont::Draw (or of the measuring walk).
struct D3DFontDrawState {
    D3DFont::SSharedObject* shared = nullptr;
    float start_x = 0.0f;
    float pen_x = 0.0f;
    float pen_y = 0.0f;
    const D3DXVECTOR2* offsets = nullptr;
    std::uint32_t offset_count = 0;
    D3DXVECTOR2 scale{1.0f, 1.0f};
    std::uint32_t flags = 0;
    D3DCOLOR base_colour = 0;
    D3DCOLOR colour = 0;
    D3DCOLOR* current_colour = nullptr;  // the caller's, may be null
    D3DCOLOR icon_colour = 0;
    RECT clip{};
    D3DFontTransform transform;
    const D3DFontUserIconPtr* icons = nullptr;
    HRESULT last_result = S_OK;  // of the last drawn segment
};

// The process-wide font state. Built on first use, after the texture
// registry, so that it is torn down before it.
struct D3DFontGlobals {
    D3DFontGlobals();
    ~D3DFontGlobals();

    CCriticalSection font_lock{"D3D_FontLock"};
    std::vector<D3DFont*> fonts;
    std::vector<std::weak_ptr<D3DFont::SSharedObject>> shared_objects;
    D3DFontUserIconPtr default_icon;

    // Rasteriser state, under gdiplus_lock (the user-interface thread uses it).
    CCriticalSection gdiplus_lock{"GDI+ lock"};
    bool gdiplus_started = false;
    std::vector<D3DFontGdiFont> gdi_fonts;
    std::unique_ptr<platform::glyph_bitmap> glyph_bitmap;
    struct OutlineEntry {
        bool used = false;
        LOGFONTW logfont{};
        std::uint8_t pitch_and_family = 0;
    };
    OutlineEntry outline[2];
    int outline_next = 0;
    // Fixed advances by description (fonts whose widest and average widths
    // differ by at most 1).
    std::vector<std::pair<LOGFONTW, std::int32_t>> fixed_advances;
};

D3DFontGlobals& FontGlobals();

// The description comparison of font sharing and of the caches: face names
// exactly (case-sensitive), then the first 24 bytes (height through
// character set); precision, quality and pitch-and-family are not compared.
bool SameLogFont(const LOGFONTW& a, const LOGFONTW& b);

// D3D_CreateFont's normalisation: bits 0-2 of the flags stay with the
// description, bits 3 and up go to `drawingFlags`; the height becomes its
// absolute value (times the scale when above 0, truncated), a width of 0
// half the height (at least 1), any quality but NONANTIALIASED_QUALITY
// ANTIALIASED_QUALITY; flag bit 2 is replaced by bit 1 when the font has
// variable pitch.
FontSpec NormalizeFontDescription(const FontSpec& description, std::uint32_t* drawingFlags);
// The cell-cache page size for a normalised description when none is given.
std::uint32_t ChooseFontTextureSize(const FontSpec& description);
// 0 for linear coverage, else the gamma exponent times 100.
std::uint32_t FontGammaPercent(const LOGFONTW& logfont);

// Builds a new shared object's pages for a cell-cache page of `textureSize`
// pixels: the ASCII page (failures leave it out), the ASCII table, the cell
// cache and its cells. A failure of the cell-cache textures or of the
// rasteriser's font is returned.
HRESULT BuildSharedGlyphs(D3DFont::SSharedObject& shared, std::uint32_t textureSize);

// The pitch-and-family byte of the font's outline metrics: bit 0
// (TMPF_FIXED_PITCH) set means variable pitch. The last two answers are
// kept.
std::uint8_t GetOutlineMetricsCached(const LOGFONTW& logfont);

// The hinted rendering of a shared object.
int RenderModeOf(const D3DFont::SSharedObject& shared);

// Creates a glyph page of `side` pixels: the default texture and its
// staging copy, or one dynamic default texture (staging null), in the first
// format of the list that works.
HRESULT CreateGlyphTextures(std::uint32_t side, bool antialiased, D3DTexture** texture,
                            D3DTexture** staging);

// Copies `staging` into `texture` (both may be null: nothing to do).
HRESULT UploadGlyphPage(D3DTexture* staging, D3DTexture* texture);

// Converts `width` x `height` pixels of the glyph bitmap at (x, y) into the
// rectangle `destination` of `page` (its staging texture, or its dynamic
// default texture).
HRESULT WriteGlyphPixels(const platform::glyph_bitmap& bitmap, std::int32_t x, std::int32_t y,
                         D3DTexture* page, const RECT& destination, std::uint32_t gamma);

// FNV-1a over the UTF-16 bytes (little-endian) of a text.
std::uint32_t GlyphTextHash(std::u16string_view text);

// The texture's device format, or D3DFMT_UNKNOWN.
D3DFORMAT GlyphPageFormat(const D3DTexture* texture);

// Whole numbers from measured floats: toward zero, held to the int range.
std::int32_t TruncateToInt(double value);
// Nearest whole number, halves away from zero, held to the int range.
std::int32_t RoundToInt(double value);
