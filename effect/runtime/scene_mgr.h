#pragma once

// The scripted scene: an ambient particle background (drifting balls,
// fireflies, rising sparks, falling streaks) under a camera of its own that
// the script can turn over time. One effect of the registry, at most one
// per runtime (runtime_t::scene), created and steered only by the script's
// scene functions (effect/api):
//
//   SetSceneInfo(runtime, 1, "", 1.0f, 1.0f, 1.0);   // fireflies, default box
//   ExecScene(runtime, true);                         // made, started, pre-run
//
// Its particles are billboards it owns, never registered with a batch
// manager; a dead one stays in the pool and is reused.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "base/math/d3dx_math.h"
#include "base/ref.h"
#include "effect/runtime/billboard.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/scene_settings.h"
#include "effect/runtime/tracks.h"

class D3DTexture;

namespace tavrin::effect {

struct device_transforms_t;

// The scene's update and draw mask bit.
inline constexpr std::uint32_t kSceneMask = 0x80000000u;
// The field of view that 0 stands for: 60 degrees.
inline constexpr float kSceneDefaultFov = 1.0471976f;
// The most particles one update emits.
inline constexpr std::uint32_t kSceneEmissionCap = 10000;

class CSceneMgr final : public CEffect {
public:
    // Category 5, update mask bit 31 (2 inside the spawn scope), draw mask
    // bit 31, time 0, registered in the most recently freed slot; becomes
    // the runtime's scene instance. Neither active nor visible.
    explicit CSceneMgr(runtime_t& runtime);
    // Deletes the particles, releases the texture and clears the runtime's
    // instance; the settings stay.
    ~CSceneMgr() override;

    // Restarts the scene: the texture named in the settings is loaded anew
    // (kind 19; null when it does not load), the scene becomes active and
    // visible and, with `prerun`, runs 150 (type 0), 50 (type 1), 150 (type
    // 2) or 10 (types 3 and 4) updates of 0.1 s (none for other types).
    // Returns 0.
    std::int32_t Exec(bool prerun);

    // Nothing while inactive or for dt 0. Otherwise: the camera blend moves
    // on, the device's three transforms are kept, the scene's camera and
    // projection are set (aspect 1280 / 720, near 1, far 2000) and the view
    // and lights refreshed; the particles due in this step are emitted; every
    // pool entry moves on by dt, one that ends becomes reusable; the
    // transforms are put back and the view and lights refreshed again.
    // Always alive.
    bool Update(double dt) override;
    // Nothing while invisible. Otherwise the scene's camera and projection
    // as in Update, FVF 0x1C4, the scene's texture (or none) on stage 0 (a
    // failure logged "D3D_SetTexture: ..."), the live particles, and the
    // transforms put back. True.
    bool Draw() override;
    // The device camera for the current blend: eye at the origin, looking at
    // the third column of the blended rotation, with its second column up.
    void UpdateCamera();

    Ref<D3DTexture> texture;                // null: untextured
    std::vector<CBillboard*> pool;          // owned; an entry may be null
    std::uint8_t active = 0;                // Update runs
    std::uint8_t visible = 0;               // Draw runs
    D3DXVECTOR3 look_at{0.0f, 0.0f, 1.0f};  // as the last UpdateCamera set it

    // The scene's own batch: 256 quads of six indices (built on first use,
    // unbuilt while the first entry is 0xFFFF) and 1024 vertices.
    std::array<std::uint16_t, 256 * 6> quad_indices{0xFFFFu};
    std::array<screen_vertex_t, 1024> vertices{};

private:
    // Sets the scene's camera and projection and refreshes view and lights.
    void enter_scene_view();
    // Puts the kept transforms back and refreshes view and lights.
    void leave_scene_view(const device_transforms_t* kept);
};

// The runtime's settings.
SSceneInfo& GetSceneInfo(runtime_t& runtime);
// Stores the type, the scales and the rate; types 0..4 take the default box
// (half extents 50, y from -20 to 20 for type 1 and from -50 to 50 for the
// others), other types keep theirs. A name that is present, not empty and
// does not begin with "*" becomes the texture name; otherwise "firefly"
// for type 1 and "ball_02" for the others.
void SetSceneInfo(runtime_t& runtime, std::int32_t type, const char* name, float speedScale,
                  float sizeScale, double rate);
// Half width a, top b, half depth a, bottom c.
void SetSceneArea(runtime_t& runtime, float a, float b, float c);
// The camera's blend to the angles (degrees, to radians × 0.017453292):
// with a duration other than 0 it starts from the previous target,
// otherwise it jumps; the elapsed time starts at 0.
void SetSceneCamera(runtime_t& runtime, double duration, float yaw, float pitch, float roll);
// The field of view becomes degrees × 0.017453292.
void SetSceneFov(runtime_t& runtime, float degrees);
// The field of view in use: the setting, or 60 degrees for 0.
float SceneFov(const runtime_t& runtime);

// Makes the manager when there is none (registering it) and restarts it;
// returns Exec's result.
std::int32_t ExecScene(runtime_t& runtime, bool prerun);
// Deletes the manager when there is one.
void ReleaseScene(runtime_t& runtime);

// The number of particles an update of dt at the effect's time t emits with
// period p: U(t / p) - U((t - dt) / p) modulo 2^32, U truncating toward zero
// with 0 for values in (-1, 0) and all ones for -1 and below (and above the
// range). So a step that begins before 0 emits one.
//
// Mended: a period of 0, below 0, NaN or infinite emitted a count made of
// undefined conversions (an endless stream for a negative rate); it emits
// nothing. A count above kSceneEmissionCap, which would grow the pool
// without bound, is cut to it.
std::uint32_t SceneEmissionCount(double t, double dt, double p);
// The emission period of the settings: a base period (0.05 types 0 and 2,
// 0.1 type 1, 0.005 types 3 and 4) divided by the rate; the rate itself for
// other types.
double SceneEmissionPeriod(const SSceneInfo& info);

// One particle of the current type into the first dead pool entry (which
// it replaces), else a new one into the first null entry or at the end;
// marked live (flag bit 0). Nothing for types outside 0..4.
//
// Mended: a speed or size scale of 0 (or NaN) made particles that never
// die (infinite lifetimes) or divided by zero; nothing is emitted.
void EmitSceneParticle(CSceneMgr& scene);
// The four recipes: a billboard of category 5 in the box around the
// scene's look-at point, not registered.
CBillboard* BuildSceneDrift(CSceneMgr& scene);
CBillboard* BuildSceneFirefly(CSceneMgr& scene);
CBillboard* BuildSceneRise(CSceneMgr& scene);
CBillboard* BuildSceneStreak(CSceneMgr& scene, std::int32_t type);

// A position track (N = 3): block 1 the target T, block 2 (frequency w,
// radius R, phase f); with e the age and c the curve of e / life: B + (T -
// B) c + R (cos f cos(w e), sin(w e), sin f cos(w e)).
bool TrackSceneSwing(float* out, const float* base, double age, double life,
                     const track_argument_t& argument, const float* first, const float* second);

// The live particles through the scene's own batch: each quad written after
// the pending ones, drawn as an indexed list once more than 1023 vertices
// wait, the rest at the end.
void DrawSceneParticles(CSceneMgr& scene);
// Deletes every particle and empties the pool.
void ClearSceneParticles(CSceneMgr& scene);

}  // namespace tavrin::effect
