#pragma once

// Numbers drawn from an image font: every glyph is a picture of the image
// table placed by the image-font table "btChCode", and the text keeps one
// image box per glyph.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "core/draw_node.h"
#include "gamedata/tables/image_tables.h"
#include "widget/gauges.h"
#include "widget/widget_base.h"

namespace tavrin::widget {

// Glyph indices above this are not kept (a real font uses small ones; a
// damaged record must not make the array huge).
inline constexpr std::int32_t max_image_glyph_index = 1023;

// The glyph array of an image font: glyph index i at position i, built from
// "btChCode" at the first request and kept for the process; a font without
// glyphs gets a shared empty array. Indices above max_image_glyph_index are
// skipped with one log line per font.
std::shared_ptr<const image_glyphs_t> image_font_glyphs(std::int32_t font_id);
// The kerning of an image font: map[left][right] = adjustment for the pairs
// whose two glyph numbers are not both 0; built once and kept.
const image_kerning_t& image_font_kerning(std::int32_t font_id);

class image_text_t : public draw::node_t,
                     public writable_position_t<image_text_t>,
                     public writable_scale_t<image_text_t, float>,
                     public writable_align_t<image_text_t>,
                     public writable_color_t<image_text_t>,
                     public writable_round_t<image_text_t> {
public:
    struct number_t {
        std::int32_t number = 0;
        std::int32_t prefix = -1;  // glyph index; -1 none
        std::int32_t suffix = -1;
    };
    struct glyph_box_t {
        float kerning = 0.0f;
        const charcode_entry_t* glyph = nullptr;
        std::shared_ptr<image_box_t> box;
    };

    // Alignment (0, 0), colour white, snapping off.
    image_text_t(std::int32_t font_id, D3DXVECTOR2 position, double opacity, float scale);

    image_text_t& set_number(std::int32_t number);
    // The glyph shown before the digits (-1: none).
    image_text_t& set_prefix(std::int32_t glyph);
    // The glyph shown after the digits (-1: none).
    image_text_t& set_suffix(std::int32_t glyph);
    // The text's format flags, which then count as given; a new value makes
    // the text place its glyphs again before its next draw.
    image_text_t& set_format(std::int32_t flags);

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;

    std::uint32_t cached_geometry_revision;
    std::uint32_t cached_style_revision;
    std::uint32_t cached_content_revision;
    std::shared_ptr<const image_glyphs_t> glyphs;
    const image_kerning_t* kerning;
    std::vector<std::int32_t> indices;
    std::unique_ptr<number_t> number_record;
    std::int32_t format_flags = 0;
    bool format_given = false;
    float pen_advance = 0.0f;
    float top;
    float bottom;
    std::vector<glyph_box_t> boxes;

private:
    number_t& record();
    void rebuild_boxes();
    void place_boxes();
};

}  // namespace tavrin::widget
