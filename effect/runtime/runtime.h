#pragma once

// The effect runtime's state: the registry of live effects with its free
// slots and live counts per draw category, the run mask, the spawn scope,
// the current SE percent and frame time, the SE repeat guard, the view and
// camera, the 3D-scene flag and the presentation's random state that every
// effect draws from. One object holds what the program keeps once; the
// installation (effect_runtime_install.cpp) makes the process's one and
// binds it to the device and the sound layer, tests make their own.
//
// The registry's operations are in registry.h, the sound's in
// effect_sound.h, the random helpers in effect_random.h.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/math/random.h"
#include "effect/runtime/effect_camera.h"
#include "effect/runtime/effect_view.h"
#include "effect/runtime/scene_settings.h"
#include "platform/win32_types.h"

template <class Row>
class FileKindTable;
struct ReadKind;
using ReadKindTable = FileKindTable<ReadKind>;

namespace tavrin::effect {

class CEffect;
class CVertexMgr;
struct call_log_t;
namespace efEffect {
class CLight;
}
class effect_device_t;

// The sound layer as the effect sounds use it.
struct sound_env_t {
    // The file kinds that name "sound\KEY" (kind 8, ".ogg" with ".wav" as
    // fallback). Null: no path (the sound is asked for by an empty path).
    const ReadKindTable* kinds = nullptr;
    // Plays a file once: (path, attenuation in 1/100 dB -10000..0, buffer
    // flags, factor) -> result (DirectSound::PlayFile). Empty: nothing plays
    // and PlaySE answers false.
    std::function<HRESULT(const char16_t*, std::int32_t, std::int32_t, float)> play_file;
    // The SE level 0..10000 with the master volume applied (0 = muted).
    // Empty: full level.
    std::function<std::int32_t()> se_level;
};

// A sound that starts, as the SE listener hears it.
struct se_start_t {
    std::u16string_view key;
    std::int32_t percent = 0;  // the volume percent asked for
    double delay = 0.0;        // the delay it waited; 0 when played at once
    std::int32_t level = 0;    // 0..10000; the attenuation is level - 10000
};

class runtime_t {
public:
    // An empty registry and the defaults below; the random state starts as
    // `seed`. `device` (may be null: no view refresh, no camera) must
    // outlive the runtime.
    runtime_t(effect_device_t* device, sound_env_t sound, const RandomState128& seed);
    // Deletes every registered effect (unregistered ones belong to their
    // owners, who must not use the runtime afterwards).
    ~runtime_t();
    runtime_t(const runtime_t&) = delete;
    runtime_t& operator=(const runtime_t&) = delete;

    effect_device_t* device() const { return device_; }
    const sound_env_t& sound() const { return sound_; }

    // The serial of the next effect made (from 1).
    std::uint64_t take_serial() { return next_serial_++; }

    // The registry: the effect array, which grows by exactly one element per
    // append (no spare capacity) and holds null in a slot whose effect left,
    // and the free slots, appended when an effect leaves and reused from the
    // back.
    std::unique_ptr<CEffect*[]> effects;
    std::int32_t effect_count = 0;
    std::vector<std::int32_t> free_slots;
    // Registered effects per draw category 0..16 (`EffectLiveCount`).
    std::array<std::int32_t, 17> EffectLiveCount{};

    // The update groups that advance in the current update
    // (`g_effectRunMask`); callers narrow it around their update.
    std::uint32_t run_mask = 0xFFFFFFFFu;
    // While set, new effects go into update group 2 (`g_effectSpawnScope`,
    // also `effect_force_group2`).
    std::uint8_t spawn_scope = 0;
    // The SE percent that new effects copy and PlaySE applies
    // (`g_effectSePercent`).
    std::int32_t se_percent = 100;
    // The dt of the update in progress, 0 outside one (`g_effectFrameDt`).
    double frame_dt = 0.0;
    // SE key -> seconds left before it may play again (`g_seRepeatGuard`).
    std::map<std::u16string, double, std::less<>> se_repeat_guard;
    // Tells effects that they are drawn or updated inside a 3D scene
    // (`EffectIn3DScene`).
    bool in_3d_scene = false;

    // The presentation's xorshift128 state, from which every effect draw
    // comes (never the process-wide one).
    RandomState128 random;

    CEffectView view;
    CEffectCamera camera;

    // The mask of the draw pass in progress (`g_effectDrawMask`): an
    // effect or billboard draws only when its draw mask shares a bit with
    // it.
    std::uint32_t draw_mask = 0xFFFFFFFFu;
    // The category being drawn (`g_effectDrawLayer`): an effect draws only
    // when its category equals it. 16 before the first pass.
    std::int32_t draw_layer = 16;
    // Every live light effect, in the order they were made
    // (`g_effectLights`); ApplyEffectLights gives them device lights.
    std::vector<efEffect::CLight*> lights;

    // The billboards' batch managers, one per draw category 0..15
    // (`g_vertexMgrTable`); null until a category's first billboard.
    std::array<CVertexMgr*, 16> vertex_managers{};
    // The batch being drawn (`g_effectVertexBuffer`): 1024 vertices of up
    // to 32 bytes.
    alignas(16) std::array<std::uint8_t, 1024 * 32> vertex_buffer{};
    // Vertices in the current batch (`g_effectVertexCount`).
    std::uint32_t vertex_count = 0;
    // 256 quads of six indices (`g_quadIndexTable`); its first entry is
    // 0xFFFF until the first manager fills it (BuildQuadIndexTable).
    std::array<std::uint16_t, 256 * 6> quad_indices{0xFFFFu};

    // The file kinds that effect textures and meshes are named by (kinds
    // 19, 24 and 25); null: only full paths load.
    const ReadKindTable* file_kinds = nullptr;
    // The effect texture reduction level: effect loads divide image sizes
    // by 2 to its power. 0 until a setting carries it.
    std::int32_t texture_reduction = 0;

    // Hears every sound that starts (traces); may be empty.
    std::function<void(const se_start_t&)> se_listener;

    // The record of a case's direct calls (call_record.h); null when
    // nothing records.
    call_log_t* call_log = nullptr;

    // The scripted scene: its one manager, settings, camera and field of
    // view (effect/runtime/scene_mgr.h).
    scene_state_t scene;

    // The notes that effects write to the log once per runtime (the
    // stand-ins of effects not built yet), by the note.
    std::set<std::string, std::less<>> logged_once;

    // The rainbow colour the next enchant streak of RGB 0 takes, 0..6
    // (`g_enchantRainbowIndex`), shared by every such streak.
    std::uint32_t enchant_rainbow = 0;
    // The rising pillars' rainbow: the palette entries that the next shell
    // and the next streak of RGB 0 in category 5 take, 0..6 each, shared by
    // every pillar and put back to 0 when the effects are cleared (a
    // battle's end).
    std::uint32_t upper_shell_rainbow = 0;
    std::uint32_t upper_streak_rainbow = 0;
    // The glaciations' 25 spike directions, made by the first glaciation
    // and shared by the later ones; empty until then.
    std::vector<std::array<float, 3>> glaciation_directions;

private:
    effect_device_t* device_;
    sound_env_t sound_;
    std::uint64_t next_serial_ = 1;
};

// The runtime's one camera.
inline CEffectCamera& GetEffectCamera(runtime_t& runtime) {
    return runtime.camera;
}

}  // namespace tavrin::effect
