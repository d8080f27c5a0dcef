#pragma once

// Procedural models: a C3DModel is a grid of rings by segments in a vertex
// and an index buffer, filled as a cylinder or cone or as a band of a
// sphere, its colour and alpha graded ring by ring along an easing curve.
// CEffectModel is the effect that shows one, animating position, scale,
// rotation, texture rectangle, two ring colours and an alpha with billboard
// tracks. A model can also be shattered into CTriangle fragments that fly
// apart, spin and fade.
//
//   auto* ring = new CEffectModel(runtime, &param, 0.5, 2);
//   ring->model.BuildCylinder(32, 1.0f, 2.0f);
//   LoadEffectTexture(runtime, ring->texture, u"ring_00");
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_buffers.h"

class D3DTexture;

namespace tavrin::effect {

class runtime_t;

// A model vertex: position, colour, texture coordinates (24 bytes).
struct model_vertex_t {
    float x, y, z;
    std::uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(model_vertex_t) == 24);

inline constexpr std::uint32_t kModelVertexFVF = 0x142;  // XYZ|DIFFUSE|TEX1

class C3DModel {
public:
    // The buffers of one grid.
    struct buffers_t {
        D3DPRIMITIVETYPE primitive = D3DPT_TRIANGLELIST;
        CBasicVertexBuffer vertices{kModelVertexFVF, sizeof(model_vertex_t)};
        CBasicIndexBuffer indexes{D3DFMT_INDEX16, 2};
    };

    // Buffers are made on the runtime's device.
    explicit C3DModel(runtime_t& runtime) : runtime_(&runtime) {}
    virtual ~C3DModel() = default;
    C3DModel(const C3DModel&) = delete;
    C3DModel& operator=(const C3DModel&) = delete;

    // Stores the counts, makes new buffers for (rings + 1)(segments + 1)
    // vertices and segments × rings × 6 indexes, and fills the indexes:
    // for ring r, segment s, e = r (segments + 1) + s and f = e + segments
    // + 1 give e, e+1, f, e+1, f+1, f.
    //
    // Mended: more than 65536 vertices overflowed the 16-bit indexes, and 0
    // rings (or segments) divided by zero later; both are refused (false,
    // nothing changed).
    bool CreateGrid(std::uint32_t segments, std::uint32_t rings);
    // One ring band: ring 0 at height 1 with radius0, ring 1 at height 0
    // with radius1; segment s at angle s / segments × 2π - π/2; u = s /
    // segments, v = r; the model colour.
    bool BuildCylinder(std::uint32_t segments, float radius0, float radius1);
    // A band of a sphere: ring r at polar angle p = from + π/2 + (to - from)
    // r / rings, ring radius cos p, height sin p (from 0 starts at the top
    // pole); u = s / segments, v = r / rings.
    bool BuildSphere(std::uint32_t segments, std::uint32_t rings, float from, float to);
    // Ring r gets from + (to - from) × curve(r / rings) per channel (red,
    // green, blue, alpha in 0..1, each truncate(x × 255 + 0.5) clamped); the
    // model colour becomes `from`.
    bool SetRingColor(const float from[4], const float to[4], const curve_t& curve);
    // Ring r's alpha = from + truncate(curve(r / rings) × (to - from)),
    // clamped to 0..255.
    bool SetRingAlpha(std::int32_t from, std::int32_t to, const curve_t& curve);
    // Every vertex gets `argb`; it becomes the model colour.
    bool FillColor(std::uint32_t argb);
    // Every vertex's alpha byte (and the model colour's) becomes `alpha`.
    bool FillAlpha(std::uint32_t alpha);
    // Draws the triangle list from its buffers with lighting off (the
    // vertices have no normals); stream, indexes, FVF and lighting are
    // restored.
    void Draw();
    // Breaks the model into one registered CTriangle per triangle (category
    // `category`, texture `texture` by LoadEffectTexture) that flies away
    // from the model's centroid with sqrt(time) × (0.7..1.3) × power, spins
    // at -π..π radians per second and fades out over the last 30 % of its
    // life of (0.7..1.3) × lifetime. Positions go through `world` and
    // texture coordinates through `texture_matrix` when given. False when
    // a buffer cannot be locked.
    bool Shatter(const char16_t* texture, std::int32_t category, const D3DXMATRIX* world,
                 const D3DXMATRIX* texture_matrix, float power, double lifetime);

    std::unique_ptr<buffers_t> buffers;  // null before the first grid
    std::uint32_t segments = 0;
    std::uint32_t rings = 0;
    std::uint32_t colour = 0xFFFFFFFFu;  // written into new vertices
    // How many times the vertex buffer was written after the build (traces
    // and tests: changes only write when a value changed).
    std::uint32_t vertex_writes = 0;

    std::uint32_t vertex_count() const { return (rings + 1) * (segments + 1); }
    std::uint32_t index_count() const { return segments * rings * 6; }

private:
    // Locks the vertices for writing; null when there are none or the lock
    // fails.
    model_vertex_t* lock_vertices();
    void unlock_vertices();

    runtime_t* runtime_;
};

// The record a CEffectModel is made from.
struct EffectModelParam {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float angle = 0.0f;  // radians
    std::uint32_t first_colour = 0xFFFFFFFFu;
    std::uint32_t last_colour = 0xFFFFFFFFu;
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

class CEffectModel : public CEffect {
public:
    // Decides whether a model at the end of its life lives on.
    using end_hook_t = bool (*)(CEffectModel& model);

    // Update group 2 inside the spawn scope, else 1; draw mask 1;
    // registered as by mode 5. The model's colour starts as the first-ring
    // colour; every track is the default.
    CEffectModel(runtime_t& runtime, const EffectModelParam* param, double lifetime,
                 std::int32_t category);

    // At the end of the life the end hook decides (without one the model
    // ends); otherwise the tracks run from the base values into the current
    // ones and the vertex colours and alphas are written when they changed.
    bool Update(double dt) override;
    // Scale, rotation (about the axis, or about Y then Y onto the axis with
    // turn-to-axis; face-camera turns it toward the eye) and translation as
    // the world; the texture rectangle as a COUNT2 texture transform; cull,
    // depth, address mode and the clip plane; all restored afterwards.
    bool Draw() override;

    EffectModelParam base;
    double lifetime;
    C3DModel model;
    Ref<D3DTexture> texture;
    float position[3];
    float scale[3];
    float axis[3] = {0.0f, 1.0f, 0.0f};
    float angle;
    std::uint32_t first_colour;
    std::uint32_t last_colour;
    float uv[4];
    curve_t colour_curve{CurveLinear};
    curve_t alpha_curve{CurveLinear};
    std::uint8_t face_camera = 0;
    std::uint8_t turn_to_axis = 0;
    std::uint8_t cull = 0;        // 0 D3DCULL_NONE, 1 D3DCULL_CCW
    std::uint8_t depth_test = 1;  // D3DRS_ZENABLE
    std::uint32_t clip_plane_enabled = 0;
    float clip_plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t address_mode = D3DTADDRESS_WRAP;
    end_hook_t end_hook = nullptr;
    std::uint32_t end_hook_word = 0;
    BillboardTrack<3> position_track;
    BillboardTrack<3> scale_track;
    BillboardTrack<1> angle_track;
    BillboardTrack<4> uv_track;
    BillboardTrack<4> first_colour_track;  // red, green, blue, alpha
    BillboardTrack<4> last_colour_track;
    BillboardTrack<1> alpha_track;  // from 1.0

    // The world matrix Draw sets.
    D3DXMATRIX World() const;

private:
    void run_colours();
    void run_alpha();
};

}  // namespace tavrin::effect
