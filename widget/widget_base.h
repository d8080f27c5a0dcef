#pragma once

// The widget library's common ground: every widget is a draw node with one
// shared base of three revision counters; its settings live in small
// property blocks whose setters store a value only when it differs and then
// bump one counter. Prepare compares the counters with the revisions it saw
// last and rebuilds the geometry only on a change; draw builds the frame's
// pre-transformed vertices from it. User-interface thread, inside the frame.

#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "core/draw_node.h"
#include "device/texture/graphic_vertex.h"

namespace tavrin::widget {

// The direction a gauge grows toward, or the edge a gradient ends at.
enum directional_t : std::int32_t { dir_up = 0, dir_right = 1, dir_down = 2, dir_left = 3 };

class base_t {
public:
    virtual ~base_t() = default;

    std::uint32_t geometry_revision = 0;  // rectangle, position, scale, background switch
    std::uint32_t content_revision = 0;   // text, value, range, alignment, rounding
    std::uint32_t style_revision = 0;     // colour, opacity, line width
};

// The colour rule: with f = opacity x context, the colour unchanged when f
// is exactly 1, else its alpha byte trunc(alpha x f) clamped to 0..255 (NaN
// gives 0) and its red, green and blue kept.
std::uint32_t multiply_alpha(double context, double opacity, std::uint32_t colour);

// Rounds halves to even (the current rounding mode, to nearest).
float round_even(float v);
// round_even as an integer, saturated; NaN gives 0.
std::int32_t round_even_int(double v);

// Pre-transformed vertices: XYZRHW | DIFFUSE (20 bytes) and with one set of
// texture coordinates (28 bytes).
using vertex_t = graphic::screen_vertex_t;
inline constexpr std::uint32_t vertex_fvf = vertex_t::fvf;
using textured_vertex_t = graphic::screen_textured_vertex_t;
inline constexpr std::uint32_t textured_vertex_fvf = textured_vertex_t::fvf;

// Whether the context's matrix is the shared identity (compared by pointer;
// no matrix counts as identity).
bool is_identity(const draw::context_t& context);

// The quad drawing shared by the untextured widgets: corners transformed by
// the context's matrix (copied under the identity), rounded when the context
// snaps, moved by -0.5, coloured, then drawn as a triangle fan of
// `count` - 2 triangles with no texture on stage 0. Nothing when every
// colour has alpha 0. `count` is 3..8.
void draw_fan(const draw::context_t& context, const D3DXVECTOR3* corners,
              const std::uint32_t* colours, std::uint32_t count);

// --- Property blocks ---------------------------------------------------------------

struct readable_rect_t {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

template <class W>
class writable_rect_t : public virtual base_t, public readable_rect_t {
public:
    W& set_rect(float l, float t, float r, float b) {
        if (!(l == left && t == top && r == right && b == bottom)) {
            left = l;
            top = t;
            right = r;
            bottom = b;
            ++geometry_revision;
        }
        return self();
    }

private:
    W& self() { return dynamic_cast<W&>(static_cast<base_t&>(*this)); }
};

struct readable_position_t {
    D3DXVECTOR2 position{0.0f, 0.0f};
};

template <class W>
class writable_position_t : public virtual base_t, public readable_position_t {
public:
    W& set_position(D3DXVECTOR2 p) {
        if (!(p.x == position.x && p.y == position.y)) {
            position = p;
            ++geometry_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

struct readable_scale_t {
    D3DXVECTOR2 scale{1.0f, 1.0f};
};

template <class W, class T = D3DXVECTOR2>
class writable_scale_t;

template <class W>
class writable_scale_t<W, D3DXVECTOR2> : public virtual base_t, public readable_scale_t {
public:
    // Both axes.
    W& set_scale(float s) { return set_scale(D3DXVECTOR2(s, s)); }
    W& set_scale(D3DXVECTOR2 s) {
        if (!(s.x == scale.x && s.y == scale.y)) {
            scale = s;
            ++geometry_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

// One scale for both axes.
struct readable_scalar_scale_t {
    float scale = 1.0f;
};

template <class W>
class writable_scale_t<W, float> : public virtual base_t, public readable_scalar_scale_t {
public:
    W& set_scale(float s) {
        if (!(s == scale)) {
            scale = s;
            ++geometry_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

struct readable_alpha_t {
    double opacity = 1.0;
};

template <class W>
class writable_alpha_t : public virtual base_t, public readable_alpha_t {
public:
    W& set_alpha(double a) {
        if (!(a == opacity)) {
            opacity = a;
            ++style_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

struct readable_color_t : readable_alpha_t {
    std::uint32_t colour = 0xFFFFFFFFu;
};

template <class W>
class writable_color_t : public virtual base_t, public readable_color_t {
public:
    W& set_color(std::uint32_t c) {
        if (c != colour) {
            colour = c;
            ++style_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
    W& set_alpha(double a) {
        if (!(a == opacity)) {
            opacity = a;
            ++style_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

struct readable_width_t {
    float width = 1.0f;
};

template <class W>
class writable_width_t : public virtual base_t, public readable_width_t {
public:
    W& set_width(float w) {
        if (!(w == width)) {
            width = w;
            ++style_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

struct readable_value_t {
    double value = 0.0;
};

template <class W>
class writable_value_t : public virtual base_t, public readable_value_t {
public:
    W& set_value(double v) {
        if (!(v == value)) {
            value = v;
            ++content_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
    W& set_value(std::int32_t v) { return set_value(static_cast<double>(v)); }
};

struct readable_range_t {
    double minimum = 0.0;
    double maximum = 1.0;
};

template <class W>
class writable_range_t : public virtual base_t, public readable_range_t {
public:
    W& set_range(double lo, double hi) {
        if (!(lo == minimum && hi == maximum)) {
            minimum = lo;
            maximum = hi;
            ++content_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

struct readable_align_t {
    std::int32_t horizontal = -1;  // -1 left, 0 centre, 1 right
    std::int32_t vertical = -1;    // -1 top, 0 centre, 1 baseline, 2 bottom
};

template <class W>
class writable_align_t : public virtual base_t, public readable_align_t {
public:
    W& set_align(std::int32_t h, std::int32_t v) {
        if (h != horizontal || v != vertical) {
            horizontal = h;
            vertical = v;
            ++content_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

struct readable_round_t {
    bool snap = true;
};

template <class W>
class writable_round_t : public virtual base_t, public readable_round_t {
public:
    W& set_round(bool on) {
        if (on != snap) {
            snap = on;
            ++content_revision;
        }
        return dynamic_cast<W&>(static_cast<base_t&>(*this));
    }
};

struct readable_dir_t {
    directional_t direction = dir_up;
};

// Set at construction only.
template <class W>
class writable_dir_t : public virtual base_t, public readable_dir_t {};

// The fill fraction of a gauge: (value - minimum) / (maximum - minimum), 1
// when the two bounds are equal.
double gauge_fraction(double value, double minimum, double maximum);

}  // namespace tavrin::widget
