// The one file of effect/runtime that reaches the process-wide owners: the
// device owner, the sound device and its levels, the file kinds, the input
// snapshot and the port registry.

#include "effect/runtime/effect_runtime_install.h"

#include "base/files/file_kinds.h"
#include "base/ports.h"
#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "device/input/input_devices.h"
#include "device/sound/direct_sound.h"
#include "device/sound/sound_levels.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/runtime.h"
#include "effect/runtime/runtime_service.h"

namespace tavrin::effect {
namespace {

// The device owner as the effect view and camera read and set it.
class owner_device_t final : public effect_device_t {
public:
    bool camera(device_camera_t& out) override {
        const D3DApplication* const owner = g_D3DApplication;
        if (owner == nullptr)
            return false;
        out.eye = owner->eye;
        out.look_at = owner->look_at;
        out.up = owner->up;
        out.view = owner->view;
        out.projection = owner->projection;
        return true;
    }
    bool viewport(D3DVIEWPORT9& out) override {
        gfx::Device* const device = owner_device();
        return device != nullptr && SUCCEEDED(device->GetViewport(&out));
    }
    bool render_state(D3DRENDERSTATETYPE state, std::uint32_t& value) override {
        gfx::Device* const device = owner_device();
        return device != nullptr && SUCCEEDED(device->GetRenderState(state, &value));
    }
    void set_camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at,
                    const D3DXVECTOR3& up) override {
        D3D_SetCamera(&eye, &look_at, &up);
    }
    gfx::Device* draw_device() override { return owner_device(); }
    void set_world(const D3DXMATRIX& world) override { D3D_SetTransform(D3DTS_WORLD, &world); }
    bool transforms(device_transforms_t& out) override {
        const D3DApplication* const owner = g_D3DApplication;
        if (owner == nullptr)
            return false;
        out.world = owner->world;
        out.view = owner->view;
        out.projection = owner->projection;
        return true;
    }
    void set_transform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX& matrix) override {
        D3D_SetTransform(type, &matrix);
    }
    void set_projection(float fov, float aspect, float near_plane, float far_plane) override {
        D3D_SetProjection(fov, aspect, near_plane, far_plane);
    }

private:
    static gfx::Device* owner_device() {
        return g_D3DApplication != nullptr ? g_D3DApplication->device : nullptr;
    }
};

sound_env_t process_sound() {
    sound_env_t sound;
    sound.kinds = &GetReadKindTable();
    sound.play_file = [](const char16_t* path, std::int32_t attenuation, std::int32_t flags,
                         float factor) {
        return DirectSound::PlayFile(path, attenuation, flags, factor);
    };
    sound.se_level = [] { return ApplyMasterVolume(EffectVolumeLevel.load()); };
    return sound;
}

bool process_input_active() {
    return g_DIApplication != nullptr && InputActivity(*g_DIApplication);
}

// Made once and kept to the end of the process: effects still registered at
// exit are not deleted after the device and the sound device are gone.
struct process_effects_t {
    process_effects_t() { runtime.file_kinds = &GetReadKindTable(); }

    owner_device_t device;
    runtime_t runtime{&device, process_sound(), MakeRandomId128()};
    runtime_service_t service{runtime, process_input_active};
};

process_effects_t& process_effects() {
    static process_effects_t& effects = *new process_effects_t;
    return effects;
}

}  // namespace

void install_effect_runtime() {
    InstallPort<runtime_port_t>(&process_effects().service);
}

runtime_t& process_runtime() {
    return process_effects().runtime;
}

runtime_service_t& process_service() {
    return process_effects().service;
}

}  // namespace tavrin::effect
