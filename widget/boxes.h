#pragma once

// The box widgets: a filled box, a two-colour gradient box, a menu frame and
// a speech balloon placed on whole screen pixels, and an antialiased line.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "core/draw_node.h"
#include "platform/win32_types.h"
#include "script/menus/balloon.h"
#include "widget/widget_base.h"

namespace menu2 {
class CStandardFrameAppearance;
class bokeh_t;
}  // namespace menu2

namespace tavrin::widget {

namespace detail {

template <class W = void>
class solid_box_t;

// The prepared geometry of a filled box or a solid gauge: four corners
// top-left, top-right, bottom-right, bottom-left, z 0.
template <>
class solid_box_t<void> {
public:
    std::uint32_t cached_geometry_revision = 0;
    std::array<D3DXVECTOR3, 4> corners{};

    void set_corners(const readable_rect_t& r);
    // One colour (after the colour rule) for all four corners.
    void draw_solid(const draw::context_t& context, std::uint32_t colour) const;
};

// The prepared geometry of a gradient box: six corners, c0..c3 in the first
// colour, c4 and c5 in the second.
template <class W = void>
class gradation_box_t;

template <>
class gradation_box_t<void> {
public:
    std::uint32_t cached_geometry_revision = 0;
    std::array<D3DXVECTOR3, 6> corners{};

    // The boundary lies `length` away from the edge `direction` names, not
    // beyond the opposite edge; NaN puts it on the opposite edge.
    void set_corners(const readable_rect_t& r, directional_t direction, float length);
};

// A rectangle placed in whole screen pixels under the context's transform.
struct screen_rect_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

template <class W = void>
class frame_box_t;

template <>
class frame_box_t<void> {
public:
    std::uint32_t cached_geometry_revision = 0;
    screen_rect_t screen;
    D3DXVECTOR3 cached_scale{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 cached_translation{0.0f, 0.0f, 0.0f};

    // Decomposes the context's matrix; a changed scale or translation makes
    // the geometry stale. True when the screen rectangle was recomputed.
    bool place(const draw::context_t& context, const readable_rect_t& r,
               std::uint32_t geometry_revision);
};

template <class W = void>
class balloon_box_t;

template <>
class balloon_box_t<void> : public frame_box_t<void> {};

}  // namespace detail

class solid_box_t : public draw::node_t,
                    public detail::solid_box_t<void>,
                    public writable_rect_t<solid_box_t>,
                    public writable_color_t<solid_box_t> {
public:
    solid_box_t(const readable_rect_t& rect, std::uint32_t colour, double opacity);

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;
};

class gradation_box_t : public draw::node_t,
                        public detail::gradation_box_t<void>,
                        public writable_rect_t<gradation_box_t>,
                        public writable_dir_t<gradation_box_t> {
public:
    gradation_box_t(const readable_rect_t& rect, directional_t direction, std::uint32_t colour_a,
                    std::uint32_t colour_b, double opacity, float length);

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;

    std::uint32_t colour_a;
    std::uint32_t colour_b;
    double opacity;
    float length;  // NaN: the whole box
};

// A menu frame around the rectangle, in whole screen pixels.
class frame_box_t : public draw::node_t,
                    public detail::frame_box_t<void>,
                    public writable_rect_t<frame_box_t>,
                    public writable_alpha_t<frame_box_t> {
public:
    // `in_game_style`: the frame draws over the blurred background, as the
    // camp and the battle screens show it.
    explicit frame_box_t(const readable_rect_t& rect, double opacity = 1.0,
                         bool in_game_style = false);
    ~frame_box_t() override;

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;

    std::shared_ptr<menu2::CStandardFrameAppearance> appearance;
};

// A speech-balloon panel around the rectangle, in whole screen pixels, with
// an optional blurred background.
class balloon_box_t : public draw::node_t,
                      public detail::balloon_box_t<void>,
                      public writable_rect_t<balloon_box_t>,
                      public writable_alpha_t<balloon_box_t> {
public:
    static constexpr std::uint32_t balloon_flags = 0x4010004;

    explicit balloon_box_t(const readable_rect_t& rect, double opacity = 1.0,
                           bool background = false);
    ~balloon_box_t() override;

    // Bumps the geometry when the switch changes; off drops the background
    // effect.
    balloon_box_t& set_background(bool on);

    void prepare(const draw::context_t& context) override;
    void draw(const draw::context_t& context) override;

    BalloonOwner balloon;  // null when the balloon picture did not load
    RECT background_rect{};
    std::shared_ptr<menu2::bokeh_t> bokeh;
    bool background;
};

// Draws thick lines as quads, with a one-pixel feathered edge when
// antialiased. Registered for device resets while it lives: between the
// loss and the reset of the device it draws nothing.
class aa_line_drawer_t {
public:
    aa_line_drawer_t();
    virtual ~aa_line_drawer_t();
    aa_line_drawer_t(const aa_line_drawer_t&) = delete;
    aa_line_drawer_t& operator=(const aa_line_drawer_t&) = delete;

    void set_line_width(float w) { line_width_ = w; }
    float line_width() const { return line_width_; }
    void set_antialias(bool on) { antialias_ = on; }
    bool antialias() const { return antialias_; }
    bool lost() const { return lost_; }

    // A polyline through `count` screen points in `colour` (ARGB, blended by
    // its alpha). False when nothing was drawn.
    bool draw_lines(const D3DXVECTOR2* points, std::uint32_t count, std::uint32_t colour);

protected:
    std::vector<D3DXVECTOR2> scratch_;

private:
    static void on_device(int phase, int ok, void* data);

    float line_width_ = 1.0f;
    bool antialias_ = false;
    bool lost_ = false;
};

class line_segment_t : public draw::node_t,
                       public aa_line_drawer_t,
                       public writable_color_t<line_segment_t>,
                       public writable_width_t<line_segment_t> {
public:
    line_segment_t(D3DXVECTOR2 a, D3DXVECTOR2 b, std::uint32_t colour, float width, double opacity);

    void draw(const draw::context_t& context) override;

    D3DXVECTOR2 point_a;
    D3DXVECTOR2 point_b;
};

}  // namespace tavrin::widget
