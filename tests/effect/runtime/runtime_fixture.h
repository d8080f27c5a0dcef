#pragma once

// The effect runtime tests' own pieces: a device that keeps what it is
// given, a probe effect that logs its updates into a log the test owns (the
// registry may delete the probe), and a runtime over both with the sound
// recorder of the screen kit as its sound device.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/d3dx_math.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_scene.h"
#include "effect/runtime/effect.h"
#include "effect/runtime/effect_device.h"
#include "effect/runtime/runtime.h"
#include "tools/screen_kit/sound_recorder.h"

namespace effect_testing {

// A device owner with a 1280 x 720 viewport whose render states are a map
// (an absent state cannot be read). The camera setter keeps the vectors
// and the look-at view as the device owner does.
class fake_device_t final : public tavrin::effect::effect_device_t {
public:
    fake_device_t() {
        D3DXMatrixIdentity(&state.view);
        D3DXMatrixIdentity(&state.projection);
        D3DXMatrixIdentity(&world);
    }

    bool camera(tavrin::effect::device_camera_t& out) override {
        if (!has_owner)
            return false;
        out = state;
        return true;
    }
    bool viewport(D3DVIEWPORT9& out) override {
        if (!has_viewport)
            return false;
        out = view_port;
        return true;
    }
    bool render_state(D3DRENDERSTATETYPE which, std::uint32_t& value) override {
        const auto it = states.find(which);
        if (it == states.end())
            return false;
        value = it->second;
        return true;
    }
    void set_camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& look_at,
                    const D3DXVECTOR3& up) override {
        ++set_camera_calls;
        state.eye = eye;
        state.look_at = look_at;
        state.up = up;
        D3DXMatrixLookAtLH(&state.view, &eye, &look_at, &up);
    }
    // The device owner's device, when a test made one.
    gfx::Device* draw_device() override { return D3D_CurrentDevice(); }
    void set_world(const D3DXMATRIX& matrix) override {
        ++set_world_calls;
        world = matrix;
        if (D3D_CurrentDevice() != nullptr)
            D3D_SetTransform(D3DTS_WORLD, &matrix);
    }
    bool transforms(tavrin::effect::device_transforms_t& out) override {
        if (!has_owner)
            return false;
        out.world = world;
        out.view = state.view;
        out.projection = state.projection;
        return true;
    }
    // Keeps the transform (world, view and projection) and passes it on to
    // the device when a test made one.
    void set_transform(D3DTRANSFORMSTATETYPE type, const D3DXMATRIX& matrix) override {
        ++set_transform_calls;
        if (type == D3DTS_WORLD)
            world = matrix;
        else if (type == D3DTS_VIEW)
            state.view = matrix;
        else if (type == D3DTS_PROJECTION)
            state.projection = matrix;
        if (D3D_CurrentDevice() != nullptr)
            D3D_SetTransform(type, &matrix);
    }
    // Keeps the four values and the left-handed perspective they make.
    void set_projection(float fov, float aspect, float near_plane, float far_plane) override {
        ++set_projection_calls;
        projection_set = {fov, aspect, near_plane, far_plane};
        D3DXMatrixPerspectiveFovLH(&state.projection, fov, aspect, near_plane, far_plane);
        if (D3D_CurrentDevice() != nullptr)
            D3D_SetTransform(D3DTS_PROJECTION, &state.projection);
    }

    bool has_owner = true;
    bool has_viewport = true;
    tavrin::effect::device_camera_t state;
    D3DVIEWPORT9 view_port{0, 0, 1280, 720, 0.0f, 1.0f};
    std::map<std::uint32_t, std::uint32_t> states;
    int set_camera_calls = 0;
    int set_world_calls = 0;
    int set_transform_calls = 0;
    int set_projection_calls = 0;
    D3DXMATRIX world;
    // The last projection's field of view, aspect, near and far planes.
    std::array<float, 4> projection_set{};
};

// One update as a probe saw it.
struct update_seen_t {
    std::string name;
    double time = 0.0;
    double dt = 0.0;
    std::uint32_t spawn_scope = 0;
    std::int32_t se_percent = 0;
};

using update_log_t = std::vector<update_seen_t>;

// An effect that logs every update (its time after the advance, its dt, the
// runtime's spawn scope and SE percent) and lives while its time is below
// `life` (always with a negative life). `on_update` runs inside the update,
// after the log line.
class probe_t : public tavrin::effect::CEffect {
public:
    probe_t(tavrin::effect::runtime_t& runtime, update_log_t& log, std::string name,
            std::int32_t category, std::uint32_t mask, double start, std::int32_t mode,
            double life = -1.0)
        : CEffect(runtime, category, mask, 1, start, mode),
          log_(log),
          name_(std::move(name)),
          life_(life) {}

    bool Update(double dt) override {
        log_.push_back(update_seen_t{name_, time, dt, runtime().spawn_scope, runtime().se_percent});
        if (on_update)
            on_update(*this, dt);
        return life_ < 0.0 || time < life_;
    }

    const std::string& name() const { return name_; }
    std::function<void(probe_t&, double)> on_update;

private:
    update_log_t& log_;
    std::string name_;
    double life_;
};

// The updates of one probe, in order.
inline std::vector<update_seen_t> updates_of(const update_log_t& log, const std::string& name) {
    std::vector<update_seen_t> out;
    for (const update_seen_t& seen : log) {
        if (seen.name == name)
            out.push_back(seen);
    }
    return out;
}

inline constexpr RandomState128 kTestSeed{1u, 2u, 3u, 4u};

// A runtime over a fake device and a sound recorder, with a settable SE
// level (full by default) and no file kinds (sounds are asked for by an
// empty path).
class runtime_test : public ::testing::Test {
protected:
    tavrin::effect::sound_env_t recorded_sound() {
        tavrin::effect::sound_env_t sound;
        sound.play_file = recorder.function();
        sound.se_level = [this] { return se_level; };
        return sound;
    }

    fake_device_t device;
    screen_kit::sound_recorder_t recorder;
    std::int32_t se_level = 10000;
    tavrin::effect::runtime_t runtime{&device, recorded_sound(), kTestSeed};
    update_log_t log;
};

}  // namespace effect_testing
