// The puppets' installation: the process's one puppet system over the
// process's file kinds, the shell's "MipMap" option and the device layer's
// mip-level setting, with the model and sprite holders, the field port the
// models load through and the current device. Its weak store handle lives
// as long as the process, so a store outlives no puppet and the next puppet
// after the last one reads the definitions again. Effect puppets spawn
// through the effect runtime's port; sound events play by name.

#include "base/ports.h"
#include "core/field_port.h"
#include "device/common/shell_values.h"
#include "device/effect_runtime_port.h"
#include "device/gfx/current_device.h"
#include "device/sound/sound_by_name.h"
#include "device/texture/d3d_texture.h"
#include "puppet/effect_holder.h"
#include "puppet/holder.h"
#include "puppet/system.h"

namespace tavrin::puppet {

system_t& process_system() {
    static system_t& system = []() -> system_t& {
        static system_t made(GetReadKindTable(), MipMap, D3D_TextureMipLevels);
        use_model_and_sprite_holders(made);
        made.field = []() -> core::field_port_t& { return GetPort<core::field_port_t>(); };
        made.device = [] { return D3D_CurrentDevice(); };
        made.effects = []() -> effect::runtime_port_t& {
            return GetPort<effect::runtime_port_t>();
        };
        use_effect_holder(made);
        made.sound = [](const basic_string_t<char16_t>& name, float volume) {
            // The sound plays on; its handle is not kept.
            static_cast<void>(sound::play(name.c_str(), volume, 0.0f));
        };
        return made;
    }();
    return system;
}

}  // namespace tavrin::puppet
