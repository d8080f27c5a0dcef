// The one file of effect/morvel that reaches the process-wide owners: the
// effect runtime, the field port and the program's field, the file kinds,
// the device owner, the texture size divisor and the settings; for the
// effect test also the shell's typed characters, content rectangle, main
// window and cursor, the input object and the script variables.

#include "effect/morvel/effect_morvel_install.h"

#include "app/cursor.h"
#include "app/settings.h"
#include "app/shell_state.h"
#include "base/files/file_kinds.h"
#include "base/ports.h"
#include "core/field_port.h"
#include "device/gfx/d3d_application.h"
#include "device/input/input_devices.h"
#include "device/texture/d3d_texture.h"
#include "effect/morvel/morvel_efftest.h"
#include "effect/morvel/morvel_world.h"
#include "effect/runtime/effect_runtime_install.h"
#include "field/field_install.h"
#include "field/field_owner.h"
#include "gamedata/common/script_variables.h"
#include "platform/window.h"

namespace tavrin::morvel {

std::unique_ptr<world_t> make_program_world() {
    core::field_port_t* const field_port = FindPort<core::field_port_t>();
    if (field_port == nullptr)
        return {};
    field::owner_t& field = field::program_field();
    const float aspect = Shell.ScreenHeight > 0 ? static_cast<float>(Shell.ScreenWidth) /
                                                      static_cast<float>(Shell.ScreenHeight)
                                                : 1280.0f / 720.0f;
    auto world =
        std::make_unique<world_t>(effect::process_runtime(), *field_port, field.environment,
                                  GetReadKindTable(), D3D_TextureSizeDivisor, aspect);
    world->char_reduce = Settings.CharReduce;
    world->field_reduce = Settings.FieldReduce;
    if (const D3DApplication* owner = g_D3DApplication) {
        world->screen =
            RECT{0, 0, static_cast<std::int32_t>(owner->present_parameters.BackBufferWidth),
                 static_cast<std::int32_t>(owner->present_parameters.BackBufferHeight)};
    }
    world->field_map_count = [&field] { return field.state.maps.size(); };
    return world;
}

efftest_env_t& program_efftest() {
    static efftest_env_t* const env = [] {
        auto* made = new efftest_env_t(Shell.TypedChars, Shell.ContentRect);
        made->make_world = make_program_world;
        made->input = [] { return g_DIApplication; };
        made->cursor = []() -> std::optional<POINT> {
            POINT at{0, 0};
            if (!GetPointerPosition(&at))
                return std::nullopt;
            return BackBufferToClient(at);
        };
        made->client_size = [] {
            const platform::window::size size = platform::window::client_size(Shell.MainWindow);
            return POINT{size.width, size.height};
        };
        made->set_cursor_shape = [](std::int32_t shape) { SetCursorShape(shape); };
        made->set_script_var = [](std::string_view name, std::int32_t value) {
            SetScriptVar(name, value);
        };
        return made;
    }();
    return *env;
}

}  // namespace tavrin::morvel
