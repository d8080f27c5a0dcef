// The one file of the field library that reads the process-wide state.

#include "field/field_install.h"

#include <stdexcept>

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/log.h"
#include "base/ports.h"
#include "device/gfx/current_device.h"
#include "device/gfx/d3d_application.h"
#include "device/model/model_instance.h"
#include "field/field_owner.h"
#include "field/map/field_environment.h"
#include "field/map/field_map.h"
#include "field/map/xfile_extend.h"
#include "field/render/field_effects.h"
#include "field/render/field_material_draw.h"
#include "field/render/field_scene.h"

namespace tavrin::field {

namespace {

// Carries the field port's calls over to the map, environment and scene code. It keeps only a
// reference to the owner and reads the globals anew in each call that needs them, so a changed
// setting or device counts from the next call.
class program_field_port_t final : public core::field_port_t {
public:
    explicit program_field_port_t(owner_t& owner) : owner_(owner) {}

    Ref<::CFieldMap> make_map() override {
        // Renewed before each construction, because the shared state outlives single maps and the
        // constructor is handed that state.
        owner_.state.device_owner = g_D3DApplication;
        owner_.state.bump_enable = Settings.BumpEnable != 0;
        // Only std::length_error becomes an empty Ref; anything else the constructor throws
        // reaches the caller.
        try {
            return Ref<::CFieldMap>::adopt(new CFieldMap(owner_.state));
        } catch (const std::length_error& e) {
            LogPrintf("error: CFieldMap: %s", e.what());
            return {};
        }
    }
    Ref<CModel> load_model(::CFieldMap& map, const char16_t* path, bool copy,
                           std::uint32_t mesh_options) override {
        // The port speaks of ::CFieldMap, but Load is called on this namespace's class; a map of
        // another class or a null path gives an empty Ref before a file is read.
        auto* field_map = dynamic_cast<CFieldMap*>(&map);
        if (field_map == nullptr || path == nullptr)
            return {};
        const std::unique_ptr<CXFileExtend> extension = LoadMaterialExtendFile(path);
        Ref<CModel> model =
            field_map->Load(path, extension.get(), nullptr, nullptr, copy, mesh_options);
        // Has to follow Load: the map served only to load, so its name is emptied and it is told
        // to forget the model handed to the caller.
        field_map->name.clear();
        field_map->Forget(model.get());
        return model;
    }
    void detach_model(CModel& model) override {
        model.draw_hook = nullptr;
        model.hook_user = 0;
    }
    void set_view(const SFieldEnvironment& environment, RandomState128& random) override {
        environment.ApplyView(random);
    }
    void apply(const SFieldEnvironment& environment) override {
        if (gfx::Device* device = D3D_CurrentDevice())
            apply_environment(environment, *device);
    }
    void render_scene(const SFieldEnvironment& environment, const RECT& rectangle,
                      ::CFieldMap& map) override {
        if (!g_D3DApplication || !owner_.settings)
            return;
        const ShellSettings& settings = *owner_.settings;
        // Built for each scene, so changed settings show in the next one; without a device_caps
        // function the default capabilities apply.
        const scene_context_t context{
            owner_.state, *g_D3DApplication, GetReadKindTable(),
            scene_settings_t{settings.ReflectLevel, settings.BumpEnable != 0,
                             settings.ShadowEnable != 0, settings.GlareEnable != 0},
            owner_.device_caps ? owner_.device_caps() : field_device_caps_t{}};
        RenderFieldScene(context, &environment, nullptr, &rectangle, &map);
    }

private:
    owner_t& owner_;
};

}  // namespace

owner_t& program_field() {
    // The static is a reference to a heap object, so no destructor runs at exit. Casting before
    // dividing keeps the fraction: 800 x 600 gives 1.33, not 1. A height of 0 takes the 16:9
    // fallback instead of being a divisor.
    static owner_t& owner =
        *new owner_t(Shell.ScreenHeight > 0 ? static_cast<float>(Shell.ScreenWidth) /
                                                  static_cast<float>(Shell.ScreenHeight)
                                            : 1280.0f / 720.0f);
    return owner;
}

field_device_caps_t program_device_caps() {
    field_device_caps_t caps;
    caps.pixel_shader_20 = CanUsePixelShaders();
    caps.vertex_shader_20 = CanUseVertexShaders();
    // The application pointer is tested first since the later terms read through it; a stencil
    // format counts only while the automatic depth buffer is on.
    caps.stencil = g_D3DApplication &&
                   g_D3DApplication->present_parameters.EnableAutoDepthStencil &&
                   IsStencilFormat(g_D3DApplication->present_parameters.AutoDepthStencilFormat);
    return caps;
}

ModelRenderContext* first_map_context() {
    const std::vector<CFieldMap*>& maps = program_field().state.maps;
    return maps.empty() ? nullptr : maps.front()->render_context();
}

HRESULT prepare_field_subset(CModel* model, D3DFrame*, D3DMesh* mesh, D3DSubsetRecord* record,
                             ModelRenderContext* context) {
    return PrepareFieldSubset(model, mesh, record, context, program_device_caps(),
                              kFieldMaterialDraws);
}

void install_field() {
    owner_t& owner = program_field();
    owner.settings = &Settings;
    owner.device_caps = &program_device_caps;
    // Static because the draw hook and the installed port keep its address after this function
    // returns. Settings and capabilities are filled in before the port is published, so
    // render_scene has them from its first call.
    static program_field_port_t port(owner);
    owner.state.draw_hook = &port.stage;
    InstallPort<core::field_port_t>(&port);
    CModel::Pass().prepare = &prepare_field_subset;
    CModel::Pass().default_context = &first_map_context;
    RegisterFieldEffects();
}

}  // namespace tavrin::field
