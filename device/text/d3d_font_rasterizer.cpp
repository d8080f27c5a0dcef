// The rasteriser's side of the fonts: start-up and shut-down, the font cache
// and the shared glyph bitmap.

#include <algorithm>

#include "base/clock.h"
#include "base/log.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "platform/font_raster.h"

namespace {

// Starts and stops the font rasteriser and holds what glyph drawing reuses: a small cache of
// opened fonts and one scratch bitmap. Both live in the process-wide font state and are reached
// under gdiplus_lock, as is the started flag. GetGdiFont returns entries by value, while
// GetGlyphBitmap returns a bare pointer to the shared bitmap.
constexpr std::size_t kGdiFontCacheLimit = 32;

}  // namespace

const char* GDIPLUS::StatusName(int status) {
    static const char* const kNames[] = {
        "Generic Error",
        "Invalid Parameter",
        "Out Of Memory",
        "Object Busy",
        "Insufficient Buffer",
        "Not Implemented",
        "Win32 Error",
        "Wrong State",
        "Aborted",
        "File Not Found",
        "Value Overflow",
        "Access Denied",
        "Unknown Image Format",
        "Font Family Not Found",
        "Font Style Not Found",
        "Not True Type Font",
        "Unsupported Gdiplus Version",
        "Gdiplus Not Initialized",
        "Property Not Found",
        "Property Not Supported",
        "Profile Not Found",
    };
    // Names start at status 1, so 1 gives the first entry and 21 the last; 0, negative and larger
    // values are unknown.
    if (status >= 1 && status <= static_cast<int>(std::size(kNames)))
        return kNames[status - 1];
    return "Unknown Status";
}

bool GDIPLUS::Initialize() {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.gdiplus_lock);
    if (g.gdiplus_started)
        return true;
    const platform::raster_status status = platform::start_font_raster();
    if (status != platform::raster_status::ok) {
        LogPrintf("%s: %s", "GDIPLUS::Initialize", StatusName(static_cast<int>(status)));
        return false;
    }
    g.gdiplus_started = true;
    return true;
}

void GDIPLUS::Shutdown() {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.gdiplus_lock);
    // Entries already handed out keep their font alive through its shared pointer, but a pointer
    // from GetGlyphBitmap dangles after the reset below.
    g.gdi_fonts.clear();
    g.glyph_bitmap.reset();
    g.gdiplus_started = false;
}

D3DFontGdiFont D3DFont::GetGdiFont(const LOGFONTW& logfont) {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.gdiplus_lock);
    auto& cache = g.gdi_fonts;
    // The test runs before the search and lets 32 entries pass, so the cache peaks at 33; the next
    // call then drops the least recently used one.
    if (cache.size() > kGdiFontCacheLimit) {
        const auto oldest = std::min_element(cache.begin(), cache.end(),
                                             [](const D3DFontGdiFont& a, const D3DFontGdiFont& b) {
                                                 return a.last_use < b.last_use;
                                             });
        cache.erase(oldest);
    }
    const double now = GetHighResolutionTime();
    for (D3DFontGdiFont& entry : cache) {
        if (SameLogFont(entry.logfont, logfont)) {
            entry.last_use = now;
            return entry;
        }
    }

    // The font is made from the description with its height negative: the
    // height is the em height in pixels.
    platform::font_request request;
    // The search is bounded by LF_FACESIZE because a name filling the whole array has no
    // terminator.
    request.face.assign(logfont.lfFaceName,
                        std::find(logfont.lfFaceName, logfont.lfFaceName + LF_FACESIZE, u'\0'));
    // Widened to 64 bits so that negating the lowest 32-bit height cannot overflow. Heights of -24
    // and 24 both ask for 24 pixels.
    const std::int64_t height = logfont.lfHeight;
    request.em_pixels =
        static_cast<int>(std::clamp<std::int64_t>(height < 0 ? -height : height, 0, 1 << 20));
    request.weight = logfont.lfWeight > 0 ? logfont.lfWeight : 400;
    request.italic = logfont.lfItalic != 0;
    request.charset = logfont.lfCharSet;
    D3DFontGdiFont entry;
    entry.logfont = logfont;
    entry.font = platform::raster_font::open(request);
    // A failed open returns an entry with a null font and is not cached, so the next request tries
    // again.
    if (!entry.font)
        return entry;
    const platform::font_metrics& m = entry.font->metrics();
    // With a descent of 6, a height of 24 and an internal leading of 4, this is 6 - 3 - 4 = -1.
    entry.baseline = m.descent - m.height / 8 - m.internal_leading;
    entry.widest = m.max_width;
    entry.last_use = now;
    cache.push_back(entry);
    return entry;
}

platform::glyph_bitmap* D3DFont::GetGlyphBitmap(std::int32_t width, std::int32_t height) {
    D3DFontGlobals& g = FontGlobals();
    CCriticalSectionScope lock(g.gdiplus_lock);
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!g.glyph_bitmap || width > g.glyph_bitmap->width() || height > g.glyph_bitmap->height()) {
        // Spare room saves reallocating for slightly larger glyphs: a width of 301 rounds up to
        // 304 and becomes 336, while a height of 100 gets the minimum of 256. Replacing the bitmap
        // invalidates pointers returned earlier.
        const int w = std::max(256, (width + 3) / 4 * 4 + 32);
        const int h = std::max(256, height + 32);
        g.glyph_bitmap = std::make_unique<platform::glyph_bitmap>(w, h);
    }
    return g.glyph_bitmap.get();
}
