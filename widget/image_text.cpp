/*
 * Turns a number into a row of glyph pictures and draws them. The glyph and kerning data of a font
 * are built from its table records at the first request and then shared by its texts. Setters
 * raise a revision counter, and prepare() compares the counters with its cached copies to redo the
 * least work: new content rebuilds the boxes, which forces placing, which forces colouring. draw()
 * uses the boxes as prepare() left them, so prepare() has to run after a change for it to show.
 */
#include "widget/image_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "base/log.h"
#include "device/texture/graphic_guards.h"

namespace tavrin::widget {

std::shared_ptr<const image_glyphs_t> image_font_glyphs(std::int32_t font_id) {
    image_fonts_t& fonts = image_fonts();
    if (const auto found = fonts.glyphs.find(font_id); found != fonts.glyphs.end())
        return found->second;
    // Fonts without glyphs share this one array, and the empty result is cached too, so their
    // records are not scanned again.
    static const auto empty = std::make_shared<const image_glyphs_t>();
    auto glyphs = std::make_shared<image_glyphs_t>();
    bool reported = false;
    for (const charcodeinf_t& record : charcodeinf_range(font_id)) {
        for (std::size_t i = 0; i < charcodeinf_t::entry_count; ++i) {
            const charcode_entry_t entry = record.entry(i);
            if (entry.is_kerning())
                continue;
            const std::int32_t index = entry.glyph_index();
            if (index < 0 || index > max_image_glyph_index) {
                if (!reported)
                    LogPrintf("btChCode: image font %d: glyph index %d skipped (0..%d)", font_id,
                              index, max_image_glyph_index);
                reported = true;
                continue;
            }
            // The array grows just to the highest index seen, and unused positions below it hold
            // default entries. When two records give the same index, the later one wins.
            if (glyphs->size() <= static_cast<std::size_t>(index))
                glyphs->resize(static_cast<std::size_t>(index) + 1);
            (*glyphs)[static_cast<std::size_t>(index)] = entry;
        }
    }
    std::shared_ptr<const image_glyphs_t> result =
        glyphs->empty() ? empty : std::shared_ptr<const image_glyphs_t>(std::move(glyphs));
    fonts.glyphs.emplace(font_id, result);
    return result;
}

// The cache holds each kerning map through a unique_ptr, so the returned reference stays valid
// when other fonts are added. The constructor below relies on this when it keeps the address.
const image_kerning_t& image_font_kerning(std::int32_t font_id) {
    image_fonts_t& fonts = image_fonts();
    if (const auto found = fonts.kerning.find(font_id); found != fonts.kerning.end())
        return *found->second;
    auto kerning = std::make_unique<image_kerning_t>();
    for (const charcodeinf_t& record : charcodeinf_range(font_id)) {
        for (std::size_t i = 0; i < charcodeinf_t::entry_count; ++i) {
            const charcode_entry_t entry = record.entry(i);
            if (entry.is_kerning() && !entry.is_empty_kerning())
                (*kerning)[entry.left_glyph()][entry.right_glyph()] = entry.adjustment();
        }
    }
    const image_kerning_t& result = *kerning;
    fonts.kerning.emplace(font_id, std::move(kerning));
    return result;
}

image_text_t::image_text_t(std::int32_t font_id, D3DXVECTOR2 p, double a, float s)
    : draw::node_t(0, 0.0f),
      glyphs(image_font_glyphs(font_id)),
      kerning(&image_font_kerning(font_id)),
      top(FLT_MAX),
      bottom(-FLT_MAX) {
    position = p;
    scale = s;
    opacity = a;
    colour = 0xFFFFFFFFu;
    horizontal = 0;
    vertical = 0;
    snap = false;
    // One behind the current revisions, so the first prepare() builds, places and colours whatever
    // was set before it.
    cached_geometry_revision = geometry_revision - 1;
    cached_style_revision = style_revision - 1;
    cached_content_revision = content_revision - 1;
}

// Creates the number record on first use. Until a number, prefix or suffix is set there is no
// record, and rebuild_boxes() takes `indices` as it finds them.
image_text_t::number_t& image_text_t::record() {
    if (!number_record)
        number_record = std::make_unique<number_t>();
    return *number_record;
}

image_text_t& image_text_t::set_number(std::int32_t n) {
    record().number = n;
    ++content_revision;
    return *this;
}

image_text_t& image_text_t::set_format(std::int32_t flags) {
    format_given = true;
    // The same flags again leave the revision alone, so nothing is placed anew.
    if (flags != format_flags) {
        format_flags = flags;
        ++geometry_revision;
    }
    return *this;
}

image_text_t& image_text_t::set_prefix(std::int32_t glyph) {
    record().prefix = glyph;
    ++content_revision;
    return *this;
}

image_text_t& image_text_t::set_suffix(std::int32_t glyph) {
    record().suffix = glyph;
    ++content_revision;
    return *this;
}

void image_text_t::rebuild_boxes() {
    if (number_record) {
        indices.clear();
        if (number_record->prefix != -1)
            indices.push_back(number_record->prefix);
        // Digits least significant first, then reversed. A negative number
        // gives negative digits, which are skipped below.
        std::vector<std::int32_t> digits;
        std::int32_t n = number_record->number;
        // The loop body runs before the test, so 0 still gives one digit. For 120 the digits come
        // out as 0, 2, 1 and are inserted as 1, 2, 0.
        do {
            digits.push_back(n % 10);
            n /= 10;
        } while (n != 0);
        indices.insert(indices.end(), digits.rbegin(), digits.rend());
        if (number_record->suffix != -1)
            indices.push_back(number_record->suffix);
    }
    boxes.clear();
    pen_advance = 0.0f;
    top = FLT_MAX;
    bottom = -FLT_MAX;
    std::int32_t previous = -1;
    const charcode_entry_t* last = nullptr;
    for (const std::int32_t index : indices) {
        // The left neighbour is recorded before the checks below, so an index that is skipped
        // still counts as the neighbour of the glyph after it.
        const std::int32_t before = previous;
        previous = index;
        if (index < 0 || static_cast<std::size_t>(index) >= glyphs->size())
            continue;
        const charcode_entry_t* glyph = &(*glyphs)[static_cast<std::size_t>(index)];
        const imageinf_t* image = find_imageinf(glyph->image_id());
        auto box = std::make_shared<image_box_t>(image, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f);
        if (image) {
            // The box was made at position (0, 0) and scale 1, so `top` and `bottom` are unscaled
            // extents; place_boxes() applies the scale.
            top = std::min(top, box->y0);
            bottom = std::max(bottom, box->y1);
        }
        float kern = 0.0f;
        if (before >= 0 && before <= 0xFFFF && index <= 0xFFFF) {
            const auto row = kerning->find(static_cast<std::uint16_t>(before));
            if (row != kerning->end()) {
                const auto cell = row->second.find(static_cast<std::uint16_t>(index));
                if (cell != row->second.end())
                    kern = cell->second;
            }
        }
        box->set_round(snap);
        boxes.push_back(glyph_box_t{kern, glyph, std::move(box)});
        pen_advance += kern + glyph->advance();
        last = glyph;
    }
    // The last glyph counts with its width instead of its advance. With two advances of 10, no
    // kerning and a last width of 12, the sum is 20 + 12 - 10 = 22.
    if (last)
        pen_advance += last->width() - last->advance();
}

void image_text_t::place_boxes() {
    if (boxes.empty())
        return;
    // The start is pulled to 0.15 beside a whole pixel, on the side the position lies on: 100.4
    // gives 100.15, and 100.6 gives 100.85.
    const float r = round_even(position.x);
    float x0 = r <= position.x ? r + 0.15f : r - 0.15f;
    const float first = boxes.front().glyph->x_offset();
    const float last = boxes.back().glyph->x_offset();
    // Horizontal -1 starts at the position, 0 centres the text on it, and other values end the
    // text there, each corrected by the outer glyphs' offsets. Centred with a pen advance of 40,
    // offsets 2 and 4 and scale 1, the start moves left by 20 - 3 = 17.
    if (horizontal == -1)
        x0 += scale * first;
    else if (horizontal == 0)
        x0 -= scale * (pen_advance / 2.0f - (first + last) / 2.0f);
    else
        x0 -= scale * (pen_advance - last);
    float y0 = position.y;
    if (vertical == -1)
        y0 = position.y - scale * top;
    else if (vertical == 0)
        y0 = position.y - scale * (top + (bottom - top) / 2.0f);
    else if (vertical == 1)
        y0 = position.y;
    else
        y0 = position.y - scale * bottom;
    y0 = round_even(y0);
    for (glyph_box_t& g : boxes) {
        // Kerning shifts this glyph and, because the pen continues from x, those after it as well.
        const float x = x0 + scale * g.kerning;
        g.box->set_position(D3DXVECTOR2(x, y0));
        g.box->set_scale(scale);
        x0 = x + scale * g.glyph->advance();
    }
}

void image_text_t::prepare(const draw::context_t& context) {
    bool geometry = false;
    bool style = false;
    if (cached_content_revision != content_revision) {
        cached_content_revision = content_revision;
        rebuild_boxes();
        geometry = true;
    }
    if (geometry || cached_geometry_revision != geometry_revision) {
        cached_geometry_revision = geometry_revision;
        place_boxes();
        style = true;
    }
    if (style || cached_style_revision != style_revision) {
        cached_style_revision = style_revision;
        // Boxes start out white and opaque, so colour and opacity must be applied again after each
        // rebuild.
        for (glyph_box_t& g : boxes)
            g.box->set_color(colour).set_alpha(opacity);
    }
    for (glyph_box_t& g : boxes)
        g.box->prepare(context);
}

void image_text_t::draw(const draw::context_t& context) {
    // Declared outside the loop so that the filter stays set until the last glyph is drawn.
    std::optional<graphic::filter_guard_t> filter;
    if (!snap)
        filter.emplace(D3DTEXF_LINEAR);
    for (glyph_box_t& g : boxes)
        g.box->draw(context);
}

}  // namespace tavrin::widget
