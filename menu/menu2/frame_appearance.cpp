/*
 * Computes the quads of a window frame around a content rectangle that starts at the local origin,
 * and draws them. The setters only store a value and raise the changed flag; Layout turns size,
 * scale, corner sizes and insets into four quad batches, and Draw transforms and submits what the
 * last Layout left there. After a change Layout therefore has to run before Draw.
 * GetDecorationExtent feeds both the background quad and GetOuterRect, so the two follow the same
 * corner sizes and insets.
 */
#include "menu/menu2/frame_appearance.h"

#include <algorithm>
#include <cmath>

#include "app/shell_state.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "menu/menu2/state_scopes.h"

namespace menu2 {

namespace {

// Tests the image size as well as the texture, because Layout divides by both dimensions.
bool Present(const SkinTexture& t) {
    return t && t->texture && t->image_width > 0 && t->image_height > 0;
}

// Integer half, so 33 gives 16. It dereferences the texture, so callers test Present first.
std::int32_t HalfWidth(const SkinTexture& t) {
    return static_cast<std::int32_t>(t->image_width / 2);
}

std::int32_t HalfHeight(const SkinTexture& t) {
    return static_cast<std::int32_t>(t->image_height / 2);
}

// Only ever raises the flag: a change of width stays recorded when the height stored after it is
// equal. Storing an equal value causes no new layout.
template <class T>
void Store(T& field, T value, bool& changed) {
    if (changed || field != value)
        changed = true;
    field = value;
}

}  // namespace

// The screen scale is read once here; a later change of it reaches this frame only through
// SetScale.
CFrameAppearance::CFrameAppearance(float w, float h)
    : width(w), height(h), scale(static_cast<float>(Shell.ScreenScale)) {}

void CFrameAppearance::SetScale(float value) {
    Store(scale, value, changed);
}

void CFrameAppearance::SetAlpha(float value) {
    Store(alpha, value, changed);
}

// The frame scale is left out on purpose of this rectangle: width and height are content pixels,
// and scale enlarges only the decoration.
SRectF CFrameAppearance::GetContentRect(const SPlacement& placement) const {
    return TransformRect(placement, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(width, height));
}

void CFrameAppearance::SetSize(float w, float h) {
    Store(width, w, changed);
    Store(height, h, changed);
}

// The metrics are held by value from this moment on.
CStandardFrameAppearance::CStandardFrameAppearance(float w, float h)
    : CFrameAppearance(w, h), metrics(GetMainFrame()) {
    background.texture = GetFrameTexture(0);
    verticalEdges.texture = GetFrameTexture(1);
    horizontalEdges.texture = GetFrameTexture(2);
    corners.texture = GetFrameTexture(3);
}

// Each axis is resolved by itself. A 0 in the metrics counts as no default, but an own setting of
// 0 is kept: cornerWidth 0 with a default of 12 gives 0.
std::pair<std::int32_t, std::int32_t> CStandardFrameAppearance::GetCornerSize() const {
    const std::int32_t cw = cornerWidth != kUnsetMetric ? cornerWidth
                            : metrics.values[0] != 0    ? metrics.values[0]
                                                        : kUnsetMetric;
    const std::int32_t ch = cornerHeight != kUnsetMetric ? cornerHeight
                            : metrics.values[1] != 0     ? metrics.values[1]
                                                         : kUnsetMetric;
    return {cw, ch};
}

std::array<float, 4> CStandardFrameAppearance::GetDecorationExtent() const {
    auto [cw, ch] = GetCornerSize();
    if (cw == kUnsetMetric || ch == kUnsetMetric) {
        cw = cornerWidth != kUnsetMetric      ? cornerWidth
             : Present(corners.texture)       ? HalfWidth(corners.texture)
             : Present(verticalEdges.texture) ? HalfWidth(verticalEdges.texture)
                                              : 0;
        ch = cornerHeight != kUnsetMetric       ? cornerHeight
             : Present(corners.texture)         ? HalfHeight(corners.texture)
             : Present(horizontalEdges.texture) ? HalfHeight(horizontalEdges.texture)
                                                : 0;
    }
    // Unlike the corner sizes, an inset of 0 in the metrics is a usable value and is taken as it
    // is.
    const auto inset = [this](std::int32_t own, int entry) {
        return static_cast<float>(own != kUnsetMetric ? own : metrics.values[entry]);
    };
    const float l = inset(insetLeft, 2);
    const float t = inset(insetTop, 3);
    const float r = inset(insetRight, 4);
    const float b = inset(insetBottom, 5);
    const auto fw = static_cast<float>(cw);
    const auto fh = static_cast<float>(ch);
    // An inset is how far, in unscaled texture pixels, the background stops short of the corner's
    // outer edge. With corners of 16, insets of 4 and scale 2 the result is 23, 23, 24, 24. The 1
    // taken off left and top matches the rounding in Layout, where a corner 32 pixels wide starts
    // at trunc(-31.5) = -31.
    return {(fw - l) * scale - 1.0f, (fh - t) * scale - 1.0f, (fw - r) * scale, (fh - b) * scale};
}

// Edges are rounded with trunc(x + 0.5), and each far edge is derived from the rounded near edge.
// The half pixel then taken off the positions suits Direct3D 9, whose pixel centres lie on whole
// coordinates.
void CStandardFrameAppearance::Layout() {
    const float wr = std::round(width);
    const float hr = std::round(height);
    const auto [c0, c1] = GetCornerSize();
    const std::array<float, 4> e = GetDecorationExtent();
    const float s = scale;
    // Cleared first, so that a part whose texture is absent or whose size is empty draws nothing
    // instead of the quads of the previous layout.
    background.used = 0;
    verticalEdges.used = 0;
    horizontalEdges.used = 0;
    corners.used = 0;

    // 1. The background, tiled at the frame scale.
    if (Present(background.texture)) {
        // With width 200, extents 23 and 24, scale 2 and an image 64 wide, tw is 247, x0 is
        // trunc(-22.5) = -22 and x1 is 225. The texture then repeats 247 / 128, about 1.93 times.
        const float tw = wr + e[0] + e[2];
        const float th = hr + e[1] + e[3];
        if (tw > 0.0f && th > 0.0f) {
            const float x0 = std::trunc(0.5f - e[0]);
            const float x1 = std::trunc(x0 + tw + 0.5f);
            const float y0 = std::trunc(0.5f - e[1]);
            const float y1 = std::trunc(y0 + th + 0.5f);
            const auto iw = static_cast<float>(background.texture->image_width);
            const auto ih = static_cast<float>(background.texture->image_height);
            SetQuadAt(&background.corners[0], &background.vertices[0], x0 - 0.5f, y0 - 0.5f,
                      x1 - 0.5f, y1 - 0.5f, 0.0f, 0.0f, tw / (s * iw), th / (s * ih));
            background.used = 1;
        }
    }

    // 2. Left and right edges, repeating down the content.
    if (Present(verticalEdges.texture) && hr > 0.0f) {
        const auto iw = static_cast<float>(verticalEdges.texture->image_width);
        const auto ih = static_cast<float>(verticalEdges.texture->image_height);
        const auto edge =
            static_cast<float>(c0 != kUnsetMetric ? c0 : HalfWidth(verticalEdges.texture));
        // The share of the texture one strip uses: 16 of 64 pixels gives 0.25, so the left strip
        // takes u 0 to 0.25 and the right one 0.75 to 1.
        const float ue = edge / iw;
        for (int t = 0; t < 2; ++t) {
            const float px = t == 0 ? 0.0f : wr;
            // For t = 0 the strip starts its scaled width left of the content; for t = 1 the
            // factor is 0 and it starts at the content's right edge. With edge 16, scale 2 and
            // width 200 the right strip runs from 200 to 232.
            const float xl = std::trunc(static_cast<float>(t - 1) * edge * s + px + 0.5f);
            const float xr = std::trunc(xl + edge * s + 0.5f);
            const float yt = std::trunc(0.0f + 0.5f);
            const float yb = std::trunc(yt + hr + 0.5f);
            const float u0 = (1.0f - ue) * static_cast<float>(t);
            SetQuadAt(&verticalEdges.corners[4 * t], &verticalEdges.vertices[4 * t], xl - 0.5f,
                      yt + 0.5f, xr - 0.5f, yb - 0.5f, u0, 0.0f, u0 + ue, hr / ih);
        }
        verticalEdges.used = 2;
    }

    // 3. Top and bottom edges, repeating along the content.
    if (Present(horizontalEdges.texture) && wr > 0.0f) {
        const auto iw = static_cast<float>(horizontalEdges.texture->image_width);
        const auto ih = static_cast<float>(horizontalEdges.texture->image_height);
        const auto edge =
            static_cast<float>(c1 != kUnsetMetric ? c1 : HalfHeight(horizontalEdges.texture));
        // Same scheme with the axes swapped: thickness and v come from the texture's height, while
        // u runs to wr / iw and repeats along the content.
        const float ve = edge / ih;
        for (int t = 0; t < 2; ++t) {
            const float py = t == 0 ? 0.0f : hr;
            const float xl = std::trunc(0.0f + 0.5f);
            const float xr = std::trunc(xl + wr + 0.5f);
            const float yt = std::trunc(static_cast<float>(t - 1) * edge * s + py + 0.5f);
            const float yb = std::trunc(edge * s + yt + 0.5f);
            const float v0 = (1.0f - ve) * static_cast<float>(t);
            SetQuadAt(&horizontalEdges.corners[4 * t], &horizontalEdges.vertices[4 * t], xl + 0.5f,
                      yt - 0.5f, xr - 0.5f, yb - 0.5f, 0.0f, v0, wr / iw, v0 + ve);
        }
        horizontalEdges.used = 2;
    }

    // 4. The corners: the texture's four corners.
    if (Present(corners.texture)) {
        const auto iw = static_cast<float>(corners.texture->image_width);
        const auto ih = static_cast<float>(corners.texture->image_height);
        // Without a corner size each piece is half the texture, so the four pieces together cover
        // it: 32 of 64 gives ue 0.5 and u0 of 0 or 0.5.
        const auto cw = static_cast<float>(c0 != kUnsetMetric ? c0 : HalfWidth(corners.texture));
        const auto ch = static_cast<float>(c1 != kUnsetMetric ? c1 : HalfHeight(corners.texture));
        const float ue = cw / iw;
        const float ve = ch / ih;
        // Column and row of each piece, in the order top left, top right, bottom left, bottom
        // right; piece k fills the vertices from 4 * k.
        const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int k = 0; k < 4; ++k) {
            const int tx = order[k][0];
            const int ty = order[k][1];
            const float px = tx == 0 ? 0.0f : wr;
            const float py = ty == 0 ? 0.0f : hr;
            const float xl = std::trunc(static_cast<float>(tx - 1) * cw * s + px + 0.5f);
            const float yt = std::trunc(static_cast<float>(ty - 1) * ch * s + py + 0.5f);
            const float xr = std::trunc(cw * s + xl + 0.5f);
            const float yb = std::trunc(ch * s + yt + 0.5f);
            const float u0 = (1.0f - ue) * static_cast<float>(tx);
            const float v0 = (1.0f - ve) * static_cast<float>(ty);
            SetQuadAt(&corners.corners[4 * k], &corners.vertices[4 * k], xl - 0.5f, yt - 0.5f,
                      xr - 0.5f, yb - 0.5f, u0, v0, u0 + ue, v0 + ve);
        }
        corners.used = 4;
    }
}

void CStandardFrameAppearance::Draw(const SPlacement& placement) {
    gfx::Device* device = ScopeDevice();
    if (!device)
        return;
    // Both directions must wrap, since the coordinates from Layout pass 1 wherever a texture
    // repeats.
    CAddressUHolder address_u(D3DTADDRESS_WRAP);
    CAddressVHolder address_v(D3DTADDRESS_WRAP);
    device->SetFVF(kSkinFVF);
    // At a combined scale of exactly 1 texels match pixels and point sampling keeps them sharp;
    // 0.5 times 2 also counts as 1.
    const bool filtering = placement.scale * scale != 1.0f;
    SPlacement own = placement;
    // The caller's placement is const, so the frame's own alpha goes into a copy. Its cached
    // pointer is dropped because it belongs to the placement before the alpha changed.
    if (alpha != 1.0f) {
        own.alpha = placement.alpha * alpha;
        own.cached = nullptr;
    }
    if (blurredBackground && !blurSuppressed) {
        // Stays empty when there is no background quad or nothing would be visible; DrawBokeh is
        // still called with it.
        RECT box{0, 0, 0, 0};
        if (background.used > 0 && own.alpha > 0.0f) {
            SSkinVertex moved[4];
            TransformCorners(own, background.corners.data(), moved, 4);
            // Takes the bounds over all four transformed corners, whatever order the transform
            // leaves them in, then rounds outwards to cover partly touched pixels: -22.5 becomes
            // -23 and 224.5 becomes 225.
            float min_x = static_cast<float>(INT_MAX);
            float min_y = static_cast<float>(INT_MAX);
            float max_x = static_cast<float>(INT_MIN);
            float max_y = static_cast<float>(INT_MIN);
            for (const SSkinVertex& v : moved) {
                min_x = std::min(min_x, v.x);
                min_y = std::min(min_y, v.y);
                max_x = std::max(max_x, v.x);
                max_y = std::max(max_y, v.y);
            }
            box = RECT{static_cast<std::int32_t>(std::floor(min_x)),
                       static_cast<std::int32_t>(std::floor(min_y)),
                       static_cast<std::int32_t>(std::ceil(max_x)),
                       static_cast<std::int32_t>(std::ceil(max_y))};
        }
        DrawBokeh(bokeh, box, own.alpha);
    }
    background.Draw(own);
    // Starts only after the background is drawn, so this filter applies to edges and corners
    // alone.
    CFilterScope filter(filtering ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    verticalEdges.Draw(own);
    horizontalEdges.Draw(own);
    corners.Draw(own);
}

// Works from the current fields and not from the batches, so it needs no Layout before it. Width
// 200 with extents 23 and 24 spans -23 to 224 before the transform.
SRectF CStandardFrameAppearance::GetOuterRect(const SPlacement& placement) const {
    const std::array<float, 4> e = GetDecorationExtent();
    const D3DXVECTOR3 a(-e[0], -e[1], 0.0f);
    const D3DXVECTOR3 b(width + e[2], height + e[3], 0.0f);
    const D3DXMATRIX* m = placement.GetMatrix();
    // Compares pointers, not contents: only the shared identity matrix takes the shortcut.
    if (m == IdentityMatrix())
        return SRectF{a.x, a.y, b.x, b.y};
    D3DXVECTOR3 ta;
    D3DXVECTOR3 tb;
    D3DXVec3TransformCoord(&ta, &a, m);
    D3DXVec3TransformCoord(&tb, &b, m);
    return SRectF{ta.x, ta.y, tb.x, tb.y};
}

}  // namespace menu2
