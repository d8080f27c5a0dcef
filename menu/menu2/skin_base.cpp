/*
 * Prepares and draws the textured quads that menu skins are made of. Settings become local corners
 * and texture coordinates in a layout step; at draw time those corners are transformed by the
 * placement into screen vertices, coloured from its alpha and sent to the device from user memory.
 * The local corners stay unchanged by drawing, so one layout serves many placements. Textures come
 * from a small table of weak references, which reloads a picture once its last holder has let go.
 */
#include "menu/menu2/skin_base.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/files/file_kinds.h"
#include "base/lock.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/gfx.h"
#include "menu/menu2/widgets.h"

namespace menu2 {

namespace {

constexpr std::int32_t kBitmapKind = 17;  // "bmp\%s", ".png" then ".jpg"
constexpr std::size_t kPathCapacity = 32768;
constexpr float kSmallestNormal = 1.1754944e-38f;

gfx::Device* SkinDevice() {
    return g_D3DApplication ? g_D3DApplication->device : nullptr;
}

bool IsRelativePath(const char16_t* name) {
    if (name[0] == u'\\' || name[0] == u'/')
        return false;
    // A name such as "c:x" counts as not relative. An empty name is relative, and its first
    // character is tested before the second is read.
    return !(name[0] != 0 && name[1] == u':');
}

}  // namespace

const D3DXMATRIX* IdentityMatrix() {
    static const D3DXMATRIX identity = [] {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        return m;
    }();
    return &identity;
}

const D3DXMATRIX* SPlacement::GetMatrix() const {
    if (x == 0.0f && y == 0.0f && scale == 1.0f) {
        // Returns the shared matrix itself, not an equal copy, because TransformRect recognises
        // the identity by its address.
        cached = IdentityMatrix();
        return cached;
    }
    D3DXMATRIX scaling;
    D3DXMATRIX translation;
    D3DXMatrixScaling(&scaling, scale, scale, 1.0f);
    D3DXMatrixTranslation(&translation, x, y, 0.0f);
    // Scaling comes first, so the offset is not scaled: with scale 2 and x 10, a local 5 lands at
    // 5 × 2 + 10 = 20.
    D3DXMatrixMultiply(&matrix, &scaling, &translation);
    cached = &matrix;
    return cached;
}

SRectF TransformRect(const SPlacement& placement, D3DXVECTOR2 position, D3DXVECTOR2 size) {
    const SRectF local{position.x, position.y, position.x + size.x, position.y + size.y};
    const D3DXMATRIX* m = placement.GetMatrix();
    if (m == IdentityMatrix())
        return local;
    const D3DXVECTOR3 a(local.left, local.top, 0.0f);
    const D3DXVECTOR3 b(local.right, local.bottom, 0.0f);
    D3DXVECTOR3 ta;
    D3DXVECTOR3 tb;
    D3DXVec3TransformCoord(&ta, &a, m);
    D3DXVec3TransformCoord(&tb, &b, m);
    return SRectF{ta.x, ta.y, tb.x, tb.y};
}

std::uint32_t AlphaColour(float alpha) {
    // Written as a negated test so that a NaN alpha also ends up transparent.
    if (!(alpha > 0.0f))
        return 0x00FFFFFFu;
    if (alpha >= 1.0f)
        return 0xFFFFFFFFu;
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, so the colour is 0x80FFFFFF.
    const float byte = std::clamp(std::trunc(alpha * 255.0f + 0.5f), 0.0f, 255.0f);
    return (static_cast<std::uint32_t>(byte) << 24) | 0x00FFFFFFu;
}

void ApplyAlpha(const SPlacement& placement, SSkinVertex* first, std::size_t count) {
    const std::uint32_t colour = AlphaColour(placement.alpha);
    for (std::size_t i = 0; i < count; ++i)
        first[i].colour = colour;
}

float SnapPixel(float v) {
    // 10.3 becomes 10.8, then 10, then 9.5. The half pixel lines texels up with pixels, as
    // Direct3D 9 puts pixel centres at whole coordinates. Truncation goes toward zero, so -1.2
    // gives -0.5.
    return std::trunc(v + 0.5f) - 0.5f;
}

void TransformCorners(const SPlacement& placement, const D3DXVECTOR3* corners,
                      SSkinVertex* vertices, std::size_t count) {
    // Positions are recomputed from the local corners on each call, so repeated draws do not pile
    // up the placement.
    const D3DXMATRIX* m = placement.GetMatrix();
    for (std::size_t i = 0; i < count; ++i) {
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &corners[i], m);
        vertices[i].x = out.x;
        vertices[i].y = out.y;
        vertices[i].z = out.z;
        vertices[i].rhw = 1.0f;
    }
}

void SetQuadAt(D3DXVECTOR3* corners, SSkinVertex* vertices, float l, float t, float r, float b,
               float u0, float v0, float u1, float v1) {
    corners[0] = D3DXVECTOR3(l, t, 0.0f);
    corners[1] = D3DXVECTOR3(r, t, 0.0f);
    corners[2] = D3DXVECTOR3(r, b, 0.0f);
    corners[3] = D3DXVECTOR3(l, b, 0.0f);
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        vertices[i].rhw = 1.0f;
        vertices[i].colour = 0xFFFFFFFFu;
        vertices[i].u = us[i];
        vertices[i].v = vs[i];
    }
}

void SetSnappedQuad(D3DXVECTOR3* corners, SSkinVertex* vertices, float left, float top, float right,
                    float bottom, float u0, float v0, float u1, float v1) {
    SetQuadAt(corners, vertices, SnapPixel(left), SnapPixel(top), SnapPixel(right),
              SnapPixel(bottom), u0, v0, u1, v1);
}

void DrawQuadList(const SPlacement& placement, const D3DTexture* texture, std::int32_t count,
                  const std::uint16_t* indices, const D3DXVECTOR3* corners, SSkinVertex* vertices) {
    gfx::Device* device = SkinDevice();
    // The vertex format is not set here, unlike in CImageAppearance::Draw, so kSkinFVF must
    // already be in force on the device.
    if (count <= 0 || !(placement.alpha > 0.0f) || !texture || !texture->texture || !device)
        return;
    const auto n = static_cast<std::size_t>(count);
    device->SetTexture(0, texture->texture);
    TransformCorners(placement, corners, vertices, 4 * n);
    ApplyAlpha(placement, vertices, 4 * n);
    // Four vertices and two triangles per quad: a count of 3 sends 12 vertices and 6 triangles,
    // and reads 18 indices.
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(4 * n),
                                   static_cast<std::uint32_t>(2 * n), indices, D3DFMT_INDEX16,
                                   vertices, sizeof(SSkinVertex));
}

CAppearance::CAppearance() : serial(TakeWidgetSerial()) {}

CAppearance::~CAppearance() {
    ReleaseWidgetSerial();
}

CImageAppearance::CImageAppearance() = default;
CImageAppearance::~CImageAppearance() = default;

bool CImageAppearance::SetImage(const SkinTexture& image, const SRectF* rect) {
    if (!image || !image->texture || image->image_width == 0 || image->image_height == 0 ||
        image->texture_width == 0 || image->texture_height == 0) {
        wholeImage = true;
        source = SRectF{};
        uScale = 1.0f;
        vScale = 1.0f;
        return false;
    }
    deviceTexture = Ref<gfx::BaseTexture>::share(image->texture);
    texture = image;
    const float iw = static_cast<float>(image->image_width);
    const float ih = static_cast<float>(image->image_height);
    // Turns image pixels into texture coordinates even when the picture is stored at another size.
    // An image 100 wide, stored as 50 used texels of 64, gives 50 / 64 / 100 = 0.0078125, so pixel
    // 100 maps to 0.78125. The lower bound keeps the scale above zero when the used size is 0.
    uScale = std::max(
        static_cast<float>(image->used_width) / static_cast<float>(image->texture_width) / iw,
        kSmallestNormal);
    vScale = std::max(
        static_cast<float>(image->used_height) / static_cast<float>(image->texture_height) / ih,
        kSmallestNormal);
    changed = true;
    if (rect) {
        source = *rect;
        wholeImage = false;
    } else {
        wholeImage = true;
        source = SRectF{0.0f, 0.0f, iw, ih};
    }
    return true;
}

void CImageAppearance::SetTexture(const SkinTexture& image) {
    changed = true;
    const SRectF current = source;
    // A whole-image skin takes the new picture's full size, while a partial one keeps its
    // rectangle in image pixels.
    if (!SetImage(image, wholeImage ? nullptr : &current)) {
        // A failed SetImage resets the rectangle and scales but keeps the textures held before, so
        // they are let go here.
        deviceTexture.reset();
        texture.reset();
    }
}

void CImageAppearance::Layout() {
    if (!deviceTexture)
        return;
    const float x0 = std::trunc(offsetX + 0.5f);
    const float y0 = std::trunc(offsetY + 0.5f);
    // The far edge is rounded from the already rounded near edge, so the drawn size does not vary
    // with the offset's fraction. Offset 10.4 and width 20.3 give 10 and 30, where rounding 30.7
    // directly would give 31.
    const float x1 = std::trunc(x0 + (source.right - source.left) + 0.5f);
    const float y1 = std::trunc(y0 + (source.bottom - source.top) + 0.5f);
    SetQuadAt(corners.data(), vertices.data(), x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f,
              uScale * source.left, vScale * source.top, uScale * source.right,
              vScale * source.bottom);
}

void CImageAppearance::Draw(const SPlacement& placement) {
    gfx::Device* device = SkinDevice();
    if (!deviceTexture || !(placement.alpha > 0.0f) || !device)
        return;
    device->SetFVF(kSkinFVF);
    device->SetTexture(0, deviceTexture.get());
    TransformCorners(placement, corners.data(), vertices.data(), 4);
    ApplyAlpha(placement, vertices.data(), 4);
    // The corners run around the quad, so a fan of two triangles needs no indices.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices.data(), sizeof(SSkinVertex));
}

D3DTexture* LoadFrameTexture(const char16_t* name) {
    if (!name)
        return nullptr;
    std::u16string path;
    if (IsRelativePath(name)) {
        std::u16string buffer(kPathCapacity, u'\0');
        if (FAILED(CreateFileNameToBuffer(buffer.data(), buffer.size(), GetReadKindTable(),
                                          kBitmapKind, name)))
            return nullptr;
        // Going through c_str() stops at the terminating NUL, leaving out the rest of the
        // 32768-character buffer.
        path = buffer.c_str();
    } else {
        path = name;
    }
    D3DTexture* texture = nullptr;
    {
        CCriticalSectionScope lock(D3DResourceLock);
        const std::int32_t saved = D3D_TextureSizeDivisor;
        // The divisor is a global that other loads also see, so it is changed under the resource
        // lock and put back before the lock is released. The value put back is at least 1.
        D3D_TextureSizeDivisor = 1;
        D3D_LoadTexture(path.c_str(), &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
        D3D_TextureSizeDivisor = std::max(saved, 1);
    }
    if (texture && !texture->texture) {
        // A texture object without a device texture counts as a failed load, and its reference is
        // dropped here.
        texture->Release();
        texture = nullptr;
    }
    return texture;
}

SkinTexture GetFrameTexture(int index) {
    struct Entry {
        std::u16string name;
        std::weak_ptr<D3DTexture> texture;
    };
    static std::array<Entry, 6> table = [] {
        std::array<Entry, 6> t;
        for (int k = 0; k < 6; ++k)
            t[k].name = u"frame" + std::u16string(1, static_cast<char16_t>(u'0' + k));
        return t;
    }();
    if (index < 0 || index >= static_cast<int>(table.size()))
        return nullptr;
    Entry& entry = table[index];
    // Taking a strong reference keeps the texture alive for the caller even if the other holders
    // let go.
    if (SkinTexture held = entry.texture.lock())
        return held;
    D3DTexture* loaded = LoadFrameTexture(entry.name.c_str());
    // Failure is not remembered, so the next request for this index tries the file again.
    if (!loaded)
        return nullptr;
    // Takes over the single reference from LoadFrameTexture; the table stores only a weak one, so
    // the last skin to let go frees it.
    SkinTexture shared(loaded, smart_ptr::releaser_t{});
    entry.texture = shared;
    return shared;
}

}  // namespace menu2
