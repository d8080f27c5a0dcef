#pragma once

// Fonts: textures of glyphs made from a font description (base/logfont.h),
// from which text is drawn as textured quads.
//
// Every font has a shared glyph object that fonts made from the same
// description share. It can hold two glyph pages: the ASCII page, laid out
// once with the 95 printable ASCII characters, and the glyph cell cache, a
// page of equal cells in which other graphemes are drawn when first met and
// replaced oldest first. Each page is a default-pool texture with a
// system-memory copy, so that glyphs written by the processor reach the
// graphics card through an update and survive a device reset.
//
// Fonts are created and drawn on the user-interface thread. The font lock
// guards the font list, the list of shared glyph objects and the default
// inline-icon sheet.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "base/text/logfont.h"
#include "device/gfx/d3d_constants.h"

class CCriticalSection;
class D3DTexture;
struct D3DFontDrawState;
struct D3DFontGdiFont;
namespace platform {
class glyph_bitmap;
}

// An inline-icon sheet: a texture divided into square cells, drawn in text
// by the "{index}" tag.
struct D3DFont_UserIcon {
    // No texture, 16 by 16 cells of 16 pixels: the default sheet at start.
    D3DFont_UserIcon() = default;
    // Loads `imagePath` through the texture cache and divides the image into
    // cells of `cellSize` pixels (1 by 1 when the image is missing).
    D3DFont_UserIcon(const char16_t* imagePath, std::uint32_t cellSize);
    ~D3DFont_UserIcon();
    D3DFont_UserIcon(const D3DFont_UserIcon&) = delete;
    D3DFont_UserIcon& operator=(const D3DFont_UserIcon&) = delete;

    // Draws cell `index` (column index % cells_across, row index /
    // cells_across) into `destination`, point-filtered when the destination
    // is exactly one cell wide and linearly filtered otherwise.
    HRESULT Draw(const RECT& destination, std::uint32_t index, D3DCOLOR colour) const;

    D3DTexture* texture = nullptr;  // one reference held; null: none
    std::uint32_t cells_across = 16;
    std::uint32_t cells_down = 16;
    std::uint32_t cell_size = 16;
};

using D3DFontUserIconPtr = std::shared_ptr<D3DFont_UserIcon>;

// Drawing flags (a font keeps bits 3 and up of its description's flags).
inline constexpr std::uint32_t kFontIgnoreColourTags = 0x100;
inline constexpr std::uint32_t kFontHideIcons = 0x200;
inline constexpr std::uint32_t kFontIconsPerOffset = 0x400;
inline constexpr std::uint32_t kFontGreyIcons = 0x800;
inline constexpr std::uint32_t kFontMeasureIcons = 0x10000;
inline constexpr std::uint32_t kFontRotationTags = 0x2000000;
inline constexpr std::uint32_t kFontNoTags = 0x4000000;

// Description flags.
inline constexpr std::uint32_t kFontAsciiPage = 0x1;
inline constexpr std::uint32_t kFontProportional = 0x2;
inline constexpr std::uint32_t kFontDetectProportional = 0x4;

class D3DFont {
public:
    struct SSharedObject;

    // Count 1, in the font list, no glyph object yet.
    D3DFont();
    D3DFont(const D3DFont&) = delete;
    D3DFont& operator=(const D3DFont&) = delete;

    std::int32_t AddRef();
    // Destroys the font at 0 (it leaves the font list); returns the count.
    std::int32_t Release();

    // Finds or builds the shared glyph object for a normalised description
    // (as D3D_CreateFont makes it) and a cell-cache page of `textureSize`
    // pixels square; keeps `drawingFlags` as the font's drawing flags.
    HRESULT Create(const FontSpec& description, std::uint32_t textureSize,
                   std::uint32_t drawingFlags);

    // Draws [begin, end) with `shared`'s glyphs, the first line's top-left
    // at (x, y), once per drawing offset (null or none: once at (0, 0)).
    // `scale` (null: 1 by 1) multiplies glyph sizes and advances. When
    // *pendingColour is non-zero it replaces `baseColour` for this call and
    // is reset to 0; *currentColour receives the colour in force. `icons`
    // null or empty: the default inline-icon sheet. A text starting right of
    // or below the render target draws nothing; that and an empty text
    // succeed.
    static HRESULT Draw(SSharedObject* shared, std::int32_t x, std::int32_t y,
                        const D3DXVECTOR2* offsets, std::uint32_t offsetCount,
                        const char16_t* begin, const char16_t* end, const D3DXVECTOR2* scale,
                        std::uint32_t flags, D3DCOLOR baseColour, D3DCOLOR* pendingColour,
                        D3DCOLOR* currentColour, const D3DFontUserIconPtr* icons);

    // The width and height in pixels of [begin, end) as Draw would lay it
    // out, unscaled (`scale` is accepted for symmetry with Draw and not
    // applied), and the number of lines (from 1) when `lines` is given.
    // Glyphs missing from the cell cache are rasterised to learn their
    // advances.
    static HRESULT GetTextExtent(SSharedObject* shared, const char16_t* begin, const char16_t* end,
                                 const D3DXVECTOR2* scale, std::uint32_t flags, std::int32_t* width,
                                 std::int32_t* height, std::int32_t* lines);

    // Copies [begin, end) without its tags into `output` (capacity units,
    // one kept for the terminating NUL), line breaks written as "\n".
    // Returns the units written before the NUL.
    static std::size_t GetPlainText(char16_t* output, std::size_t capacity, const char16_t* begin,
                                    const char16_t* end, std::uint32_t flags);

    // The members below are the font's default drawing state, which callers
    // pass to Draw.
    std::int32_t reference_count = 1;
    std::shared_ptr<SSharedObject> shared;
    std::uint32_t flags = 0;
    D3DCOLOR colour = 0xFFFFFFFFu;
    D3DCOLOR pending_colour = 0;
    D3DCOLOR current_colour = 0xFFFFFFFFu;
    D3DFontUserIconPtr user_icon;  // empty: the default sheet
    D3DXVECTOR2 scale{1.0f, 1.0f};

    // The steps behind creation and drawing (device/d3d_font_local.h).
    // The rasteriser's font for a description (its `font` null on failure).
    static D3DFontGdiFont GetGdiFont(const LOGFONTW& logfont);
    static platform::glyph_bitmap* GetGlyphBitmap(std::int32_t width, std::int32_t height);
    static HRESULT DrawSegment(D3DFontDrawState& state, const char16_t* text, std::uint32_t length);
    static HRESULT DrawGlyphQuad(D3DFontDrawState& state, const RECT& glyph,
                                 const D3DTexture* texture);
    static void HandleTag(D3DFontDrawState& state, int code, const char16_t* text,
                          std::uint32_t length);
    // The advance of a segment as drawing would take it, unscaled; `fromAscii`
    // tells whether it came from the ASCII page.
    static float MeasureSegment(SSharedObject& shared, const char16_t* text, std::uint32_t length,
                                bool* fromAscii);

private:
    ~D3DFont();
};

// One cell of the glyph cell cache.
struct D3DFontCell {
    std::int32_t age = 0;  // 0: never used; 32766 when drawn, less by 1 per later rasterisation
    std::u16string text;
    std::uint32_t hash = 0;  // FNV-1a over the text's UTF-16 bytes
    RECT rect{};             // on the cache page
    float advance = 0.0f;
};

struct D3DFont::SSharedObject {
    SSharedObject() = default;
    // Releases the textures.
    ~SSharedObject();
    SSharedObject(const SSharedObject&) = delete;
    SSharedObject& operator=(const SSharedObject&) = delete;

    // Pages: a staging (system-memory) and a default texture each; a page
    // without a staging texture has one dynamic default texture.
    D3DTexture* ascii_staging = nullptr;
    D3DTexture* cache_staging = nullptr;
    bool cache_dirty = false;  // the staging copy holds glyphs not yet uploaded
    D3DTexture* ascii_texture = nullptr;
    D3DTexture* cache_texture = nullptr;

    FontSpec description{};  // normalised
    std::int32_t tallest = 0;
    std::uint32_t texture_width = 0;  // of the cell-cache page
    std::uint32_t texture_height = 0;
    std::int32_t rendering_hint = 4;  // 1: one bit per pixel on the grid; 4: antialiased
    std::uint32_t gamma_percent = 0;  // 0: linear coverage
    std::int32_t baseline = kBaselineUnknown;

    // Where each of 0x20..0x7E lies on the ASCII page; right - left is the
    // advance plus 2.
    std::array<RECT, 95> ascii{};

    std::int32_t cell_width = 0;
    std::int32_t cell_height = 0;
    std::int32_t default_advance = 0;  // a full-width glyph's advance in monospace layout
    std::int32_t line_height = 0;
    std::uint32_t cell_count = 0;
    std::vector<D3DFontCell> cells;

    static constexpr std::int32_t kBaselineUnknown = static_cast<std::int32_t>(0x80000000u);

    // Lays the printable ASCII glyphs out in a `side`-pixel square, filling
    // the ASCII table and raising `tallest`, and draws them into `target`
    // when given (the drawing pass). D3DERR_MOREDATA when they do not fit.
    HRESULT LayoutAsciiGlyphs(std::uint32_t side, platform::glyph_bitmap* target);
    // Rasterises `text` into the cell replaced next; the cell's index, or
    // -1 when that fails.
    int RasterizeGlyph(const char16_t* text, std::uint32_t length);
    // The cell holding `text`, rasterising it first when absent; -1 when
    // it cannot be had.
    int FindOrRasterizeGlyph(const char16_t* text, std::uint32_t length);
    // Draws `text` from the cell cache at the pen of `state` (uploading the
    // page first when it is dirty); `advance` receives the cell's advance.
    HRESULT DrawCachedGlyph(D3DFontDrawState& state, const char16_t* text, std::uint32_t length,
                            float* advance);
};

// Normalises `description` (absolute height times the scale, width, quality,
// proportional detection), creates a font with a cell-cache page of
// `textureSize` pixels (0: chosen from the height) and hands it out in
// `font` (also when creation fails: the caller releases it). E_OUTOFMEMORY
// when no font could be allocated.
HRESULT D3D_CreateFont(const FontSpec& description, D3DFont** font, std::uint32_t textureSize);
// The same with the page chosen from the height, owned by the result; null
// when creation failed (the half-made font released).
Ref<D3DFont> D3D_MakeFont(const FontSpec& description);

// Draws [begin, end) with the font's own drawing state: its flags, colour
// (the pending colour word taking precedence once), inline-icon sheet and
// scale, the first line's top-left at (x, y). E_POINTER without a font or
// glyphs.
HRESULT DrawFontString(D3DFont* font, std::int32_t x, std::int32_t y, const char16_t* begin,
                       const char16_t* end);

// Drops the glyph pages of every font of the font list and releases the
// default inline-icon sheet, and forgets the per-description fixed advances.
// The fonts themselves stay with their holders: the list owns no reference,
// so a holder that outlives this call releases its font afterwards as
// always (the font then draws nothing).
void DestroyAllFonts();
// The font lock: the font list, the shared glyph objects and the default
// icon sheet (the device layer's lock order: device/d3d_application.h).
CCriticalSection& D3D_FontLock();

// Moves `record` into the default inline-icon sheet and returns the sheet.
// Nothing happens when `record` is the sheet itself; otherwise the four
// fields are copied in, the record's texture becomes null and the texture
// previously held loses one reference. Takes no lock: SetDefaultUserIcon
// calls it under the font lock.
D3DFont_UserIcon& AssignUserIcon(D3DFont_UserIcon& record);
// Loads `imagePath` as the default sheet with the given grid, under the font
// lock; whether a texture was loaded.
bool SetDefaultUserIcon(const char16_t* imagePath, std::uint32_t cellsAcross,
                        std::uint32_t cellsDown, std::uint32_t cellSize);
// The default sheet back to no texture and 16 by 16 cells of 16 pixels.
void ClearDefaultUserIcon();
// A copy of the default sheet's grid and of its texture's path ("" without
// a texture or a stored path), taken under the font lock.
struct D3DFontUserIconInfo {
    std::u16string path;
    std::uint32_t cells_across = 16;
    std::uint32_t cells_down = 16;
    std::uint32_t cell_size = 16;
};
D3DFontUserIconInfo GetDefaultUserIconInfo();
// Re-uploads every glyph page from its staging copy. Registered with
// D3D_AddDeviceCallback; ignores its arguments, so it runs on both calls of
// a device reset.
void RestoreFontTextures(int phase, int result, void* data);

// The tag selector of the text walk: for a character that opens a tag, the
// character that closes it ("[" "]", "{" "}", and "<" ">" when rotation is
// allowed); 0 otherwise, and always 0 with tags disabled.
struct D3DFont_QualifySelector {
    bool tags_enabled = true;
    bool rotation_allowed = false;

    explicit D3DFont_QualifySelector(std::uint32_t flags)
        : tags_enabled((flags & kFontNoTags) == 0),
          rotation_allowed((flags & kFontRotationTags) != 0) {}
    int operator()(char16_t c) const;
};

// The text rasteriser's start-up and shut-down.
namespace GDIPLUS {
// Starts the rasteriser once; false (with the failure logged as "%s: %s"
// with "GDIPLUS::Initialize" and the status name) when it cannot start.
bool Initialize();
// Releases the font cache and the shared glyph bitmap.
void Shutdown();
// The name of a rasteriser status ("Generic Error", ... "Unknown Status").
const char* StatusName(int status);
}  // namespace GDIPLUS
