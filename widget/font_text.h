#pragma once

// Text drawn with a rasterised font whose pixel height follows the current
// transform, with an optional shadow or outline and inline icons.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/math/d3dx_math.h"
#include "core/draw_node.h"
#include "platform/format.h"
#include "widget/widget_base.h"

class D3DFont;
struct D3DFont_UserIcon;

namespace tavrin::widget {

// The edge kinds of a font text.
inline constexpr std::int32_t edge_none = 0;
inline constexpr std::int32_t edge_shadow = 1;
inline constexpr std::int32_t edge_outline = 2;
inline constexpr std::int32_t edge_thick_outline = 3;

// The units a formatted text keeps at most, its terminator included.
inline constexpr std::size_t font_text_format_capacity = 4096;

// An edge's drawing offsets (pixels, scaled for the font height) and the
// weight and power of its alpha.
struct edge_list_t {
    std::vector<D3DXVECTOR2> offsets;
    float weight = 0.0f;
    float power = 1.0f;
};

// The unscaled offsets of edge kind 1..3 for a font of `height` pixels;
// empty for other kinds.
edge_list_t edge_offsets(std::int32_t kind, std::int32_t height);
// The scale of the offsets for a font of `height` pixels (at least 1):
// clamp(2 - (height - 20) / 4, 1, 2), and at least round(height / 24 x 20) / 20.
float edge_scale(std::int32_t height);
// The edge alpha for a text alpha `a`: trunc(a x (a / 255)^power x weight)
// in 0..255.
std::int32_t edge_alpha(std::int32_t a, float weight, float power);

// An inline-icon sheet from the image record `id`: the record's file and a
// cell size of its right less left edge; empty when the table has no such
// id.
std::shared_ptr<D3DFont_UserIcon> make_user_icon(std::int32_t id);

class font_text_t : public draw::node_t,
                    public writable_position_t<font_text_t>,
                    public writable_align_t<font_text_t>,
                    public writable_color_t<font_text_t> {
public:
    // What all font texts share: the transform last measured and its
    // vertical scale, the fonts by pixel height, style and boldness (held
    // weakly), and the scaled edge lists.
    struct data_t {
        data_t();

        std::shared_ptr<const D3DXMATRIXA16> matrix;
        D3DXVECTOR3 translation{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
        D3DXQUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
        float vertical_scale = 1.0f;
        std::uint32_t decompositions = 0;  // how often a new transform was measured
        std::unordered_map<std::int32_t,
                           std::map<std::int32_t, std::array<std::weak_ptr<D3DFont>, 2>>>
            fonts;
        // Scaled edge lists by (kind, key); the two most recently used first.
        std::map<std::pair<std::int32_t, std::int32_t>, edge_list_t> edges;
        std::array<std::pair<std::pair<std::int32_t, std::int32_t>, const edge_list_t*>, 2>
            recent{};

        const edge_list_t& scaled_edges(std::int32_t kind, std::int32_t height);
    };

    // The shared data, made when no font text keeps it alive.
    static std::shared_ptr<data_t> shared_data();

    // Alignment (0, 0).
    font_text_t(std::uint32_t size, D3DXVECTOR2 position, std::uint32_t colour, double opacity);
    ~font_text_t() override;

    font_text_t& set_text(const std::u16string& text);
    font_text_t& take_text(std::u16string&& text);
    // Formats with the program's formatter into at most
    // font_text_format_capacity - 1 units (longer results are cut; a wrong
    // format gives the formatter's error text), then take_text.
    template <class... A>
    font_text_t& format_text(const char16_t* format, const A&... args) {
        std::u16string buffer(font_text_format_capacity, u'\0');
        platform::format_to(buffer.data(), buffer.size(), format, args...);
        buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
        return take_text(std::move(buffer));
    }

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;

    // The style index handed to the font maker for style 1..7 (others: 2).
    static std::int32_t style_index(std::int32_t style);

    std::shared_ptr<data_t> data;
    bool first_prepare = true;
    std::uint32_t cached_geometry_revision;
    std::uint32_t cached_content_revision;
    std::uint32_t size;
    std::int32_t style = 6;
    bool bold = false;
    std::int32_t edge_kind = edge_none;
    std::uint32_t edge_colour = 0xFF000000u;
    std::uint32_t format_flags = 0x10C00;
    std::u16string text;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    std::shared_ptr<D3DFont> font;
    std::int32_t font_height = 0;  // the pixel height `font` was made for
    std::shared_ptr<D3DFont_UserIcon> icon_sheet;

private:
    void measure_transform(const draw::context_t& context);
    bool choose_font(std::int32_t height);
};

}  // namespace tavrin::widget
