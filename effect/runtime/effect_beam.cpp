/*
 * Turns a moving position into a textured ribbon in screen space, with billboards riding at its
 * leading end. Points sit oldest first in parallel arrays (position, age, u) that share one index,
 * so whatever shifts or writes one array must do the same to the others. AddPoint and SetLastPoint
 * feed the arrays, Update ages them and decides when the beam is over, and Draw projects them and
 * derives width or alpha from the ages.
 */
#include "effect/runtime/effect_beam.h"

#include <algorithm>
#include <cmath>

#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_draw.h"
#include "effect/runtime/effect_strip.h"
#include "effect/runtime/effect_thunder.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {

CEffectBeam::CEffectBeam(runtime_t& runtime, std::uint32_t argb, std::uint8_t fade_mode_,
                         double point_lifetime_, float width_, float u_speed_)
    : CEffect(runtime, 5, 1, 1, 0.0, 1),
      colour(argb),
      width(width_),
      point_lifetime(point_lifetime_),
      u_speed(u_speed_),
      fade_mode(fade_mode_) {
    const call_scope_t reported(runtime, this, "CEffectBeam", argb, fade_mode_, point_lifetime_,
                                width_, u_speed_);
}

CEffectBeam::~CEffectBeam() {
    for (CBillboard* head : heads)
        delete head;
}

// Dividing by the full ribbon width keeps the texture's proportions: with width 0.5 and v running
// 0 to 1, a gap of 3 adds 3 to u. Needs i >= 1, since it reads the point before.
float CEffectBeam::u_after(std::int32_t i, const float p[3]) const {
    const auto& previous = points[static_cast<std::size_t>(i - 1)];
    const float dx = p[0] - previous[0];
    const float dy = p[1] - previous[1];
    const float dz = p[2] - previous[2];
    const float gap = std::sqrt(dx * dx + dy * dy + dz * dz);
    return u[static_cast<std::size_t>(i - 1)] + gap * (v1 - v0) / (2.0f * width);
}

void CEffectBeam::AddPoint(const float p[3]) {
    const bool first_ever = last < 0;
    if (last == kBeamMaxPoints - 1) {
        // The arrays slide down one place together and last stays at 128. The former newest point
        // is now at 127, where u_after looks for it, so u runs on without a jump.
        std::move(ages.begin() + 1, ages.end(), ages.begin());
        std::move(points.begin() + 1, points.end(), points.begin());
        std::move(u.begin() + 1, u.end(), u.begin());
    } else {
        ++last;
    }
    const auto i = static_cast<std::size_t>(last);
    points[i] = {p[0], p[1], p[2]};
    if (first_ever) {
        // Born at full age, the first point has zero width when thinning, so the ribbon starts as
        // a tip, and it never holds up the expiry test in Update.
        ages[i] = point_lifetime;
        u[i] = 0.0f;
    } else {
        ages[i] = 0.0;
        u[i] = u_after(last, p);
    }
}

void CEffectBeam::SetLastPoint(const float p[3]) {
    if (last < 0)
        return;
    const auto i = static_cast<std::size_t>(last);
    // The age is left alone, so moving the newest point does not make it younger.
    points[i] = {p[0], p[1], p[2]};
    if (last > 0)
        u[i] = u_after(last, p);
}

void CEffectBeam::AddHead(CBillboard* head) {
    if (head != nullptr)
        heads.push_back(head);
}

bool CEffectBeam::Update(double dt) {
    // Starts false without points, which keeps a beam alive until its first one arrives.
    bool expired = last >= 0;
    for (std::int32_t i = 0; i <= last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (ages[k] < point_lifetime) {
            ages[k] += dt;
            u[k] += u_speed * static_cast<float>(dt);
        }
        // Written as a negation so that a NaN age counts as not expired.
        if (!(ages[k] >= point_lifetime))
            expired = false;
    }
    all_expired = expired ? 1 : 0;
    bool any_head = false;
    for (CBillboard*& head : heads) {
        if (head == nullptr)
            continue;
        // Copied before the head's own Update, so the head runs on the beam's clock.
        head->time = time;
        if (head->Update(dt)) {
            any_head = true;
            continue;
        }
        delete head;
        head = nullptr;
    }
    // Dead heads leave null slots while another head lives; the vector empties only once none
    // survives, which the return below relies on.
    if (!any_head)
        heads.clear();
    return !(all_expired != 0 && heads.empty());
}

bool CEffectBeam::Draw() {
    // One point makes no ribbon, and this return holds back the heads as well.
    if (point_count() < 2)
        return true;
    effect_device_t* const owner = runtime().device();
    gfx::Device* const device = owner != nullptr ? owner->draw_device() : nullptr;
    if (device == nullptr)
        return true;
    const CEffectView& view = runtime().view;
    std::array<strip_point_t, kBeamMaxPoints> screen{};
    for (std::int32_t i = 0; i <= last; ++i)
        screen[static_cast<std::size_t>(i)] =
            ProjectStripPoint(view, points[static_cast<std::size_t>(i)].data());
    {
        const D3DTexture* const bound = texture.get();
        device->SetTexture(0, bound != nullptr ? bound->texture : nullptr);
        device->SetFVF(kScreenVertexFVF);
        // Declared before the strips, so it is destroyed after them; the scope ends before the
        // heads draw, and they get the caller's depth state.
        const CRenderStateSaver depth(D3DRS_ZENABLE, depth_test);
        strip_batch_t strips(device);
        for (std::int32_t i = 0; i <= last; ++i) {
            const auto k = static_cast<std::size_t>(i);
            const strip_point_t& p = screen[k];
            if (p.behind) {
                strips.end_strip();
                continue;
            }
            const double age = ages[k];
            std::uint32_t argb = colour;
            float half_width = view.projection_scale * width * p.rhw;
            if (fade_mode != 0) {
                double factor = 0.0;
                // While the beam is younger than a point's lifetime, alpha falls towards the
                // oldest points; later it follows age alone. With lifetime 2, time 1 and age 0.5,
                // the factor is 0.25 and the level 0.5; at time 3 the same age gives 0.75, capped
                // to level 1.
                if (time < point_lifetime)
                    factor = (time - age) / point_lifetime;
                else if (age < point_lifetime)
                    factor = 1.0 - age / point_lifetime;
                // Mended: a factor outside 0..1 (a point lifetime of 0) had
                // no defined alpha byte; it saturates, NaN giving 0.
                const double level = std::min(1.0, 2.0 * factor);
                const std::uint32_t alpha = SaturateToByte((colour >> 24) / 255.0 * level);
                argb = (colour & 0x00FFFFFFu) | alpha << 24;
            } else {
                const double left = 1.0 - age / point_lifetime;
                half_width *= static_cast<float>(left > 0.0 ? left : 0.0);
            }
            const std::uint32_t specular = view.fog.enabled != 0 ? view.FogAlpha(p.w, 0) : 0u;
            float dx = 0.0f;
            float dy = 0.0f;
            // Neighbour indexes are clamped, so the two end points take their direction from the
            // single segment they touch.
            StripDirection(screen[static_cast<std::size_t>(std::max(0, i - 1))],
                           screen[static_cast<std::size_t>(std::min(last, i + 1))], dx, dy);
            screen_vertex_t pair[2];
            StripPair(p, dx, dy, half_width, argb, specular, u[k], v0, v1, pair);
            strips.add(pair);
        }
    }
    const auto& newest = points[static_cast<std::size_t>(last)];
    for (CBillboard* head : heads) {
        if (head == nullptr)
            continue;
        head->current.position[0] = newest[0];
        head->current.position[1] = newest[1];
        head->current.position[2] = newest[2];
        head->DrawNow();
        // Kept and put back below, otherwise the 0.75 would compound on every frame.
        const float size[2] = {head->current.size[0], head->current.size[1]};
        head->current.size[0] = size[0] * 0.75f;
        head->current.size[1] = size[1] * 0.75f;
        {
            const CTextureStageStateSaver modulate(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
            head->DrawNow();
        }
        head->current.size[0] = size[0];
        head->current.size[1] = size[1];
    }
    return true;
}

}  // namespace tavrin::effect
