#pragma once

// The billboard family beyond the camera-facing quad: after-images, sprite
// sheets, screen quads, projected triangles and world-space quads. Their
// creators fill the extra fields after construction.

#include <cstdint>

#include "base/math/d3dx_math.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/curves.h"

namespace tavrin::effect {

class CEffectView;

// A billboard that leaves frozen copies of itself behind at a fixed
// interval.
class CBBAfter : public CBillboard {
public:
    // Interval 0.1 (the float), after-image lifetime = `lifetime`.
    CBBAfter(runtime_t& runtime, const BillboardParam& param, std::int32_t category,
             double lifetime);

    // The billboard's update; when alive, with an interval other than 0,
    // an after-image whenever the whole number of intervals in time - dt
    // and in time differ (one for a step that crosses several).
    bool Update(double dt) override;
    // A plain CBillboard copy with the after-image lifetime, the registered
    // and keep flags, running tracks and time cleared, registered, at this
    // billboard's current position with its position track the default: it
    // stays where this one was and replays its other tracks from time 0.
    virtual void SpawnAfterImage();  // 7

    double interval = 0.10000000149011612;
    double after_lifetime;
};

// How a sprite billboard steps through the frames of a sheet.
struct SpriteAnimParam {
    // 1 loops, 2 holds the last frame, others show the first frame after
    // the end.
    std::int32_t mode = 0;
    double duration = 0.0;     // seconds
    float frame_width = 0.0f;  // fractions of the sheet rectangle
    float frame_height = 0.0f;
    std::uint32_t columns = 0;  // the mapping uses only the columns
    std::uint32_t rows = 0;
    std::uint32_t count = 0;  // frames
    std::uint32_t first = 0;  // added to the frame index
    curve_t curve;
};

// The frame shown at curved progress u: past 1, mode 1 (fraction of u) ×
// (count - 0.5) truncated (0 when not below count), mode 2 count - 1,
// others 0; up to 1, min(trunc((count + 1) × u), count - 1); then the first
// frame added.
//
// Mended: a duration of 0 gave a NaN progress whose conversion to a frame
// index had no defined value; the conversion saturates and NaN gives frame
// 0. A sheet of no columns maps every frame to its first cell.
std::uint32_t SpriteFrameIndex(const SpriteAnimParam& sprite, float u);

// Narrows `uv` (u0, v0, u1, v1) to the cell of frame `index`: column =
// index mod columns, row = index / columns, each cell frame width × frame
// height of the rectangle.
void NarrowToFrame(const SpriteAnimParam& sprite, std::uint32_t index, float uv[4]);

// A billboard whose texture rectangle steps through a sprite sheet.
class CBBSprite : public CBillboard {
public:
    using CBillboard::CBillboard;

    // The rectangle is reset to the base one, the billboard's update runs
    // and, when alive, the rectangle (as the texture-rectangle track left
    // it) is narrowed to the frame at curve(time / duration).
    bool Update(double dt) override;

    SpriteAnimParam sprite;
};

// A screen quad of constant pixel size, at screen coordinates or at a
// projected world point: no distance scale, no fog, rhw 1.
class C2DPlane : public CBillboard {
public:
    using CBillboard::CBillboard;

    std::uint32_t WriteVertices(void* out) override;

    // 1: the position is a world point projected through the view; 0: x, y
    // and depth in screen pixels.
    std::uint8_t project = 0;
};

// A quad placed and oriented in world space.
class CPrimitive : public CBillboard {
public:
    // `mode` 0: turned by the rotation about `axis`; 1: its Y axis turned
    // onto `axis` after a turn by the rotation about Y. Face-camera off.
    CPrimitive(runtime_t& runtime, const BillboardParam& param, std::int32_t category,
               std::uint8_t mode, const float axis[3], double lifetime);

    // Four world-space vertices (x, y, z, colour, specular 0, u, v) in the
    // order left-top, right-top, left-bottom, right-bottom.
    std::uint32_t WriteVertices(void* out) override;
    std::uint32_t GetFVF() const override;     // 0x1C2
    std::uint32_t GetStride() const override;  // 28

    float axis[3];
    std::uint8_t mode;
    // Set: the quad keeps its height along the axis and turns about it
    // toward the camera's eye.
    std::uint8_t face_camera = 0;
};

// A world-space quad stepping through sprite frames.
class CPRSprite : public CPrimitive {
public:
    using CPrimitive::CPrimitive;

    // As CBBSprite's.
    bool Update(double dt) override;

    SpriteAnimParam sprite;
};

// One screen-projected triangle with its own three local vertices, vertex
// colours and texture coordinates (a fragment of a shattered model).
class CTriangle : public CBillboard {
public:
    using CBillboard::CBillboard;

    // The three local vertices through the world transform of CPrimitive
    // (this triangle's mode and axis) and the view; nothing when any lies
    // behind the camera. Vertex alpha × the current alpha / 255
    // (premultiplied in category 6), fog in the specular, texture
    // coordinates = the current rectangle's u0, v0 (scaled) + the vertex's
    // pair. The fourth vertex repeats the third, to fit the quad indices.
    std::uint32_t WriteVertices(void* out) override;
    // A list of one triangle.
    void DrawNow() override;

    float vertices[3][3] = {};
    float texcoords[3][2] = {};
    std::uint32_t colours[3] = {0, 0, 0};
    std::uint8_t mode = 0;
    float axis[3] = {0.0f, 1.0f, 0.0f};
};

// The rotation of a world quad, triangle or model: face-camera turns its Y
// axis onto `axis` and its face about it toward the view's eye; otherwise
// mode 0 turns by `angle` about `axis`, mode 1 turns by `angle` about Y and
// then Y onto `axis` (AxisAngleBetween: no turn when they already point the
// same way, a half turn when they point opposite ways). The translation to
// `position` follows.
D3DXMATRIX world_transform(const CEffectView& view, const float axis[3], std::uint8_t mode,
                           float angle, bool face_camera, const float position[3]);

}  // namespace tavrin::effect
