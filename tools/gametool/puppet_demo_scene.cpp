// The puppet demos' shared scene: the plain field, the camera and light,
// and the writing of scratch files.

#include <cstdio>
#include <numbers>

#include "device/gfx/d3d_application.h"
#include "device/gfx/d3d_scene.h"
#include "device/gfx/gfx.h"
#include "tools/gametool/puppet_demo_parts.h"
#include "tools/screen_kit/shot.h"

namespace gametool::puppet_demo_parts {

// Gives the puppet demos what they have in common. The field creates each map and model anew and
// hands it over in a Ref, with an empty Ref standing for a model that did not load. SetScene puts
// viewport, projection, camera, light and render states on the device, and WriteBytes reports a
// failure both as false and as a text in `why`.
Ref<CFieldMap> PlainField::make_map() {
    return Ref<CFieldMap>::adopt(new PlainMap);
}

Ref<CModel> PlainField::load_model(CFieldMap&, const char16_t* path, bool copy,
                                   std::uint32_t options) {
    Ref<CModel> model = Ref<CModel>::adopt(new CModel);
    // A load that succeeds but leaves no object counts as a failure too, so callers have only the
    // empty Ref to test.
    if (FAILED(model->Load(path, nullptr, nullptr, copy, options)) || !model->object)
        return {};
    return model;
}

void SetScene(gfx::Device& device) {
    const D3DVIEWPORT9 viewport{0, 0, screen_kit::kShotWidth, screen_kit::kShotHeight, 0.0f, 1.0f};
    D3D_SetViewport(&viewport);
    D3D_SetProjection(std::numbers::pi_v<float> / 4.0f,
                      static_cast<float>(screen_kit::kShotWidth) / screen_kit::kShotHeight, 0.5f,
                      100.0f);
    const D3DXVECTOR3 eye(0.0f, 3.0f, -7.0f);
    const D3DXVECTOR3 at(0.0f, 0.6f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3D_SetCamera(&eye, &at, &up);
    D3D_UpdateSceneMatrices();
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    // The vector is the way the light travels, so it comes from +x, from above and from the
    // camera's side (the eye is at z = -7).
    light.Direction = {-0.4f, -0.8f, 0.5f};
    device.SetLight(0, &light);
    device.LightEnable(0, 1);
    device.SetRenderState(D3DRS_LIGHTING, 1);
    device.SetRenderState(D3DRS_AMBIENT, 0xFF505050u);
    device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

bool WriteBytes(const std::filesystem::path& path, std::span<const char> bytes, std::string& why) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    const bool ok =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what is still buffered, so a full disk may show only here. The file is
    // closed after a short write as well.
    if (file != nullptr && std::fclose(file) != 0) {
        why = "cannot write " + path.string();
        return false;
    }
    if (!ok) {
        why = "cannot write " + path.string();
    }
    return ok;
}

}  // namespace gametool::puppet_demo_parts
