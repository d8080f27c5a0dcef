#pragma once

// What the 3D scene of a mode takes from the dungeon field: the field map
// that owns the floor's models and draws the field's scene in stages, and
// the field environment that the scene moves its camera in. The field
// installs one port (base/ports.h); the scene reaches everything of the
// field through it.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "base/math/random.h"
#include "base/ports.h"
#include "base/ref.h"
#include "device/gfx/d3d_records.h"
#include "device/texture/graphic_scene.h"
#include "platform/win32_types.h"

class CModel;
struct ModelRenderContext;
namespace gfx {
class Device;
}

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

using SFieldCamera = tavrin::graphic::raw_camera_t;
using SFieldPerspective = tavrin::graphic::raw_perspective_t;

// The eye of an orbit camera: (0, 0, -distance) turned by the elevation
// about x, then by the azimuth about y, then moved to the target.
inline D3DXVECTOR3 GetEye(const SFieldCamera& camera) {
    return tavrin::graphic::camera_eye(camera);
}

// The environment of a 3D field: background, sky, camera with its limits
// and damping, projection, lights, ambient colour, fog, glare and shadow
// settings. A plain value that the scene copies; the field's text format
// (field/map/field_extend.h) overwrites it item by item. Angles are radians.
//
// The constructor and the damped approaches are the mode core's; Load and
// the Apply operations belong to the field's text formats and are defined
// by the library field_map, which a caller of them links.
struct SFieldEnvironment {
    static constexpr std::int32_t kLights = 8;
    // The frame time that the approaches' callers hand in.
    static constexpr double kReferenceStep = 1.0 / 60.0;

    // Every field at its default; the projection's aspect is `aspect` (the
    // game screen's width / height when the record is made).
    explicit SFieldEnvironment(float aspect);

    std::u16string bg_image;                  // background image name
    float bg_image_values[2] = {1.0f, 1.0f};  // its scale in x and z
    std::uint32_t bg_color = 0;               // ARGB
    std::int32_t bg_form = 0;                 // 0 flat, 1 pipe, 2 sphere, 3 landscape
    float landscape = 0.0f;                   // the landscape's ground height
    std::u16string sky;                       // sky texture name
    // The sky plane's half width, height, half depth and texture repeat.
    float sky_plane[4] = {1000.0f, 100.0f, 1000.0f, 9.0f};
    float sky_scroll[2] = {0.0f, 0.0f};          // u, v per second
    std::int32_t glare_counts[2] = {0, 0};       // directions, steps
    float glare_values[3] = {0.0f, 0.0f, 0.0f};  // spread, intensity, scene alpha
    float shake = 0.0f;                          // camera shake amplitude
    SFieldCamera camera_low;                     // lower camera limits
    SFieldCamera camera_high;                    // upper camera limits
    SFieldCamera camera_damping{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // at most 1 snaps
    float camera_offset[3] = {0.0f, 0.0f, 0.0f};                      // added to the look-at point
    SFieldPerspective projection_damping{1.0f, 1.0f, 1.0f, 1.0f};
    SFieldCamera camera;
    SFieldPerspective projection;
    std::int32_t light_switches[kLights] = {};
    D3DLIGHT9 lights[kLights] = {};
    std::uint32_t ambient = 0xFF000000u;  // ARGB
    std::int32_t specular = 0;            // the specular switch
    std::int32_t fog = 0;                 // the fog switch
    std::uint32_t fog_color = 0;          // ARGB
    float fog_start = 0.0f;
    float fog_end = 0.0f;
    float fog_reference = 0.0f;  // 0, or the camera distance the fog range is given for
    float shadow_values[3] = {0.0f, 0.0f, 0.1f};
    float shadow_density = 0.0f;     // of the shadow map
    float shadow_depth_bias = 0.0f;  // of the shadow map
    float light_scale = 1.0f;

    // One component of a damped approach: with damping d at most 1 (or a
    // frame time of 0) the value becomes the target and does not count as
    // moving; otherwise, for elapsed > 0, value += (target - value) /
    // (d / (elapsed / frame_time) + 1). True while the value stays more than
    // 0.01 from the target.
    static bool ApproachValue(float& value, float target, float damping, double elapsed,
                              double frame_time);
    // The camera and the projection toward their targets, each component by
    // ApproachValue with its own damping; a frame time of 0 snaps every
    // component and gives false. True while any component still moves.
    bool ApproachCamera(const SFieldCamera& target, double elapsed, double frame_time);
    bool ApproachPerspective(const SFieldPerspective& target, double elapsed, double frame_time);

    // Defined in field_map. Reads the environment file `path` (language
    // folders and archives included) over this record; `screen_aspect` is
    // the aspect a "@perspective" without its own takes. False, with the
    // record unchanged, when the file does not exist; otherwise true only
    // when it was read and parsed without error (what was read before an
    // error stays applied).
    bool Load(const char16_t* path, float screen_aspect);
    // Defined in field_map. The view: eye from the camera, look-at point =
    // target + offset, each coordinate moved by its own draw between -shake
    // and +shake from `random` (never the process-wide state) when the
    // shake is not 0; up (0, 1, 0); set through the device owner, which
    // records the three vectors.
    void ApplyView(RandomState128& random) const;
    // Defined in field_map. The lighting, ambient and fog render states of
    // `device` from the record.
    void ApplyLights(gfx::Device& device) const;
    void ApplyAmbient(gfx::Device& device) const;
    void ApplyFog(gfx::Device& device) const;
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
    // Loads the mesh at `path` through `map` (a map this port made) with
    // its material extension file, the mesh's path with "txt", when that
    // exists; `copy` and `mesh_options` go to the model load. The map keeps
    // neither the model nor a name afterwards. Null when the mesh does not
    // load; the plain answer loads nothing.
    virtual Ref<CModel> load_model(CFieldMap& map, const char16_t* path, bool copy,
                                   std::uint32_t mesh_options);
    // Clears both layer links of `model` (the field's, not the model's).
    virtual void detach_model(CModel& model) = 0;
    // Sets the view on the device from `environment` (camera, look-at
    // offset and shake); a shaken view draws from `random`, the scene's own
    // state, never from the process-wide one.
    virtual void set_view(const SFieldEnvironment& environment, RandomState128& random) = 0;
    // Applies lights, ambient, fog and the specular switch.
    virtual void apply(const SFieldEnvironment& environment) = 0;
    // Renders the field's scene of `map` in `rectangle`, calling the stage
    // pair at its stages.
    virtual void render_scene(const SFieldEnvironment& environment, const RECT& rectangle,
                              CFieldMap& map) = 0;

    // The process-wide stage pair; the field map calls it.
    stage_pair_t stage;
};

}  // namespace tavrin::core
