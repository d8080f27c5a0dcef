// Procedural models: the grid, its shapes, colours and alphas, drawing,
// shattering, and the effect that shows one.

#include "effect/runtime/effect_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/hresult.h"
#include "base/log.h"
#include "base/math/random_range.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "device/texture/graphic_guards.h"
#include "effect/runtime/billboard_kinds.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/tracks.h"

namespace tavrin::effect {
namespace {

// Builds indexed grids of coloured, textured vertices, bends them into cylinders or spheres,
// recolours them, draws them or breaks them into flying triangles. CreateGrid makes the buffers
// and fills the indexes, and a shape builder then writes the vertices that the colour, alpha, draw
// and shatter steps rely on. The effect on top owns one such model: its Update runs the tracks and
// rewrites vertex colours when they change, and its Draw sets the world, texture and render states
// around the model's own draw. Rows run along the rings and columns around the segments, with
// vertex r * (segments + 1) + s throughout.
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

gfx::Device* model_device(runtime_t& runtime) {
    effect_device_t* const owner = runtime.device();
    return owner != nullptr ? owner->draw_device() : nullptr;
}

// truncate(x × 255 + 0.5) clamped to 0..255.
std::uint32_t channel_byte(float x) {
    // Rounds to nearest: 0.5 gives 128, where plain truncation would give 127.
    const float scaled = x * 255.0f + 0.5f;
    // The negated test also sends NaN to 0.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

std::uint32_t pack_rounded(const float rgba[4]) {
    // Input order is red, green, blue, alpha; the packed value has alpha in the top byte, then
    // red, green and blue.
    return channel_byte(rgba[3]) << 24 | channel_byte(rgba[0]) << 16 | channel_byte(rgba[1]) << 8 |
           channel_byte(rgba[2]);
}

std::uint32_t clamp_byte(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 255));
}

// A ring's fraction r / rings.
double ring_fraction(std::uint32_t r, std::uint32_t rings) {
    // The quotient is taken in float before it is widened, so curves see the same rounding as the
    // float fractions used for the shapes. `rings` must not be 0, which CreateGrid ensures for any
    // grid that has buffers.
    return static_cast<double>(static_cast<float>(r) / static_cast<float>(rings));
}

}  // namespace

// --- C3DModel ------------------------------------------------------------------

bool C3DModel::CreateGrid(std::uint32_t new_segments, std::uint32_t new_rings) {
    // Mended: 16-bit indexes cannot name more than 65536 vertices, and a
    // grid of no rings or segments divided by zero; both are refused.
    const std::uint64_t vertices = (static_cast<std::uint64_t>(new_rings) + 1) *
                                   (static_cast<std::uint64_t>(new_segments) + 1);
    // A 255 x 255 grid has exactly 65536 vertices and passes; 256 x 255 has 65792 and is refused.
    if (new_rings == 0 || new_segments == 0 || vertices > 65536) {
        LogPrintf("%s: %u x %u grid refused", "C3DModel::CreateGrid", new_segments, new_rings);
        return false;
    }
    gfx::Device* const device = model_device(*runtime_);
    // Everything is prepared in a local object, so a failure on the way leaves the present
    // buffers, segments and rings untouched.
    auto made = std::make_unique<buffers_t>();
    // Each grid cell is two triangles, hence six indexes.
    const std::uint32_t index_total = new_segments * new_rings * 6;
    if (made->vertices.Create(device, static_cast<std::uint32_t>(vertices)) == nullptr ||
        made->indexes.Create(device, index_total) == nullptr)
        return false;
    void* data = nullptr;
    if (FAILED(made->indexes.buffer->Lock(0, 0, &data, 0)) || data == nullptr)
        return false;
    auto* index = static_cast<std::uint16_t*>(data);
    for (std::uint32_t r = 0; r < new_rings; ++r) {
        for (std::uint32_t s = 0; s < new_segments; ++s) {
            // `e` is the cell's corner on this ring and `f` the one below it on the next. With 4
            // segments the first cell has e = 0 and f = 5, giving triangles 0, 1, 5 and 1, 6, 5.
            const auto e = static_cast<std::uint16_t>(r * (new_segments + 1) + s);
            const auto f = static_cast<std::uint16_t>((r + 1) * (new_segments + 1) + s);
            *index++ = e;
            *index++ = static_cast<std::uint16_t>(e + 1);
            *index++ = f;
            *index++ = static_cast<std::uint16_t>(e + 1);
            *index++ = static_cast<std::uint16_t>(f + 1);
            *index++ = f;
        }
    }
    made->indexes.buffer->Unlock();
    // The counts and the buffers change together, because the vertex loops and the draw take their
    // limits from the counts. The vertices are still unwritten here; the shape builders fill them.
    segments = new_segments;
    rings = new_rings;
    buffers = std::move(made);
    return true;
}

// Returns null when there is no grid or the lock fails. After a non-null result the caller must
// call unlock_vertices before leaving.
model_vertex_t* C3DModel::lock_vertices() {
    if (!buffers || !buffers->vertices.buffer)
        return nullptr;
    void* data = nullptr;
    if (FAILED(buffers->vertices.buffer->Lock(0, 0, &data, 0)))
        return nullptr;
    return static_cast<model_vertex_t*>(data);
}

void C3DModel::unlock_vertices() {
    // Valid just after a successful lock_vertices, since the buffers are used without a check.
    buffers->vertices.buffer->Unlock();
}

bool C3DModel::BuildCylinder(std::uint32_t new_segments, float radius0, float radius1) {
    // One ring of cells means two rows of vertices: row 0 is the top at height 1 with radius0, row
    // 1 the bottom at height 0 with radius1.
    if (!CreateGrid(new_segments, 1))
        return false;
    model_vertex_t* const v = lock_vertices();
    if (v == nullptr)
        return false;
    for (std::uint32_t r = 0; r <= 1; ++r) {
        const auto ring = static_cast<float>(r);
        const float height = 1.0f - ring;
        const float radius = radius0 + (radius1 - radius0) * ring;
        // Runs to `segments` inclusive: the last column lies on top of the first but carries u =
        // 1, so the texture closes without running backwards across the seam.
        for (std::uint32_t s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            // The quarter turn puts column 0 at -z. With 4 segments, column 1 is then at +x and
            // column 2 at +z.
            const float a = u * kTwoPi - kHalfPi;
            v[r * (segments + 1) + s] =
                model_vertex_t{std::cos(a) * radius, height, std::sin(a) * radius, colour, u, ring};
        }
    }
    unlock_vertices();
    return true;
}

bool C3DModel::BuildSphere(std::uint32_t new_segments, std::uint32_t new_rings, float from,
                           float to) {
    if (!CreateGrid(new_segments, new_rings))
        return false;
    model_vertex_t* const v = lock_vertices();
    if (v == nullptr)
        return false;
    for (std::uint32_t r = 0; r <= rings; ++r) {
        const float fraction = static_cast<float>(r) / static_cast<float>(rings);
        // `from` and `to` are angles in radians measured from the top of a unit sphere. From 0 to
        // -π with 2 rings the heights are 1, 0, -1 and the radii 0, 1, 0. Offsets between 0 and π
        // make the radius negative, which puts the points on the opposite side of the axis.
        const float p = from + kHalfPi + (to - from) * fraction;
        const float ring_radius = std::cos(p);
        const float height = std::sin(p);
        for (std::uint32_t s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float a = u * kTwoPi - kHalfPi;
            v[r * (segments + 1) + s] = model_vertex_t{
                std::cos(a) * ring_radius, height, std::sin(a) * ring_radius, colour, u, fraction};
        }
    }
    unlock_vertices();
    return true;
}

bool C3DModel::SetRingColor(const float from[4], const float to[4], const curve_t& curve) {
    model_vertex_t* const v = lock_vertices();
    if (v == nullptr)
        return false;
    ++vertex_writes;
    for (std::uint32_t r = 0; r <= rings; ++r) {
        // With 2 rings the curve is asked at 0, 0.5 and 1. Results outside 0..1 are allowed,
        // because pack_rounded limits the channels.
        const float t = curve(ring_fraction(r, rings));
        float rgba[4];
        for (int c = 0; c < 4; ++c)
            rgba[c] = from[c] + (to[c] - from[c]) * t;
        const std::uint32_t argb = pack_rounded(rgba);
        for (std::uint32_t s = 0; s <= segments; ++s)
            v[r * (segments + 1) + s].diffuse = argb;
    }
    unlock_vertices();
    // The first ring's colour becomes the model's colour, which later shape builds give to their
    // vertices.
    colour = pack_rounded(from);
    return true;
}

bool C3DModel::SetRingAlpha(std::int32_t from, std::int32_t to, const curve_t& curve) {
    model_vertex_t* const v = lock_vertices();
    if (v == nullptr)
        return false;
    ++vertex_writes;
    for (std::uint32_t r = 0; r <= rings; ++r) {
        // The step is cut toward zero and may be negative: from 200 to 100 at curve value 0.5
        // gives -50, so alpha 150. `from` and `to` may lie outside 0..255, as the sum is limited
        // ring by ring.
        const float step = curve(ring_fraction(r, rings)) * static_cast<float>(to - from);
        const std::uint32_t alpha =
            clamp_byte(static_cast<std::int64_t>(from) + static_cast<std::int64_t>(step));
        for (std::uint32_t s = 0; s <= segments; ++s) {
            std::uint32_t& diffuse = v[r * (segments + 1) + s].diffuse;
            // Reads the colour back from the locked buffer, so red, green and blue survive
            // whichever step wrote them.
            diffuse = (diffuse & 0x00FFFFFFu) | alpha << 24;
        }
    }
    unlock_vertices();
    return true;
}

bool C3DModel::FillColor(std::uint32_t argb) {
    model_vertex_t* const v = lock_vertices();
    if (v == nullptr)
        return false;
    ++vertex_writes;
    for (std::uint32_t i = 0; i < vertex_count(); ++i)
        v[i].diffuse = argb;
    unlock_vertices();
    colour = argb;
    return true;
}

bool C3DModel::FillAlpha(std::uint32_t alpha) {
    model_vertex_t* const v = lock_vertices();
    if (v == nullptr)
        return false;
    ++vertex_writes;
    // Just the low byte of `alpha` counts, so 256 would act as 0; callers limit the value first,
    // as run_alpha does.
    for (std::uint32_t i = 0; i < vertex_count(); ++i)
        v[i].diffuse = (v[i].diffuse & 0x00FFFFFFu) | (alpha & 0xFFu) << 24;
    unlock_vertices();
    // Keeps the stored colour in step with the vertices for a later shape build.
    colour = (colour & 0x00FFFFFFu) | (alpha & 0xFFu) << 24;
    return true;
}

// Sets the geometry and lighting state alone; world transform, texture, culling and depth are the
// caller's job, as in CEffectModel::Draw. The guards restore the device when the function returns.
void C3DModel::Draw() {
    gfx::Device* const device = model_device(*runtime_);
    if (device == nullptr || !buffers || !buffers->vertices.buffer || !buffers->indexes.buffer)
        return;
    graphic::stream_guard_t stream;
    graphic::index_buffer_guard_t indexes(buffers->indexes.buffer.get());
    graphic::fvf_guard_t fvf(buffers->vertices.format);
    // The vertex format has no normals.
    graphic::render_state_guard_t lighting(D3DRS_LIGHTING, 0);
    device->SetStreamSource(0, buffers->vertices.buffer.get(), 0, buffers->vertices.element_size);
    // The primitive count is the index count over three: a 4 x 1 grid has 24 indexes and so 8
    // triangles.
    device->DrawIndexedPrimitive(buffers->primitive, 0, 0, vertex_count(), 0, index_count() / 3);
}

bool C3DModel::Shatter(const char16_t* texture_name, std::int32_t category, const D3DXMATRIX* world,
                       const D3DXMATRIX* texture_matrix, float power, double lifetime) {
    model_vertex_t* const v = lock_vertices();
    if (v == nullptr)
        return false;
    void* data = nullptr;
    if (FAILED(buffers->indexes.buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
        // The vertices are already locked at this point, so this exit has to release them.
        unlock_vertices();
        return false;
    }
    const auto* const index = static_cast<const std::uint16_t*>(data);
    const std::uint32_t n = vertex_count();
    // Transforms are applied to a copy, which leaves the model's own vertices as they were.
    std::vector<model_vertex_t> points(v, v + n);
    // The mean of all grid vertices, seam duplicates included, is the point the pieces fly away
    // from.
    D3DXVECTOR3 centroid(0.0f, 0.0f, 0.0f);
    for (model_vertex_t& p : points) {
        D3DXVECTOR3 at(p.x, p.y, p.z);
        if (world != nullptr)
            D3DXVec3TransformCoord(&at, &at, world);
        p.x = at.x, p.y = at.y, p.z = at.z;
        if (texture_matrix != nullptr) {
            const D3DXMATRIX& m = *texture_matrix;
            // Treats the coordinates as the row (u, v, 1), the same layout CEffectModel::Draw
            // builds. Both results are computed before either is stored, because each needs the
            // old pair. With scale 0.5 and offset 0.25, u = 0.5 stays 0.5.
            const float u = p.u * m._11 + p.v * m._21 + m._31;
            const float w = p.u * m._12 + p.v * m._22 + m._32;
            p.u = u, p.v = w;
        }
        centroid += at;
    }
    centroid /= static_cast<float>(n);

    runtime_t& rt = *runtime_;
    const std::pair<float, float> unit{0.0f, 1.0f};
    for (std::uint32_t t = 0; t + 3 <= index_count(); t += 3) {
        const model_vertex_t* corner[3] = {&points[index[t]], &points[index[t + 1]],
                                           &points[index[t + 2]]};
        float centre[3] = {0.0f, 0.0f, 0.0f};
        for (const model_vertex_t* c : corner) {
            centre[0] += c->x;
            centre[1] += c->y;
            centre[2] += c->z;
        }
        for (float& c : centre)
            c /= 3.0f;
        // The random factor runs from 0.7 to 1.3, so a lifetime of 2 gives pieces living 1.4 to
        // 2.6. Each piece draws life, direction, speed and spin from the runtime's generator in
        // that order; reordering them changes what a given random sequence produces.
        const double life = (RandomFloatRange(unit, rt.random) * 0.59999996f + 0.7f) * lifetime;
        const float half[2] = {1.0f, 1.0f};
        const float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        BillboardParam param;
        InitBillboardParam(&param, centre, half, 0xFFFFFFFFu, rect, 0.0f);
        auto* const piece = new CTriangle(rt, param, category, life);
        RandomDirection(piece->axis, rt.random);
        piece->mode = 0;
        for (int i = 0; i < 3; ++i) {
            // Corners are stored relative to the triangle's centre, which is the billboard's
            // position, so the piece spins about itself and not about the world origin.
            piece->vertices[i][0] = corner[i]->x - centre[0];
            piece->vertices[i][1] = corner[i]->y - centre[1];
            piece->vertices[i][2] = corner[i]->z - centre[2];
            piece->texcoords[i][0] = corner[i]->u;
            piece->texcoords[i][1] = corner[i]->v;
            piece->colours[i] = corner[i]->diffuse;
        }
        // Points from the centroid through the piece, so neighbouring triangles spread apart.
        D3DXVECTOR3 away(centre[0] - centroid.x, centre[1] - centroid.y, centre[2] - centroid.z);
        D3DXVec3Normalize(&away, &away);
        // Varies the speed between 0.7 and 1.3 times `power`, separately from the variation in
        // life.
        const float speed = (RandomFloatRange(unit, rt.random) * 0.59999996f + 0.7f) * power;
        piece->position_track.function = TrackRate3;
        piece->position_track.argument = curve_t(CurveRoot2);
        piece->position_track.first = {away.x * speed, away.y * speed, away.z * speed};
        // Maps 0..1 onto -π..π, so pieces turn either way: 0.25 gives -π/2.
        const float spin = RandomFloatRange(unit, rt.random) * kTwoPi - 3.1415927f;
        piece->rotation_track.function = TrackRateScalar;
        piece->rotation_track.argument = curve_t(CurveLinear);
        piece->rotation_track.first = {spin};
        piece->alpha_track.function = TrackFadeInHoldOut;
        piece->alpha_track.argument = curve_t(CurveLinear);
        // A rise end of 0 skips the fade-in. The piece starts at full alpha, holds for 70% of its
        // life and then fades out.
        piece->alpha_track.first = {0.0f};
        piece->alpha_track.second = {0.7f};
        RegisterBillboardWithTexture(texture_name, piece);
    }
    // The indexes are read from the locked buffer throughout the loop, so the unlock has to wait
    // until here.
    buffers->indexes.buffer->Unlock();
    unlock_vertices();
    return true;
}

// --- CEffectModel ----------------------------------------------------------------

CEffectModel::CEffectModel(runtime_t& runtime, const EffectModelParam* param, double lifetime,
                           std::int32_t category)
    : CEffect(runtime, category, 1, 1, 0.0, 5),
      base(param != nullptr ? *param : EffectModelParam{}),
      lifetime(lifetime),
      model(runtime),
      position{base.position[0], base.position[1], base.position[2]},
      scale{base.scale[0], base.scale[1], base.scale[2]},
      angle(base.angle),
      first_colour(base.first_colour),
      last_colour(base.last_colour),
      uv{base.uv[0], base.uv[1], base.uv[2], base.uv[3]} {
    const call_scope_t reported(runtime, this, "CEffectModel", param, lifetime, category);
    // Shape builders paint new vertices with the model's colour, so this must be set before one is
    // called on the model.
    model.colour = base.first_colour;
}

// Evaluates both end colours from their base values and touches the vertex buffer only when a
// packed result differs from the one last stored.
void CEffectModel::run_colours() {
    float first_base[4];
    float last_base[4];
    UnpackColor4f(base.first_colour, first_base);
    UnpackColor4f(base.last_colour, last_base);
    // The outputs are seeded with the current colours, so a value that a track leaves alone stays
    // as it is.
    float first[4];
    float last[4];
    UnpackColor4f(first_colour, first);
    UnpackColor4f(last_colour, last);
    EvaluateTrack(first, first_base, time, first_colour_track, lifetime);
    EvaluateTrack(last, last_base, time, last_colour_track, lifetime);
    std::uint32_t new_first = PackColor4f(first);
    std::uint32_t new_last = PackColor4f(last);
    if (alpha_track.function != TrackDefault) {
        // The alpha step owns the alphas: a colour compared with its own
        // track alpha would count as changed (and be written) every frame.
        new_first = (new_first & 0x00FFFFFFu) | (first_colour & 0xFF000000u);
        new_last = (new_last & 0x00FFFFFFu) | (last_colour & 0xFF000000u);
    }
    if (new_first == first_colour && new_last == last_colour)
        return;
    first_colour = new_first;
    last_colour = new_last;
    // Equal ends need no interpolation, so the whole model is filled with one colour.
    if (new_first == new_last) {
        model.FillColor(new_first);
        return;
    }
    float from[4];
    float to[4];
    UnpackColor4f(new_first, from);
    UnpackColor4f(new_last, to);
    model.SetRingColor(from, to, colour_curve);
}

// Scales the base alphas, not the current ones, by the track's level, so the fade does not
// compound from frame to frame. Base alphas 200 and 100 at level 0.5 give 100 and 50.
void CEffectModel::run_alpha() {
    const float one = 1.0f;
    float level = one;
    EvaluateTrack(&level, &one, time, alpha_track, lifetime);
    const auto alpha1 =
        static_cast<std::int32_t>(static_cast<float>(base.first_colour >> 24) * level);
    const auto alpha2 =
        static_cast<std::int32_t>(static_cast<float>(base.last_colour >> 24) * level);
    const auto a1 = clamp_byte(alpha1);
    const auto a2 = clamp_byte(alpha2);
    // Comparing the limited bytes avoids locking the vertices while the visible alpha stays the
    // same.
    if (a1 == first_colour >> 24 && a2 == last_colour >> 24)
        return;
    // FillAlpha takes the limited byte, but SetRingAlpha gets the unlimited pair so that the slope
    // between the ends is kept. Ends of 400 and 200 give 300 halfway, limited to 255, where
    // limiting the ends first would give 227.
    if (a1 == a2)
        model.FillAlpha(a1);
    else
        model.SetRingAlpha(alpha1, alpha2, alpha_curve);
    // These bytes must match what was written, because both this step and run_colours compare
    // against them next time.
    first_colour = (first_colour & 0x00FFFFFFu) | a1 << 24;
    last_colour = (last_colour & 0x00FFFFFFu) | a2 << 24;
}

bool CEffectModel::Update(double) {
    // At the end of its life the hook, if set, decides: returning true keeps the effect alive, and
    // it is asked again at the next update unless it changes the time or lifetime.
    if (time >= lifetime)
        return end_hook != nullptr ? end_hook(*this) : false;
    EvaluateTrack(position, base.position, time, position_track, lifetime);
    EvaluateTrack(scale, base.scale, time, scale_track, lifetime);
    EvaluateTrack(&angle, &base.angle, time, angle_track, lifetime);
    EvaluateTrack(uv, base.uv, time, uv_track, lifetime);
    // Default tracks skip the colour work entirely. Colours run before alpha, because run_colours
    // carries the old alpha over and run_alpha then replaces it.
    if (first_colour_track.function != TrackDefault || last_colour_track.function != TrackDefault)
        run_colours();
    if (alpha_track.function != TrackDefault)
        run_alpha();
    return true;
}

D3DXMATRIX CEffectModel::World() const {
    D3DXMATRIX rotation;
    if (face_camera != 0) {
        // The model keeps its turn about Y and faces the eye about its axis.
        D3DXMATRIX spin;
        D3DXMatrixRotationY(&spin, angle);
        // D3DX matrices act on row vectors, so the left factor applies first: the model turns
        // about its own Y, then is turned to the eye and moved into place.
        rotation = spin * world_transform(runtime().view, axis, 0, 0.0f, true, position);
    } else {
        rotation = world_transform(runtime().view, axis, turn_to_axis != 0 ? 1 : 0, angle, false,
                                   position);
    }
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, scale[0], scale[1], scale[2]);
    // Scaling comes first for the same reason; on the right it would stretch the position as well.
    return scaling * rotation;
}

bool CEffectModel::Draw() {
    effect_device_t* const owner = runtime().device();
    gfx::Device* const device = owner != nullptr ? owner->draw_device() : nullptr;
    if (device == nullptr)
        return true;
    // The previous world is not put back here; DrawEffectLayer saves and restores it around the
    // whole layer.
    owner->set_world(World());

    D3DXMATRIX saved_texture;
    const bool texture_read = SUCCEEDED(device->GetTransform(D3DTS_TEXTURE0, &saved_texture));
    // Two-component texture transforms must be switched on, or the matrix set below would have no
    // effect on the coordinates.
    graphic::stage_state_guard_t transform_flags(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DXMATRIX texture_transform;
    // Maps the model's 0..1 coordinates onto the uv rectangle. With uv 0.25, 0, 0.75, 1 the scale
    // is 0.5 by 1 and the offset 0.25, 0, so u = 1 lands on 0.75. The offset goes in the third row
    // because two-dimensional coordinates are extended with a 1 there.
    D3DXMatrixScaling(&texture_transform, uv[2] - uv[0], uv[3] - uv[1], 1.0f);
    texture_transform._31 = uv[0];
    texture_transform._32 = uv[1];
    device->SetTransform(D3DTS_TEXTURE0, &texture_transform);

    graphic::texture_guard_t bound(0);
    // Without a texture, null is bound, so one left over from an earlier draw does not show. A
    // failure is logged and the model is still drawn.
    const HRESULT set = device->SetTexture(0, texture ? texture->texture : nullptr);
    if (FAILED(set))
        LogPrintf("%s: %s", "D3D_SetTexture", GetHResultText(set).c_str());
    {
        graphic::render_state_guard_t cull_mode(D3DRS_CULLMODE,
                                                cull != 0 ? D3DCULL_CCW : D3DCULL_NONE);
        graphic::render_state_guard_t depth(D3DRS_ZENABLE, depth_test);
        graphic::sampler_state_guard_t address_u(0, D3DSAMP_ADDRESSU, address_mode);
        graphic::sampler_state_guard_t address_v(0, D3DSAMP_ADDRESSV, address_mode);
        if (clip_plane_enabled != 0) {
            device->SetClipPlane(0, clip_plane);
            graphic::render_state_guard_t clip(D3DRS_CLIPPLANEENABLE, 1);
            // Drawn inside this branch because the clip guard ends with it; a shared call after
            // the if would run with the clip plane switched off again.
            model.Draw();
        } else {
            model.Draw();
        }
    }
    // If the old matrix could not be read, saved_texture was never filled in and must not be sent
    // to the device.
    if (texture_read)
        device->SetTransform(D3DTS_TEXTURE0, &saved_texture);
    return true;
}

}  // namespace tavrin::effect
