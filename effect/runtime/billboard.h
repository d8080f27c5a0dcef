#pragma once

// Billboards: textured quads (and triangles) that live a fixed time and
// animate their position, size, pivot, rotation, colour, alpha and texture
// rectangle through tracks (effect/runtime/tracks.h). They are not effects:
// each belongs to the CVertexMgr of its draw category (vertex_mgr.h), which
// steps them with the frame and draws them in batches. An effect makes one,
// configures it and hands it to CBillboard::Register; the manager deletes
// it at the end of its life unless its keep flag is set.
//
//   CBillboard* b = CBillboard::Register(new CBillboard(runtime, param, 5, 0.5));
//
// The family (billboard_kinds.h): CBBAfter, CBBSprite, C2DPlane, CTriangle,
// CPrimitive and CPRSprite.
//
// User-interface thread only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/ref.h"
#include "effect/runtime/billboard_param.h"
#include "effect/runtime/tracks.h"

class D3DTexture;

namespace tavrin::effect {

class runtime_t;

// One animated value: a track function, its argument and two parameter
// blocks of the value's width N.
template <std::size_t N>
struct BillboardTrack {
    TrackFunction function = TrackDefault;
    track_argument_t argument;
    std::array<float, N> first{};
    std::array<float, N> second{};
};

// Calls the track's function with its argument and blocks: the value at
// `time` of a life `life` from `base`. Effects that hold a single track
// outside a billboard (the screen fade) use it.
template <std::size_t N>
bool EvaluateTrack(float* out, const float* base, double time, const BillboardTrack<N>& track,
                   double life) {
    return track.function(out, base, time, life, track.argument, track.first.data(),
                          track.second.data());
}

// The vertex formats of the family.
inline constexpr std::uint32_t kScreenVertexFVF = 0x1C4;  // XYZRHW|DIFFUSE|SPECULAR|TEX1
inline constexpr std::uint32_t kWorldVertexFVF = 0x1C2;   // XYZ|DIFFUSE|SPECULAR|TEX1

struct screen_vertex_t {
    float x, y, z, rhw;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(screen_vertex_t) == 32);

struct world_vertex_t {
    float x, y, z;
    std::uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(world_vertex_t) == 28);

// The most vertices one billboard writes.
inline constexpr std::uint32_t kMaxBillboardVertices = 4;

class CBillboard {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t kRegistered = 1;  // in its manager
    static constexpr std::uint32_t kUpdated = 2;     // updated once
    static constexpr std::uint32_t kKeep = 4;        // its owner deletes it

    // Bits of `running`: the tracks that go on after the lifetime.
    static constexpr std::uint32_t kRunPosition = 1u << 1;
    static constexpr std::uint32_t kRunSize = 1u << 2;
    static constexpr std::uint32_t kRunPivot = 1u << 3;
    static constexpr std::uint32_t kRunRotation = 1u << 4;
    static constexpr std::uint32_t kRunColour = 1u << 5;
    static constexpr std::uint32_t kRunAlpha = 1u << 6;
    static constexpr std::uint32_t kRunUV = 1u << 7;

    // Base and current record = `param`, base alpha = its alpha / 255,
    // flags 0, update group 2 inside the runtime's spawn scope else 1, draw
    // mask 1, time 0, speed 1, no texture, depth test on, every track the
    // default, no running track. `runtime` must outlive the billboard.
    CBillboard(runtime_t& runtime, const BillboardParam& param, std::int32_t category,
               double lifetime);
    // Every field, the texture with a reference of its own.
    CBillboard(const CBillboard& other);
    CBillboard& operator=(const CBillboard&) = delete;
    // Releases the texture; a billboard deleted while registered leaves its
    // manager's slot first.
    virtual ~CBillboard();

    // The operations in slot order.
    //
    // Evaluates the tracks at the current time (its manager has advanced
    // it): while time < lifetime every track runs from the base into the
    // current record (colour and alpha only when set) and the result is
    // true; afterwards only the running tracks do, each bit kept while its
    // track returns true, and the result is whether a bit is left.
    virtual bool Update(double dt);  // 1
    // Writes the vertices and, when there are any, draws them at once on
    // the runtime's device: a strip of 2 triangles (a list of 1 for a
    // CTriangle); a failing SetTexture is logged ("D3D_SetTexture: ...").
    virtual void DrawNow();  // 2
    // Writes the vertices at `out`; returns how many (0 or 4). A quad
    // projected through the runtime's view; nothing when it lies behind the
    // camera (z < 0).
    virtual std::uint32_t WriteVertices(void* out);  // 3
    virtual std::uint32_t GetFVF() const;            // 4: 0x1C4
    virtual std::uint32_t GetStride() const;         // 5: 32
    // Left, top, right, bottom of the current record, unprojected: x -
    // (pivot x + 1) w, y + (pivot y + 1) h, x + (1 - pivot x) w, y - (1 -
    // pivot y) h.
    virtual void GetScreenRect(float out[4]) const;  // 6

    // Adds the billboard to the manager of its category (made and
    // registered as an effect on first use) in the most recently freed slot,
    // else a new one; returns it, or null for null. A billboard whose
    // category has no manager (outside 0..15) is logged and deleted, and
    // null is returned.
    static CBillboard* Register(CBillboard* billboard);

    runtime_t& runtime() const { return *runtime_; }
    // The texture's device texture for stage 0 (null: untextured).
    D3DTexture* texture_object() const { return texture.get(); }

    std::int32_t slot = -1;  // in its manager, set at registration
    std::int32_t category;   // 0..15: one manager per category
    BillboardParam base;     // as created
    double lifetime;         // seconds
    float base_alpha;        // the colour's alpha / 255
    std::uint32_t flags = 0;
    std::uint32_t update_group;   // 2 inside the spawn scope, else 1
    std::uint32_t draw_mask = 1;  // tested against the draw pass's mask
    double time = 0.0;            // negative: a start delay
    double speed = 1.0;           // multiplies the frame time
    Ref<D3DTexture> texture;      // null: untextured
    std::uint8_t depth_test = 1;  // D3DRS_ZENABLE while it draws
    BillboardParam current;       // what is drawn
    BillboardTrack<3> position_track;
    BillboardTrack<2> size_track;
    BillboardTrack<2> pivot_track;
    BillboardTrack<1> rotation_track;
    BillboardTrack<4> colour_track;  // red, green, blue, alpha in 0..1
    BillboardTrack<1> alpha_track;
    BillboardTrack<4> uv_track;
    std::uint32_t running = 0;  // kRunPosition ... kRunUV

protected:
    // The current colour for a vertex: premultiplied in category 6.
    std::uint32_t vertex_colour(std::uint32_t argb) const;
    // The current texture rectangle, scaled by image size / texture size
    // when a texture is set.
    void scaled_uv(float uv[4]) const;
    // Writes and draws as DrawNow does, with `type` and `primitives`.
    void draw_now(std::uint32_t type, std::uint32_t primitives);

private:
    runtime_t* runtime_;
};

}  // namespace tavrin::effect
