/*
 * Gives buttons, scroll bars and the text cursor their standard look and their hit areas. Shapes
 * are laid out in local coordinates, and the SPlacement passed to a call carries them to the
 * screen, both for drawing and for the rectangles that hit tests use. The scroll bar and the
 * cursor draw the corners left by their last Layout, while a button lays out its current image
 * itself when that is marked as changed.
 */
#include "menu/menu2/control_appearances.h"

#include <algorithm>
#include <cmath>

#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "menu/menu2/state_scopes.h"

namespace menu2 {

namespace {

bool Inside(const SRectF& r, D3DXVECTOR2 p) {
    // Right and bottom edges are outside, so two rectangles that share an edge never both claim a
    // point, and an empty one claims none.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// trunc(v + 0.5) as a float, clamped to the byte range.
std::uint32_t AlphaByte(float v) {
    const float b = std::trunc(v + 0.5f);
    // Written as a negated test so that a NaN also ends as 0; 127.5 rounds up to 128.
    if (!(b > 0.0f))
        return 0;
    return static_cast<std::uint32_t>(std::min(b, 255.0f));
}

// The index list of three quads, shared by every scroll bar.
const std::array<std::uint16_t, 18>& ScrollBarIndices() {
    static const std::array<std::uint16_t, 18> indices = [] {
        std::array<std::uint16_t, 18> list{};
        const std::uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
        // Each quad has four vertices of its own, so the third one reads 8, 9, 10, 10, 11, 8.
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 6; ++i)
                list[6 * k + i] = static_cast<std::uint16_t>(quad[i] + 4 * k);
        return list;
    }();
    return indices;
}

D3DXMATRIX OrientationOf(std::int32_t orientation) {
    D3DXMATRIX m;
    if (orientation == 1)
        D3DXMatrixRotationZ(&m, -1.5707964f);
    else
        D3DXMatrixIdentity(&m);
    return m;
}

}  // namespace

// --- Buttons ----------------------------------------------------------------

bool CButtonAppearance::HitTest(D3DXVECTOR2 point, const SPlacement& placement) const {
    return Inside(GetRect(placement), point);
}

CStandardButtonAppearance::CStandardButtonAppearance(std::int32_t direction) {
    SetDirection(direction);
}

void CStandardButtonAppearance::SetDirection(std::int32_t direction) {
    // A direction outside 0 to 3, or a missing sheet below, leaves the present images as they are.
    if (direction < 0 || direction > 3)
        return;
    const bool vertical = direction == 0 || direction == 2;
    SkinTexture sheet = GetFrameTexture(vertical ? 4 : 5);
    if (!sheet)
        return;
    // The cuts stay one pixel inside their cell. On a 32 by 32 sheet direction 0 takes 17 to 31
    // both ways, a 14 by 14 piece, and direction 1 takes 1 to 15 across and 1 to 31 down.
    const auto hw = static_cast<float>(sheet->image_width / 2);
    const auto hh = static_cast<float>(sheet->image_height / 2);
    const auto ih = static_cast<float>(sheet->image_height);
    SRectF cut;
    switch (direction) {
        case 0:
            cut = SRectF{hw + 1.0f, hh + 1.0f, 2.0f * hw - 1.0f, 2.0f * hh - 1.0f};
            break;
        case 1:
            cut = SRectF{1.0f, 1.0f, hw - 1.0f, ih - 1.0f};
            break;
        case 2:
            cut = SRectF{1.0f, hh + 1.0f, hw - 1.0f, 2.0f * hh - 1.0f};
            break;
        default:
            cut = SRectF{hw + 1.0f, 1.0f, 2.0f * hw - 1.0f, ih - 1.0f};
            break;
    }
    const float w = cut.right - cut.left;
    const float h = cut.bottom - cut.top;
    // One shift per state, added to the centred position: a piece 14 wide starts at x -7, -6 or
    // -8.
    const float nudge[3][2] = {{0.0f, 0.0f}, {1.0f, 2.0f}, {-1.0f, -2.0f}};
    for (int i = 0; i < 3; ++i) {
        CImageAppearance& image = images[i];
        image.SetTexture(sheet);
        image.SetImage(sheet, &cut);
        // Makes the next Draw of this image lay it out again with the new cut and offset.
        image.changed = true;
        const float x = -w / 2.0f + nudge[i][0];
        const float y = -h / 2.0f + nudge[i][1];
        if (image.offsetX != x || image.offsetY != y)
            image.changed = true;
        image.offsetX = x;
        image.offsetY = y;
    }
}

void CStandardButtonAppearance::Draw(const SPlacement& placement) {
    // The clamp keeps an out-of-range state inside the three images; 5 draws the last one.
    CImageAppearance& image = images[static_cast<std::size_t>(std::clamp(state, 0, 2))];
    if (image.changed) {
        image.Layout();
        image.changed = false;
    }
    image.Draw(placement);
}

SRectF CStandardButtonAppearance::GetRect(const SPlacement& placement) const {
    // Measured on the first image whatever the state, so the hit area stays put when the drawn
    // image shifts.
    const CImageAppearance& image = images[0];
    return TransformRect(placement, D3DXVECTOR2(image.offsetX, image.offsetY),
                         D3DXVECTOR2(image.source.right - image.source.left,
                                     image.source.bottom - image.source.top));
}

// --- Scroll bars -------------------------------------------------------------

bool CScrollBarAppearance::HitThumb(D3DXVECTOR2 point, const SPlacement& placement) const {
    return Inside(GetThumbRect(placement), point);
}
bool CScrollBarAppearance::HitBar(D3DXVECTOR2 point, const SPlacement& placement) const {
    return Inside(GetBarRect(placement), point);
}
bool CScrollBarAppearance::HitBefore(D3DXVECTOR2 point, const SPlacement& placement) const {
    return Inside(GetBeforeRect(placement), point);
}
bool CScrollBarAppearance::HitAfter(D3DXVECTOR2 point, const SPlacement& placement) const {
    return Inside(GetAfterRect(placement), point);
}

CStandardScrollBarAppearance::CStandardScrollBarAppearance(std::int32_t o, float l,
                                                           D3DXVECTOR2 start,
                                                           const std::array<float, 4>& m)
    : orientation(o), length(l), offset(start), margins(m), texture(GetFrameTexture(4)) {
    // Builds the shared index list now instead of during the first draw.
    ScrollBarIndices();
    D3DXMatrixIdentity(&orientationMatrix);
}

float CStandardScrollBarAppearance::TextureWidth() const {
    // The fallback of 16 keeps the hit rectangles usable without a texture, although Layout then
    // makes no pieces.
    return texture && texture->image_width > 0 ? static_cast<float>(texture->image_width) : 16.0f;
}

float CStandardScrollBarAppearance::TextureHeight() const {
    return texture && texture->image_height > 0 ? static_cast<float>(texture->image_height) : 16.0f;
}

float CStandardScrollBarAppearance::ThumbStart() const {
    if (maximum == minimum)
        return 0.0f;  // an empty range has no travel to share out
    // The thumb takes its page share of the length and the rest is travel. With length 200, page
    // 0.25 and a range of 0 to 100, position 40 has a thumb of 50, a travel of 150 and a start of
    // 60.
    const float thumb = length * page;
    const float travel = length - thumb;
    return static_cast<float>(static_cast<double>(position) - minimum) * travel /
           static_cast<float>(static_cast<double>(maximum) - minimum);
}

void CStandardScrollBarAppearance::UpdateOrientation() {
    if (!orientationChanged)
        return;
    orientationMatrix = OrientationOf(orientation);
    orientationChanged = false;
}

void CStandardScrollBarAppearance::Layout() {
    // Reset before the texture check, so Draw shows nothing when there is no texture.
    pieces = 0;
    if (!texture || !texture->texture)
        return;
    const float tw = TextureWidth();
    const float th = TextureHeight();
    const float hw = tw / 2.0f;
    const float hh = th / 2.0f;
    const float thumb = length * page;
    const float start = ThumbStart();
    const float base_x = offset.x - std::trunc(hw / 2.0f);
    const float base_y = offset.y;
    // Adds one quad of width w and length n, starting s along the bar, with its texture origin and
    // extent. The far edge is counted from the rounded near edge, so a piece keeps its size in
    // pixels while it moves.
    const auto piece = [&](float w, float n, float s, float ou, float ov, float du, float dv) {
        const float x0 = std::trunc(base_x + 0.5f);
        const float y0 = std::trunc(s + base_y + 0.5f);
        const float x1 = std::trunc(x0 + w + 0.5f);
        const float y1 = std::trunc(y0 + n + 0.5f);
        SetQuadAt(&corners[4 * pieces], &vertices[4 * pieces], x0 - 0.5f, y0 - 0.5f, x1 - 0.5f,
                  y1 - 0.5f, ou, ov, ou + du, ov + dv);
        ++pieces;
    };
    float tl = 0.0f;
    // A thumb that rounds to 0 pixels gets no body, and the two end pieces then meet.
    if (thumb > 0.0f && std::trunc(thumb + 0.5f) > 0.0f) {
        // A short thumb shows less of the texture instead of squeezing it: with a height of 32, a
        // length of 5 uses 6 rows, while a length of 50 stretches 14.
        tl = std::trunc(thumb + 0.5f);
        piece(hw, tl, start, 0.5f, 1.0f / th, 0.5f,
              (std::min(std::trunc(hh - 2.5f), tl) + 1.0f) / th);
    }
    // The end pieces lie outside the thumb's length, each a quarter of the texture height, and
    // come from the left half of the texture.
    piece(hw, th / 4.0f, start - th / 4.0f, 0.0f, 0.0f, 0.5f, 0.25f);
    piece(hw, th / 4.0f, start + tl, 0.0f, 0.25f, 0.5f, 0.25f);
    // Must precede the loop, which turns the corners with this matrix. Turning comes last, as the
    // rounding above works on the unturned bar.
    UpdateOrientation();
    for (int i = 0; i < 4 * pieces; ++i) {
        D3DXVECTOR3 turned;
        D3DXVec3TransformCoord(&turned, &corners[i], &orientationMatrix);
        corners[i] = turned;
    }
}

void CStandardScrollBarAppearance::Draw(const SPlacement& placement) {
    gfx::Device* device = ScopeDevice();
    if (pieces <= 0 || !(placement.alpha > 0.0f) || !texture || !texture->texture || !device)
        return;
    device->SetFVF(kSkinFVF);
    // With only the two end pieces, the first 12 indices of the shared list are enough.
    DrawQuadList(placement, texture.get(), pieces, ScrollBarIndices().data(), corners.data(),
                 vertices.data());
}

SRectF CStandardScrollBarAppearance::Span(const SPlacement& placement, float a, float b) const {
    const float hw = TextureWidth() / 2.0f;
    // Computed afresh instead of read from the cached matrix, so hit tests follow a new
    // orientation even before the next Layout.
    const D3DXMATRIX turn = OrientationOf(orientation);
    const D3DXMATRIX* m = placement.GetMatrix();
    const D3DXVECTOR3 ends[2] = {D3DXVECTOR3(-hw * margins[0], a, 0.0f),
                                 D3DXVECTOR3(hw * margins[2], b, 0.0f)};
    D3DXVECTOR3 out[2];
    for (int i = 0; i < 2; ++i) {
        D3DXVECTOR3 turned;
        D3DXVec3TransformCoord(&turned, &ends[i], &turn);
        D3DXVec3TransformCoord(&out[i], &turned, m);
    }
    // The quarter turn reverses one axis, so the ends have to be sorted again: x from -8 to 8
    // becomes y from 8 to -8.
    return SRectF{std::min(out[0].x, out[1].x), std::min(out[0].y, out[1].y),
                  std::max(out[0].x, out[1].x), std::max(out[0].y, out[1].y)};
}

SRectF CStandardScrollBarAppearance::GetThumbRect(const SPlacement& placement) const {
    const float hh = TextureHeight() / 2.0f;
    const float p = ThumbStart();
    // Margins 1 and 3 count in half texture heights and widen the thumb at its two ends.
    return Span(placement, p - hh * margins[1], p + length * page + hh * margins[3]);
}

SRectF CStandardScrollBarAppearance::GetBarRect(const SPlacement& placement) const {
    const float hh = TextureHeight() / 2.0f;
    return Span(placement, -hh * margins[1], length + hh * margins[3]);
}

SRectF CStandardScrollBarAppearance::GetBeforeRect(const SPlacement& placement) const {
    const float hh = TextureHeight() / 2.0f;
    // Ends exactly where the thumb's rectangle begins, as the one after the thumb starts where it
    // ends, so the three cover the bar without gap or overlap. At the minimum position this one is
    // empty.
    return Span(placement, -hh * margins[1], ThumbStart() - hh * margins[1]);
}

SRectF CStandardScrollBarAppearance::GetAfterRect(const SPlacement& placement) const {
    const float hh = TextureHeight() / 2.0f;
    return Span(placement, ThumbStart() + length * page + hh * margins[3],
                length + hh * margins[3]);
}

// --- Cursor ------------------------------------------------------------------

CStandardCursorAppearance::CStandardCursorAppearance(float w, float h) : width(w), height(h) {
    // The advancable part registered itself in the framework's list.
    Reset();
}

void CStandardCursorAppearance::Layout() {
    // Rounded to whole pixels and moved by half a pixel: a width of 10.4 gives edges at -0.5 and
    // 9.5.
    const float r = std::trunc(width + 0.5f) - 0.5f;
    const float b = std::trunc(height + 0.5f) - 0.5f;
    corners = {D3DXVECTOR3(-0.5f, -0.5f, 0.0f), D3DXVECTOR3(r, -0.5f, 0.0f),
               D3DXVECTOR3(r, b, 0.0f), D3DXVECTOR3(-0.5f, b, 0.0f)};
}

void CStandardCursorAppearance::SetSize(float w, float h) {
    // Only raises the flag; the corners keep the old size until Layout runs.
    if (changed || width != w || height != h)
        changed = true;
    width = w;
    height = h;
}

void CStandardCursorAppearance::Reset() {
    // The pulse is at its peak at time 0, so a cursor shows at full strength right after a reset.
    time = 0.0;
    sourceColours.fill(colours[static_cast<std::size_t>(std::clamp(state, 0, 2))]);
}

void CStandardCursorAppearance::Draw(const SPlacement& placement) {
    const std::uint32_t colour = colours[static_cast<std::size_t>(std::clamp(state, 0, 2))];
    if (!(placement.alpha > 0.0f) || (colour >> 24) == 0)
        return;
    if (!steady) {
        const float a = static_cast<float>(colour >> 24) / 255.0f;
        // Falls to zero near time 0.785 and repeats about every 1.57. The pulse scales the alpha
        // of the state's colour and leaves its red, green and blue alone.
        const auto pulse = static_cast<float>(std::fabs(std::cos(2.0 * time)));
        const std::uint32_t byte = AlphaByte(a * pulse * 255.0f);
        sourceColours.fill((colour & 0x00FFFFFFu) | (byte << 24));
    } else if ((sourceColours[0] >> 24) == 0) {
        return;
    }
    gfx::Device* device = ScopeDevice();
    if (!device)
        return;
    CDestBlendHolder dest_blend(static_cast<std::uint32_t>(blendMode));
    device->SetFVF(kCursorFVF);
    // No texture is bound, so the vertex colours alone make the picture.
    device->SetTexture(0, nullptr);
    const D3DXMATRIX* m = placement.GetMatrix();
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &corners[i], m);
        vertices[i] = SColourVertex{out.x, out.y, out.z, 1.0f, sourceColours[i]};
        // The placement's alpha multiplies the vertex alpha: 128 at 0.5 gives 64. At 1 or above
        // the colour passes unchanged.
        if (placement.alpha < 1.0f) {
            const float sa = static_cast<float>(sourceColours[i] >> 24) / 255.0f;
            vertices[i].colour =
                (sourceColours[i] & 0x00FFFFFFu) | (AlphaByte(sa * placement.alpha * 255.0f) << 24);
        }
    }
    // The corners run around the rectangle, so a fan of two triangles fills it.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices.data(), sizeof(SColourVertex));
}

}  // namespace menu2
