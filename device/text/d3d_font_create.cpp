// Font creation and sharing, the font list, teardown and the reset callback.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "device/common/d3d_log.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "device/texture/d3d_texture.h"
#include "platform/font_raster.h"

// --- Shared state ----------------------------------------------------------

D3DFontGlobals::D3DFontGlobals() : default_icon(std::make_shared<D3DFont_UserIcon>()) {
    // The texture registry must outlive the textures this state may hold.
    D3D_TextureSet();
}

D3DFontGlobals::~D3DFontGlobals() = default;

// Built at the first call, so the state exists whenever any font code asks for it, whatever the
// order of static initialisation.
D3DFontGlobals& FontGlobals() {
    static D3DFontGlobals globals;
    return globals;
}

// Quality is left out of the comparison, so two fonts that differ only in antialiasing count as
// equal here. D3DFont::Create therefore compares the rendering hint and gamma as well. Face names
// are compared exactly, including case.
bool SameLogFont(const LOGFONTW& a, const LOGFONTW& b) {
    for (int i = 0; i < LF_FACESIZE; ++i) {
        if (a.lfFaceName[i] != b.lfFaceName[i])
            return false;
        // Characters after the terminator are leftovers and must not make equal names differ.
        if (a.lfFaceName[i] == 0)
            break;
    }
    // Height, width, escapement, orientation, weight, italic, underline,
    // strike-out and character set: the first 24 bytes.
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet;
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. Out-of-range values are held at the limits,
// because converting them directly is undefined in C++.
std::int32_t TruncateToInt(double value) {
    // Only NaN differs from itself.
    if (!(value == value))
        return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(t);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t RoundToInt(double value) {
    if (!(value == value))
        return 0;
    return TruncateToInt(std::round(value));
}

int RenderModeOf(const D3DFont::SSharedObject& shared) {
    return shared.rendering_hint;
}

// --- Outline metrics ---------------------------------------------------------

std::uint8_t GetOutlineMetricsCached(const LOGFONTW& logfont) {
    D3DFontGlobals& g = FontGlobals();
    // Held for the whole function, the opening of the font included, so the two cached entries and
    // the next-slot index change together.
    CCriticalSectionScope lock(g.gdiplus_lock);
    for (const auto& entry : g.outline) {
        if (entry.used && SameLogFont(entry.logfont, logfont))
            return entry.pitch_and_family;
    }
    platform::font_request request;
    request.face.assign(logfont.lfFaceName,
                        std::find(logfont.lfFaceName, logfont.lfFaceName + LF_FACESIZE, u'\0'));
    // Widened to 64 bits before the sign is dropped, since the lowest 32-bit value has no positive
    // counterpart. A height of 0 is raised to 1 by the clamp.
    const std::int64_t height = logfont.lfHeight;
    request.em_pixels =
        static_cast<int>(std::clamp<std::int64_t>(height < 0 ? -height : height, 1, 1 << 20));
    request.weight = logfont.lfWeight > 0 ? logfont.lfWeight : 400;
    request.italic = logfont.lfItalic != 0;
    request.charset = logfont.lfCharSet;
    const auto font = platform::raster_font::open(request);
    // Bit 0 set means variable pitch; the family nibble is not known here.
    const std::uint8_t pitch = font && font->metrics().fixed_pitch ? 0x00 : 0x01;
    // The two slots are filled in turn, whichever was used last. A font that could not be opened
    // is recorded too, as variable pitch, so it is not tried again while its slot lasts.
    auto& slot = g.outline[g.outline_next];
    slot.used = true;
    slot.logfont = logfont;
    slot.pitch_and_family = pitch;
    g.outline_next = (g.outline_next + 1) % 2;
    return pitch;
}

// --- Normalisation -------------------------------------------------------------

FontSpec NormalizeFontDescription(const FontSpec& description, std::uint32_t* drawingFlags) {
    // The low three flag bits describe the font and stay in the result; the others concern drawing
    // and go out through drawingFlags. Flags 0x15 split into 0x5 and 0x10. The scale is folded
    // into the height yet stays in the result, so normalising a result again would scale it twice.
    FontSpec spec = description;
    if (drawingFlags)
        *drawingFlags = description.flags & ~0x7u;
    spec.flags = description.flags & 0x7u;

    LOGFONTW& lf = spec.logfont;
    // The height comes out positive whatever its sign was, and later size and gamma rules count on
    // that. Height -20 with scale 1.5 becomes 30, and a width of 0 then becomes 15. A scale of 0
    // or less leaves the height alone.
    double height = std::abs(static_cast<double>(lf.lfHeight));
    if (spec.scale > 0.0f)
        height *= spec.scale;
    lf.lfHeight = TruncateToInt(height);
    if (lf.lfWidth == 0)
        lf.lfWidth = std::max(1, lf.lfHeight / 2);
    if (lf.lfQuality != NONANTIALIASED_QUALITY)
        lf.lfQuality = ANTIALIASED_QUALITY;

    if (spec.flags & kFontDetectProportional) {
        // The detect bit is used up here and replaced by its answer. Fonts that asked for
        // detection and fonts that named the same pitch outright then carry equal flags and can
        // share glyphs in Create.
        spec.flags &= ~kFontDetectProportional;
        if (!(spec.flags & kFontProportional)) {
            LOGFONTW query = lf;
            // In a LOGFONTW a negative height asks for the character height rather than the cell
            // height.
            query.lfHeight = -query.lfHeight;
            if (GetOutlineMetricsCached(query) & 0x01)
                spec.flags |= kFontProportional;
        }
    }
    return spec;
}

std::uint32_t ChooseFontTextureSize(const FontSpec& description) {
    const double height = description.logfont.lfHeight;
    // Proportional fonts without the ASCII page get 512 to 2048: height 40 gives 2.1, cut to 2, so
    // 1024. Other fonts get 256 to 2048: height 40 gives 2.6, cut to 2, so 512.
    if ((description.flags & kFontProportional) && !(description.flags & kFontAsciiPage))
        return 512u *
               static_cast<std::uint32_t>(std::clamp(TruncateToInt(height / 25.0 + 0.5), 1, 4));
    return 256u * static_cast<std::uint32_t>(std::clamp(TruncateToInt(height / 20.0 + 0.6), 1, 8));
}

std::uint32_t FontGammaPercent(const LOGFONTW& logfont) {
    if (logfont.lfQuality == NONANTIALIASED_QUALITY || logfont.lfWeight >= 600)
        return 0;
    // Small text is lifted most. Heights up to 25 give 60, height 30 gives 80, and from 35 on the
    // value reaches 1 and gamma is off, which 0 stands for. Expects the positive height that
    // normalising leaves.
    const double v = std::max(0, logfont.lfHeight - 25) / 10.0 * 0.4 + 0.6;
    if (v >= 1.0)
        return 0;
    // The small allowance keeps exact products (0.64 * 100) from truncating
    // one below.
    return static_cast<std::uint32_t>(TruncateToInt(v * 100.0 + 1e-9));
}

// --- D3DFont -------------------------------------------------------------------

D3DFont::D3DFont() {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.font_lock);
    // The list holds plain pointers, so the destructor has to take this one out again.
    g.fonts.push_back(this);
}

D3DFont::~D3DFont() {
    D3DFontGlobals& g = FontGlobals();
    // Declared outside the locked block so that the glyph set, if this was its last holder, is
    // destroyed after the lock is released.
    std::shared_ptr<SSharedObject> dropped;
    {
        CCriticalSectionScope lock(g.font_lock);
        g.fonts.erase(std::remove(g.fonts.begin(), g.fonts.end(), this), g.fonts.end());
        dropped = std::move(shared);
    }
}

std::int32_t D3DFont::AddRef() {
    return ++reference_count;
}

std::int32_t D3DFont::Release() {
    // Kept in a local because the object may be gone by the return.
    const std::int32_t left = --reference_count;
    if (left == 0)
        delete this;
    return left;
}

// Takes an existing glyph set with the same look if there is one, and otherwise builds its own.
// The description should already be normalised, as its flags and font are compared as they stand.
HRESULT D3DFont::Create(const FontSpec& description, std::uint32_t textureSize,
                        std::uint32_t drawingFlags) {
    flags = drawingFlags;
    // Starts as a candidate: its hint and gamma serve the search below, and it is thrown away when
    // a match turns up.
    auto made = std::make_shared<SSharedObject>();
    made->description = description;
    const LOGFONTW& lf = description.logfont;
    made->rendering_hint = lf.lfQuality == NONANTIALIASED_QUALITY ? 1 : 4;
    made->gamma_percent = FontGammaPercent(lf);

    D3DFontGlobals& g = FontGlobals();
    {
        CCriticalSectionScope lock(g.font_lock);
        auto& list = g.shared_objects;
        // Sets whose last font has gone leave expired entries behind; they are cleared out here.
        list.erase(
            std::remove_if(list.begin(), list.end(),
                           [](const std::weak_ptr<SSharedObject>& w) { return w.expired(); }),
            list.end());
        for (const auto& weak : list) {
            std::shared_ptr<SSharedObject> s = weak.lock();
            // A set with a larger page than asked for will do, a smaller one will not.
            if (s && s->description.flags == description.flags &&
                SameLogFont(s->description.logfont, lf) &&
                s->rendering_hint == made->rendering_hint &&
                s->gamma_percent == made->gamma_percent && s->texture_width >= textureSize) {
                shared = std::move(s);
                return S_OK;
            }
        }
    }

    shared = made;
    const HRESULT hr = BuildSharedGlyphs(*made, textureSize);
    if (FAILED(hr)) {
        LogDeviceFailure(u"D3DFont::Create", hr);
        return hr;
    }
    CCriticalSectionScope lock(g.font_lock);
    // Listed only after a successful build, so no other font can pick up a set that failed. The
    // list's weak reference does not keep the set alive; the fonts using it do.
    g.shared_objects.push_back(made);
    return S_OK;
}

D3DFont::SSharedObject::~SSharedObject() {
    // The set owns a reference to each of its four textures, and any of them may be absent.
    for (D3DTexture* t : {ascii_staging, cache_staging, ascii_texture, cache_texture}) {
        if (t)
            t->Release();
    }
}

// When Create fails the caller still receives the font together with the error, and has to release
// it. A texture size of 0 asks for one chosen from the height.
HRESULT D3D_CreateFont(const FontSpec& description, D3DFont** font, std::uint32_t textureSize) {
    if (!font)
        return E_INVALIDARG;
    *font = nullptr;
    std::uint32_t drawingFlags = 0;
    const FontSpec spec = NormalizeFontDescription(description, &drawingFlags);
    if (textureSize == 0)
        textureSize = ChooseFontTextureSize(spec);
    D3DFont* made = new (std::nothrow) D3DFont;
    if (!made)
        return E_OUTOFMEMORY;
    *font = made;
    return made->Create(spec, textureSize, drawingFlags);
}

Ref<D3DFont> D3D_MakeFont(const FontSpec& description) {
    D3DFont* made = nullptr;
    const HRESULT hr = D3D_CreateFont(description, &made, 0);
    // Adopted before the result is checked, so a font whose creation failed is released on the way
    // out.
    Ref<D3DFont> owned = Ref<D3DFont>::adopt(made);
    if (FAILED(hr))
        return {};
    return owned;
}

CCriticalSection& D3D_FontLock() {
    return FontGlobals().font_lock;
}

void DestroyAllFonts() {
    D3DFontGlobals& g = FontGlobals();
    {
        // Every font's reference belongs to its holder (a Ref, a menu's
        // shared pointer, a screen's own slot), which releases it in its own
        // time; the list holds none, so none is released here. What goes
        // with the device are the glyph pages: a font still held afterwards
        // keeps living without them and draws nothing.
        std::vector<std::shared_ptr<D3DFont::SSharedObject>> dropped;
        // Taken after `dropped` is declared, so it is released first and the glyph sets are
        // destroyed outside the lock.
        CCriticalSectionScope lock(g.font_lock);
        // Moving leaves each font's pointer null, which DrawFontString answers with E_POINTER.
        for (D3DFont* font : g.fonts)
            dropped.push_back(std::move(font->shared));
        D3DFont_UserIcon empty;
        AssignUserIcon(empty);
    }
    // The other lock was released with the block above, so this function does not hold both at
    // once.
    CCriticalSectionScope lock(g.gdiplus_lock);
    g.fixed_advances.clear();
}

void RestoreFontTextures(int, int, void*) {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.font_lock);
    for (const auto& weak : g.shared_objects) {
        // Holding a strong reference keeps the set alive through the uploads even if its last font
        // goes meanwhile.
        const std::shared_ptr<D3DFont::SSharedObject> s = weak.lock();
        if (!s)
            continue;
        // The pages came back empty: every glyph of the staging copies goes
        // up again, not only what changed since the last upload.
        for (D3DTexture* staging : {s->ascii_staging, s->cache_staging}) {
            if (staging && staging->texture2d())
                staging->texture2d()->AddDirtyRect(nullptr);
        }
        UploadGlyphPage(s->ascii_staging, s->ascii_texture);
        UploadGlyphPage(s->cache_staging, s->cache_texture);
        // The full upload also carried any glyph still waiting, so nothing is pending.
        s->cache_dirty = false;
    }
}
