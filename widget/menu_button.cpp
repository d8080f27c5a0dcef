/*
 * Places, drives and draws one small button attached to a menu's frame. place has to run first,
 * because it turns the traits' anchor and the offsets into the quad that the hit test and the
 * drawing both use. Each handle_pointer step then updates the state and, while a press is held,
 * asks the traits whether the button fires. draw reads that state to pick a picture and a pointer
 * shape. The repeat deadline lives in the traits, the held flag in the button.
 */
#include "widget/menu_button.h"

#include <cmath>

#include "core/core_globals.h"
#include "device/common/shell_values.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/file_texture.h"
#include "device/texture/graphic_guards.h"
#include "gamedata/tables/tables.h"

namespace tavrin::widget::menu {

namespace {

// Zero, negative and NaN scales all fail the comparison and become 1, so the quad cannot collapse
// or flip.
float scale() {
    return DisplayScale > 0.0f ? DisplayScale : 1.0f;
}

}  // namespace

D3DXVECTOR2 aux_button_t::close_traits_t::anchor(menu2::CMenu2& list,
                                                 const menu2::SRectF& frame) const {
    // Smaller y is higher on screen, so the minimum can only lift the corner: frame top 40 with a
    // heading at 22 gives 22, with one at 45 stays 40.
    float top = frame.top;
    if (!list.columns.empty() && !list.columns[0]->header.text.empty()) {
        const menu2::SGridLayout& l = list.GetLayout();
        top = std::min(top, l.headerRowOrigin.y);
    }
    return D3DXVECTOR2(frame.right, top);
}

D3DXVECTOR2 aux_button_t::left_traits_t::anchor(menu2::CMenu2&, const menu2::SRectF& frame) const {
    // Halves round to even: top 10 and bottom 15 give 12.5, which becomes 12.
    return D3DXVECTOR2(frame.left, std::nearbyint((frame.top + frame.bottom) / 2.0f));
}

D3DXVECTOR2 aux_button_t::right_traits_t::anchor(menu2::CMenu2&, const menu2::SRectF& frame) const {
    return D3DXVECTOR2(frame.right, std::nearbyint((frame.top + frame.bottom) / 2.0f));
}

void aux_button_t::repeatable_traits_t::press(double now) {
    const double delay = g_DIApplication ? g_DIApplication->repeat_delay : 0.5;
    storage->next = now + delay;
    storage->repeating = false;
}

aux_button_t::hold_result_t aux_button_t::repeatable_traits_t::hold(bool still, double now) {
    // Before the deadline, or with the pointer outside, nothing changes. The deadline keeps
    // running outside, so coming back after it has passed fires on that step.
    if (!still || !(now >= storage->next))
        return {false, storage->repeating};
    const double interval = g_DIApplication ? g_DIApplication->repeat_interval : 0.1;
    // A zero or broken interval would fire every step; at least one step apart.
    storage->next = interval > 0.0 ? storage->next + interval : now;
    // Stepping from the old deadline keeps the rhythm steady, but after a long gap the missed
    // repeats are dropped. With interval 0.1 and deadline 10.5, a step at 10.52 sets 10.6, while
    // one at 11.0 sets 11.1.
    if (storage->next <= now)
        storage->next = now + (interval > 0.0 ? interval : 0.0);
    storage->repeating = true;
    return {true, true};
}

bool aux_button_t::repeatable_traits_t::release(bool inside) {
    // Read before reset, which clears the repeating flag.
    const bool fire = inside && !storage->repeating;
    reset();
    return fire;
}

void aux_button_t::repeatable_traits_t::reset() {
    // No finite time reaches infinity, so hold cannot fire until press sets a new deadline.
    storage->next = std::numeric_limits<double>::infinity();
    storage->repeating = false;
}

aux_button_t::aux_button_t(std::unique_ptr<traits_t> t, const std::array<image_t, 3>& imgs,
                           const std::array<float, 4>& offs)
    : traits(std::move(t)), offsets(offs) {
    images[0] = imgs[0];
    images[1] = imgs[1];
    images[2] = imgs[2];
    images[3] = imgs[0];
}

void aux_button_t::place(menu2::CMenu2& list) {
    menu2::SRectF frame;
    if (list.frameSkin) {
        frame = list.frameSkin->GetOuterRect(list.framePlacement);
    } else {
        const menu2::SGridLayout& l = list.GetLayout();
        frame = l.view;
    }
    anchor = traits->anchor(list, frame);
    const float s = scale();
    // With anchor 100, offset 4 and scale 1.5 the edge lands at 105.5. The half pixel lines texels
    // up with pixels for pre-transformed Direct3D vertices.
    quad.left = anchor.x + offsets[0] * s - 0.5f;
    quad.top = anchor.y + offsets[1] * s - 0.5f;
    quad.right = anchor.x + offsets[2] * s - 0.5f;
    quad.bottom = anchor.y + offsets[3] * s - 0.5f;
}

// Unknown values become normal. Entering normal also ends a held press and disarms the repeat; the
// other states leave both alone.
void aux_button_t::set_state(std::int32_t s) {
    if (s != normal && s != hover && s != pressed && s != pressed_outside)
        s = normal;
    state_ = s;
    traits->set_stored(s);
    if (s == normal) {
        held_ = false;
        traits->reset();
    }
}

bool aux_button_t::handle_pointer(D3DXVECTOR2 p, bool down, double now) {
    // Right and bottom edges are excluded, so quads sharing an edge never both claim a point.
    const bool inside =
        p.x >= quad.left && p.x < quad.right && p.y >= quad.top && p.y < quad.bottom;
    bool fire = false;
    if (!held_) {
        if (down && inside) {
            held_ = true;
            traits->press(now);
            set_state(pressed);
        } else {
            set_state(inside ? hover : normal);
        }
        return false;
    }
    if (down) {
        fire = traits->hold(inside, now).fire;
        // Sliding outside keeps the press held, so sliding back in resumes it instead of starting
        // a new one.
        state_ = inside ? pressed : pressed_outside;
        traits->set_stored(state_);
        return fire;
    }
    held_ = false;
    // Has to come before set_state, which resets the traits on normal.
    fire = traits->release(inside);
    set_state(inside ? hover : normal);
    return fire;
}

const aux_button_t::image_t* aux_button_t::current_image() const {
    const image_t* chosen = &images[0];
    switch (state_) {
        case pressed:
            chosen = images[2].complete()   ? &images[2]
                     : images[1].complete() ? &images[1]
                                            : &images[0];
            break;
        case hover:
            chosen = images[1].complete() ? &images[1] : &images[0];
            break;
        default:
            break;
    }
    return chosen->complete() ? chosen : nullptr;
}

void aux_button_t::draw() {
    // Runs ahead of the early returns below, so the pointer request and last_drawn_state stay
    // current even when there is no picture or device.
    if (state_ == hover || state_ == pressed) {
        if (!shape_request_)
            shape_request_ = core::globals().cursor_arbiter.request_shape(2);
    } else {
        shape_request_.reset();
    }
    last_drawn_state = state_;
    const image_t* image = current_image();
    gfx::Device* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
    if (!image || !device)
        return;
    image->texture->ensure_loaded();
    const D3DTexture* t = image->texture->texture().get();
    if (!t || t->texture_width == 0 || t->texture_height == 0)
        return;
    const imageinf_t& r = *image->record;
    const float left = r.left();
    const float top = r.top();
    // A NaN right or bottom means the picture's full extent. Dividing by the texture size
    // afterwards allows for padding: an image 100 wide in a texture 128 wide ends at u = 0.78125.
    const float right = std::isnan(r.right()) ? static_cast<float>(t->image_width) : r.right();
    const float bottom = std::isnan(r.bottom()) ? static_cast<float>(t->image_height) : r.bottom();
    const auto sw = static_cast<float>(t->texture_width);
    const auto sh = static_cast<float>(t->texture_height);
    const float xs[4] = {quad.left, quad.right, quad.right, quad.left};
    const float ys[4] = {quad.top, quad.top, quad.bottom, quad.bottom};
    const float us[4] = {left, right, right, left};
    const float vs[4] = {top, top, bottom, bottom};
    textured_vertex_t v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].u = us[i] / sw;
        v[i].v = vs[i] / sh;
    }
    const graphic::fvf_guard_t fvf(textured_vertex_fvf);
    graphic::texture_guard_t bound(0);
    bound.set(image->texture.get());
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(textured_vertex_t));
}

}  // namespace tavrin::widget::menu
