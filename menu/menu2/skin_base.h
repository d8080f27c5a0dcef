#pragma once

// What every menu skin shares: the appearance base with its serial and
// changed flag, the placement an owner draws it under, the pre-transformed
// vertex (XYZRHW | DIFFUSE | TEX1, 28 bytes), pixel snapping, batches of
// indexed quads, the single-image skin and the weak cache of the six skin
// textures "frame0".."frame5". User-interface thread, between the frame's
// begin and end of scene, texture stage 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "device/gfx/d3d_constants.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_vertex.h"

namespace gfx {
class Texture;
}

namespace smart_ptr {

// The deleter for holding a reference-counted object in a shared pointer:
// drops one reference.
struct releaser_t {
    template <class T>
    void operator()(T* p) const {
        if (p != nullptr)
            p->Release();
    }
};

}  // namespace smart_ptr

namespace menu2 {

// A texture shared by the skins; the deleter drops the texture's reference.
using SkinTexture = std::shared_ptr<D3DTexture>;

using SSkinVertex = tavrin::graphic::screen_textured_vertex_t;
inline constexpr std::uint32_t kSkinFVF = SSkinVertex::fvf;  // XYZRHW | DIFFUSE | TEX1

struct SPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    float alpha = 1.0f;  // nothing is drawn unless above 0
    // The matrix last returned; clear it (Invalidate) when a field changes.
    mutable const D3DXMATRIX* cached = nullptr;
    mutable D3DXMATRIX matrix;

    // The shared identity when x = y = 0 and scale = 1, else Scaling(scale,
    // scale, 1) × Translation(x, y, 0), row-vector order; cached.
    const D3DXMATRIX* GetMatrix() const;
    void Invalidate() { cached = nullptr; }
};

// The shared identity matrix.
const D3DXMATRIX* IdentityMatrix();

struct SRectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    friend bool operator==(const SRectF&, const SRectF&) = default;
};

// The local rectangle {position, position + size} under the placement: as
// it is under the identity, else its two corners transformed (not sorted).
SRectF TransformRect(const SPlacement& placement, D3DXVECTOR2 position, D3DXVECTOR2 size);

// The vertex colour for an alpha: 0x00FFFFFF at or below 0, 0xFFFFFFFF at
// 1 or more, else white under the byte trunc(alpha × 255 + 0.5).
std::uint32_t AlphaColour(float alpha);
// Writes AlphaColour(placement.alpha) into `count` vertices from `first`.
void ApplyAlpha(const SPlacement& placement, SSkinVertex* first, std::size_t count);

// Pixel snapping: the integer trunc(v + 0.5) (toward zero) less 0.5.
float SnapPixel(float v);

// Transforms `count` local corners by the placement's matrix into the
// vertices' positions.
void TransformCorners(const SPlacement& placement, const D3DXVECTOR3* corners,
                      SSkinVertex* vertices, std::size_t count);

// Quad corners at exactly these coordinates (z 0), the texture coordinates
// as given, colours white, rhw 1.
void SetQuadAt(D3DXVECTOR3* corners, SSkinVertex* vertices, float left, float top, float right,
               float bottom, float u0, float v0, float u1, float v1);
// Snapped quad corners and texture coordinates (colours white, rhw 1):
// corners trunc(v + 0.5) - 0.5, z 0; texture coordinates as given.
void SetSnappedQuad(D3DXVECTOR3* corners, SSkinVertex* vertices, float left, float top, float right,
                    float bottom, float u0, float v0, float u1, float v1);
// Draws `count` quads as an indexed triangle list from user memory: stage
// 0 texture, corners transformed, colours from the alpha.
void DrawQuadList(const SPlacement& placement, const D3DTexture* texture, std::int32_t count,
                  const std::uint16_t* indices, const D3DXVECTOR3* corners, SSkinVertex* vertices);

// N quads drawn as one indexed triangle list from user memory; corners of a
// quad in the order top-left, top-right, bottom-right, bottom-left.
template <int N>
struct SQuadBatch {
    std::int32_t used = 0;  // quads filled by the last layout, 0..N
    SkinTexture texture;
    std::array<std::uint16_t, 6 * N> indices{};
    std::array<D3DXVECTOR3, 4 * N> corners{};
    std::array<SSkinVertex, 4 * N> vertices{};

    SQuadBatch() {
        for (int k = 0; k < N; ++k) {
            const auto b = static_cast<std::uint16_t>(4 * k);
            const std::uint16_t q[6] = {b,
                                        static_cast<std::uint16_t>(b + 1),
                                        static_cast<std::uint16_t>(b + 2),
                                        static_cast<std::uint16_t>(b + 2),
                                        static_cast<std::uint16_t>(b + 3),
                                        b};
            for (int i = 0; i < 6; ++i)
                indices[6 * k + i] = q[i];
        }
    }
    // Sets quad `k`'s snapped corners (local pixels) and texture
    // coordinates.
    void SetQuad(int k, float left, float top, float right, float bottom, float u0, float v0,
                 float u1, float v1) {
        SetSnappedQuad(&corners[4 * k], &vertices[4 * k], left, top, right, bottom, u0, v0, u1, v1);
    }
    // Nothing unless quads are used, the alpha is above 0 and the texture has
    // a device texture.
    void Draw(const SPlacement& placement) {
        DrawQuadList(placement, texture.get(), used, indices.data(), corners.data(),
                     vertices.data());
    }
};

class CAppearance {
public:
    // Takes the next serial shared with the menu widgets.
    CAppearance();
    virtual ~CAppearance();
    CAppearance(const CAppearance&) = delete;
    CAppearance& operator=(const CAppearance&) = delete;

    // Rebuilds the local geometry from the settings.
    virtual void Layout() = 0;
    virtual void Draw(const SPlacement& placement) = 0;

    std::uint32_t serial;
    bool changed = true;
};

// One textured quad showing a rectangle of an image.
class CImageAppearance : public CAppearance {
public:
    CImageAppearance();
    ~CImageAppearance() override;

    // With a texture that has a device texture: holds it, the texture-
    // coordinate scales from its sizes, `source` (null: the whole image);
    // true. Otherwise the image is empty (nothing drawn); false.
    bool SetImage(const SkinTexture& texture, const SRectF* source);
    // SetImage with the current rectangle; on failure the image is dropped.
    void SetTexture(const SkinTexture& texture);
    void Layout() override;
    void Draw(const SPlacement& placement) override;

    SkinTexture texture;
    Ref<gfx::BaseTexture> deviceTexture;
    bool wholeImage = true;
    SRectF source{};
    float uScale = 1.0f;
    float vScale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    std::array<D3DXVECTOR3, 4> corners{};
    std::array<SSkinVertex, 4> vertices{};
};

// The skin texture "frame<index>" (0..5), loaded on the first request and
// kept while any skin holds it; empty when it cannot be loaded or the index
// is outside 0..5.
SkinTexture GetFrameTexture(int index);
// Loads the picture `name` (relative: the bitmap kind, "bmp\<name>.png" then
// ".jpg") at full size; one reference, or null (null name, unreadable file,
// or no device texture).
D3DTexture* LoadFrameTexture(const char16_t* name);

}  // namespace menu2
