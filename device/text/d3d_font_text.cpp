// The rules drawing and measuring share: the tag selector, the segment plan,
// measuring and stripping tags.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/text/grapheme.h"
#include "device/text/d3d_font.h"
#include "device/text/d3d_font_local.h"
#include "device/text/d3d_font_segment.h"

namespace {

// The segmenter is given its length as an int, so a longer range is cut to the largest int instead
// of wrapping to a negative length.
int TextLength(const char16_t* begin, const char16_t* end) {
    const std::ptrdiff_t length = end - begin;
    return static_cast<int>(std::min<std::ptrdiff_t>(length, std::numeric_limits<int>::max()));
}

}  // namespace

// Returns the closing character for an opening one, or 0 when the character is ordinary text. The
// same value serves as the tag's code: GetTextExtent recognises an icon tag by comparing the code
// with '}'. A '<' counts as text unless rotation is allowed.
int D3DFont_QualifySelector::operator()(char16_t c) const {
    if (!tags_enabled)
        return 0;
    switch (c) {
        case u'[':
            return u']';
        case u'{':
            return u'}';
        case u'<':
            return rotation_allowed ? u'>' : 0;
        default:
            return 0;
    }
}

// Picks the glyph's source from the shared font state without rasterizing anything, so it can be
// called freely. A missing ASCII page falls back to the cell cache, and with neither the source
// stays none but the pen still gets an advance.
D3DFontSegmentPlan PlanFontSegment(const D3DFont::SSharedObject& s, const char16_t* text,
                                   std::uint32_t length) {
    // A segment of several units, such as a surrogate pair or a letter with combining marks, gets
    // unit 0 and is neither narrow nor printable, so it takes the wide paths below.
    const char16_t unit = length == 1 ? text[0] : 0;
    const bool narrow = length == 1 && unit <= 128;
    const bool printable = length == 1 && unit >= 0x20 && unit <= 0x7E;
    const bool has_ascii = s.ascii_texture != nullptr;
    const bool has_cache = s.cache_texture != nullptr;
    const float full = static_cast<float>(s.default_advance);
    D3DFontSegmentPlan plan;
    const RECT* ascii = printable ? &s.ascii[unit - 0x20] : nullptr;

    if (s.description.flags & kFontProportional) {
        if (printable && has_ascii) {
            plan.source = D3DFontSegmentPlan::Source::ascii;
            plan.ascii_rect = ascii;
            // The page's cells are 2 wider than the advance: a rectangle from 10 to 22 moves the
            // pen by 10.
            plan.advance = static_cast<float>(ascii->right - ascii->left - 2);
        } else if (has_cache) {
            plan.source = D3DFontSegmentPlan::Source::cache;
            plan.cell_advance = true;
        } else {
            plan.advance = full;
        }
    } else if (narrow) {
        if (printable && has_ascii) {
            plan.source = D3DFontSegmentPlan::Source::ascii;
            plan.ascii_rect = ascii;
        } else if (has_cache) {
            plan.source = D3DFontSegmentPlan::Source::cache;
        }
        // Fixed pitch gives a narrow segment half the default advance whenever a cell cache
        // exists, even if its glyph comes from the ASCII page. The rectangle is read only when the
        // segment is printable, which is exactly when the pointer is not null. Keep that order of
        // tests.
        plan.advance = (!printable || has_cache)
                           ? static_cast<float>(s.default_advance / 2)
                           : static_cast<float>(ascii->right - ascii->left - 2);
    } else if (has_cache) {
        plan.source = D3DFontSegmentPlan::Source::cache;
        plan.cell_advance = true;
    } else {
        plan.advance = full;
    }
    return plan;
}

float D3DFont::MeasureSegment(SSharedObject& shared, const char16_t* text, std::uint32_t length,
                              bool* fromAscii) {
    const D3DFontSegmentPlan plan = PlanFontSegment(shared, text, length);
    *fromAscii = plan.source == D3DFontSegmentPlan::Source::ascii;
    if (plan.source != D3DFontSegmentPlan::Source::cache)
        return plan.advance;
    // The lookup comes before the cell_advance test, so a fixed-pitch narrow segment also goes
    // through the cache although its advance is already known. A negative cell means there is no
    // glyph to measure, and the default advance stands in for it.
    const int cell = shared.FindOrRasterizeGlyph(text, length);
    if (!plan.cell_advance)
        return plan.advance;
    return cell < 0 ? static_cast<float>(shared.default_advance)
                    : shared.cells[static_cast<std::size_t>(cell)].advance;
}

// Walks the text segment by segment, keeping the widest pen position over all lines. A null or
// empty range yields width 0, height 0 and one line. Each output pointer may be null, and the
// scale has no effect on the result.
HRESULT D3DFont::GetTextExtent(SSharedObject* shared, const char16_t* begin, const char16_t* end,
                               const D3DXVECTOR2* /*scale*/, std::uint32_t flags,
                               std::int32_t* width, std::int32_t* height, std::int32_t* lines) {
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t line_count = 1;
    if (shared && begin && end && begin < end) {
        const std::int32_t font_height = std::abs(shared->description.logfont.lfHeight);
        float pen = 0.0f;
        bool line_started = false;
        // After every segment the width takes the truncated pen (plus 2
        // after a glyph of the ASCII page, whose cell is 2 wider).
        auto advance_by = [&](float advance, bool from_ascii) {
            // Height is added by a line's first segment, not by the break. A line with no measured
            // segment therefore raises the line count but not the height.
            if (!line_started) {
                h += font_height;
                line_started = true;
            }
            // A zero or negative advance, as from a rectangle no wider than 2, leaves the pen
            // where it is.
            if (advance > 0.0f)
                pen += advance;
            w = std::max(w, TruncateToInt(pen) + (from_ascii ? 2 : 0));
        };
        GRAPHEME::SegmentText(
            begin, TextLength(begin, end),
            [&](const GRAPHEME::SSEGMENT& seg) {
                bool from_ascii = false;
                const float advance =
                    MeasureSegment(*shared, begin + seg.begin,
                                   static_cast<std::uint32_t>(seg.end - seg.begin), &from_ascii);
                advance_by(advance, from_ascii);
                return true;
            },
            [&](const GRAPHEME::SSEGMENT&) {
                pen = 0.0f;
                line_started = false;
                ++line_count;
                return true;
            },
            D3DFont_QualifySelector(flags),
            [&](int code, const GRAPHEME::SSEGMENT&) {
                if (code == u'}' && (flags & kFontMeasureIcons))
                    advance_by(static_cast<float>(shared->default_advance), false);
                return true;
            });
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (lines)
        *lines = line_count;
    return S_OK;
}

std::size_t D3DFont::GetPlainText(char16_t* output, std::size_t capacity, const char16_t* begin,
                                  const char16_t* end, std::uint32_t flags) {
    if (!output || capacity == 0)
        return 0;
    // One unit is held back for the terminator, so the write after the walk always fits and the
    // returned count leaves it out.
    const std::size_t limit = capacity - 1;
    std::size_t written = 0;
    // Whole segments only: a grapheme is never cut in two.
    auto put = [&](const char16_t* text, std::size_t length) {
        // With a capacity of 4 the limit is 3: after "ab" a surrogate pair needs 2 units and only
        // 1 is left, so nothing of it is copied. The subtraction cannot wrap because written never
        // passes the limit.
        if (limit - written < length)
            return false;
        std::copy(text, text + length, output + written);
        written += length;
        return true;
    };
    if (begin && end && begin < end) {
        GRAPHEME::SegmentText(
            begin, TextLength(begin, end),
            [&](const GRAPHEME::SSEGMENT& seg) {
                return put(begin + seg.begin, static_cast<std::size_t>(seg.end - seg.begin));
            },
            [&](const GRAPHEME::SSEGMENT&) { return put(u"\n", 1); },
            D3DFont_QualifySelector(flags), GRAPHEME::TagCallback());
    }
    output[written] = 0;
    return written;
}
