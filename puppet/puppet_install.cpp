// The puppets' installation: the process's one puppet system over the
// process's file kinds, the shell's "MipMap" option and the device layer's
// mip-level setting. Its weak store handle lives as long as the process, so
// a store outlives no puppet and the next puppet after the last one reads
// the definitions again. No holder maker is installed in it yet: a puppet
// made in the game logs that once and gets a holder without a resource.

#include "device/common/shell_values.h"
#include "device/texture/d3d_texture.h"
#include "puppet/system.h"

namespace tavrin::puppet {

system_t& process_system() {
    static system_t system(GetReadKindTable(), MipMap, D3D_TextureMipLevels);
    return system;
}

}  // namespace tavrin::puppet
