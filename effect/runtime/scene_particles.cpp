// The scene's particles: emission into the pool, the four recipes, the
// swing track, and the scene's own batch.

#include <cmath>
#include <numbers>

#include "base/math/random.h"
#include "base/math/random_range.h"
#include "device/gfx/gfx.h"
#include "effect/runtime/curves.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_random.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/scene_mgr.h"

namespace tavrin::effect {
namespace {

// Creates, moves, draws and deletes the scene's particles. EmitSceneParticle picks a recipe by
// type, and the recipe draws its random values through scene_draw_t, builds a billboard and
// attaches the tracks that move it. The kRegistered flag serves as the live mark in the pool: set
// on emission, cleared when a particle ends, and tested both for reuse and for drawing.
// DrawSceneParticles gathers the live quads into the scene's fixed buffers and submits them in
// batches.
constexpr float kTwoPi = 6.2831855f;

// The draws and values every recipe shares.
struct scene_draw_t {
    // Takes three random values, for x, z and v in that order, before the recipe draws its own.
    // Changing the order of draws changes the sequence the shared generator hands out.
    explicit scene_draw_t(CSceneMgr& scene)
        : rt(scene.runtime()), info(rt.scene.info), look_at(scene.look_at) {
        // Maps r from 0..1 to -1..1 across the box: a half width of 50 and r 0.75 put the particle
        // 25 to the right of the centre.
        x = look_at.x + (2.0f * r() - 1.0f) * info.halfWidth;
        z = look_at.z + (2.0f * r() - 1.0f) * info.halfDepth;
        top = look_at.y + info.top;
        bottom = look_at.y + info.bottom;
        // Between 0.8 and 1 times the speed scale. The recipes divide by it to get a lifetime, so
        // the scale must not be 0.
        v = (0.19999999f * r() + 0.8f) * info.speedScale;
    }

    float r() { return RandomFloatRange(g_randomUnitFloatRange, rt.random); }
    // An alpha byte of offset + x mod span, x the next raw draw.
    std::uint32_t alpha(std::uint32_t offset, std::uint32_t span) {
        // The offsets and spans used by the recipes keep the sum within a byte, for example 102 +
        // 101 = 203 at most for 0x66 and 102, so the shift by 24 loses no bits.
        return offset + XorShift128Next(rt.random) % span;
    }
    // The swing's frequency: (r × π/3 + π/6) × v / speed scale.
    float frequency() { return (r() * 1.0471976f + 0.5235988f) * v / info.speedScale; }

    CBillboard* make(float sx, float sy, float sz, float half_width, float half_height,
                     std::uint32_t argb, double lifetime) const {
        BillboardParam param;
        const float position[3] = {sx, sy, sz};
        const float half[2] = {half_width, half_height};
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        InitBillboardParam(&param, position, half, argb, uv, 0.0f);
        return new CBillboard(rt, param, 5, lifetime);
    }

    runtime_t& rt;
    const SSceneInfo& info;
    D3DXVECTOR3 look_at;
    float x = 0.0f;
    float z = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    float v = 0.0f;
};

void set_swing(CBillboard& b, float tx, float ty, float tz, float frequency, float radius,
               float phase) {
    // TrackSceneSwing reads these slots by position, so the order of frequency, radius and phase
    // must match there.
    b.position_track.function = TrackSceneSwing;
    b.position_track.argument = curve_t(CurveLinear);
    b.position_track.first = {tx, ty, tz};
    b.position_track.second = {frequency, radius, phase};
}

// Deletes a pool particle: it is no batch manager's, so its live bit goes
// first.
void delete_particle(CBillboard* particle) {
    if (particle == nullptr)
        return;
    particle->flags &= ~CBillboard::kRegistered;
    delete particle;
}

}  // namespace

CBillboard* BuildSceneDrift(CSceneMgr& scene) {
    scene_draw_t d(scene);
    // The half extent is also a divisor in the radius below, which is why a size scale of 0 must
    // be stopped before this recipe runs.
    const float w = (0.1f * d.r() + 0.1f) * d.info.sizeScale;
    const float frequency = d.frequency();
    const float phase = kTwoPi * d.r();
    const std::uint32_t argb = d.alpha(0x66, 102) << 24 | 0xFFFFFFu;
    // The absolute value keeps the lifetime positive when the box is upside down or the speed
    // negative. With the default box and v 1 it is 0.25 × 100 = 25 s.
    const double lifetime = 0.25 * std::fabs((d.top - d.bottom) / d.v);
    CBillboard* const b = d.make(d.x, d.top, d.z, w, w, argb, lifetime);
    const float size = d.info.sizeScale;
    // The target lies a half extent plus 1 below the box, so the particle sinks fully past the
    // edge before it ends. Smaller ones swing wider: at size scale 1, w 0.1 gives a radius of 1.25
    // and w 0.2 gives 0.625.
    set_swing(*b, d.x, d.bottom - w - 1.0f, d.z, frequency, size * size / (8.0f * w), phase);
    return b;
}

CBillboard* BuildSceneFirefly(CSceneMgr& scene) {
    scene_draw_t d(scene);
    // Starts at any height in the box, unlike the other recipes, which begin at an edge and cross
    // it.
    const float y = d.bottom + d.r() * (d.top - d.bottom);
    const float w = (0.3f * d.r() + 0.3f) * d.info.sizeScale;
    float velocity[3];
    RandomDirection(velocity, d.rt.random);
    const float speed = d.info.speedScale * (0.59999996f * d.r() + 0.7f);
    float acceleration[3];
    RandomDirection(acceleration, d.rt.random);
    const float pull = d.info.speedScale * (0.6f * d.r() + 1.0f);
    // Depends only on v and not on the box height: at speed scale 1 it lasts 2 to 5 s.
    const double lifetime = (2.0 * RandomUnit(d.rt.random) + 2.0) / d.v;
    const std::uint32_t argb = d.alpha(0xA0, 95) << 24 | 0xFFFFFFu;
    CBillboard* const b = d.make(d.x, y, d.z, w, w, argb, lifetime);
    b->position_track.function = TrackBallistic;
    b->position_track.argument = curve_t(CurveLinear);
    // The random directions are scaled here by speed and pull, 0.7 to 1.3 and 1 to 1.6 times the
    // speed scale.
    b->position_track.first = {velocity[0] * speed, velocity[1] * speed, velocity[2] * speed};
    b->position_track.second = {acceleration[0] * pull, acceleration[1] * pull,
                                acceleration[2] * pull};
    b->alpha_track.function = TrackFadeInHoldOut;
    b->alpha_track.argument = curve_t(CurveLinear);
    b->alpha_track.first = {0.3f};
    b->alpha_track.second = {0.7f};
    return b;
}

CBillboard* BuildSceneRise(CSceneMgr& scene) {
    scene_draw_t d(scene);
    const float w = (0.2f * d.r() + 0.2f) * d.info.sizeScale;
    // The height is 1.3 to 1.7 times the width, so the billboard stands upright.
    const float h = (0.4000001f * d.r() + 1.3f) * w;
    const float frequency = d.frequency();
    const float phase = kTwoPi * d.r();
    const std::uint32_t argb = d.alpha(0x80, 127) << 24 | 0xC86428u;
    // 10 s for the default box at v 1, against 25 s in BuildSceneDrift.
    const double lifetime = 0.1 * std::fabs((d.top - d.bottom) / d.v);
    // Starts its half height plus 1 below the box, so it rises into the box instead of appearing
    // inside it.
    CBillboard* const b = d.make(d.x, d.bottom - h - 1.0f, d.z, w, h, argb, lifetime);
    const float size = d.info.sizeScale;
    set_swing(*b, d.x, d.top, d.z, frequency, size * size / (6.0f * w), phase);
    return b;
}

CBillboard* BuildSceneStreak(CSceneMgr& scene, std::int32_t type) {
    scene_draw_t d(scene);
    const float w = (0.025f * d.r() + 0.025f) * d.info.sizeScale;
    // 40 to 80 times the width, which makes a thin vertical line: at size scale 1 the half width
    // is 0.025 to 0.05 and the half height 1 to 4.
    const float h = (40.0f * d.r() + 40.0f) * w;
    const std::uint32_t rgb = type == 3 ? 0x6464C8u : 0x64C832u;
    const std::uint32_t argb = d.alpha(0x66, 102) << 24 | rgb;
    // 1 s for the default box at v 1, so the whole fall is quick.
    const double lifetime = 0.01 * std::fabs((d.top - d.bottom) / d.v);
    CBillboard* const b = d.make(d.x, d.top, d.z, w, h, argb, lifetime);
    b->position_track.function = TrackLerp3;
    b->position_track.argument = curve_t(CurveLinear);
    // The start comes from the position given to make, so only the end point is set here, far
    // enough down for the long quad to leave the box.
    b->position_track.first = {d.x, d.bottom - h - 1.0f, d.z};
    return b;
}

void EmitSceneParticle(CSceneMgr& scene) {
    const SSceneInfo& info = scene.runtime().scene.info;
    if (info.type < 0 || info.type > 4)
        return;
    // The recipes divide by v, by the speed scale and by the half extent, so these values are
    // refused before anything is built or replaced.
    if (info.speedScale == 0.0f || info.sizeScale == 0.0f || std::isnan(info.speedScale) ||
        std::isnan(info.sizeScale))
        return;
    std::vector<CBillboard*>& pool = scene.pool;
    // The pool size stands for "no dead entry found" and is tested again below.
    std::size_t dead = pool.size();
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (pool[i] != nullptr && (pool[i]->flags & CBillboard::kRegistered) == 0) {
            dead = i;
            break;
        }
    }
    CBillboard* made = nullptr;
    switch (info.type) {
        case 0:
            made = BuildSceneDrift(scene);
            break;
        case 1:
            made = BuildSceneFirefly(scene);
            break;
        case 2:
            made = BuildSceneRise(scene);
            break;
        default:
            made = BuildSceneStreak(scene, info.type);
            break;
    }
    made->flags |= CBillboard::kRegistered;
    if (dead < pool.size()) {
        // Reusing the dead slot keeps the pool near the peak number of live particles. The
        // replacement has already been built by now, so the slot never holds a deleted pointer
        // past the next line.
        delete_particle(pool[dead]);
        pool[dead] = made;
        return;
    }
    for (CBillboard*& entry : pool) {
        if (entry == nullptr) {
            entry = made;
            return;
        }
    }
    pool.push_back(made);
}

bool TrackSceneSwing(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float* second) {
    // The drift towards the target follows the fraction of life, while the swing below uses the
    // age in seconds, so a longer life shows more swings.
    const float c = curve_of(argument)(age / life);
    const float e = static_cast<float>(age);
    const float frequency = second[0];
    const float radius = second[1];
    const float phase = second[2];
    const float swing = std::cos(frequency * e);
    // The swing is a circle in the vertical plane whose heading is phase. At age 0 the offset is
    // already radius × (cos phase, 0, sin phase), so the particle starts beside its base point.
    out[0] = base[0] + (first[0] - base[0]) * c + radius * std::cos(phase) * swing;
    out[1] = base[1] + (first[1] - base[1]) * c + radius * std::sin(frequency * e);
    out[2] = base[2] + (first[2] - base[2]) * c + radius * std::sin(phase) * swing;
    return true;
}

void DrawSceneParticles(CSceneMgr& scene) {
    // Building sets the first index to 0, so this runs once per manager. The largest index is 4 ×
    // 255 + 3 = 1023, the last slot of the vertex array.
    if (scene.quad_indices[0] == 0xFFFFu) {
        for (std::uint16_t i = 0; i < 256; ++i) {
            const auto q = static_cast<std::uint16_t>(4 * i);
            const std::size_t at = std::size_t{i} * 6;
            scene.quad_indices[at + 0] = q;
            scene.quad_indices[at + 1] = static_cast<std::uint16_t>(q + 1);
            scene.quad_indices[at + 2] = static_cast<std::uint16_t>(q + 2);
            scene.quad_indices[at + 3] = static_cast<std::uint16_t>(q + 2);
            scene.quad_indices[at + 4] = static_cast<std::uint16_t>(q + 1);
            scene.quad_indices[at + 5] = static_cast<std::uint16_t>(q + 3);
        }
    }
    effect_device_t* const owner = scene.runtime().device();
    gfx::Device* const device = owner != nullptr ? owner->draw_device() : nullptr;
    std::uint32_t pending = 0;
    const auto flush = [&] {
        if (pending != 0 && device != nullptr) {
            // Four vertices make two triangles, hence pending / 2. A full batch of 1024 vertices
            // is 512 triangles and uses the 1536 indices exactly.
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, pending, pending / 2,
                                           scene.quad_indices.data(), D3DFMT_INDEX16,
                                           scene.vertices.data(), sizeof(screen_vertex_t));
        }
        pending = 0;
    };
    for (CBillboard* particle : scene.pool) {
        if (particle == nullptr || (particle->flags & CBillboard::kRegistered) == 0)
            continue;
        // The index pattern assumes four vertices per quad. Flushing as soon as 1024 are pending
        // leaves room for a whole quad at the next write.
        pending += particle->WriteVertices(&scene.vertices[pending]);
        if (pending > 1023)
            flush();
    }
    // Submits the last, partly filled batch; with nothing pending it does nothing.
    flush();
}

void ClearSceneParticles(CSceneMgr& scene) {
    // The manager's destructor calls this but Exec does not, so a restart keeps the particles
    // already in the pool.
    for (CBillboard* particle : scene.pool)
        delete_particle(particle);
    scene.pool.clear();
}

}  // namespace tavrin::effect
