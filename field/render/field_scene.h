#pragma once

// One frame of a 3D field: the render targets the field keeps (the
// reflection "REFLECT", the under-water view "UNDER", the scene "SCENE"
// and the glare "GLARE", the background image and the sky texture, the
// shadow map and the field material effect's holder), then the mirrored
// field into the reflection, the field for the under-water effect, the
// background and the field itself into the scene target or the caller's
// target, and the glare over it. The field itself is drawn pass by pass by
// DrawField (field/render/field_draw.h).
//
// User-interface thread only, inside the frame's draw.

#include <cstdint>

#include "base/files/file_kinds.h"
#include "base/math/d3dx_math.h"
#include "field/map/field_material.h"
#include "platform/win32_types.h"

class CFieldMap;
class D3DApplication;
class D3DTexture;
struct SFieldEnvironment;

namespace tavrin::field {

struct field_state_t;

// The user's settings the scene reads: "ReflectLevel" (the reflection
// level, 0 or less: none), "BumpEnable", "ShadowEnable" and "GlareEnable".
struct scene_settings_t {
    std::int32_t reflect_level = 1;
    bool bump_enable = true;
    bool shadow_enable = true;
    bool glare_enable = true;
};

// What one field scene draws with: the field's shared state, the device
// owner (device, camera, transforms, back buffer and caps), the file kinds
// the background, sky and effect paths are made with, the settings and
// what the device offers the field's materials.
struct scene_context_t {
    field_state_t& state;
    D3DApplication& owner;
    const ReadKindTable& kinds;
    scene_settings_t settings;
    field_device_caps_t caps;
};

// The sizes the scene's targets take for a back buffer of `width` x
// `height`, reflection level `level`, texture scale `scale` and the
// device's largest texture side `most` (0: no limit).
struct target_sizes_t {
    std::uint32_t base = 0;     // the smallest power of two >= 256 not below min(width, height)
    std::int32_t divisor = 1;   // max(1, int(scale^2))
    std::uint32_t reflect = 0;  // 2^(level-1) x (base / 4) / divisor, at most `most`; 0: none
    std::uint32_t under = 0;    // 2^(level-1) x (base / 2) / divisor, at most `most`; 0: none
    std::uint32_t glare = 0;    // (base / 8) / divisor
    std::uint32_t shadow = 0;   // base / divisor
};
target_sizes_t FieldTargetSizes(std::uint32_t width, std::uint32_t height, std::int32_t level,
                                float scale, std::uint32_t most);

// Keeps the targets and resources `environment` asks of the field state:
// remade only when their size changed, released when a setting, a feature
// or an environment value no longer asks for them; one that cannot be made
// clears its feature bit. The texture size divisor is the device layer's
// while they are made, 1 again afterwards.
void PrepareFieldTargets(const scene_context_t& context, const SFieldEnvironment& environment);

// Renders the scene of `map` (null: the first map of the list) into
// `target` (null: the back buffer) within `viewport` (null: the target's
// size). Without `environment` the targets are left as they are and
// nothing is cleared for the background. The render target bound before
// is bound again at the end, after the field draw hook's stage 15.
void RenderFieldScene(const scene_context_t& context, const SFieldEnvironment* environment,
                      D3DTexture* target, const RECT* viewport, ::CFieldMap* map);

// The "landscape" background: a ground plane at the environment's
// landscape height, drawn in `color` with `background` over the part of
// `viewport` below the horizon, its fog factor per vertex in the specular
// alpha. E_FAIL without a device or when no part of the viewport shows the
// plane.
HRESULT DrawLandscapeBackground(D3DApplication& owner, const D3DVIEWPORT9& viewport,
                                D3DTexture* background, std::uint32_t color,
                                const SFieldEnvironment& environment);

// The mirror camera of a water plane: `eye` and `at` mirrored at `plane`
// (whose normal is `normal`, unit length), and the up vector (0, 1, 0)
// turned about up x normal by twice the angle between them. `turn` gets
// that rotation.
struct mirror_camera_t {
    D3DXVECTOR3 eye;
    D3DXVECTOR3 at;
    D3DXVECTOR3 up;
    D3DXMATRIX turn;
};
mirror_camera_t MirrorCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXPLANE& plane,
                             const D3DXVECTOR3& normal);

// A colour channel value 0..1 (or beyond) as a byte: 255 from 1 on, 0 up
// to 0, else the integer part of value x 255 + 0.5.
std::uint32_t ColorByte(float value);

}  // namespace tavrin::field
