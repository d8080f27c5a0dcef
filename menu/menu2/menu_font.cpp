/*
 * Builds fonts from a kind's stored description and a request's overrides, and hands them out in a
 * shared pointer whose deleter gives back the font's reference.
 */
#include "menu/menu2/menu_font.h"

#include <cstdlib>
#include <mutex>

#include "base/log.h"
#include "device/text/d3d_font.h"
#include "menu/menu2/balloon_maker.h"

namespace menu2 {

namespace {

std::mutex& FontRequestLock() {
    static std::mutex lock;
    return lock;
}

struct FontReleaser {
    void operator()(D3DFont* font) const {
        if (font)
            font->Release();
    }
};

}  // namespace

SharedFont CreateSharedFont(const SFontRequest& request) {
    const std::lock_guard<std::mutex> lock(FontRequestLock());
    const FontSet& set = GetFontSpec(request.kind);
    // The spec is a copy, so the overrides below leave the shared set untouched. The default
    // request (variantB set, variantA clear) picks record 0; the opposite pair picks 2 + 1 = 3.
    FontSpec spec =
        set[static_cast<std::size_t>((request.variantB ? 0 : 2) + (request.variantA ? 1 : 0))];
    spec.flags = (spec.flags & 0x2u) | request.flags;
    spec.logfont.lfHeight = request.height;
    D3DFont* font = nullptr;
    const HRESULT hr =
        D3D_CreateFont(spec, &font, static_cast<std::uint32_t>(request.creationValue));
    if (FAILED(hr) || !font) {
        if (font)
            font->Release();
        LogPrintf("menu font: cannot create a font of kind %d, height %d (0x%08X)", request.kind,
                  request.height, static_cast<unsigned>(hr));
        return nullptr;
    }
    return SharedFont(font, FontReleaser{});
}

float FontHeight(const D3DFont* font) {
    if (!font || !font->shared)
        return 0.0f;
    // lfHeight may be negative, which in GDI asks for character height instead of cell height, so
    // the sign is dropped.
    return static_cast<float>(std::abs(font->shared->description.logfont.lfHeight));
}

}  // namespace menu2
