#pragma once

// The 3D scene of a mode. A system object that shows a 3D world mixes in
// `has_3d_t`, which owns the scene: a field map with its models, a camera
// that glides toward targets the game sets, screen shake, the render nodes
// of the mode in eight layers, the blob shadows and the effect layers. Each
// sub-step the scene advances camera, models and effects; each frame the
// core's draw calls the scene's render pass, which interleaves the render
// layers with the effect layers and the mode's two 2D bands.
//
// The field and the effect runtime are reached through their ports
// (core/field_port.h, device/effect_runtime_port.h), looked up whenever the
// scene steps, draws, loads a field or goes; a missing port is logged once
// per scene and its calls skipped.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/driver/advancer.h"
#include "base/math/random.h"
#include "base/ref.h"
#include "core/debug_overlay.h"
#include "core/field_port.h"
#include "core/inputter.h"
#include "core/shadow.h"
#include "device/render_container.h"
#include "device/texture/graphic_scene.h"

class CModel;

namespace tavrin::graphic {
class auto_invert_texture01_t;
}
namespace tavrin::effect {
class runtime_port_t;
}

namespace tavrin::core {

class core_t;

// A pending flight of the camera eye.
struct camera_move_t {
    float axis = 0.0f;  // the orientation to end with
    float angle = 0.0f;
    float distance = 0.0f;
    D3DXVECTOR3 eye;    // where the eye goes
    D3DXVECTOR3 rates;  // per axis
};

// A decaying shake amplitude.
struct shake_t {
    float current = 0.0f;
    float amplitude = 0.0f;
    double elapsed = 0.0;
    double duration = 0.0;
};

// Camera, environment and shake state of one scene.
struct scene_t {
    scene_t();

    // Advances camera, eye flight, projection and shakes by `t` seconds.
    void advance(double t);

    SFieldEnvironment loaded;   // as loaded with the field
    SFieldEnvironment current;  // the one rendered; approaches the targets
    std::shared_ptr<tavrin::graphic::raw_camera_t> target_camera;
    std::unique_ptr<camera_move_t> camera_move;
    std::shared_ptr<tavrin::graphic::raw_camera_t> default_camera_rates;  // all 1.0
    std::shared_ptr<tavrin::graphic::raw_perspective_t> target_projection;
    std::shared_ptr<tavrin::graphic::raw_perspective_t> default_projection_rates;  // all 1.0
    std::vector<shake_t> shakes;
    // The scene's own random state, which a shaken view draws from (the
    // field port's set_view), so that shaking leaves the game's random
    // sequence alone. Seeded from a fresh random identifier at the first
    // shaken view unless seed_random gave it a seed before.
    RandomState128 random{};
    bool random_seeded = false;

    // Makes `seed` the scene's random state (a battle start, a test), so
    // that two scenes seeded alike shake alike.
    void seed_random(const RandomState128& seed) {
        random = seed;
        random_seeded = true;
    }
};

class has_3d_t {
public:
    // The render layers of the render nodes (0 to 7), and the 2D bands (0
    // beneath the later 3D layers, 1 above everything) of the layer callback.
    enum LAYER : std::int32_t {
        LAYER_0 = 0,
        LAYER_1,
        LAYER_2,
        LAYER_3,
        LAYER_4,
        LAYER_5,
        LAYER_6,
        LAYER_7,
        BAND_0 = 0,
        BAND_1 = 1,
    };

    // A function to run after the next render pass. Destroying one runs its
    // function (an empty one is skipped) and then drops the previous one, so
    // dropping the newest runs the chain from newest to oldest.
    class rendered_function_t {
    public:
        rendered_function_t(std::function<void()> function,
                            std::shared_ptr<rendered_function_t> previous);
        ~rendered_function_t();
        rendered_function_t(const rendered_function_t&) = delete;
        rendered_function_t& operator=(const rendered_function_t&) = delete;

    private:
        std::function<void()> function_;
        std::shared_ptr<rendered_function_t> previous_;
    };

    class implement_t;

    has_3d_t();
    // Runs the rendered functions still pending, then drops the scene.
    ~has_3d_t();
    has_3d_t(const has_3d_t&) = delete;
    has_3d_t& operator=(const has_3d_t&) = delete;

    // Attaches the scene to `core` (the core's activation).
    void attach(core_t& core);
    // The render pass, then the rendered functions added since the last one,
    // newest first.
    void render(const std::function<void()>& before, const std::function<void(LAYER)>& layer);
    // Runs `function` after the next render pass (or when the scene goes).
    void add_rendered_function(std::function<void()> function);

    // Camera look-at targets: `point` with per-axis `rates`, with one rate
    // for all three, or with the first three default camera rates.
    void set_camera_point(const D3DXVECTOR3& point, const D3DXVECTOR3& rates);
    void set_camera_point_uniform(float rate, const D3DXVECTOR3& point);
    void set_camera_point_default(const D3DXVECTOR3& point);

    implement_t& implement() const { return *implement_; }

private:
    std::shared_ptr<implement_t> holder_;
    implement_t* implement_;
    std::shared_ptr<rendered_function_t> rendered_;
};

class has_3d_t::implement_t : public tavrin::advancer::node_t,
                              public tavrin::inputter::node_t,
                              public tavrin::debugdraw::supplier_t,
                              public std::enable_shared_from_this<implement_t> {
public:
    static constexpr std::int32_t kAdvancePriority = 0x7FFFFFFE;
    static constexpr std::int32_t kInputPriority = static_cast<std::int32_t>(0x80000001u);
    // The update mask of effects while a script runs atop the mode, and
    // while the freeze token lives.
    static constexpr std::int32_t kScriptMask = 0x7FFFFFFF;
    static constexpr std::int32_t kFreezeMask = 2;

    // What the field loader fills.
    struct load_t {
        scene_t& scene;
        CFieldMap& field_map;
        std::vector<Ref<CModel>>& models;
    };
    using loader_t = std::function<bool(const load_t&)>;

    implement_t();
    ~implement_t() override;

    // Records `core`; joins its advancer and inputter containers and its
    // debug overlay (once per core: a second attach to the same core, as at
    // every activation, adds nothing).
    void attach(core_t& core);

    // Loads a field: the old models are detached and dropped, a new empty
    // field map is made and `loader` fills it (false without a loader; its
    // result is the result). Below a 16:9 screen the loaded fov widens by
    // ((16/9) / aspect) ^ 0.895. The loaded environment becomes the current
    // one and the camera targets; empty model entries go, keeping order; the
    // first animation of every animated model starts (a failure is logged);
    // this scene then receives the field's stages. Layer-order updates are
    // suspended meanwhile.
    bool load_field(const loader_t& loader);

    // The render pass (empty callables are skipped).
    void render(const std::function<void()>& before, const std::function<void(LAYER)>& layer);

    // Appends a shared map from object name to each model's object (one
    // reference each, one entry per name) to `keep`.
    void backup_models(std::vector<std::shared_ptr<void>>& keep) const;

    // Target look-at := `point`; the current look-at rates := `rates`.
    void set_camera_point(const D3DXVECTOR3& point, const D3DXVECTOR3& rates);
    // A flight of the eye to the target look-at seen with the orientation
    // {axis, angle, distance} of `orientation` (its look-at ignored), with
    // per-axis `rates`; a pending flight is redirected.
    void move_camera_eye(const tavrin::graphic::raw_camera_t& orientation,
                         const D3DXVECTOR3& rates);
    // The first light slot (0 to 7) of the current environment that is not
    // enabled, else -1.
    std::int32_t find_free_light() const;
    // Copies `light` into slot `index`; false (nothing changed) for an index
    // outside 0 to 7.
    bool set_light(std::int32_t index, const D3DLIGHT9& light);
    tavrin::graphic::raw_perspective_t* writable_projection();
    // Steps the effects by `dt`.
    void UpdateEffects(double dt);

    // The shadow pass over `list` (core/shadow.h).
    static void render_shadows(SHADOW::shadow_list_t& list,
                               const tavrin::render::context_t& context);

    // The per-subset render hook of the models while an invert token lives:
    // stages 1-3 and 8-11 draw with inverted textures.
    void invert_hook(std::int32_t stage);

    // Advancer, inputter (does nothing) and debug supplier operations.
    void advance(const tavrin::advancer::state_t& state) override;
    void input(tavrin::inputter::state_t& state) override;
    const char16_t* text(std::int32_t index) override;

    // The stage callback the field map calls (installed by load_field).
    static bool stage_callback(void* user, std::int32_t stage, std::uintptr_t argument);

    core_t* core() const { return core_; }
    CFieldMap* field_map() const { return field_map_.get(); }
    std::vector<Ref<CModel>>& models() { return models_; }
    std::int32_t stamp() const { return stamp_; }
    bool fog() const { return fog_; }
    scene_t& scene() { return *scene_; }
    tavrin::render::container_t& render_container() { return render_container_; }
    SHADOW::shadow_list_t& shadows() { return shadows_; }
    std::int32_t shadow_stage = 1;
    // While it lives, models stand still and only effects of group 2 move.
    std::weak_ptr<std::int32_t> freeze_token;
    // While it lives, model textures draw inverted at the hook's stages.
    std::weak_ptr<std::optional<tavrin::graphic::auto_invert_texture01_t>> invert_token;
    const std::shared_ptr<tavrin::graphic::raw_camera_t>& default_camera_rates() const {
        return scene_->default_camera_rates;
    }
    const std::shared_ptr<tavrin::graphic::raw_perspective_t>& default_projection_rates() const {
        return scene_->default_projection_rates;
    }

private:
    // Sets view, projection, world and viewport from the current
    // environment.
    void apply_camera();
    // Effects updated by `seconds` under `mask`, with the 3D-scene flag set.
    static void update_masked(tavrin::effect::runtime_port_t& effects, double seconds,
                              std::int32_t mask);
    void render_layer(std::int32_t layer);
    void draw_layer(std::int32_t preset, std::int32_t layer, std::int32_t effect_layer);
    void guarded_draw_layer(std::int32_t preset, std::int32_t layer, std::int32_t effect_layer);
    bool on_stage(std::int32_t stage, std::uintptr_t argument);
    void draw_effect_layer(std::int32_t layer);
    // The ports as installed now, or null. The scene reads them when it
    // steps, draws, loads or goes, never keeps them.
    static field_port_t* field();
    static tavrin::effect::runtime_port_t* effects();
    // The same, logging an absent port once for this scene.
    field_port_t* field_ready();
    tavrin::effect::runtime_port_t* effects_ready();

    bool field_absence_logged_ = false;
    bool effects_absence_logged_ = false;
    core_t* core_ = nullptr;
    std::weak_ptr<core_t> attached_;
    Ref<CFieldMap> field_map_;
    std::vector<Ref<CModel>> models_;
    bool fog_ = false;
    std::function<void(LAYER)> layer_callback_;
    std::int32_t stamp_ = 0;
    std::u16string debug_lines_[2];
    SHADOW::shadow_list_t shadows_;
    tavrin::render::container_t render_container_;
    std::unique_ptr<scene_t> scene_;
    std::optional<RECT> full_screen_;
};

}  // namespace tavrin::core
