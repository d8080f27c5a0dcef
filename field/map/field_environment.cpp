// The field environment read from its file and put on the device: the
// view, the lights, the ambient colour and the fog.

#include "field/map/field_environment.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "base/files/file_access.h"
#include "base/math/random_range.h"
#include "device/common/d3d_log.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "field/map/field_extend.h"

namespace {

// A failed device call of the environment's operations, logged under the
// operation's name.
void Checked(const char16_t* operation, HRESULT result) {
    // Logging is the only effect: the caller goes on to its next device call, so one refused state
    // does not stop the rest from being set.
    if (FAILED(result))
        LogDeviceFailure(operation, result);
}

// One ARGB channel scaled: channel / 255 × scale, back to 0..255 rounding to
// nearest.
std::uint32_t ScaledChannel(std::uint32_t color, int shift, float scale) {
    // The shift picks the byte: 24 for alpha, 16 for red, 8 for green, 0 for blue. For 128 at
    // scale 0.5 the value is about 0.251, which comes back as 64.
    const float value = static_cast<float>((color >> shift) & 255u) / 255.0f * scale;
    // Both limits are applied before the conversion, so the result fits in eight bits and cannot
    // spill into the neighbouring channel when ApplyAmbient shifts and ORs it. For 128 at scale 2
    // the value is just above 1 and gives 255.
    if (value >= 1.0f)
        return 255u;
    if (value <= 0.0f)
        return 0u;
    return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

// Unlike ScaledChannel this does not clamp, so light colours above 1 stay above it; alpha is
// scaled along with the rest.
D3DCOLORVALUE ScaledColor(const D3DCOLORVALUE& c, float scale) {
    return D3DCOLORVALUE{c.r * scale, c.g * scale, c.b * scale, c.a * scale};
}

}  // namespace

bool SFieldEnvironment::Load(const char16_t* path, float screen_aspect) {
    if (!path || !FileExists(path, nullptr, nullptr))
        return false;
    // The loader writes straight into this record and lives only for this call. When it fails part
    // way, the items read before the error stay stored.
    CFieldExtend loader(*this, screen_aspect);
    return loader.Load(path);
}

void SFieldEnvironment::ApplyView(RandomState128& random) const {
    // The eye comes from the camera alone; the offset and the shake go to a local look-at point.
    // They therefore turn the view without moving the eye, and nothing builds up in the record
    // from call to call.
    const D3DXVECTOR3 eye = GetEye(camera);
    D3DXVECTOR3 at(camera.target_x + camera_offset[0], camera.target_y + camera_offset[1],
                   camera.target_z + camera_offset[2]);
    if (shake != 0.0f) {
        // The range is ordered for either sign of shake: both 2 and -2 give -2..2.
        const std::pair<float, float> range(std::min(-shake, shake), std::max(-shake, shake));
        // Three separate statements fix the order in which x, y and z take their random numbers;
        // as arguments of one call their order would be unspecified. Without shake, no number is
        // drawn here.
        const float dx = RandomFloatRange(range, random);
        const float dy = RandomFloatRange(range, random);
        const float dz = RandomFloatRange(range, random);
        at.x += dx;
        at.y += dy;
        at.z += dz;
    }
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3D_SetLookAt(&eye, &at, &up);
}

void SFieldEnvironment::ApplyLights(gfx::Device& device) const {
    constexpr char16_t kOperation[] = u"SFieldEnvironment::ApplyLights";
    const bool lighting = std::any_of(std::begin(light_switches), std::end(light_switches),
                                      [](std::int32_t on) { return on != 0; });
    Checked(kOperation, device.SetRenderState(D3DRS_LIGHTING, lighting ? 1u : 0u));
    if (!lighting)
        return;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kLights); ++i) {
        if (light_switches[i] != 0) {
            if (light_scale == 1.0f) {
                Checked(kOperation, device.SetLight(i, &lights[i]));
            } else {
                // The scaling works on a copy, so the stored light keeps its own colours and
                // repeated calls do not dim it further. The light's Ambient member is passed on
                // unscaled.
                D3DLIGHT9 scaled = lights[i];
                scaled.Diffuse = ScaledColor(lights[i].Diffuse, light_scale);
                scaled.Specular = ScaledColor(lights[i].Specular, light_scale);
                Checked(kOperation, device.SetLight(i, &scaled));
            }
        }
        // Lights that are switched off are disabled explicitly too, because the device would
        // otherwise keep a light that was enabled earlier.
        Checked(kOperation, device.LightEnable(i, light_switches[i] != 0 ? 1 : 0));
    }
}

void SFieldEnvironment::ApplyAmbient(gfx::Device& device) const {
    std::uint32_t color = ambient;
    // Alpha is scaled like the colour channels: 0xFF804020 at scale 0.5 becomes 0x80402010.
    if (light_scale != 1.0f) {
        color = ScaledChannel(ambient, 24, light_scale) << 24 |
                ScaledChannel(ambient, 16, light_scale) << 16 |
                ScaledChannel(ambient, 8, light_scale) << 8 |
                ScaledChannel(ambient, 0, light_scale);
    }
    Checked(u"SFieldEnvironment::ApplyAmbient", device.SetRenderState(D3DRS_AMBIENT, color));
}

void SFieldEnvironment::ApplyFog(gfx::Device& device) const {
    constexpr char16_t kOperation[] = u"SFieldEnvironment::ApplyFog";
    Checked(kOperation, device.SetRenderState(D3DRS_FOGENABLE, static_cast<std::uint32_t>(fog)));
    if (fog == 0)
        return;
    // Vertex fog where the device takes it, table fog where it does not.
    if (SUCCEEDED(device.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR))) {
        Checked(kOperation, device.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE));
    } else {
        // The refusal that leads here is not logged, since it only selects the other kind of fog.
        Checked(kOperation, device.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR));
        Checked(kOperation, device.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE));
    }
    Checked(kOperation, device.SetRenderState(D3DRS_FOGCOLOR, fog_color));
    Checked(kOperation, device.SetRenderState(D3DRS_RANGEFOGENABLE, 1u));
    float start = fog_start;
    float end = fog_end;
    if (fog_reference != 0.0f) {
        // The range is given for a camera at the reference distance: it
        // moves with the camera's own distance.
        start = std::max(0.0f, camera.distance - fog_reference + fog_start);
        // With reference 100 and a range of 100..900, a camera at distance 150 gets 150..950. A
        // camera so near that a limit would fall below zero gets 0 for it.
        end = std::max(0.0f, camera.distance - fog_reference + fog_end);
    }
    // Render states are passed as 32-bit integers, and Direct3D reads these two as floats, so the
    // bits are handed over unchanged; a numeric conversion would give a wrong distance.
    Checked(kOperation, device.SetRenderState(D3DRS_FOGSTART, std::bit_cast<std::uint32_t>(start)));
    Checked(kOperation, device.SetRenderState(D3DRS_FOGEND, std::bit_cast<std::uint32_t>(end)));
}

namespace tavrin::field {

void apply_environment(const SFieldEnvironment& environment, gfx::Device& device) {
    environment.ApplyLights(device);
    environment.ApplyAmbient(device);
    environment.ApplyFog(device);
    Checked(u"SFieldEnvironment::Apply",
            device.SetRenderState(D3DRS_SPECULARENABLE, environment.specular != 0 ? 1u : 0u));
}

}  // namespace tavrin::field
