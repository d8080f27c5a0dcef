#pragma once

// Gauges and pictures: a filled box whose fill shows a value between a
// minimum and a maximum, a textured rectangle cut from an image file by a
// record of the image table, and a picture cropped by a value.

#include <array>
#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "core/draw_node.h"
#include "gamedata/tables/tables.h"
#include "widget/boxes.h"
#include "widget/widget_base.h"

namespace tavrin::graphic {
class file_texture_t;
}

namespace tavrin::widget {

// Moves the corners (top-left, top-right, bottom-right, bottom-left) of the
// full rectangle for the fill fraction `e`: all at (L, T) when e <= 0 (NaN
// counts as empty), the edge `direction` names moved when e < 1, the full
// rectangle otherwise.
void gauge_corners(const readable_rect_t& r, directional_t direction, double e,
                   D3DXVECTOR3* corners);

class solid_gauge_t : public draw::node_t,
                      public detail::solid_box_t<void>,
                      public writable_rect_t<solid_gauge_t>,
                      public writable_color_t<solid_gauge_t>,
                      public writable_value_t<solid_gauge_t>,
                      public writable_range_t<solid_gauge_t>,
                      public writable_dir_t<solid_gauge_t> {
public:
    solid_gauge_t(const readable_rect_t& rect, directional_t direction, std::uint32_t colour,
                  double opacity);

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;

    std::uint32_t cached_content_revision = 0;
};

namespace detail {

template <class W = void>
class image_box_t;

// The picture of an image widget and its prepared quad.
template <>
class image_box_t<void> : public virtual base_t, public readable_rect_t {
public:
    std::uint32_t cached_geometry_revision = 0;
    // The picture's quad relative to the position.
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    std::array<D3DXVECTOR3, 4> corners{};
    std::array<textured_vertex_t, 4> vertices{};
    std::shared_ptr<graphic::file_texture_t> texture;

    // Takes the picture of `record` (null: none): its file's texture, the
    // quad from the record's rectangle and offsets (NaN edges: the image
    // size; NaN offsets: centred) and the texture coordinates over the
    // texture's surface. Loads the texture. Without a texture the quad and
    // the texture coordinates are 0.
    void set_picture(const imageinf_t* record);
    // The screen rectangle and the corners: the quad scaled, then moved.
    void place(D3DXVECTOR2 position, D3DXVECTOR2 scale);
    // The colour rule, then the textured fan; linear filtering unless the
    // scale is exactly (1, 1); rounded when `snap` and the context's snap
    // are both on.
    void draw_picture(const draw::context_t& context, std::uint32_t colour, double opacity,
                      D3DXVECTOR2 scale, bool snap);
};

}  // namespace detail

class image_box_t : public draw::node_t,
                    public detail::image_box_t<void>,
                    public writable_position_t<image_box_t>,
                    public writable_scale_t<image_box_t>,
                    public writable_color_t<image_box_t>,
                    public writable_round_t<image_box_t> {
public:
    // The record of `id` in the image table; a missing id gives a box
    // without a picture.
    image_box_t(std::int32_t id, D3DXVECTOR2 position, double opacity, float scale);
    image_box_t(const imageinf_t* record, D3DXVECTOR2 position, double opacity, float scale);

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;
};

class image_gauge_t : public draw::node_t,
                      public detail::image_box_t<void>,
                      public writable_position_t<image_gauge_t>,
                      public writable_scale_t<image_gauge_t>,
                      public writable_color_t<image_gauge_t>,
                      public writable_round_t<image_gauge_t>,
                      public writable_value_t<image_gauge_t>,
                      public writable_range_t<image_gauge_t>,
                      public writable_dir_t<image_gauge_t> {
public:
    image_gauge_t(std::int32_t id, directional_t direction, D3DXVECTOR2 position, float scale,
                  double opacity);

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;

    std::uint32_t cached_content_revision = 0;
    // The texture coordinates of the whole picture.
    float uL = 0.0f;
    float vT = 0.0f;
    float uR = 0.0f;
    float vB = 0.0f;
};

}  // namespace tavrin::widget
