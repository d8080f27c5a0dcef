#pragma once

// What the puppet demos share: their command name and step, the plain field
// their models load through, the camera and light of their scene and the
// writing of their scratch files.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>

#include "core/field_port.h"
#include "device/gfx/d3d_constants.h"
#include "device/model/model_instance.h"

namespace gfx {
class Device;
}

namespace gametool::puppet_demo_parts {

inline constexpr const char* kCommand = "gametool puppet demo";
inline constexpr double kStep = 1.0 / 60.0;
inline constexpr D3DCOLOR kBackground = 0xFF283038u;

// The demos' field: models load plainly, without field materials.
class PlainMap final : public CFieldMap {
public:
    ModelRenderContext* render_context() override { return &context_; }

private:
    ModelRenderContext context_;
};

class PlainField final : public tavrin::core::field_port_t {
public:
    Ref<CFieldMap> make_map() override;
    Ref<CModel> load_model(CFieldMap& map, const char16_t* path, bool copy,
                           std::uint32_t options) override;
    void detach_model(CModel&) override {}
    void set_view(const SFieldEnvironment&, RandomState128&) override {}
    void apply(const SFieldEnvironment&) override {}
    void render_scene(const SFieldEnvironment&, const RECT&, CFieldMap&) override {}
};

// The viewport, projection, camera (from (0, 3, -7) toward (0, 0.6, 0)) and
// one white directional light.
void SetScene(gfx::Device& device);

// Writes `bytes` to `path`; false with the reason.
bool WriteBytes(const std::filesystem::path& path, std::span<const char> bytes, std::string& why);

// "turn": the turning puppets' files below `folder` (mesh\turner.x,
// sprite\turner.spr and its picture sprite\turner.png).
bool WriteFiles(const std::filesystem::path& folder, std::string& why);

// "weapon": the swinging puppet's files below `folder`, and its run.
bool WriteWeaponFiles(const std::filesystem::path& folder, std::string& why);
inline constexpr std::int32_t kWeaponSteps = 120;
inline constexpr std::int32_t kWeaponShotStep = 30;
int RunWeapon(std::int32_t shot_step, const std::filesystem::path& shot,
              const std::filesystem::path& folder, std::ostream& out, std::ostream& err);

}  // namespace gametool::puppet_demo_parts
