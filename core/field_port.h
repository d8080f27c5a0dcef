#pragma once

// What the 3D scene of a mode takes from the dungeon field: the field map
// that owns the floor's models and draws the field's scene in stages, and
// the field environment that the scene glides its camera in. The field
// installs one port (base/ports.h); the scene reaches everything of the
// field through it.
//
// User-interface thread only.

#include <cstdint>

#include "base/ports.h"
#include "base/ref.h"
#include "device/gfx/d3d_records.h"
#include "device/texture/graphic_scene.h"
#include "platform/win32_types.h"

class CModel;
struct ModelRenderContext;

// A field map: intrusively counted, made empty by the field port and filled
// by the field loader that the scene's caller hands in.
class CFieldMap {
public:
    virtual ~CFieldMap() = default;
    CFieldMap(const CFieldMap&) = delete;
    CFieldMap& operator=(const CFieldMap&) = delete;

    std::int32_t AddRef() { return ++reference_count; }
    // Deletes the map when the count reaches 0.
    std::int32_t Release();

    // The render context the map's models advance and draw against.
    virtual ModelRenderContext* render_context() = 0;

    std::int32_t reference_count = 1;

protected:
    CFieldMap() = default;
};

// A field environment: camera, projection, fog, lights, ambient, specular
// switch and shake amplitude; a plain value that the scene copies.
struct SFieldEnvironment {
    static constexpr std::int32_t kLights = 8;
    // The reference frame time of the glides.
    static constexpr double kReferenceStep = 1.0 / 60.0;

    struct light_t {
        D3DLIGHT9 light{};
        std::int32_t enabled = 0;
    };

    tavrin::graphic::raw_camera_t camera{};
    // Per component of `camera`: at most 1 jumps to the target.
    tavrin::graphic::raw_camera_t camera_rates{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    tavrin::graphic::raw_perspective_t projection{};
    tavrin::graphic::raw_perspective_t projection_rates{1.0f, 1.0f, 1.0f, 1.0f};
    bool fog = false;
    std::uint32_t fog_colour = 0;
    float fog_start = 0.0f;
    float fog_end = 1.0f;
    light_t lights[kLights];
    std::uint32_t ambient = 0;
    bool specular = false;
    float shake = 0.0f;

    // One glide step of `value` toward `target` with rate `rate` after `t`
    // seconds: a rate of at most 1 jumps; otherwise, for t > 0, the value
    // moves by (target - value) / (1 + rate / (t / kReferenceStep)).
    static float glide(float value, float target, float rate, double t);
    // The camera and the projection toward their targets, per component.
    void glide_camera(const tavrin::graphic::raw_camera_t& target, double t);
    void glide_projection(const tavrin::graphic::raw_perspective_t& target, double t);
};

namespace tavrin::core {

// The stage callback that the field map calls at its drawing stages with
// the stage number and a second argument; one (function, user) pair per
// process, installed by the scene that loaded a field last.
using stage_function_t = bool (*)(void* user, std::int32_t stage, std::uintptr_t argument);

struct stage_pair_t {
    stage_function_t function = nullptr;
    void* user = nullptr;
};

class field_port_t {
public:
    static constexpr PortId kPortId = PortId::kField;
    // No field: no map is made and nothing is set or drawn.
    static field_port_t& Plain();

    virtual ~field_port_t() = default;

    // A new empty field map (one reference for the caller).
    virtual Ref<CFieldMap> make_map() = 0;
    // Clears both layer links of `model` (the field's, not the model's).
    virtual void detach_model(CModel& model) = 0;
    // Sets view and projection on the device from `environment` (camera,
    // projection and shake).
    virtual void set_view(const SFieldEnvironment& environment) = 0;
    // Applies fog, lights, ambient and the specular switch.
    virtual void apply(const SFieldEnvironment& environment) = 0;
    // Renders the field's scene of `map` in `rectangle`, calling the stage
    // pair at its stages.
    virtual void render_scene(const SFieldEnvironment& environment, const RECT& rectangle,
                              CFieldMap& map) = 0;

    // The process-wide stage pair; the field map calls it.
    stage_pair_t stage;
};

}  // namespace tavrin::core
