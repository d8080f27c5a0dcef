// The draw of a core, its letterbox bars and the world-transform restore.

#include <cstring>

#include "app/process.h"
#include "core/core.h"
#include "core/scene.h"
#include "core/script_calls.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/graphic_scene.h"
#include "device/texture/graphic_state.h"

namespace tavrin::core {
namespace {

// The first process below the top that exists, is not `body` and is
// visible, searched from the top down.
CProcess* VisibleBelow(CProcess* body) {
    const CProcess::Stack& stack = CProcess::GetStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        // Stack slots can be null, so that test must come before the read of `visible`.
        if (*it && *it != body && (*it)->visible)
            return *it;
    }
    return nullptr;
}

}  // namespace

bool core_t::draw(CProcess* body) {
    gfx::Device* device = D3D_CurrentDevice();
    // 1. What lies below, or a cleared frame.
    if (draw_below) {
        // Only the top process draws what lies below it. `body` stays on top during below->Draw(),
        // so a core drawn through that call with its own process as `body` fails this test, and
        // the chain stops there.
        if (body && CProcess::Top() == body) {
            if (CProcess* below = VisibleBelow(body)) {
                // The other process must not draw this mode again.
                const std::uint8_t visible = body->visible;
                body->visible = 0;
                below->Draw();
                body->visible = visible;
            }
        }
        // Colour is left out so that the picture just drawn from below stays. Depth 1.0 is the far
        // end, so depth left over from that picture does not hide this mode's own drawing.
        if (device)
            device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    } else if (device) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                      0xFF000000u, 1.0f, 0);
    }

    // 2. The screen transform, made once.
    draw::screen_matrix();

    // 3, 4. The 3D scene's render pass, or the plain 2D pass.
    if (scene_) {
        auto before = [this] {
            const auto filter = graphic::default_texture_filter();
            graphic::sampler_state_guard_t min(0, D3DSAMP_MINFILTER, filter);
            graphic::sampler_state_guard_t mag(0, D3DSAMP_MAGFILTER, filter);
            draws_.broadcast(draw::root_context());
        };
        // Band 0 takes INT32_MIN to -1 and any other band takes 0 to INT32_MAX, so the two ranges
        // meet at zero without overlapping.
        auto layer = [this](int band) {
            const graphic::auto_2d_state_t state_2d;
            const draw::context_t root = draw::root_context();
            const draw::context_guards_t guards(root);
            if (band == 0) {
                draws_.draw_range(root, INT32_MIN, -1);
            } else {
                draws_.draw_range(root, 0, INT32_MAX);
            }
        };
        scene_->render(before, layer);
    } else {
        draw_2d();
    }

    // 5-7.
    if (script_calls_)
        script_calls_->check_token(body, life);
    // step() sets release_pending_ and, when it finds it still set, does this release itself.
    // Clearing it afterwards tells the next step that a draw has already done so.
    release_kept_alive();
    release_pending_ = false;
    return life.prune();
}

void core_t::draw_2d() {
    const graphic::auto_2d_state_t state_2d;
    draws_.broadcast(draw::root_context());
    const draw::context_t root = draw::root_context();
    const draw::context_guards_t guards(root);
    draws_.draw(root);
}

letterbox_t::letterbox_t(const RECT bars_in[2]) : draw::node_t(kPriority, 1.0f) {
    bars[0] = bars_in[0];
    bars[1] = bars_in[1];
}

void letterbox_t::draw(const draw::context_t&) {
    gfx::Device* device = D3D_CurrentDevice();
    if (!device)
        return;
    const D3DRECT rects[2] = {{bars[0].left, bars[0].top, bars[0].right, bars[0].bottom},
                              {bars[1].left, bars[1].top, bars[1].right, bars[1].bottom}};
    // Clear fills the rectangles without regard to textures or blending: opaque black, with depth
    // 0.0, the near end, so under a less-or-equal depth test anything drawn later at a greater
    // depth fails there.
    device->Clear(2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 0.0f, 0);
}

void restore_t::draw(const draw::context_t&) {
    D3DApplication* app = g_D3DApplication;
    if (!app)
        return;
    // The identity goes into app->world even when the device is null. SetTransform reads it from
    // there, so the stored copy and the device get the same matrix.
    const std::shared_ptr<const D3DXMATRIXA16> identity = graphic::identity_matrix();
    app->world = *identity;
    if (app->device)
        app->device->SetTransform(D3DTS_WORLD, &app->world);
}

}  // namespace tavrin::core
