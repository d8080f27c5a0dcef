// The title's drawing: the items layer by layer, the hovered and the clicked
// item on top, each with its animations, drop shadow and highlight pass.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/hresult.h"
#include "base/log.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_vertex.h"
#include "menu/title/screen_2d.h"
#include "menu/title/title_screen.h"

namespace {

constexpr std::uint32_t kTitleColourFVF = 0x44;     // XYZRHW | DIFFUSE
constexpr std::uint32_t kTitleTexturedFVF = 0x144;  // XYZRHW | DIFFUSE | TEX1

using ColourVertex = tavrin::graphic::screen_vertex_t;
using TexturedVertex = tavrin::graphic::screen_textured_vertex_t;

std::uint32_t Byte(float f) {
    // Clamping comes first, so a factor above 1 cannot spill into the next colour byte. The added
    // half rounds to the nearest value: 0.5 becomes 128.
    return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

std::uint32_t Colour(float r, float g, float b, float a) {
    return Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

void SetBlend(gfx::Device* d, std::uint32_t source, std::uint32_t destination) {
    d->SetRenderState(D3DRS_SRCBLEND, source);
    d->SetRenderState(D3DRS_DESTBLEND, destination);
}

void DrawBox(gfx::Device* d, float left, float top, float right, float bottom,
             std::uint32_t colour) {
    const ColourVertex v[4] = {{left - 0.5f, top - 0.5f, 0, 1, colour},
                               {right - 0.5f, top - 0.5f, 0, 1, colour},
                               {left - 0.5f, bottom - 0.5f, 0, 1, colour},
                               {right - 0.5f, bottom - 0.5f, 0, 1, colour}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColourVertex));
}

// The evaluated animations of one drawing.
struct Look {
    float dx = 0.0f;
    float dy = 0.0f;
    float sx = 1.0f;
    float sy = 1.0f;
    float angle = 0.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// Folds the item's animation records into one look. Neighbouring records with the same type and id
// form a run, and only the first usable record of a run counts. Separate runs combine: moves and
// angles add up, scales and colours multiply.
Look Evaluate(const TitleItem& item, int state) {
    Look look;
    // A record's flags say which drawings it applies to: bit 2 for the clicked state, bit 1 for
    // the normal and hovered ones.
    const std::uint32_t bit = state == 2 ? 2u : 1u;
    std::int32_t run_type = 0;
    bool run_applied = false;
    for (std::size_t i = 0; i < item.anims.size(); ++i) {
        const TitleAnimRecord& a = item.anims[i];
        if (i == 0 || a.type != run_type || a.id != item.anims[i - 1].id) {
            run_type = a.type;
            run_applied = false;
        }
        // A record passed over here leaves its run open, so the next one of the same run can still
        // apply. A zero duration is skipped because it is the divisor below.
        if (run_applied || !(a.flags & bit) || a.duration == 0.0f)
            continue;
        run_applied = true;
        // Progress stays 0 until the delay is over and 1 after the end. With elapsed 1.5, delay 1
        // and duration 2 it is 0.25, or 0.75 when reversed.
        const float raw = std::clamp((a.elapsed - a.delay) / a.duration, 0.0f, 1.0f);
        const float u = a.reverse ? 1.0f - raw : raw;
        switch (a.type) {
            case kTitleAnimMove: {
                const float c = TitleCurve(a.curve, u);
                look.dx += a.p[0] * c;
                look.dy += a.p[1] * c;
                break;
            }
            case kTitleAnimScale: {
                const float c = TitleCurve(a.curve, u);
                // The curve value blends from no change to the full factor: a factor of 1.5 at
                // curve value 0.5 gives 1.25. The colour case below works in the same way.
                look.sx *= 1.0f + (a.p[0] - 1.0f) * c;
                look.sy *= 1.0f + (a.p[1] - 1.0f) * c;
                break;
            }
            case kTitleAnimRotate: {
                // Reversing a rotation negates the progress instead of running it back from 1, so
                // the item starts unturned and turns the other way.
                const float c = TitleCurve(a.curve, a.reverse ? -raw : raw);
                // The parameter counts whole turns. The added 1 is a full turn, which does not
                // show: 0.25 at curve value 1 gives 1.25 turns and looks like a quarter turn.
                look.angle += (c * a.p[0] + 1.0f) * 2.0f * std::numbers::pi_v<float>;
                break;
            }
            case kTitleAnimColour: {
                const float c = TitleCurve(a.curve, u);
                look.r *= 1.0f + (a.p[0] - 1.0f) * c;
                look.g *= 1.0f + (a.p[1] - 1.0f) * c;
                look.b *= 1.0f + (a.p[2] - 1.0f) * c;
                look.a *= 1.0f + (a.p[3] - 1.0f) * c;
                break;
            }
            default:
                break;
        }
    }
    return look;
}

// The source rectangle of `texture` drawn into `rect` scaled by (sx, sy) and
// turned by `angle` about the rectangle's centre.
void DrawTitleQuad(gfx::Device* d, const D3DTexture& texture, const RECT& source, float left,
                   float top, float right, float bottom, float sx, float sy, float angle,
                   std::uint32_t colour) {
    const HRESULT hr = d->SetTexture(0, texture.texture);
    if (FAILED(hr)) {
        LogPrintf("%s: %s", "D3D_SetTexture", GetHResultText(hr).c_str());
        return;
    }
    const float iw = static_cast<float>(texture.image_width);
    const float ih = static_cast<float>(texture.image_height);
    const float tw = static_cast<float>(texture.texture_width);
    const float th = static_cast<float>(texture.texture_height);
    // Scale from image pixels to texture coordinates, which allows for an image stored smaller
    // than its nominal size. An 800-pixel image held in 400 texels of a 512-texel texture gives
    // 400 / 512 / 800, so source x 800 maps to 0.78125. Sizes of 0 give 0 instead of a division by
    // zero.
    const float us = iw > 0 && tw > 0 ? static_cast<float>(texture.used_width) / tw / iw : 0.0f;
    const float vs = ih > 0 && th > 0 ? static_cast<float>(texture.used_height) / th / ih : 0.0f;
    const float cx = (left + right) / 2.0f;
    const float cy = (top + bottom) / 2.0f;
    // Scaling the half sizes about the centre makes the item grow equally on all sides.
    const float hw = (right - left) / 2.0f * sx;
    const float hh = (bottom - top) / 2.0f * sy;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The corners and the texture coordinates below share one order, top left, top right, bottom
    // left, bottom right, which is also the order the triangle strip needs.
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    const float uv[4][2] = {{static_cast<float>(source.left), static_cast<float>(source.top)},
                            {static_cast<float>(source.right), static_cast<float>(source.top)},
                            {static_cast<float>(source.left), static_cast<float>(source.bottom)},
                            {static_cast<float>(source.right), static_cast<float>(source.bottom)}};
    TexturedVertex v[4];
    for (int i = 0; i < 4; ++i) {
        // The turn is made in pixels around the origin before the centre is added, so a wide item
        // is not skewed. With y pointing down, a positive angle turns clockwise on the screen.
        const float x = corners[i][0] * c - corners[i][1] * s;
        const float y = corners[i][0] * s + corners[i][1] * c;
        v[i] = TexturedVertex{cx + x - 0.5f, cy + y - 0.5f, 0.0f,         1.0f,
                              colour,        uv[i][0] * us, uv[i][1] * vs};
    }
    d->SetFVF(kTitleTexturedFVF);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexturedVertex));
}

}  // namespace

void TitleScreen::DrawTitleItem(TitleItem& item, int state, float alpha) {
    gfx::Device* d = D3D_CurrentDevice();
    // The state picks both the picture and its source rectangle: 0 normal, 1 hovered, 2 clicked.
    // Clamping keeps the index within the three slots.
    const std::size_t slot = static_cast<std::size_t>(std::clamp(state, 0, 2));
    const D3DTexture* texture = item.textures[slot].get();
    if (!d)
        return;
    const Look look = Evaluate(item, state);
    const float left = static_cast<float>(item.rect.left) + look.dx;
    const float top = static_cast<float>(item.rect.top) + look.dy;
    const float right = static_cast<float>(item.rect.right) + look.dx;
    const float bottom = static_cast<float>(item.rect.bottom) + look.dy;
    // The caller's alpha runs from 0 to 255 and the animation's from 0 to 1; the product is
    // brought back to 0 to 1.
    const float a = look.a * alpha / 255.0f;

    if (item.style & 1) {
        const double scale = ports_.screen_scale ? ports_.screen_scale() : 1.0;
        // The shadow is 6 pixels at scale 1, cut to whole pixels: 9 at scale 1.5, and none below
        // one sixth.
        const float shadow = static_cast<float>(static_cast<std::int32_t>(6.0 * scale));
        if (shadow > 0.0f) {
            d->SetTexture(0, nullptr);
            d->SetFVF(kTitleColourFVF);
            // This blend replaces the target with target times source colour, so white would
            // change nothing and darker colours darken. It must be set back afterwards, because
            // the pictures rely on ordinary alpha blending.
            SetBlend(d, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
            // The shadow multiplies what lies below by 0.625 times the item's
            // colour factors. A multiplying blend ignores alpha, so the
            // item's alpha (its fade and glow) is folded into the factor:
            // an item drawn at alpha a darkens its shadow by a of that, and
            // a button fading in brings its shadow in with it instead of a
            // full-strength shadow on an empty screen. At full alpha it is
            // the factor as given.
            const auto shadowed = [a](float factor) { return 1.0f - a * (1.0f - 0.625f * factor); };
            const std::uint32_t colour =
                Colour(shadowed(look.r), shadowed(look.g), shadowed(look.b), a);
            // Two strips, right of the item and below it, form an L. They meet at the bottom edge
            // without overlapping, since a shared corner would be multiplied twice and come out
            // darker. The strips follow the item's movement but not its scaling or rotation.
            DrawBox(d, right, top + shadow, right + shadow, bottom, colour);
            DrawBox(d, left + shadow, bottom, right + shadow, bottom + shadow, colour);
            SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        }
    }
    if (texture && texture->texture) {
        // With style bit 4 the normal picture is drawn at half brightness, so the hovered and
        // clicked ones stand out by showing their full colours.
        const float dim = state == 0 && (item.style & 4) ? 0.5f : 1.0f;
        const std::uint32_t colour = Colour(look.r * dim, look.g * dim, look.b * dim, a);
        DrawTitleQuad(d, *texture, item.source[slot], left, top, right, bottom, look.sx, look.sy,
                      look.angle, colour);
        if ((item.style & 2) && state != 0) {
            // The highlight draws the same quad again and adds it to the target: at full alpha a
            // channel of 0.3 ends up at 0.6, and bright ones saturate. Ordinary blending is
            // restored for the next item.
            SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
            DrawTitleQuad(d, *texture, item.source[slot], left, top, right, bottom, look.sx,
                          look.sy, look.angle, colour);
            SetBlend(d, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        }
    }
    if (state == 1 && item.balloon >= 0)
        ShowItemBalloon(item);
}

void TitleScreen::DrawTitle() {
    gfx::Device* d = D3D_CurrentDevice();
    if (!d || !state_)
        return;
    PrepareScreen2D(d);
    const RECT area = ports_.game_area ? ports_.game_area() : RECT{0, 0, 1280, 720};
    const RECT screen = ports_.screen_rect ? ports_.screen_rect() : area;
    // When the game area does not match the screen, the borders around it would keep old pixels,
    // so everything is cleared to black first. Clear only reaches the current viewport, which is
    // why that is widened before the call.
    if (area.left != screen.left || area.top != screen.top || area.right != screen.right ||
        area.bottom != screen.bottom) {
        D3DVIEWPORT9 whole{static_cast<std::uint32_t>(std::max(0, screen.left)),
                           static_cast<std::uint32_t>(std::max(0, screen.top)),
                           static_cast<std::uint32_t>(std::max(0, screen.right - screen.left)),
                           static_cast<std::uint32_t>(std::max(0, screen.bottom - screen.top)),
                           0.0f,
                           1.0f};
        d->SetViewport(&whole);
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    }
    // Negative values are raised to 0 before the conversion, as they would otherwise become huge
    // unsigned sizes.
    D3DVIEWPORT9 game{static_cast<std::uint32_t>(std::max(0, area.left)),
                      static_cast<std::uint32_t>(std::max(0, area.top)),
                      static_cast<std::uint32_t>(std::max(0, area.right - area.left)),
                      static_cast<std::uint32_t>(std::max(0, area.bottom - area.top)),
                      0.0f,
                      1.0f};
    d->SetViewport(&game);

    TitleState& s = *state_;
    auto item_at = [&](std::int32_t i) -> TitleItem* {
        // An index of -1 or one past the list gives null, so no hovered or clicked item needs no
        // special case below.
        return i >= 0 && static_cast<std::size_t>(i) < s.items.size()
                   ? s.items[static_cast<std::size_t>(i)].get()
                   : nullptr;
    };
    TitleItem* hovered = item_at(s.hovered);
    TitleItem* clicked = item_at(s.clicked);
    // An item without a picture for its state is not lifted out of its layer; the loop below draws
    // it with its normal one.
    const bool hover_image = hovered && hovered->textures[1];
    const bool pressed_image = clicked && clicked->textures[2];
    // Each layer walks the whole list, so items of one layer are drawn in list order, later ones
    // on top. An item with a layer outside 0 to 15 is not drawn by this loop.
    for (std::int32_t layer = 0; layer < 16; ++layer) {
        // The effects come between layers 7 and 8: over the lower half of the items and under the
        // upper half.
        if (layer == 8 && ports_.effects)
            ports_.effects->DrawEffectLayer(5);
        for (auto& item : s.items) {
            if (item->layer != layer)
                continue;
            if (item.get() == hovered && hover_image)
                continue;
            if (item.get() == clicked && pressed_image)
                continue;
            DrawTitleItem(*item, 0, 255.0f);
        }
    }
    // When the same item is both hovered and clicked and has a clicked picture, only that one is
    // drawn.
    if (hover_image && !(hovered == clicked && pressed_image)) {
        // The hover picture pulses with the absolute cosine: full at time 0, gone after about 0.52
        // and full again at about 1.05.
        const float glow = static_cast<float>(std::fabs(std::cos(3.0 * s.hover_time)) * 255.0);
        DrawTitleItem(*hovered, 1, glow);
    }
    // The clicked item comes last and so lies above the rest, whatever its layer.
    if (pressed_image)
        DrawTitleItem(*clicked, 2, 255.0f);
}
