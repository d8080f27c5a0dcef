// The scene manager: its life, restart, camera blend, update and draw, and
// the settings the script changes.

#include "effect/runtime/scene_mgr.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/files/file_kinds.h"
#include "base/hresult.h"
#include "base/log.h"
#include "base/string_cast.h"
#include "device/gfx/gfx.h"
#include "device/texture/d3d_texture.h"
#include "effect/runtime/call_record.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/effect_light.h"
#include "effect/runtime/effect_resources.h"
#include "effect/runtime/runtime.h"

namespace tavrin::effect {
namespace {

// Runs a particle scene that has its own camera. The setters only write the settings held in the
// runtime, and ExecScene creates the manager on demand and restarts it through Exec, which loads
// the texture and can run Update ahead of time. Update moves the camera blend on, emits the
// particles that are due and ages the pool, while Draw renders that pool. Both switch the device
// to the scene's view and afterwards put the earlier transforms back, so code that runs later is
// not left with the scene's camera.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kSceneAspect = 1280.0f / 720.0f;
constexpr double kPrerunStep = 0.1;

// Pre-run updates by type; none for types outside 0..4.
std::int32_t prerun_steps(std::int32_t type) {
    // Multiplied by kPrerunStep this gives 15 s for types 0 and 2, 5 s for type 1 and 1 s for
    // types 3 and 4.
    switch (type) {
        case 0:
        case 2:
            return 150;
        case 1:
            return 50;
        case 3:
        case 4:
            return 10;
        default:
            return 0;
    }
}

// Truncation toward zero into 32 unsigned bits: 0 for (-1, 0), all ones for
// -1 and below, for 2^32 and above and for NaN.
std::uint32_t to_unsigned(double value) {
    // NaN fails both comparisons and falls through to the last return. The bounds also keep the
    // cast defined, since converting an out-of-range double is undefined: 3.9 gives 3 and -0.5
    // gives 0.
    if (value > -1.0 && value < 4294967296.0)
        return value <= 0.0 ? 0u : static_cast<std::uint32_t>(value);
    return 0xFFFFFFFFu;
}

}  // namespace

CSceneMgr::CSceneMgr(runtime_t& runtime) : CEffect(runtime, 5, kSceneMask, kSceneMask, 0.0, 1) {
    const call_scope_t reported(runtime, this, "CSceneMgr");
    // ExecScene depends on this assignment, because it discards the result of new and reads the
    // instance back from the runtime.
    runtime.scene.instance = this;
}

CSceneMgr::~CSceneMgr() {
    ClearSceneParticles(*this);
    texture = nullptr;
    runtime_t& rt = runtime();
    // If a later manager has taken over as the instance, its pointer must survive the destruction
    // of this one.
    if (rt.scene.instance == this)
        rt.scene.instance = nullptr;
}

std::int32_t CSceneMgr::Exec(bool prerun) {
    // Dropped before the load, so a failed load or an empty name leaves the scene untextured
    // instead of showing the previous texture.
    texture = nullptr;
    runtime_t& rt = runtime();
    const std::string& name = rt.scene.info.textureName;
    if (!name.empty() && rt.file_kinds != nullptr) {
        const auto wide = string_cast<char16_t>(std::string_view(name));
        const char16_t* const path =
            CreateFileName(*rt.file_kinds, kEffectTextureKind, wide.c_str());
        D3DTexture* loaded = nullptr;
        if (path[0] != u'\0' &&
            SUCCEEDED(D3D_LoadTexture(path, &loaded, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)))
            texture = Ref<D3DTexture>::adopt(loaded);
    }
    // Must be set before the pre-run, because Update returns at once while the scene is inactive.
    active = 1;
    visible = 1;
    if (prerun) {
        const std::int32_t steps = prerun_steps(rt.scene.info.type);
        // Each step also moves the camera blend on by 0.1 s. The effect's own time does not change
        // in this loop, so each step emits the same count: at time 0 with type 0 and rate 1, that
        // is one particle per step.
        for (std::int32_t i = 0; i < steps; ++i)
            Update(kPrerunStep);
    }
    return 0;
}

void CSceneMgr::UpdateCamera() {
    const SSceneCamera& c = runtime().scene.camera;
    D3DXQUATERNION from;
    D3DXQUATERNION to;
    D3DXQuaternionRotationYawPitchRoll(&from, c.fromYaw, c.fromPitch, c.fromRoll);
    D3DXQuaternionRotationYawPitchRoll(&to, c.toYaw, c.toPitch, c.toRoll);
    // A duration of 0 selects the target directly and avoids dividing 0 by 0. Otherwise s grows
    // from 0 to 1, since Update stops elapsed at duration.
    const auto s = static_cast<float>(c.duration == 0.0 ? 1.0 : c.elapsed / c.duration);
    D3DXQUATERNION blend;
    D3DXQuaternionSlerp(&blend, &from, &to, s);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &blend);
    // D3DX matrices transform row vectors, so the columns hold the axes of the inverse rotation: a
    // yaw of 90 degrees looks along -x. The value is stored even without a device, because the
    // recipes centre the emission box on it.
    look_at = D3DXVECTOR3(m._13, m._23, m._33);
    const D3DXVECTOR3 up(m._12, m._22, m._32);
    const D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
    if (effect_device_t* const device = runtime().device())
        device->set_camera(eye, look_at, up);
}

void CSceneMgr::enter_scene_view() {
    UpdateCamera();
    runtime_t& rt = runtime();
    effect_device_t* const device = rt.device();
    if (device == nullptr)
        return;
    // The view and lights are refreshed only after the camera and projection are in place, so the
    // order of these calls matters.
    device->set_projection(SceneFov(rt), kSceneAspect, 1.0f, 2000.0f);
    rt.view.Refresh(*device);
    ApplyEffectLights(rt);
}

void CSceneMgr::leave_scene_view(const device_transforms_t* kept) {
    runtime_t& rt = runtime();
    effect_device_t* const device = rt.device();
    if (device == nullptr)
        return;
    // Null means the transforms could not be read on entry. The scene's own then stay on the
    // device, and the refresh below still runs.
    if (kept != nullptr) {
        device->set_transform(D3DTS_WORLD, kept->world);
        device->set_transform(D3DTS_VIEW, kept->view);
        device->set_transform(D3DTS_PROJECTION, kept->projection);
    }
    rt.view.Refresh(*device);
    ApplyEffectLights(rt);
}

bool CSceneMgr::Update(double dt) {
    if (active == 0 || dt == 0.0)
        return true;
    runtime_t& rt = runtime();
    SSceneCamera& camera = rt.scene.camera;
    // The clamp holds the blend at its target once the duration has passed.
    camera.elapsed = std::min(camera.elapsed + dt, camera.duration);

    std::optional<device_transforms_t> kept;
    if (effect_device_t* const device = rt.device()) {
        device_transforms_t saved;
        if (device->transforms(saved))
            kept = saved;
    }
    // Has to precede the emission, which places new particles around the look_at that this call
    // updates.
    enter_scene_view();

    const double period = SceneEmissionPeriod(rt.scene.info);
    const std::uint32_t due = SceneEmissionCount(time, dt, period);
    for (std::uint32_t i = 0; i < due; ++i)
        EmitSceneParticle(*this);

    for (CBillboard* particle : pool) {
        if (particle == nullptr)
            continue;
        // The pool's owner advances the particles' time itself, before their Update. Particles
        // emitted just above are included, so they are already dt old when first drawn.
        particle->time += dt;
        // A finished particle only loses its flag here. The object stays in the pool until
        // EmitSceneParticle replaces it or the pool is cleared.
        if (!particle->Update(dt))
            particle->flags &= ~CBillboard::kRegistered;
    }
    leave_scene_view(kept ? &*kept : nullptr);
    return true;
}

bool CSceneMgr::Draw() {
    if (visible == 0)
        return true;
    runtime_t& rt = runtime();
    effect_device_t* const owner = rt.device();
    if (owner == nullptr)
        return true;
    std::optional<device_transforms_t> kept;
    device_transforms_t saved;
    if (owner->transforms(saved))
        kept = saved;
    enter_scene_view();
    if (gfx::Device* const device = owner->draw_device()) {
        device->SetFVF(kScreenVertexFVF);
        const D3DTexture* const bound = texture.get();
        // A null texture unbinds stage 0, so nothing left there by earlier drawing is used. A
        // failure is logged and the particles are drawn anyway.
        const HRESULT set = device->SetTexture(0, bound != nullptr ? bound->texture : nullptr);
        if (FAILED(set))
            LogPrintf("%s: %s", "D3D_SetTexture", GetHResultText(set).c_str());
        DrawSceneParticles(*this);
    }
    leave_scene_view(kept ? &*kept : nullptr);
    return true;
}

SSceneInfo& GetSceneInfo(runtime_t& runtime) {
    return runtime.scene.info;
}

void SetSceneInfo(runtime_t& runtime, std::int32_t type, const char* name, float speedScale,
                  float sizeScale, double rate) {
    SSceneInfo& info = runtime.scene.info;
    info.type = type;
    info.speedScale = speedScale;
    info.sizeScale = sizeScale;
    info.rate = rate;
    // This overwrites the box for types 0 to 4, so a custom SetSceneArea has to come after this
    // call.
    if (type >= 0 && type <= 4) {
        info.halfWidth = 50.0f;
        info.halfDepth = 50.0f;
        info.top = type == 1 ? 20.0f : 50.0f;
        info.bottom = type == 1 ? -20.0f : -50.0f;
    }
    // The name takes effect at the next Exec, which is where the texture is loaded.
    if (name != nullptr && name[0] != '\0' && name[0] != '*')
        info.textureName = name;
    else
        info.textureName = type == 1 ? "firefly" : "ball_02";
}

void SetSceneArea(runtime_t& runtime, float a, float b, float c) {
    SSceneInfo& info = runtime.scene.info;
    info.halfWidth = a;
    info.top = b;
    info.halfDepth = a;
    info.bottom = c;
}

void SetSceneCamera(runtime_t& runtime, double duration, float yaw, float pitch, float roll) {
    SSceneCamera& camera = runtime.scene.camera;
    const float to_yaw = yaw * kDegreesToRadians;
    const float to_pitch = pitch * kDegreesToRadians;
    const float to_roll = roll * kDegreesToRadians;
    if (duration != 0.0) {
        // The old target is copied before it is overwritten below. A blend interrupted halfway
        // from 0 to 90 degrees therefore continues from 90, not from 45.
        camera.fromYaw = camera.toYaw;
        camera.fromPitch = camera.toPitch;
        camera.fromRoll = camera.toRoll;
    } else {
        camera.fromYaw = to_yaw;
        camera.fromPitch = to_pitch;
        camera.fromRoll = to_roll;
    }
    camera.toYaw = to_yaw;
    camera.toPitch = to_pitch;
    camera.toRoll = to_roll;
    camera.duration = duration;
    camera.elapsed = 0.0;
}

void SetSceneFov(runtime_t& runtime, float degrees) {
    runtime.scene.fov = degrees * kDegreesToRadians;
}

float SceneFov(const runtime_t& runtime) {
    return runtime.scene.fov == 0.0f ? kSceneDefaultFov : runtime.scene.fov;
}

std::int32_t ExecScene(runtime_t& runtime, bool prerun) {
    if (runtime.scene.instance == nullptr)
        new CSceneMgr(runtime);
    return runtime.scene.instance->Exec(prerun);
}

void ReleaseScene(runtime_t& runtime) {
    delete runtime.scene.instance;
    runtime.scene.instance = nullptr;
}

std::uint32_t SceneEmissionCount(double t, double dt, double p) {
    // Written as a negated comparison so that NaN is rejected too. A rate of 0 makes the period
    // infinite, which the second test catches.
    if (!(p > 0.0) || !std::isfinite(p))
        return 0;
    // Counts the period boundaries crossed in the step, so fractions carry over between frames: t
    // 0.32, dt 0.1 and p 0.05 give 6 - 4 = 2. The unsigned wrap is intended: t 0 gives 0 minus all
    // ones, which is 1.
    const std::uint32_t n = to_unsigned(t / p) - to_unsigned((t - dt) / p);
    return std::min(n, kSceneEmissionCap);
}

double SceneEmissionPeriod(const SSceneInfo& info) {
    // With rate 1 this means 20 particles a second for types 0 and 2, 10 for type 1 and 200 for
    // types 3 and 4. Rate 2 doubles those numbers.
    switch (info.type) {
        case 0:
        case 2:
            return 0.05 / info.rate;
        case 1:
            return 0.1 / info.rate;
        case 3:
        case 4:
            return 0.005 / info.rate;
        default:
            return info.rate;
    }
}

}  // namespace tavrin::effect
