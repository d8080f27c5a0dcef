/*
 * Draws a menu item's label: places it in its cell, squeezes it when it is too large and paints an
 * outline beneath it. DrawItemLabel takes the layout bits and cache from the item, DrawLabelText
 * measures the text when the cached key no longer matches, and DrawOutlinedText paints outline and
 * fill. The substitution functions build a regex list from localized text on first use and rewrite
 * the string to be measured. The font is shared state: flags and scale are changed for a draw and
 * put back, while the colour stays set.
 */
#include "menu/menu2/item_label.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/log.h"
#include "base/text/localized_text.h"
#include "base/text/text_regex.h"
#include "device/text/d3d_font.h"
#include "menu/menu2/menu_font.h"
#include "menu/menu2/menu_globals.h"

namespace menu2 {

namespace {

constexpr std::uint32_t kTextTrailingCharacters = 227;
constexpr std::uint32_t kTextTrailingReplacements = 228;
constexpr std::uint32_t kOutlineFlags = 0x900;

// Eight points about one unit from the centre, 45 degrees apart and turned roughly 22 degrees off
// the axes, so the outline surrounds the glyphs evenly.
constexpr D3DXVECTOR2 kOutlineDirections[8] = {
    {-0.92f, -0.38f}, {0.92f, -0.38f}, {-0.92f, 0.38f}, {0.92f, 0.38f},
    {-0.38f, -0.92f}, {0.38f, -0.92f}, {-0.38f, 0.92f}, {0.38f, 0.92f},
};

// Truncates toward zero. Callers add 0.5 first, so 10.4 lands on 10 and 10.5 on 11.
std::int32_t Pixel(float v) {
    // Written as a negated test because comparisons with NaN are false; converting a value outside
    // the int range would be undefined.
    if (!(v > -2147483520.0f && v < 2147483520.0f))
        return 0;  // NaN or far off: nothing sensible to place
    return static_cast<std::int32_t>(v);
}

// The font's flags and scale for one draw, put back afterwards.
class FontStateScope {
public:
    // The font must be non-null and outlive the scope. Scopes nest: an inner one saves what the
    // outer one set, and destruction unwinds them in reverse.
    FontStateScope(D3DFont* font, std::uint32_t flags, D3DXVECTOR2 scale)
        : font_(font), flags_(font->flags), scale_(font->scale) {
        font->flags = flags;
        font->scale = scale;
    }
    ~FontStateScope() {
        font_->flags = flags_;
        font_->scale = scale_;
    }
    // A copy would restore the same font a second time, possibly over newer state.
    FontStateScope(const FontStateScope&) = delete;
    FontStateScope& operator=(const FontStateScope&) = delete;

private:
    D3DFont* font_;
    std::uint32_t flags_;
    D3DXVECTOR2 scale_;
};

bool SubstitutionEnabled() {
    return MenuShell().TrailingSubstitution();
}

}  // namespace

// Pairs the two strings by index; surplus characters in the longer one are ignored. Group 1
// captures what precedes the final character, group 2 the whitespace after it.
TrailingSubstitutions MakeTrailingSubstitutions(std::u16string_view characters,
                                                std::u16string_view replacements) {
    TrailingSubstitutions list;
    const std::size_t n = std::min(characters.size(), replacements.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The character is escaped: "(", "." or "\" must match themselves.
        const std::u16string pattern =
            u"^(.*)" + EscapeRegexClassChars(characters.substr(i, 1)) + u"(\\s*)$";
        // Caught per entry, so one bad pattern does not cost the rest of the list.
        try {
            list.push_back(
                STrailingSubstitution{std::make_shared<const TextRegex>(pattern), replacements[i]});
        } catch (const TextRegexError& e) {
            LogPrintf("menu: trailing substitution %d left out: %s", static_cast<int>(i), e.what());
        }
    }
    return list;
}

// Built once and then reused. A missing string counts as empty, and the resulting empty list is
// kept too, so the lookup is not repeated.
const TrailingSubstitutions& GetTrailingSubstitutions() {
    MenuGlobals& g = Globals();
    if (!g.trailingSubstitutions) {
        const char16_t* from = LocalizedTextTable::get(TextTable::system, kTextTrailingCharacters);
        const char16_t* to = LocalizedTextTable::get(TextTable::system, kTextTrailingReplacements);
        g.trailingSubstitutions = MakeTrailingSubstitutions(from ? from : u"", to ? to : u"");
    }
    return *g.trailingSubstitutions;
}

// Rules run in list order on the result so far: with a→b followed by b→c, "xa " becomes "xc ".
// Trailing whitespace survives, and a rule that throws leaves the text as it was.
std::u16string SubstituteTrailing(const TrailingSubstitutions& list, std::u16string_view text) {
    std::u16string result(text);
    for (const STrailingSubstitution& s : list) {
        if (!s.pattern)
            continue;
        try {
            const auto head = s.pattern->FullMatchGroup(result, 1);
            const auto tail = s.pattern->FullMatchGroup(result, 2);
            if (head && tail)
                result = *head + s.replacement + *tail;
        } catch (const TextRegexError& e) {
            LogPrintf("menu: trailing substitution failed: %s", e.what());
        }
    }
    return result;
}

// Fades the outline faster than the text: 255 gives 90, 128 gives 14, and 47 or less gives 0,
// which makes the caller skip the outline.
std::uint32_t OutlineAlpha(std::uint32_t textAlpha) {
    const double a = static_cast<double>(std::min<std::uint32_t>(textAlpha, 255));
    const double e = std::pow(8.0, 0.25);
    const double k = 1.0 / std::sqrt(8.0);
    const double v = std::trunc(a * std::pow(a / 255.0, e) * k);
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0));
}

std::vector<D3DXVECTOR2> OutlineOffsets(float fontHeight) {
    // At height 24 the directions are used as they are; at 48 they double, so 0.92 becomes 1.84. A
    // negative height collapses them to zero.
    const float scale = std::max(fontHeight / 24.0f, 0.0f);
    std::vector<D3DXVECTOR2> offsets;
    offsets.reserve(8);
    for (const D3DXVECTOR2& d : kOutlineDirections)
        offsets.emplace_back(d.x * scale, d.y * scale);
    return offsets;
}

void DrawOutlinedText(D3DFont* font, std::int32_t x, std::int32_t y, const char16_t* text,
                      std::size_t length, std::uint32_t flags, std::uint32_t colour,
                      std::uint32_t outlineColour) {
    if (!font || !font->shared || !text)
        return;
    const char16_t* end = text + length;
    // The outline goes first so the fill covers its inner part. Zero means no outline; otherwise
    // only the RGB is used, with alpha derived from the text: 0xFF000000 under opaque text is
    // drawn as 0x5A000000.
    if (outlineColour != 0) {
        const std::uint32_t alpha = OutlineAlpha(colour >> 24);
        if (alpha > 0) {
            const std::vector<D3DXVECTOR2> offsets = OutlineOffsets(FontHeight(font));
            // Local colour state keeps this pass from writing to the font's own colour fields.
            D3DCOLOR pending = 0;
            D3DCOLOR current = 0;
            D3DFont::Draw(font->shared.get(), x, y, offsets.data(),
                          static_cast<std::uint32_t>(offsets.size()), text, end, &font->scale,
                          flags | kOutlineFlags, (outlineColour & 0x00FFFFFFu) | (alpha << 24),
                          &pending, &current, &font->user_icon);
        }
    }
    font->colour = colour;
    font->pending_colour = 0;
    const FontStateScope scope(font, flags, font->scale);
    DrawFontString(font, x, y, text, end);
}

void DrawLabelText(const CMenu2Item::SDrawParam& p, D3DFont* font, std::uint32_t colour,
                   std::uint32_t outlineColour, const D3DXVECTOR2* offset, const char16_t* text,
                   std::int32_t length, std::uint32_t layoutBits, SLabelCache* cache) {
    if (!text || !font || (colour >> 24) == 0)
        return;
    // A negative length means the text is null-terminated; otherwise it need not be.
    const std::size_t n =
        length < 0 ? std::char_traits<char16_t>::length(text) : static_cast<std::size_t>(length);
    if (n == 0)
        return;
    std::uint32_t flags = font->flags & ~0x7u;
    if (p.item && (p.item->itemFlags & kItemFontStyle))
        flags |= 0x4000000u;
    const float dx = offset ? offset->x : 0.0f;
    const float dy = offset ? offset->y : 0.0f;

    // Top alone means offsets of zero and an unchanged scale, so there is nothing to measure.
    if (!cache || layoutBits == kLabelTop) {
        DrawOutlinedText(font, Pixel(p.x + dx + 0.5f), Pixel(p.y + dy + 0.5f), text, n, flags,
                         colour, outlineColour);
        return;
    }
    const std::uint32_t revision = p.item ? p.item->revision : 0;
    const D3DXVECTOR2 fontScale = font->scale;
    // Text, layout bits and item flags are not in the key, so changing them must come with a new
    // revision. Position is absent because the offsets are relative to the cell; moving an item
    // needs no new measurement.
    const bool matches = cache->revision == revision && cache->font == font &&
                         cache->cellWidth == p.width && cache->cellHeight == p.height &&
                         cache->fontScaleX == fontScale.x && cache->fontScaleY == fontScale.y;
    if (!matches && font->shared) {
        std::u16string measured(text, n);
        if (p.item && (p.item->itemFlags & kItemTrailingSubstitution) && SubstitutionEnabled())
            measured = SubstituteTrailing(GetTrailingSubstitutions(), measured);
        std::int32_t ew = 0;
        std::int32_t eh = 0;
        if (FAILED(D3DFont::GetTextExtent(font->shared.get(), measured.data(),
                                          measured.data() + measured.size(), &font->scale,
                                          flags | kFontMeasureIcons, &ew, &eh, nullptr))) {
            ew = 0;
            eh = 0;
        }
        float w = static_cast<float>(ew) * fontScale.x;
        float h = static_cast<float>(eh) * fontScale.y;
        cache->labelScaleX = fontScale.x;
        cache->labelScaleY = fontScale.y;
        // Leaves two units of room: an extent of 200 at scale 1 in a cell 102 wide gets scale 0.5
        // and width 100, and centring then starts it at 1.
        if ((layoutBits & kLabelSqueezeX) && w > p.width - 2.0f) {
            cache->labelScaleX = (p.width - 2.0f) / static_cast<float>(std::max(ew, 1));
            w = p.width - 2.0f;
        }
        if ((layoutBits & kLabelSqueezeY) && h > p.height) {
            cache->labelScaleY = p.height / static_cast<float>(std::max(eh, 1));
            h = p.height;
        }
        // Centre wins over right, and below top wins over bottom. With none of these bits the
        // label sits left and vertically centred.
        if (layoutBits & kLabelCentreX)
            cache->offsetX = (p.width - w) * 0.5f;
        else if (layoutBits & kLabelRight)
            cache->offsetX = p.width - w;
        else
            cache->offsetX = 0.0f;
        if (layoutBits & kLabelTop)
            cache->offsetY = 0.0f;
        else if (layoutBits & kLabelBottom)
            cache->offsetY = p.height - h;
        else
            cache->offsetY = (p.height - h) * 0.5f;
        cache->revision = revision;
        cache->font = font;
        cache->cellWidth = p.width;
        cache->cellHeight = p.height;
        // Stores the font's own scale, not the squeezed one, since that is what the next call
        // compares against.
        cache->fontScaleX = fontScale.x;
        cache->fontScaleY = fontScale.y;
    }
    // Must be in place before the draw, which reads the scale from the font for both outline and
    // fill.
    const FontStateScope scale(font, font->flags,
                               D3DXVECTOR2(cache->labelScaleX, cache->labelScaleY));
    DrawOutlinedText(font, Pixel(p.x + cache->offsetX + dx + 0.5f),
                     Pixel(p.y + cache->offsetY + dy + 0.5f), text, n, flags, colour,
                     outlineColour);
}

void DrawItemLabel(const CMenu2Item::SDrawParam& p, std::uint32_t colour,
                   std::uint32_t outlineColour, const D3DXVECTOR2* offset, const char16_t* text,
                   std::int32_t length) {
    if (!p.item)
        return;
    const std::uint32_t bits = p.item->itemFlags & kLabelBits;
    SLabelCache* cache = nullptr;
    // Labels with top alone never allocate a cache; others get one on first draw and the item
    // keeps it.
    if (bits != kLabelTop) {
        // The cache belongs to the item; drawing fills it in.
        auto& owned = const_cast<CMenu2Item*>(p.item)->labelCache;
        if (!owned)
            owned = std::make_unique<SLabelCache>();
        cache = owned.get();
    }
    DrawLabelText(p, p.font, colour, outlineColour, offset, text, length, bits, cache);
}

}  // namespace menu2
